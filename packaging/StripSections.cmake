# CPack pre-build script: removes the .comment and .note sections from the staged ELF files,
# which strip keeps and lintian reports as unneeded.
# The strip of the package's tool chain, which the build passes on; the machine's by default.
if(CPACK_IGRA_STRIP)
    set(STRIP_TOOL ${CPACK_IGRA_STRIP})
else()
    find_program(STRIP_TOOL strip REQUIRED)
endif()
file(GLOB_RECURSE staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(file IN LISTS staged)
    file(READ "${file}" magic LIMIT 4 HEX)
    if(magic STREQUAL "7f454c46")
        execute_process(
            COMMAND ${STRIP_TOOL} --remove-section=.comment --remove-section=.note "${file}"
            COMMAND_ERROR_IS_FATAL ANY)
    endif()
endforeach()
