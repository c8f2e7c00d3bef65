velkgen_fuzz(pz_araig_toile_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/pz_araig_toile_fuzz.cpp LIBS velk_game1_puzzles
             velk_game1_menus velk_game1_dialogue velk_tool_scene velk_tool_araig)
