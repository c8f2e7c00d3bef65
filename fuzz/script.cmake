velkgen_fuzz(script_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/script_fuzz.cpp LIBS velk_game2_script)
