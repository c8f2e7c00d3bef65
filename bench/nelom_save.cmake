velkgen_bench(nelom_save_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/nelom_save_bench.cpp
              LIBS velk_game2_screens velk_game2_core)
