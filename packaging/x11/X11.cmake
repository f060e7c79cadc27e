# What is made of the X11 program (src/classic/Sides.cmake builds it): the linker's map, the
# stripped file, and its third-party notices in it. Read by the top-level CMakeLists.txt when
# configured with -DIGRA_SIDE=x11.

target_link_options(igra PRIVATE -Wl,-Map=igra.map)
# Nothing to debug in the shipped file: symbols stripped.
target_link_options(igra PRIVATE $<$<NOT:$<CONFIG:Debug>>:-s>)

# Its third-party notices, from the map of each link (packaging/notices), written to
# THIRD-PARTY-NOTICES.txt and added to the program right after the link as the section
# .igra.notices, which holds no code: the map lists what the file holds. They name the file as
# the release does, igra-VERSION-linux-ARCH; a notice text changed links the program again.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
    set(IGRA_RELEASE_NAME igra-${PROJECT_VERSION}-linux-arm64)
else()
    set(IGRA_RELEASE_NAME igra-${PROJECT_VERSION}-linux-x64)
endif()
set(IGRA_NOTICES ${CMAKE_CURRENT_BINARY_DIR}/THIRD-PARTY-NOTICES.txt)
file(GLOB notice_texts CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/packaging/notices/*.txt)
set_property(TARGET igra APPEND PROPERTY LINK_DEPENDS ${notice_texts}
    ${PROJECT_SOURCE_DIR}/packaging/notices/components ${PROJECT_SOURCE_DIR}/packaging/notices/notices.sh
    ${CMAKE_CURRENT_LIST_DIR}/embed-notices.sh)
add_custom_command(TARGET igra POST_BUILD
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/embed-notices.sh ${CMAKE_OBJCOPY} ${CMAKE_BINARY_DIR}
            $<TARGET_FILE:igra> ${CMAKE_BINARY_DIR}/igra.map ${IGRA_NOTICES} ${IGRA_RELEASE_NAME}
    BYPRODUCTS ${IGRA_NOTICES}
    VERBATIM)
