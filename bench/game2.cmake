velkgen_bench(game2_core_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/game2_core_bench.cpp LIBS velk_game2_core)
