velkgen_bench(game2_menus_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/game2_menus_bench.cpp
              LIBS velk_game2_screens velk_game2_core velk_tool_world2 velk_blitter)
target_compile_definitions(game2_menus_bench PRIVATE VELKGEN_SOURCE_ROOT="${PROJECT_SOURCE_DIR}")
velkgen_bench_reads_worlds(game2_menus_bench world2)
