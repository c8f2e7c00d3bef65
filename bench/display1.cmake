velkgen_bench(display1_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/display1_bench.cpp LIBS velk_base)
