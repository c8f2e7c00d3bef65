velkgen_bench(game2_core_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/game2_core_bench.cpp LIBS velk_game2_core)
velkgen_bench(game2_view_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/game2_view_bench.cpp LIBS velk_game2_scenes velk_game2_core velk_tool_hnm velk_tool_jp6 velk_codec)
