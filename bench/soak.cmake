velkgen_bench(soak_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/soak_bench.cpp)
if(TARGET soak_bench)
    add_dependencies(soak_bench tolvaren2 nelom velk_world1 world2)
    target_compile_definitions(soak_bench PRIVATE TOLVAREN2_PROGRAM="$<TARGET_FILE:tolvaren2>"
                                                  NELOM_PROGRAM="$<TARGET_FILE:nelom>"
                                                  VELKGEN_WORLD1_TOOL="$<TARGET_FILE:velk_world1>"
                                                  VELKGEN_WORLD2_TOOL="$<TARGET_FILE:world2>"
                                                  VELKGEN_SOURCE_ROOT="${PROJECT_SOURCE_DIR}")
endif()
# Where every benchmark runs once as a test, the soak plays one virtual minute.
if(TEST bench.soak_bench)
    set_property(TEST bench.soak_bench APPEND PROPERTY ENVIRONMENT SOAK_MINUTES=1)
endif()
velkgen_bench_reads_worlds(soak_bench world1 world2)
