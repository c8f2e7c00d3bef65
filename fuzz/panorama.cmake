velkgen_fuzz(panorama_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/panorama_fuzz.cpp LIBS velk_game1_scene velk_codec)
