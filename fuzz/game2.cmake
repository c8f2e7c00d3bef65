velkgen_fuzz(data_file_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/data_file_fuzz.cpp LIBS velk_game2_core)
velkgen_fuzz(game2_pictures_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/game2_pictures_fuzz.cpp LIBS velk_game2_core velk_game2_scenes)
