velkgen_fuzz(apc_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/apc_fuzz.cpp LIBS velk_media)
