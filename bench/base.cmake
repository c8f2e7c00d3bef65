velkgen_bench(base_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/base_bench.cpp LIBS velk_base)
