# What is made of the browser program (src/classic/Sides.cmake builds it): the program as the page
# loads it, its third-party notices, and the page in page/: igra.html, the whole game in one file;
# index.html with its icons, web app manifest and service worker for hosting. Read by the
# top-level CMakeLists.txt when the target system is Emscripten.

find_program(IGRA_NODE NAMES node nodejs REQUIRED)
# The npm packages (puppeteer-core) with which the page's tests and its benchmark drive the
# browsers stay in the user's cache between builds.
if(DEFINED ENV{XDG_CACHE_HOME})
    set(IGRA_NPM_DIR $ENV{XDG_CACHE_HOME}/igra/npm)
else()
    set(IGRA_NPM_DIR $ENV{HOME}/.cache/igra/npm)
endif()

# The program (igra.js and igra.wasm, in program/), and the page made of it in page/: igra.html,
# the whole game in one file that plays from disk or from any web server, and for hosting the
# same page as index.html with what makes it an installable web app beside it: the touch icon,
# the manifest and its icons, and the service worker that keeps all these for offline play.
set(IGRA_PROGRAM_DIR ${CMAKE_CURRENT_BINARY_DIR}/program)
set(IGRA_PAGE_DIR ${CMAKE_CURRENT_BINARY_DIR}/page)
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
