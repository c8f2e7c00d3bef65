velkgen_fuzz(bitmap_font_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/bitmap_font_fuzz.cpp LIBS velk_game2_core)
velkgen_fuzz(text_table_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/text_table_fuzz.cpp LIBS velk_game2_core)
velkgen_fuzz(legend_file_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/legend_file_fuzz.cpp LIBS velk_game2_core)
