# The program's translations: one .po file per language listed in po/LINGUAS, compiled at
# build time into the build tree's locale/ (where tests point the program through
# SETUP_LOCALEDIR) and installed under share/locale. The same files translate the desktop
# entry and the metainfo. `cmake --build build --target pot` writes the template anew.
set(PO_SOURCE ${PROJECT_SOURCE_DIR}/po)
set(LOCALE_BINARY ${PROJECT_BINARY_DIR}/locale)

find_program(XGETTEXT xgettext REQUIRED)
find_program(MSGFMT msgfmt REQUIRED)
find_program(MSGMERGE msgmerge REQUIRED)

file(STRINGS ${PO_SOURCE}/LINGUAS LANGUAGES REGEX "^[^#]")
set(CATALOGS)
set(PO_FILES)
foreach(language IN LISTS LANGUAGES)
    set(po ${PO_SOURCE}/${language}.po)
    set(mo ${LOCALE_BINARY}/${language}/LC_MESSAGES/${TEXT_DOMAIN}.mo)
    add_custom_command(OUTPUT ${mo}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${LOCALE_BINARY}/${language}/LC_MESSAGES
        COMMAND ${MSGFMT} --check --output-file=${mo} ${po}
        DEPENDS ${po}
        VERBATIM)
    list(APPEND CATALOGS ${mo})
    list(APPEND PO_FILES ${po})
    install(FILES ${mo} DESTINATION ${CMAKE_INSTALL_LOCALEDIR}/${language}/LC_MESSAGES)
endforeach()
add_custom_target(setup_translations ALL DEPENDS ${CATALOGS})
add_dependencies(setup setup_translations)

# The template anew from the sources, and every language merged with it, for translators.
add_custom_target(pot
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
            -DOUTPUT=${PO_SOURCE}/${TEXT_DOMAIN}.pot -DXGETTEXT=${XGETTEXT}
            -DVERSION=${PROJECT_VERSION} -P ${PO_SOURCE}/make_pot.cmake
    VERBATIM)
add_custom_target(update-po
    DEPENDS pot
    VERBATIM)
foreach(po IN LISTS PO_FILES)
    add_custom_command(TARGET update-po POST_BUILD
        COMMAND ${MSGMERGE} --quiet --update --backup=none ${po} ${PO_SOURCE}/${TEXT_DOMAIN}.pot
        VERBATIM)
endforeach()

# The desktop entry and the metainfo with every language's texts merged in; the rules for
# the metainfo lie in po/its.
function(merge_translations mode template output)
    add_custom_command(OUTPUT ${output}
        COMMAND ${CMAKE_COMMAND} -E env GETTEXTDATADIRS=${PO_SOURCE}
                ${MSGFMT} ${mode} --template=${template} -d ${PO_SOURCE} --output-file=${output}
        DEPENDS ${template} ${PO_FILES} ${PO_SOURCE}/LINGUAS
        VERBATIM)
endfunction()
