velkgen_bench(game2_effects_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/game2_effects_bench.cpp
              LIBS velk_game2_core velk_game2_script velk_game2_scenes)
