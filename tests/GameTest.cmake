# The tests of the game (doctest, header only): they reach the window system only through
# classic_testing, so the same source builds and runs on every side that defines that library.

# doctest's header is the same for every target system; a cross build takes it from the build
# machine through a folder that holds nothing else, so the target's own headers stay first.
find_path(DOCTEST_INCLUDE_DIR doctest/doctest.h REQUIRED NO_CMAKE_FIND_ROOT_PATH)
if(CMAKE_CROSSCOMPILING)
    set(doctest_only ${CMAKE_BINARY_DIR}/doctest-include)
    file(MAKE_DIRECTORY ${doctest_only})
    file(CREATE_LINK ${DOCTEST_INCLUDE_DIR}/doctest ${doctest_only}/doctest SYMBOLIC)
    set(DOCTEST_INCLUDE_DIR ${doctest_only})
endif()

# igra_add_game_test(NAME): builds tests/NAME.cpp against the game and registers it; the
# game's tests are long and single-threaded, so they start first when tests run side by side.
# A side whose tests need a window system started for them names the command that starts one
# and runs the test in it in IGRA_GAME_TEST_LAUNCHER.
function(igra_add_game_test name)
    add_executable(${name} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/${name}.cpp)
    target_include_directories(${name} SYSTEM PRIVATE ${DOCTEST_INCLUDE_DIR})
    target_link_libraries(${name} PRIVATE game classic_testing)
    if(IGRA_GAME_TEST_LAUNCHER)
        add_test(NAME ${name} COMMAND ${IGRA_GAME_TEST_LAUNCHER} $<TARGET_FILE:${name}>)
    else()
        add_test(NAME ${name} COMMAND ${name})
    endif()
    set_tests_properties(${name} PROPERTIES TIMEOUT 300 COST 100)
endfunction()
