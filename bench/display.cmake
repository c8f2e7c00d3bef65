velkgen_bench(display_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/display_bench.cpp LIBS velk_platform)
