# What installs with the program: its desktop entry, icon, AppStream metainfo, manual page,
# bash completion and Ansible collection. Building the program builds these too, so that
# whatever built it can install it. Included by the top directory: rules that extend the
# program's own target must stand in the directory that makes it.
set(DATA_SOURCE ${PROJECT_SOURCE_DIR}/data)
set(DATA_BINARY ${PROJECT_BINARY_DIR}/data)

# The release's day, in the metainfo and the manual page alike.
set(RELEASE_DATE 2026-12-12)
set(RELEASE_EPOCH 1797033600)

find_program(RSVG_CONVERT rsvg-convert REQUIRED)
find_program(HELP2MAN help2man REQUIRED)
find_program(GZIP gzip REQUIRED)

# The desktop entry and the metainfo carry their translations from po/ (see
# po/translations.cmake); the metainfo gets its version and dates first.
configure_file(${DATA_SOURCE}/${APP_ID}.metainfo.xml.in
    ${DATA_BINARY}/${APP_ID}.untranslated-metainfo @ONLY)
set(DESKTOP_ENTRY ${DATA_BINARY}/${APP_ID}.desktop)
set(METAINFO ${DATA_BINARY}/${APP_ID}.metainfo.xml)
merge_translations(--desktop ${DATA_SOURCE}/${APP_ID}.desktop.in ${DESKTOP_ENTRY})
merge_translations(--xml ${DATA_BINARY}/${APP_ID}.untranslated-metainfo ${METAINFO})
add_custom_target(setup_translated_data ALL DEPENDS ${DESKTOP_ENTRY} ${METAINFO})
add_dependencies(setup setup_translated_data)

# The icon in the sizes that menus and docks ask for, drawn from the one SVG.
set(ICON_SIZES 16 24 32 48 64 128 256)
set(ICON_PNGS)
foreach(size IN LISTS ICON_SIZES)
    set(png ${DATA_BINARY}/icons/${size}x${size}/${APP_ID}.png)
    add_custom_command(OUTPUT ${png}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${DATA_BINARY}/icons/${size}x${size}
        COMMAND ${RSVG_CONVERT} --width=${size} --height=${size} --output=${png}
                ${DATA_SOURCE}/${APP_ID}.svg
        DEPENDS ${DATA_SOURCE}/${APP_ID}.svg
        VERBATIM)
    list(APPEND ICON_PNGS ${png})
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(setup_icons DEPENDS ${ICON_PNGS})
add_dependencies(setup setup_icons)

# The manual page, from what --help and --version print, with the sections that the help
# text has no room for. The fixed date keeps the page the same from build to build, and the
# C locale keeps it English whatever the builder's language.
set(MAN_PAGE ${DATA_BINARY}/setup.1)
add_custom_command(OUTPUT ${MAN_PAGE}.gz
    COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${RELEASE_EPOCH} LC_ALL=C LANGUAGE=
            ${HELP2MAN} --no-info --section=1 "--name=configure the Quorvane game's settings"
            --include=${DATA_SOURCE}/setup.h2m
            --output=${MAN_PAGE} $<TARGET_FILE:setup>
    COMMAND ${GZIP} -9nf ${MAN_PAGE}
    DEPENDS setup ${DATA_SOURCE}/setup.h2m
    VERBATIM)
add_custom_target(setup_manual ALL DEPENDS ${MAN_PAGE}.gz)

install(TARGETS setup RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${DESKTOP_ENTRY} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${DATA_SOURCE}/${APP_ID}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${MAN_PAGE}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The Ansible module, in the collection quorvane.setup where Ansible looks for collections
# by default under /usr, and under its older short name where it looks for modules.
set(COLLECTION_SOURCE ${DATA_SOURCE}/ansible/collection)
set(COLLECTION_MODULE ${COLLECTION_SOURCE}/plugins/modules/settings.py)
configure_file(${COLLECTION_SOURCE}/galaxy.yml.in ${DATA_BINARY}/galaxy.yml @ONLY)
set(COLLECTION_DIR ${CMAKE_INSTALL_DATADIR}/ansible/collections/ansible_collections/quorvane/setup)
install(FILES ${DATA_BINARY}/galaxy.yml DESTINATION ${COLLECTION_DIR})
install(FILES ${COLLECTION_SOURCE}/meta/runtime.yml DESTINATION ${COLLECTION_DIR}/meta)
install(FILES ${COLLECTION_MODULE} DESTINATION ${COLLECTION_DIR}/plugins/modules)
install(FILES ${COLLECTION_MODULE} DESTINATION ${CMAKE_INSTALL_DATADIR}/ansible/plugins/modules
        RENAME quorvane_settings.py)
include(${DATA_SOURCE}/ansible/collection.cmake)
install(FILES ${DATA_SOURCE}/setup.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME setup)
