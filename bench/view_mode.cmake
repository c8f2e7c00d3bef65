velkgen_bench(view_mode_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/view_mode_bench.cpp
              LIBS velk_game2_core velk_game2_scenes velk_game2_script velk_tool_world2 velk_tool_scene velk_blitter)
target_compile_definitions(view_mode_bench PRIVATE VELKGEN_SOURCE_ROOT="${PROJECT_SOURCE_DIR}")
velkgen_bench_reads_worlds(view_mode_bench world2)
