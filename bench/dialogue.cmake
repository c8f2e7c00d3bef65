velkgen_bench(dialogue_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/dialogue_bench.cpp LIBS velk_game1_dialogue velk_tool_dialogue)
