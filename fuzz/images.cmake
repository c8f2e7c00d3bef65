velkgen_fuzz(tga_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/tga_fuzz.cpp LIBS velk_3d)
