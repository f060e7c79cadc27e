# The X11 build: the classic layer on the X protocol's own library (libxcb), the game,
# and `igra`, one file that needs nothing on the system but the C library and an X display (or
# XWayland): the X libraries and the C++ runtime are linked in. Its tests: the game's own, on
# an X server of their own, and the real-window scenarios (tests/x11). Included by the
# top-level CMakeLists.txt when configured with -DIGRA_SIDE=x11.

# Source paths in the program (assertion texts) do not depend on where the tree lies.
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.)
# Rounding is done inline, not by the maths library, which would be one more library to need:
# no errno is read and no floating-point exception is tested anywhere.
add_compile_options(-fno-math-errno -fno-trapping-math)
# Compiled as hardened as Debian's hardening compiles the packages (the X libraries' archives
# already are): a guard on the stack of every function with arrays or addresses of locals, and
# glibc's checked string and memory functions where sizes are known (which needs optimisation;
# its level set anew, as a compiler may set one of its own); a position-independent program (what
# Debian's compilers make by default, asked for where a compiler does not).
add_compile_options(-fstack-protector-strong -fPIE
    $<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE> $<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>)
add_link_options(-pie)

# The static archives of the X libraries (the -dev packages hold them), in link order: the RandR
# and MIT-SHM parts, the protocol library, then the authorisation libraries it uses.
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

# The pictures and the program's icon, compiled into the program.
set(embedded ${PROJECT_SOURCE_DIR}/assets/igra.ico)
foreach(picture IN LISTS IGRA_PICTURES)
    list(APPEND embedded ${PROJECT_SOURCE_DIR}/assets/${picture}.bmp)
endforeach()
igra_embed_files(igra_embedded ${embedded})

# The C library's newer functions the C++ runtime asks for, defined from older ones: objects of
# every program, where they come before the system's library (in an archive they would not).
add_library(older_c_libraries OBJECT ${x11_side}/OlderCLibraries.cpp)

add_library(game STATIC src/Unit1.cpp src/Unit1.h)
target_include_directories(game PUBLIC src)
target_link_libraries(game PUBLIC classic)
target_sources(game INTERFACE $<TARGET_OBJECTS:igra_embedded> $<TARGET_OBJECTS:older_c_libraries>)
# Every program links the maths library last of all; with nothing taken from it, it is not needed.
target_link_options(classic INTERFACE -Wl,--as-needed)

add_executable(igra src/main.cpp)
target_include_directories(igra PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/generated)
target_link_libraries(igra PRIVATE game)
target_link_options(igra PRIVATE -Wl,-Map=igra.map)
# Nothing to debug in the shipped file: symbols stripped.
target_link_options(igra PRIVATE $<$<NOT:$<CONFIG:Debug>>:-s>)

# Its third-party notices, from the map of each link (packaging/notices), written to
# THIRD-PARTY-NOTICES.txt and added to the program right after the link as the section
# .igra.notices, which holds no code: the map lists what the file holds. They name the file as
# the release does, igra-VERSION-linux-ARCH; a notice text changed links the program again.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
    set(IGRA_LINUX_FILE igra-${PROJECT_VERSION}-linux-arm64)
else()
    set(IGRA_LINUX_FILE igra-${PROJECT_VERSION}-linux-x64)
endif()
set(IGRA_NOTICES ${CMAKE_CURRENT_BINARY_DIR}/THIRD-PARTY-NOTICES.txt)
file(GLOB notice_texts CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/packaging/notices/*.txt)
set_property(TARGET igra APPEND PROPERTY LINK_DEPENDS ${notice_texts}
    ${PROJECT_SOURCE_DIR}/packaging/notices/components ${PROJECT_SOURCE_DIR}/packaging/notices/notices.sh
    ${CMAKE_CURRENT_LIST_DIR}/embed-notices.sh)
add_custom_command(TARGET igra POST_BUILD
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/embed-notices.sh ${CMAKE_OBJCOPY} ${CMAKE_BINARY_DIR}
            $<TARGET_FILE:igra> ${CMAKE_BINARY_DIR}/igra.map ${IGRA_NOTICES} ${IGRA_LINUX_FILE}
    BYPRODUCTS ${IGRA_NOTICES}
    VERBATIM)

include(CTest)
if(BUILD_TESTING)
    # What the game's tests ask of the window system, on X.
    add_library(classic_testing STATIC ${classic_soft_testing} ${x11_side}/Testing.cpp)
    target_link_libraries(classic_testing PUBLIC classic)
    # The benchmark of this side's tick (scripts/bench runs it beside the Qt side's), the
    # pictures sent by either path as the tests' helpers choose: figures only.
    add_executable(bench_x11 bench/bench_x11.cpp)
    target_link_libraries(bench_x11 PRIVATE game classic_testing)
    # The game's tests open their windows on an X server of their own.
    set(IGRA_GAME_TEST_LAUNCHER bash ${PROJECT_SOURCE_DIR}/tests/x11/on-xvfb.sh)
    include(${PROJECT_SOURCE_DIR}/tests/GameTest.cmake)
    igra_add_game_test(test_unit1)
    # The software pictures this side draws with, as the Windows suite tests them.
    igra_add_game_test(test_raster)
    # What the X11 side reads for itself: the scale from the X resources, the icon's sizes; and on
    # an X server of its own, how it tells the server's errors.
    add_executable(test_x11 tests/test_x11.cpp)
    target_include_directories(test_x11 SYSTEM PRIVATE ${DOCTEST_INCLUDE_DIR})
    target_link_libraries(test_x11 PRIVATE game)
    add_test(NAME test_x11 COMMAND ${IGRA_GAME_TEST_LAUNCHER} $<TARGET_FILE:test_x11>)
    set_tests_properties(test_x11 PROPERTIES TIMEOUT 60)
    if(EXISTS ${PROJECT_SOURCE_DIR}/tests/x11/CMakeLists.txt)
        add_subdirectory(tests/x11)
    endif()
endif()
