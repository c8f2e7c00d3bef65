velkgen_fuzz(game2_movie_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/game2_movie_fuzz.cpp LIBS velk_game2_movie)
velkgen_fuzz(game2_movie_list_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/game2_movie_list_fuzz.cpp LIBS velk_game2_movie)
velkgen_fuzz(game2_movie_play_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/game2_movie_play_fuzz.cpp
             LIBS velk_game2_movie velk_codec)
