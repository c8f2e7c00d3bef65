velkgen_bench(sprites_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/sprites_bench.cpp LIBS velk_media velk_blitter)
