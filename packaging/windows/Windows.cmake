# The Windows build: the classic layer on Win32, the game, igra.exe with its resources (icon,
# pictures, version, manifest), the game's tests run under Wine, and the MSI installer.
# Included by the top-level CMakeLists.txt when the target system is Windows.

# One self-contained executable: the compiler's own libraries linked in, no time stamp in the
# header, so the same sources give the same bytes.
add_link_options(-static -Wl,--no-insert-timestamp)
# Source paths in the executable (assertion texts) do not depend on where the tree lies.
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.)
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00)

add_library(classic STATIC ${classic_shared}
    ${classic_soft}
    src/classic/win32/Application.cpp
    src/classic/win32/FormWindow.cpp src/classic/win32/FormWindow.h
    src/classic/win32/Pictures.cpp
    src/classic/win32/SystemSleep.cpp
    src/classic/win32/Text.cpp src/classic/win32/Text.h)
target_include_directories(classic PUBLIC src)
target_link_libraries(classic PUBLIC user32 gdi32 winmm)

add_library(game STATIC src/Unit1.cpp src/Unit1.h)
target_include_directories(game PUBLIC src)
target_link_libraries(game PUBLIC classic)

# The resources: version numbers, the licence's copyright line and its holder, and the files.
enable_language(RC)
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE IGRA_COPYRIGHT REGEX "^Copyright" LIMIT_COUNT 1)
string(REGEX REPLACE "^Copyright \\(c\\) [0-9]+ " "" IGRA_PUBLISHER "${IGRA_COPYRIGHT}")
# The version as three numbers (1.0 is 1.0.0), which the installer uses too, and as Windows'
# four.
set(IGRA_VERSION_PATCH 0)
if(NOT PROJECT_VERSION_PATCH STREQUAL "")
    set(IGRA_VERSION_PATCH ${PROJECT_VERSION_PATCH})
endif()
set(IGRA_VERSION3 ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${IGRA_VERSION_PATCH})
set(IGRA_RC_VERSION "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${IGRA_VERSION_PATCH},0")
set(IGRA_RC_VERSION_TEXT "${IGRA_VERSION3}.0")
set(IGRA_ASSETS_DIR ${PROJECT_SOURCE_DIR}/assets)
set(IGRA_MANIFEST ${CMAKE_CURRENT_LIST_DIR}/igra.manifest)
configure_file(${CMAKE_CURRENT_LIST_DIR}/igra.rc.in generated/igra.rc @ONLY)
set(resource_files ${IGRA_MANIFEST})
foreach(picture IN LISTS IGRA_PICTURES)
    list(APPEND resource_files ${IGRA_ASSETS_DIR}/${picture}.bmp)
endforeach()
set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/generated/igra.rc PROPERTIES
    OBJECT_DEPENDS "${resource_files};${IGRA_ASSETS_DIR}/igra.ico")

# The resources go into every program that links the game (the tests find the pictures there
# too), not into the archive, where the linker would drop them.
target_sources(game INTERFACE ${CMAKE_CURRENT_BINARY_DIR}/generated/igra.rc)

# The program is linked twice. First without its third-party notices, for the linker's map,
# which says what third-party code the program takes; the notices of that code
# (packaging/notices) become THIRD-PARTY-NOTICES.txt. Then igra.exe, with that text in it as the
# resource NOTICES: a resource adds no code, so its own map (igra.map, which the tests read)
# lists the same.
set(IGRA_NOTICES ${CMAKE_CURRENT_BINARY_DIR}/THIRD-PARTY-NOTICES.txt)
foreach(program IN ITEMS igra_unnoticed igra)
    add_executable(${program} WIN32 src/main.cpp)
    target_include_directories(${program} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/generated)
    target_link_libraries(${program} PRIVATE game)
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

# Programs built for Windows run under Wine, each in a session of its own.
set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/tests/windows/run-in-wine.sh)
include(CTest)
if(BUILD_TESTING)
    add_subdirectory(tests/windows)
endif()
