# The targets the game is made of, on the side the top-level CMakeLists.txt chose: the classic
# layer (`classic`), its pictures embedded, the game (`game`), the program (`igra`) and, with the
# tests, what the game's tests ask of the window system (`classic_testing`). The sources every side
# shares are listed once; then a block per side names its sources, its libraries and its options,
# including those every target of that build is compiled and linked with. Read by the top-level
# CMakeLists.txt (include, not a folder of its own: the side's options reach the tests and
# benchmarks, and its files lie at the top of the build folder), so paths are from the top.

# The contract of the form/picture layer that the game is written against, and the logic its
# sides share.
set(classic_shared
    src/classic/Application.h
    src/classic/Form.cpp src/classic/Form.h
    src/classic/Image.cpp src/classic/Image.h
    src/classic/Window.h
    src/classic/Sleep.cpp src/classic/Sleep.h
    src/classic/Random.cpp src/classic/Random.h)

# What every side shares, as each draws the scene itself (Qt, Win32, the browser, X11) and presents
# the result: pictures in memory, the composition of a form, the window's client area; and their
# tests' helpers.
set(classic_soft
    src/classic/soft/Raster.cpp src/classic/soft/Raster.h
    src/classic/soft/SoftWindow.cpp src/classic/soft/SoftWindow.h)
set(classic_soft_testing
    ${PROJECT_SOURCE_DIR}/src/classic/Testing.h
    ${PROJECT_SOURCE_DIR}/src/classic/soft/Testing.cpp
    ${PROJECT_SOURCE_DIR}/src/classic/soft/Testing.h)
# The files a side compiles into the program (the Qt, browser and X11 sides' pictures; Windows
# keeps them as resources, which its shell reads too), and the lookup of one by name.
set(classic_embedded src/classic/soft/Embedded.cpp src/classic/soft/Embedded.h)
# igra_embed_files(TARGET FILE...): an object library TARGET whose generated source holds the
# bytes of each FILE, as the files classic/soft/Embedded.h lists.
function(igra_embed_files target)
    set(source ${CMAKE_CURRENT_BINARY_DIR}/generated/${target}.cpp)
    add_custom_command(OUTPUT ${source}
        COMMAND ${CMAKE_COMMAND} -DOUTPUT=${source} "-DFILES=${ARGN}"
                -P ${PROJECT_SOURCE_DIR}/packaging/Embed.cmake
        DEPENDS ${ARGN} ${PROJECT_SOURCE_DIR}/packaging/Embed.cmake
        COMMENT "Embedding ${target}"
        VERBATIM)
    add_library(${target} OBJECT ${source})
    target_link_libraries(${target} PRIVATE classic)
endfunction()

# The pictures each side embeds (assets/NAME.bmp, and NAME.png too on the page), at one and at two
# device pixels per client pixel.
set(IGRA_PICTURES coin hat start coin@2x hat@2x start@2x)
# The files the Qt and X11 programs embed: the program's icon and the pictures.
set(igra_embedded_files ${PROJECT_SOURCE_DIR}/assets/igra.ico)
foreach(picture IN LISTS IGRA_PICTURES)
    list(APPEND igra_embedded_files ${PROJECT_SOURCE_DIR}/assets/${picture}.bmp)
endforeach()

# Each block sets, besides the targets of its own, what the game and the program take on that
# side: game_objects, the pictures (objects or resources) and any other objects that go into
# every program that links the game, not into the archive, where the linker would drop what
# nothing references; igra_kind, the kind of executable (WIN32 on Windows); igra_sources, what
# only the program takes.
set(game_objects)
set(igra_kind)
set(igra_sources)

if(IGRA_SIDE STREQUAL "qt")
    # ---- Qt 6 Widgets on Linux -----------------------------------------------------------------
    find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets Test)
    qt_standard_project_setup()

    # AddressSanitizer and UndefinedBehaviorSanitizer for the game, its tools and its tests; the
    # first report ends the program with an error.
    option(IGRA_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
    if(IGRA_SANITIZE)
        set(sanitize -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
        add_compile_options(${sanitize})
        add_link_options(${sanitize})
    endif()

    # The layer's Qt side composes with soft/ and presents the result.
    add_library(classic STATIC ${classic_shared}
        ${classic_soft}
        ${classic_embedded}
        src/classic/qt/Application.cpp
        src/classic/qt/FormWindow.cpp src/classic/qt/FormWindow.h
        src/classic/linux/ErrorStream.cpp src/classic/linux/ErrorStream.h
        src/classic/linux/SystemSleep.cpp
        src/classic/qt/StartupWatch.cpp src/classic/qt/StartupWatch.h
        src/classic/qt/WindowSystem.cpp src/classic/qt/WindowSystem.h)
    target_include_directories(classic PUBLIC src)
    # libwayland-client asks the compositor, before Qt connects, whether it draws title bars.
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(WAYLAND_CLIENT REQUIRED IMPORTED_TARGET wayland-client)
    target_link_libraries(classic PUBLIC Qt6::Widgets PRIVATE PkgConfig::WAYLAND_CLIENT)

    # The pictures and the program's icon, compiled into the program (nothing is read from disk).
    igra_embed_files(igra_embedded ${igra_embedded_files})
    set(game_objects $<TARGET_OBJECTS:igra_embedded>)

    if(BUILD_TESTING)
        # What the game's tests ask of the window system (input, grabs, pictures), on Qt.
        add_library(classic_testing STATIC src/classic/Testing.h src/classic/qt/Testing.cpp)
        target_link_libraries(classic_testing PUBLIC classic Qt6::Test)
    endif()

elseif(IGRA_SIDE STREQUAL "win32")
    # ---- Win32, cross-built with MinGW-w64 ------------------------------------------------------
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

    # The resources, which every program that links the game takes (the tests find the pictures
    # there too): the pictures, the icon, the manifest, and version numbers with the licence's
    # copyright line and its holder.
    enable_language(RC)
    set(windows_folder ${PROJECT_SOURCE_DIR}/packaging/windows)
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
    set(IGRA_MANIFEST ${windows_folder}/igra.manifest)
    configure_file(${windows_folder}/igra.rc.in generated/igra.rc @ONLY)
    set(resource_files ${IGRA_MANIFEST})
    foreach(picture IN LISTS IGRA_PICTURES)
        list(APPEND resource_files ${IGRA_ASSETS_DIR}/${picture}.bmp)
    endforeach()
    set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/generated/igra.rc PROPERTIES
        OBJECT_DEPENDS "${resource_files};${IGRA_ASSETS_DIR}/igra.ico")
    set(game_objects ${CMAKE_CURRENT_BINARY_DIR}/generated/igra.rc)
    set(igra_kind WIN32)

    if(BUILD_TESTING)
        # What the game's tests ask of the window system, on Win32.
        add_library(classic_testing STATIC ${classic_soft_testing}
            ${PROJECT_SOURCE_DIR}/src/classic/win32/Testing.cpp)
        target_link_libraries(classic_testing PUBLIC classic)
    endif()

elseif(IGRA_SIDE STREQUAL "web")
    # ---- The browser, built with emscripten -----------------------------------------------------
    # Debian's emscripten runs its JavaScript tools with Debian's node modules (acorn), which a node
    # not from Debian does not look for in /usr/share/nodejs: every link tells it to.
    if(EXISTS /usr/share/nodejs/acorn)
        set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
    endif()
    # The Release build's -O3 stays: with ASYNCIFY's instrumentation it gives a smaller program
    # than -Os or -Oz (166 KB against 171 KB with the pictures), and one ten times faster (a soak
    # of 200 turns under node: 9 s against 71 s and 85 s).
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
    set(igra_sources $<TARGET_OBJECTS:igra_pictures_png>)

    if(BUILD_TESTING)
        # What the game's tests ask of the window system, in the browser build; run under node,
        # with main's status as the program's.
        add_library(classic_testing STATIC ${classic_soft_testing}
            ${PROJECT_SOURCE_DIR}/src/classic/web/Testing.cpp)
        target_link_libraries(classic_testing PUBLIC classic)
        target_sources(classic_testing INTERFACE $<TARGET_OBJECTS:igra_pictures_bmp>)
        target_link_options(classic_testing INTERFACE -sENVIRONMENT=node -sEXIT_RUNTIME=1)
    endif()

elseif(IGRA_SIDE STREQUAL "x11")
    # ---- The X11 program: libxcb linked into one file for any Linux ------------------------------
    # Source paths in the program (assertion texts) do not depend on where the tree lies.
    add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.)
    # Rounding is done inline, not by the maths library, which would be one more library to need:
    # no errno is read and no floating-point exception is tested anywhere.
    add_compile_options(-fno-math-errno -fno-trapping-math)
    # Compiled as hardened as Debian's hardening compiles the packages (the X libraries' archives
    # already are): a guard on the stack of every function with arrays or addresses of locals, and
    # glibc's checked string and memory functions where sizes are known (which needs optimisation;
    # its level set anew, as a compiler may set one of its own); a position-independent program
    # (what Debian's compilers make by default, asked for where a compiler does not).
    add_compile_options(-fstack-protector-strong -fPIE
        $<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE> $<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>)
    add_link_options(-pie)

    # The static archives of the X libraries (the -dev packages hold them), in link order: the
    # RandR and MIT-SHM parts, the protocol library, then the authorisation libraries it uses.
    set(x11_archives)
    foreach(library IN ITEMS xcb-randr xcb-shm xcb Xau Xdmcp)
        find_library(IGRA_STATIC_${library} NAMES lib${library}.a REQUIRED)
        list(APPEND x11_archives ${IGRA_STATIC_${library}})
    endforeach()
    find_path(IGRA_XCB_INCLUDE_DIR xcb/xcb.h REQUIRED)

    set(x11_side ${PROJECT_SOURCE_DIR}/src/classic/x11)
    add_library(classic STATIC ${classic_shared}
        ${classic_soft}
        ${classic_embedded}
        src/classic/linux/ErrorStream.cpp src/classic/linux/ErrorStream.h
        src/classic/linux/SystemSleep.cpp
        ${x11_side}/Application.cpp
        ${x11_side}/Display.cpp ${x11_side}/Display.h
        ${x11_side}/FormWindow.cpp ${x11_side}/FormWindow.h
        ${x11_side}/Pictures.cpp
        ${x11_side}/SharedSegment.cpp ${x11_side}/SharedSegment.h)
    target_include_directories(classic PUBLIC src)
    target_include_directories(classic SYSTEM PUBLIC ${IGRA_XCB_INCLUDE_DIR})
    target_link_libraries(classic PUBLIC ${x11_archives})
    # The C++ runtime inside the file: distributions ship libstdc++ in other versions.
    target_link_options(classic INTERFACE -static-libstdc++ -static-libgcc)
    # Full RELRO, as Debian's hardening links its packages: every symbol bound when the program
    # starts (-z now), so that the loader can make the whole table of addresses it fills read-only
    # (-z relro) before the program runs, not only the part of it that lazy binding leaves alone.
    target_link_options(classic INTERFACE -Wl,-z,relro,-z,now)
    # Every program links the maths library last of all; with nothing taken from it, it is not
    # needed.
    target_link_options(classic INTERFACE -Wl,--as-needed)

    # The pictures and the program's icon, compiled into the program.
    igra_embed_files(igra_embedded ${igra_embedded_files})
    # The C library's newer functions the C++ runtime asks for, defined from older ones: objects of
    # every program, where they come before the system's library (in an archive they would not).
    add_library(older_c_libraries OBJECT ${x11_side}/OlderCLibraries.cpp)
    set(game_objects $<TARGET_OBJECTS:igra_embedded> $<TARGET_OBJECTS:older_c_libraries>)

    if(BUILD_TESTING)
        # What the game's tests ask of the window system, on X.
        add_library(classic_testing STATIC ${classic_soft_testing} ${x11_side}/Testing.cpp)
        target_link_libraries(classic_testing PUBLIC classic)
    endif()
endif()

# The game itself, the same on every side, and the program.
add_library(game STATIC src/Unit1.cpp src/Unit1.h)
target_include_directories(game PUBLIC src)
target_link_libraries(game PUBLIC classic)
target_sources(game INTERFACE ${game_objects})

add_executable(igra ${igra_kind} src/main.cpp ${igra_sources})
target_include_directories(igra PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/generated)
target_link_libraries(igra PRIVATE game)
