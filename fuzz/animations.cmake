velkgen_fuzz(spw_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/spw_fuzz.cpp LIBS velk_media)
