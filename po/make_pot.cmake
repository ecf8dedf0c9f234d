# Writes the translation template OUTPUT from the program's sources and the desktop entry's
# and metainfo's texts. Run by the pot target, and by the test that finds texts missing
# from the committed template, so both extract alike.
#   cmake -DSOURCE_DIR=... -DOUTPUT=... -DXGETTEXT=... -DVERSION=... -P make_pot.cmake
file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR}
    ${SOURCE_DIR}/src/*.cpp ${SOURCE_DIR}/src/*.h)
list(SORT sources)
set(common --force-po --from-code=UTF-8 --add-comments=TRANSLATORS --sort-by-file
    --package-name=setup --package-version=${VERSION}
    --msgid-bugs-address=setup@quorvane.org --output=${OUTPUT})

function(run_xgettext)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env GETTEXTDATADIRS=${SOURCE_DIR}/po
            ${XGETTEXT} ${ARGN}
        WORKING_DIRECTORY ${SOURCE_DIR} RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "xgettext failed: ${status}")
    endif()
endfunction()

run_xgettext(${common} --language=C++ --keyword=_ --keyword=N_ --keyword=C_:1c,2
    --keyword=NC_:1c,2 --keyword=ngettext:1,2 ${sources})
run_xgettext(${common} --join-existing --language=Desktop data/org.quorvane.setup.desktop.in)
run_xgettext(${common} --join-existing --its=po/its/setup-metainfo.its
    data/org.quorvane.setup.metainfo.xml.in)
