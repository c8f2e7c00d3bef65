velkgen_bench(math_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/math_bench.cpp LIBS velk_3d)
