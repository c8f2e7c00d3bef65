velkgen_bench(scene_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/scene_bench.cpp LIBS velk_game1_scene velk_tool_scene)
velkgen_bench(interp_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/interp_bench.cpp LIBS velk_game1_scene velk_tool_script1)
