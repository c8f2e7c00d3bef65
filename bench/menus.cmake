velkgen_bench(menus_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/menus_bench.cpp LIBS velk_game1_menus velk_tool_spr velk_blitter velk_tool_save velk_tool_tga)
