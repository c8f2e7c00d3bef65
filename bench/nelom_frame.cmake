velkgen_bench(nelom_frame_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/nelom_frame_bench.cpp
              LIBS velk_game2_core velk_tool_spr velk_blitter)
