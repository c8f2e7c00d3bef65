velkgen_fuzz(wav_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/wav_fuzz.cpp LIBS velk_game2_sound)
velkgen_fuzz(sound_tables_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/sound_tables_fuzz.cpp LIBS velk_game2_sound)
velkgen_fuzz(sound_block_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/sound_block_fuzz.cpp LIBS velk_game2_sound)
velkgen_fuzz(apc_stream_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/apc_stream_fuzz.cpp LIBS velk_game2_sound)
