velkgen_bench(animations_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/animations_bench.cpp LIBS velk_media velk_tool_spw)
