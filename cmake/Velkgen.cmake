include(GoogleTest)

# velkgen_test(<name> SOURCES ... LIBS ...): one GoogleTest program, each case a ctest test run on the
# headless back end.
function(velkgen_test name)
    cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} velk_test_support GTest::gtest GTest::gmock)
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES ENVIRONMENT "VELKGEN_BACKEND=headless;VELKGEN_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()

# velkgen_bench(<name> SOURCES ... LIBS ...): a Google Benchmark program. The test build runs each once,
# briefly, so that a broken benchmark shows.
function(velkgen_bench name)
    if(NOT benchmark_FOUND)
        return()
    endif()
    cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${B_SOURCES})
    target_link_libraries(${name} PRIVATE ${B_LIBS} velk_test_program benchmark::benchmark benchmark::benchmark_main)
    set_property(GLOBAL APPEND PROPERTY VELKGEN_BENCHMARKS ${name})
    if(VELKGEN_SANITIZE)
        add_test(NAME bench.${name} COMMAND ${name} --benchmark_min_time=0.000001)
        set_tests_properties(bench.${name} PROPERTIES ENVIRONMENT "VELKGEN_BACKEND=headless")
    endif()
endfunction()

# velkgen_fuzz(<name> SOURCES ... LIBS ...): a fuzz target (LLVMFuzzerTestOneInput). With VELKGEN_FUZZ it
# is a libFuzzer program; otherwise a plain program that replays fuzz/corpus/<name> and a fixed set of
# generated inputs, run as a test.
function(velkgen_fuzz name)
    cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${F_SOURCES})
    target_link_libraries(${name} PRIVATE ${F_LIBS} velk_test_program)
    set_property(GLOBAL APPEND PROPERTY VELKGEN_FUZZERS ${name})
    if(VELKGEN_FUZZ)
        target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    else()
        target_link_libraries(${name} PRIVATE velk_fuzz_replay)
        add_test(NAME fuzz.${name} COMMAND ${name} ${PROJECT_SOURCE_DIR}/fuzz/corpus/${name})
        set_tests_properties(fuzz.${name} PROPERTIES ENVIRONMENT "VELKGEN_BACKEND=headless")
    endif()
endfunction()
