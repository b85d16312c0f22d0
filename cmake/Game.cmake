# The parts every game's CMakeLists.txt makes alike, on the kit build games.cmake gives the game. The
# install of the programs and their data is the launcher's (launcher/CMakeLists.txt), for all games at
# once.

# gamekit_add_game(NAME
#     MODULES files...        the game's modules, as the library NAME_lib that the program, its tests,
#                             its benchmark and the web build's frame programs link
#     [DATA_GENERATOR file])  the committed generator of its data files, built as make_NAME_data
#
# Adds the program NAME from Main.cpp with its recording identity and its working folder under run/,
# and, in a benchmark build, bench_NAME from bench/NAME_bench.cpp on the headless platform. The tests
# are the game's own, with gamekit_add_game_tests.
function(gamekit_add_game name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "DATA_GENERATOR" "MODULES")
    set(kit ${GAME_${name}_KIT})
    if(NOT kit)
        message(FATAL_ERROR "${name} has no record in games.cmake")
    endif()

    add_library(${name}_lib STATIC ${arg_MODULES})
    target_include_directories(${name}_lib PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name}_lib PUBLIC ${kit})

    add_executable(${name} Main.cpp)
    gamekit_program(${name} ${name})
    target_link_libraries(${name} PRIVATE ${name}_lib ${kit} gamekit_platform)
    gamekit_run_folder(${name})

    if(arg_DATA_GENERATOR)
        add_executable(make_${name}_data ${PROJECT_SOURCE_DIR}/${arg_DATA_GENERATOR})
    endif()

    if(GAMEKIT_BENCH)
        find_package(benchmark REQUIRED)
        add_executable(bench_${name} ${PROJECT_SOURCE_DIR}/bench/${name}_bench.cpp)
        target_link_libraries(bench_${name} PRIVATE ${name}_lib ${kit} gamekit_platform_null
                                                    benchmark::benchmark)
    endif()
endfunction()

# gamekit_add_game_tests(NAME files...): the test program NAME_tests of the game's test files, with the
# kit's test support (the main, the picture helpers, the runs of the real program) and the headless
# platform. It is built after the program, which its tests start by the path NAME_PROGRAM (NAME in
# capitals), and NAME_GOLDEN_DIR names the folder of its reference pictures, tests/golden; the game
# adds its other definitions and registers the tests.
function(gamekit_add_game_tests name)
    add_executable(${name}_tests
        ${PROJECT_SOURCE_DIR}/gamekit/tests/test_main.cpp
        ${PROJECT_SOURCE_DIR}/gamekit/tests/testing_pictures.cpp
        ${ARGN}
        ${PROJECT_SOURCE_DIR}/gamekit/tests/program_run.cpp)
    target_link_libraries(${name}_tests PRIVATE ${name}_lib ${GAME_${name}_KIT} gamekit_platform_null PNG::PNG
                                                util GTest::gtest GTest::gmock)
    string(TOUPPER ${name} prefix)
    target_compile_definitions(${name}_tests PRIVATE
        ${prefix}_PROGRAM="$<TARGET_FILE:${name}>"
        ${prefix}_GOLDEN_DIR="${PROJECT_SOURCE_DIR}/${name}/tests/golden")
    add_dependencies(${name}_tests ${name})
endfunction()
