velkgen_bench(pirogue_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/pirogue_bench.cpp LIBS velk_game1_puzzles velk_game1_menus
              velk_game1_dialogue velk_tool_scene velk_tool_pirog)
