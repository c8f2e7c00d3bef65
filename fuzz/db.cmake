velkgen_fuzz(db_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/db_fuzz.cpp LIBS velk_3d)
