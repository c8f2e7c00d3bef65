velkgen_fuzz(zapfile_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/zapfile_fuzz.cpp LIBS velk_game1_menus velk_tool_save)
velkgen_fuzz(credits_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/credits_fuzz.cpp LIBS velk_game1_menus)
velkgen_fuzz(menu_texts_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/menu_texts_fuzz.cpp LIBS velk_game1_menus)
