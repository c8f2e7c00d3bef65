velkgen_bench(save_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/save_bench.cpp LIBS velk_game1_menus velk_tool_save)
