velkgen_fuzz(pz_pirogue_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/pz_pirogue_fuzz.cpp LIBS velk_game1_puzzles
             velk_game1_menus velk_game1_dialogue velk_tool_scene)
velkgen_fuzz(pz_depth_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/pz_depth_fuzz.cpp LIBS velk_game1_puzzles)
