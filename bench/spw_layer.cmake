find_package(ZLIB REQUIRED)
velkgen_bench(spw_layer_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/spw_layer_bench.cpp LIBS velk_game2_scenes velk_game2_core velk_tool_spw velk_tool_lz velk_tool_vkf velk_blitter ZLIB::ZLIB)
