velkgen_bench(araig_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/araig_bench.cpp LIBS velk_game1_puzzles velk_game1_menus
              velk_game1_dialogue velk_tool_scene velk_tool_araig velk_tool_db velk_tool_tga velk_tool_db_render)
