# The build step that writes a shipped file's third-party notices from its link map
# (notices.sh), for the Windows and the browser builds.

# Adds a custom command writing OUTPUT, the notices of TITLE, from MAP, the map that
# linking TARGET writes (in the top build folder, as Ninja links, against which the map's
# relative paths are read); extra arguments name components the file holds outside the link.
function(igra_write_notices output map target title)
    set(folder ${PROJECT_SOURCE_DIR}/packaging/notices)
    file(GLOB texts CONFIGURE_DEPENDS ${folder}/*.txt)
    add_custom_command(OUTPUT ${output}
        COMMAND ${folder}/notices.sh --build ${CMAKE_BINARY_DIR} ${map} ${folder} ${title} ${ARGN}
                > ${output}
        DEPENDS ${target} ${folder}/notices.sh ${folder}/components ${texts}
        COMMENT "Writing the third-party notices of ${title} from its link map"
        VERBATIM)
endfunction()
