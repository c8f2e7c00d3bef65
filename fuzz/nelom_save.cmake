velkgen_fuzz(nelom_save_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/nelom_save_fuzz.cpp
             LIBS velk_game2_puzzles velk_game2_screens velk_game2_core)
velkgen_fuzz(puzzle_blocks_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/puzzle_blocks_fuzz.cpp
             LIBS velk_game2_puzzles velk_game2_screens velk_game2_core)
velkgen_fuzz(puzzles_a_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/puzzles_a_fuzz.cpp
             LIBS velk_game2_puzzles velk_game2_screens velk_game2_core velk_tool_world2 velk_blitter)
velkgen_fuzz(puzzles_b_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/puzzles_b_fuzz.cpp
             LIBS velk_game2_puzzles velk_game2_screens velk_game2_core)
