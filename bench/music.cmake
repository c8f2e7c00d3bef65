# The music stream's refill: a second of music read, decoded into the locked ring, beside decoding the
# same codes from memory.
velkgen_bench(music_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/music_bench.cpp LIBS velk_media velk_tool_apc)
