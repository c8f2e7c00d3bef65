velkgen_fuzz(dialog_file_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/dialog_file_fuzz.cpp LIBS velk_game2_core)
velkgen_fuzz(hyper_text_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/hyper_text_fuzz.cpp LIBS velk_game2_screens)
velkgen_fuzz(inventory_block_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/inventory_block_fuzz.cpp LIBS velk_game2_screens)
velkgen_fuzz(game_blocks_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/game_blocks_fuzz.cpp LIBS velk_game2_core velk_game2_script)
