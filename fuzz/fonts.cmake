velkgen_fuzz(font_list_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/font_list_fuzz.cpp LIBS velk_base)
