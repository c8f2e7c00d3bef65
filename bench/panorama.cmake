velkgen_bench(panorama_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/panorama_bench.cpp LIBS velk_game1_scene velk_tool_hnm velk_codec)
