include(GoogleTest)

# In the sanitized build the test, benchmark and fuzz programs' own code (the calling directory's) compiles
# at -O0 and with AddressSanitizer alone, without its checks of variables used after their scope: it is
# most of the build's time, the undefined-behaviour checks double what a test file costs to compile, the
# scope checks (on every temporary of every assertion) add a third, and the code it exercises keeps -O1,
# both sanitizers and every check.
macro(velkgen_program_code_options)
    if(VELKGEN_SANITIZE)
        add_compile_options(-O0 -fno-sanitize=undefined,float-cast-overflow -fno-sanitize-address-use-after-scope)
    endif()
endmacro()

# velkgen_discover_tests(<target> [LABELS ...] [ENVIRONMENT ...]): the GoogleTest program's cases as ctest
# tests, each running its cases in one process: a few suites together up to 40 cases (named
# "<target>:SuiteA+SuiteB"), or a part of a suite of more than 40 cases: starting a program under the
# sanitizers costs more than most suites. A program whose suites need properties of their own (a fixture
# matched by a suite's name) sets its target property VELKGEN_TESTS_PER_SUITE, for one test a suite.
# ctest lists the cases when it starts, and <target>_TESTS holds the tests' names for the directory's
# TEST_INCLUDE_FILES.
function(velkgen_discover_tests target)
    cmake_parse_arguments(D "" "" "LABELS;ENVIRONMENT" ${ARGN})
    set(properties "WORKING_DIRECTORY [==[${CMAKE_CURRENT_BINARY_DIR}]==]")
    if(D_ENVIRONMENT)
        string(APPEND properties " ENVIRONMENT [==[${D_ENVIRONMENT}]==]")
    endif()
    if(D_LABELS)
        string(APPEND properties " LABELS [==[${D_LABELS}]==]")
    endif()
    set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake)
    set(tests_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
    string(CONCAT content
         "if(EXISTS \"$<TARGET_FILE:${target}>\")\n"
         "    if(NOT EXISTS \"${tests_file}\" OR \"$<TARGET_FILE:${target}>\" IS_NEWER_THAN \"${tests_file}\"\n"
         "       OR \"${include_file}\" IS_NEWER_THAN \"${tests_file}\"\n"
         "       OR \"${PROJECT_SOURCE_DIR}/cmake/VelkgenSuiteTests.cmake\" IS_NEWER_THAN \"${tests_file}\")\n"
         "        include(\"${PROJECT_SOURCE_DIR}/cmake/VelkgenSuiteTests.cmake\")\n"
         "        velkgen_write_suite_tests(${target} \"$<TARGET_FILE:${target}>\" \"${tests_file}\" 40\n"
         "            $<NOT:$<BOOL:$<TARGET_PROPERTY:${target},VELKGEN_TESTS_PER_SUITE>>>\n"
         "                                  [===[${properties}]===])\n"
         "    endif()\n"
         "    include(\"${tests_file}\")\n"
         "else()\n"
         "    add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
         "endif()\n")
    file(GENERATE OUTPUT ${include_file} CONTENT "${content}")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()

# The standard headers that most benchmark and fuzz files include, precompiled for each kind of program.
set(VELKGEN_PROGRAM_STANDARD_HEADERS
    <algorithm> <array> <chrono> <cmath> <cstdint> <cstdio> <cstdlib> <cstring> <filesystem> <fstream>
    <functional> <memory> <random> <string> <string_view> <vector>)

# velkgen_shared_headers(<target> <headers>): the target compiles with the headers that the object library
# <headers> precompiles for every target of its kind (tests/support's for the test programs, bench's and
# fuzz's for theirs, velkgen_library_headers' for the libraries and the tools). Only the sanitizer builds,
# which make test builds, use them: there they save a good part of the build's cost, and the optimised
# build's warnings are those of the files as they are (GCC 12 reports false overflows in the standard
# strings of a precompiled header that it does not in the files as they are). So a file must include what
# it uses: the optimised build is where a missing include shows.
function(velkgen_shared_headers target headers)
    if(VELKGEN_SANITIZE OR VELKGEN_TSAN)
        target_precompile_headers(${target} REUSE_FROM ${headers})
    endif()
endfunction()

# velkgen_test_headers(<target>): the test program compiles with the headers tests/support precompiles.
function(velkgen_test_headers target)
    velkgen_shared_headers(${target} velk_test_headers)
endfunction()

# velkgen_test(<name> SOURCES ... LIBS ...): one GoogleTest program, its cases run on the headless back end.
# Its files compile a few at a time as one unit (most of a test file's cost is the headers it shares with
# the others), so what a test file declares at file scope must not clash with its program's other files.
function(velkgen_test name)
    cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 0)
    target_link_libraries(${name} PRIVATE ${T_LIBS} velk_test_program velk_test_support GTest::gtest GTest::gmock)
    velkgen_test_headers(${name})
    velkgen_discover_tests(${name} ENVIRONMENT VELKGEN_BACKEND=headless VELKGEN_SOURCE_DIR=${PROJECT_SOURCE_DIR}
                                   XDG_CACHE_HOME=${CMAKE_BINARY_DIR}/test-cache)
endfunction()

# velkgen_tests_need_world2(<target>): the discovered tests of the test program read the second game's
# sample world that the test world2.build writes once (VELKGEN_WORLD2_TEST_DIR), rather than each
# building its own.
function(velkgen_tests_need_world2 target)
    set(file ${CMAKE_CURRENT_BINARY_DIR}/${target}_world2.cmake)
    file(WRITE ${file}
         "if(${target}_TESTS)\n"
         "    set_tests_properties(\${${target}_TESTS} PROPERTIES FIXTURES_REQUIRED world2\n"
         "        ENVIRONMENT_MODIFICATION \"VELKGEN_WORLD2_TEST_DIR=set:${VELKGEN_WORLD2_TEST_DIR}\")\n"
         "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
endfunction()

# velkgen_bench(<name> SOURCES ... LIBS ...): a Google Benchmark program, and the test bench.<name> that
# runs it once at its shortest (tests/bench/bench_once.sh): its stderr held empty, no benchmark in error.
function(velkgen_bench name)
    if(NOT benchmark_FOUND)
        return()
    endif()
    cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${B_SOURCES})
    target_link_libraries(${name} PRIVATE ${B_LIBS} velk_test_program benchmark::benchmark
                                          benchmark::benchmark_main)
    velkgen_shared_headers(${name} velk_bench_headers)
    set_property(GLOBAL APPEND PROPERTY VELKGEN_BENCHMARKS ${name})
    add_test(NAME bench.${name} COMMAND ${PROJECT_SOURCE_DIR}/tests/bench/bench_once.sh $<TARGET_FILE:${name}>)
    set_tests_properties(bench.${name} PROPERTIES ENVIRONMENT "XDG_CACHE_HOME=${CMAKE_BINARY_DIR}/test-cache")
endfunction()

# velkgen_fuzz(<name> SOURCES ... LIBS ...): a fuzz target (LLVMFuzzerTestOneInput). With VELKGEN_FUZZ it
# is a libFuzzer program; otherwise its entry is one of the targets of the replay program fuzz_replay
# (fuzz/CMakeLists.txt), which replays fuzz/corpus/<name> and a fixed set of generated inputs on it, run as
# the test fuzz.<name>: one program for every target links once instead of seventy times.
function(velkgen_fuzz name)
    cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
    if(VELKGEN_FUZZ)
        add_executable(${name} ${F_SOURCES})
        target_link_libraries(${name} PRIVATE ${F_LIBS} velk_test_program)
        target_link_options(${name} PRIVATE -fsanitize=fuzzer)
        set_property(GLOBAL APPEND PROPERTY VELKGEN_FUZZERS ${name})
        return()
    endif()
    # Each target's entry takes a name of its own, so that all of them link into the one program.
    set_source_files_properties(${F_SOURCES} PROPERTIES
                                COMPILE_DEFINITIONS LLVMFuzzerTestOneInput=VelkgenFuzzTarget_${name})
    target_sources(fuzz_replay PRIVATE ${F_SOURCES})
    target_link_libraries(fuzz_replay PRIVATE ${F_LIBS})
    set_property(GLOBAL APPEND PROPERTY VELKGEN_REPLAYED_FUZZ_TARGETS ${name})
    add_test(NAME fuzz.${name} COMMAND fuzz_replay ${name} ${PROJECT_SOURCE_DIR}/fuzz/corpus/${name})
    set_tests_properties(fuzz.${name} PROPERTIES ENVIRONMENT "VELKGEN_BACKEND=headless")
endfunction()

# velkgen_library_headers(<name> [OPTIONS...]): the standard headers that most library files include,
# compiled once, with the calling directory's options and the given ones, for the libraries of a sanitizer
# build that reuse <name> (velkgen_shared_headers): a fifth of what a library unit cost to compile was
# parsing them. velk_library_headers is made where the build's options are all set, before the first library.
function(velkgen_library_headers name)
    if(NOT (VELKGEN_SANITIZE OR VELKGEN_TSAN))
        return()
    endif()
    add_library(${name} OBJECT EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/cmake/library_headers.cpp)
    target_compile_options(${name} PRIVATE ${ARGN})
    target_precompile_headers(${name} PRIVATE
        <algorithm> <array> <chrono> <cmath> <cstdint> <cstdio> <cstdlib> <cstring> <filesystem> <fstream>
        <functional> <map> <memory> <optional> <set> <span> <sstream> <string> <string_view> <vector>)
endfunction()

# velkgen_library(<name> [DEPS ...]): the library of the calling directory, made of every .cpp file in it
# (and in the listed subdirectories, SUBDIRS).
function(velkgen_library name)
    cmake_parse_arguments(L "" "" "DEPS;SUBDIRS" ${ARGN})
    set(patterns ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    foreach(sub ${L_SUBDIRS})
        list(APPEND patterns ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/*.cpp)
    endforeach()
    file(GLOB sources CONFIGURE_DEPENDS ${patterns})
    if(sources)
        add_library(${name} STATIC ${sources})
        set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
        if(NOT VELKGEN_OWN_LIBRARY_HEADERS)
            velkgen_shared_headers(${name} velk_library_headers)
        endif()
        target_link_libraries(${name} PUBLIC ${L_DEPS})
        target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    else()
        add_library(${name} INTERFACE)
        target_link_libraries(${name} INTERFACE ${L_DEPS})
        target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    endif()
endfunction()

# velkgen_test_directory(<name> LIBS ...): one test program of every *_test.cpp file in the directory.
function(velkgen_test_directory name)
    cmake_parse_arguments(D "" "" "LIBS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
    if(sources)
        velkgen_test(${name} SOURCES ${sources} LIBS ${D_LIBS})
    endif()
endfunction()

# Adds every subdirectory of the calling directory that has a CMakeLists.txt.
function(velkgen_add_subdirectories)
    file(GLOB children LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
    foreach(child ${children})
        if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
            add_subdirectory(${child})
        endif()
    endforeach()
endfunction()

# Includes every *.cmake file of the calling directory (one per area, for benchmarks and fuzz targets).
macro(velkgen_include_area_files)
    file(GLOB area_files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cmake)
    foreach(area_file ${area_files})
        include(${area_file})
    endforeach()
endmacro()
