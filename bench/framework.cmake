velkgen_bench(framework_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/framework_bench.cpp LIBS velk_framework)
