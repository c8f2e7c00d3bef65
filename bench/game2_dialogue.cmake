velkgen_bench(dialogue_box_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/dialogue_box_bench.cpp
              LIBS velk_game2_core velk_game2_scenes velk_game2_script velk_tool_vkf)
