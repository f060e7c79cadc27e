# The browser build (emscripten): the classic layer on a page's canvas, the game, and the page in
# page/ (igra.html, the whole game in one file; index.html with its icons, web app manifest and
# service worker for hosting); the
# game's tests run under node, the page's in Chromium, Firefox and WebKit. Included by the
# top-level CMakeLists.txt when the target system is Emscripten.

# Debian's emscripten runs its JavaScript tools with Debian's node modules (acorn), which a node
# not from Debian does not look for in /usr/share/nodejs: every link tells it to.
if(EXISTS /usr/share/nodejs/acorn)
    set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
endif()

# The Release build's -O3 stays: with ASYNCIFY's instrumentation it gives a smaller program than
# -Os or -Oz (166 KB against 171 KB with the pictures), and one ten times faster (a soak of 200
# turns under node: 9 s against 71 s and 85 s).
# No exceptions: the game throws none.
add_compile_options(-fno-exceptions)
# Source paths in the program (assertion texts) do not depend on where the tree lies.
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.)

set(web_side ${PROJECT_SOURCE_DIR}/src/classic/web)
add_library(classic STATIC ${classic_shared}
    ${classic_soft}
    ${web_side}/Application.cpp
    ${web_side}/FormWindow.cpp ${web_side}/FormWindow.h
    ${web_side}/Page.h
    ${web_side}/Pictures.cpp
    ${classic_embedded}
    ${web_side}/SystemSleep.cpp)
target_include_directories(classic PUBLIC src)
# Every program on the classic layer: the page's calls (Page.js), and ASYNCIFY so that a tick
# and the wait for input suspend the program instead of blocking the page; only those calls
# and the picture decoder suspend.
target_link_options(classic INTERFACE
    "SHELL:--js-library ${web_side}/Page.js"
    -sASYNCIFY
    "-sASYNCIFY_IMPORTS=igra_sleep_finish,igra_event_wait,igra_png_decode"
    # Room for the unwound stack of a tick inside a click handler inside the loop.
    -sASYNCIFY_STACK_SIZE=16384
    -sALLOW_MEMORY_GROWTH=1
    # No eval or new Function: the page's Content-Security-Policy allows neither.
    -sDYNAMIC_EXECUTION=0
    # The small allocator (6 KB less than the default).
    -sMALLOC=emmalloc)
set_property(TARGET classic APPEND PROPERTY INTERFACE_LINK_DEPENDS ${web_side}/Page.js)

# The pictures, compiled into the program: PNG for the page (the browser decodes them), BMP for
# the build run under node, which has no decoder.
function(igra_embed_pictures target extension)
    set(files "")
    foreach(picture IN LISTS IGRA_PICTURES)
        list(APPEND files ${PROJECT_SOURCE_DIR}/assets/${picture}.${extension})
    endforeach()
    igra_embed_files(${target} ${files})
endfunction()
igra_embed_pictures(igra_pictures_png png)
igra_embed_pictures(igra_pictures_bmp bmp)

add_library(game STATIC src/Unit1.cpp src/Unit1.h)
target_include_directories(game PUBLIC src)
target_link_libraries(game PUBLIC classic)

# The program (igra.js and igra.wasm, in program/), and the page made of it in page/: igra.html,
# the whole game in one file that plays from disk or from any web server, and for hosting the
# same page as index.html with what makes it an installable web app beside it: the touch icon,
# the manifest and its icons, and the service worker that keeps all these for offline play.
set(IGRA_PROGRAM_DIR ${CMAKE_CURRENT_BINARY_DIR}/program)
set(IGRA_PAGE_DIR ${CMAKE_CURRENT_BINARY_DIR}/page)
add_executable(igra src/main.cpp $<TARGET_OBJECTS:igra_pictures_png>)
target_include_directories(igra PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/generated)
target_link_libraries(igra PRIVATE game)
set_target_properties(igra PROPERTIES SUFFIX .js RUNTIME_OUTPUT_DIRECTORY ${IGRA_PROGRAM_DIR})
# No file system: the game reads and writes no files. The program is a function, Igra(options),
# which the page's loader calls with the program's bytes: nothing runs before it is called.
target_link_options(igra PRIVATE -sENVIRONMENT=web -sFILESYSTEM=0 -sMODULARIZE=1
    -sEXPORT_NAME=Igra)
# The linker's map (program/igra.map) says which third-party code the program takes; the
# notices of that code (packaging/notices) go into the page and beside it, as
# THIRD-PARTY-NOTICES.txt. Emscripten's JavaScript runtime, which emcc writes around the
# program, is outside the map: every page holds it.
target_link_options(igra PRIVATE -Wl,--print-map)
set(map_launcher ${CMAKE_CXX_LINKER_LAUNCHER} ${CMAKE_CURRENT_LIST_DIR}/link-map.sh
    ${IGRA_PROGRAM_DIR}/igra.map)
set_target_properties(igra PROPERTIES CXX_LINKER_LAUNCHER "${map_launcher}")
set(IGRA_NOTICES ${IGRA_PAGE_DIR}/THIRD-PARTY-NOTICES.txt)
set(IGRA_NOTICES_TITLE "the page (igra.html, index.html)")
include(${PROJECT_SOURCE_DIR}/packaging/notices/Notices.cmake)
igra_write_notices(${IGRA_NOTICES} ${IGRA_PROGRAM_DIR}/igra.map igra ${IGRA_NOTICES_TITLE}
    emscripten)

find_program(IGRA_NODE NAMES node nodejs REQUIRED)
# The files of the hosted page, index.html and those beside it, all kept by its service worker;
# the web site's archive holds them and the worker, as hosted-files.txt lists them for zip.sh.
set(IGRA_HOSTED_ICONS icon-256.png icon-192.png icon-512.png icon-maskable-512.png)
set(IGRA_HOSTED_FILES index.html manifest.webmanifest THIRD-PARTY-NOTICES.txt ${IGRA_HOSTED_ICONS})
set(IGRA_HOSTED_LIST ${CMAKE_CURRENT_BINARY_DIR}/hosted-files.txt)
list(JOIN IGRA_HOSTED_FILES "\n" hosted_lines)
file(CONFIGURE OUTPUT ${IGRA_HOSTED_LIST} CONTENT "${hosted_lines}\nservice-worker.js\n" @ONLY)
set(page_sources
    ${CMAKE_CURRENT_LIST_DIR}/page.mjs
    ${CMAKE_CURRENT_LIST_DIR}/page.html
    ${CMAKE_CURRENT_LIST_DIR}/loader.js
    ${CMAKE_CURRENT_LIST_DIR}/style.css
    ${CMAKE_CURRENT_LIST_DIR}/manifest.webmanifest
    ${CMAKE_CURRENT_LIST_DIR}/worker.mjs
    ${CMAKE_CURRENT_LIST_DIR}/service-worker.js
    ${PROJECT_SOURCE_DIR}/assets/icon-64.png)
set(page_inputs
    ${CMAKE_CURRENT_LIST_DIR}/page.html
    ${IGRA_PAGE_DIR}/@OUTPUT@
    ${IGRA_PROGRAM_DIR}/igra.js ${IGRA_PROGRAM_DIR}/igra.wasm
    ${CMAKE_CURRENT_LIST_DIR}/loader.js
    ${CMAKE_CURRENT_LIST_DIR}/style.css
    ${PROJECT_SOURCE_DIR}/assets/icon-64.png)
list(TRANSFORM page_inputs REPLACE "@OUTPUT@" igra.html OUTPUT_VARIABLE single_inputs)
list(TRANSFORM page_inputs REPLACE "@OUTPUT@" index.html OUTPUT_VARIABLE hosted_inputs)
# page.mjs puts the notices into the page as a comment (IGRA_NOTICES names their file), and
# states the version.
set(page_node ${CMAKE_COMMAND} -E env IGRA_NOTICES=${IGRA_NOTICES} IGRA_VERSION=${PROJECT_VERSION}
    ${IGRA_NODE})
list(TRANSFORM IGRA_HOSTED_ICONS PREPEND ${PROJECT_SOURCE_DIR}/assets/ OUTPUT_VARIABLE icon_files)
set(hosted_outputs ${IGRA_HOSTED_FILES} service-worker.js)
# The notices are written by their own rule (above).
list(REMOVE_ITEM hosted_outputs THIRD-PARTY-NOTICES.txt)
list(TRANSFORM hosted_outputs PREPEND ${IGRA_PAGE_DIR}/)
add_custom_command(
    OUTPUT ${IGRA_PAGE_DIR}/igra.html ${hosted_outputs}
    COMMAND ${page_node} ${CMAKE_CURRENT_LIST_DIR}/page.mjs ${single_inputs}
    COMMAND ${page_node} ${CMAKE_CURRENT_LIST_DIR}/page.mjs ${hosted_inputs} icon-256.png
    COMMAND ${CMAKE_COMMAND} -E copy ${icon_files}
            ${CMAKE_CURRENT_LIST_DIR}/manifest.webmanifest ${IGRA_PAGE_DIR}
    COMMAND ${IGRA_NODE} ${CMAKE_CURRENT_LIST_DIR}/worker.mjs
            ${CMAKE_CURRENT_LIST_DIR}/service-worker.js ${IGRA_PAGE_DIR} ${IGRA_HOSTED_FILES}
    DEPENDS ${page_sources} ${icon_files} igra ${IGRA_NOTICES}
    COMMENT "Making the page"
    VERBATIM)
add_custom_target(page ALL DEPENDS ${IGRA_PAGE_DIR}/igra.html)

# The programs built here for tests run under node. Emscripten 3.1.6's output fails to load in a
# node with a built-in fetch (18 and later) unless it is turned off; later versions load either
# way. (emcmake's default emulator passes an option node 20 refuses.)
execute_process(COMMAND ${IGRA_NODE} --no-experimental-fetch -e ""
    RESULT_VARIABLE fetch_option OUTPUT_QUIET ERROR_QUIET)
set(CMAKE_CROSSCOMPILING_EMULATOR ${IGRA_NODE})
if(fetch_option EQUAL 0)
    list(APPEND CMAKE_CROSSCOMPILING_EMULATOR --no-experimental-fetch)
endif()

include(CTest)
if(BUILD_TESTING)
    add_subdirectory(tests/web)
endif()
