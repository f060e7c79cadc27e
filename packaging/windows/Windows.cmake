# What is made of the Windows program (src/classic/Sides.cmake builds it with its resources): its
# third-party notices, put into it as a resource, and the MSI installer. Read by the top-level
# CMakeLists.txt when the target system is Windows.

# The program is linked twice. First without its third-party notices, for the linker's map,
# which says what third-party code the program takes; the notices of that code
# (packaging/notices) become THIRD-PARTY-NOTICES.txt. Then igra.exe, with that text in it as the
# resource NOTICES: a resource adds no code, so its own map (igra.map, which the tests read)
# lists the same.
set(IGRA_NOTICES ${CMAKE_CURRENT_BINARY_DIR}/THIRD-PARTY-NOTICES.txt)
add_executable(igra_unnoticed WIN32 src/main.cpp)
target_include_directories(igra_unnoticed PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/generated)
target_link_libraries(igra_unnoticed PRIVATE game)
foreach(program IN ITEMS igra_unnoticed igra)
    target_link_options(${program} PRIVATE -Wl,-Map=${program}.map)
endforeach()
include(${PROJECT_SOURCE_DIR}/packaging/notices/Notices.cmake)
igra_write_notices(${IGRA_NOTICES} ${CMAKE_CURRENT_BINARY_DIR}/igra_unnoticed.map igra_unnoticed
    igra.exe)
configure_file(${CMAKE_CURRENT_LIST_DIR}/notices.rc.in generated/notices.rc @ONLY)
target_sources(igra PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/generated/notices.rc)
set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/generated/notices.rc PROPERTIES
    OBJECT_DEPENDS ${IGRA_NOTICES})
# Nothing to debug in the shipped file: symbols stripped.
target_link_options(igra PRIVATE $<$<NOT:$<CONFIG:Debug>>:-s>)

# The installer, igra-1.0-x64.msi: per user, igra.exe, its third-party notices beside it and
# a Start menu entry. The product code is
# new for each version and the same for every build of one version.
set(IGRA_MSI_VERSION ${IGRA_VERSION3})
string(UUID IGRA_PRODUCT_CODE NAMESPACE 23876440-E601-4D26-BE83-1186FDCA01B7
       NAME "Igra ${IGRA_MSI_VERSION}" TYPE SHA1 UPPER)
set(IGRA_PRODUCT_CODE "{${IGRA_PRODUCT_CODE}}")
set(msi_folder ${CMAKE_CURRENT_BINARY_DIR}/msi)
# build-msi.sh puts copies of igra.exe and the notices beside the source, dated
# SOURCE_DATE_EPOCH.
set(IGRA_EXE igra.exe)
get_filename_component(IGRA_NOTICES_NAME ${IGRA_NOTICES} NAME)
file(RELATIVE_PATH IGRA_ICON ${msi_folder} ${IGRA_ASSETS_DIR}/igra.ico)
configure_file(${CMAKE_CURRENT_LIST_DIR}/igra.wxs.in ${msi_folder}/igra.wxs @ONLY)
set(IGRA_MSI ${CMAKE_CURRENT_BINARY_DIR}/igra-${PROJECT_VERSION}-x64.msi)
# The installer's times are the last commit's (scripts/source-date-epoch, which build-msi.sh
# reads too). The file source-date holds that time and is checked on every build, but rewritten
# only when the time changes: the installer, which depends on it, is made again after a commit
# that changes none of its other inputs (a document), and only then.
set(IGRA_SOURCE_DATE ${CMAKE_CURRENT_BINARY_DIR}/source-date)
add_custom_target(source_date
    COMMAND ${PROJECT_SOURCE_DIR}/scripts/source-date-epoch --write ${IGRA_SOURCE_DATE}
    BYPRODUCTS ${IGRA_SOURCE_DATE}
    VERBATIM)
add_custom_command(OUTPUT ${IGRA_MSI}
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/build-msi.sh ${msi_folder}/igra.wxs $<TARGET_FILE:igra>
            ${IGRA_MSI} ${IGRA_PUBLISHER} ${IGRA_NOTICES}
    DEPENDS igra ${IGRA_NOTICES} ${msi_folder}/igra.wxs ${CMAKE_CURRENT_LIST_DIR}/build-msi.sh
            ${IGRA_ASSETS_DIR}/igra.ico ${IGRA_SOURCE_DATE} source_date
    COMMENT "Building the installer igra-${PROJECT_VERSION}-x64.msi" VERBATIM)
# Built with the rest, so that the tests find it.
add_custom_target(msi ALL DEPENDS ${IGRA_MSI})
