# The second game's stream refill: the APC stream read and the ring write beside the decoder alone, and
# the WAV stream beside a plain read and copy.
velkgen_bench(game2_sound_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/game2_sound_bench.cpp
              LIBS velk_game2_sound velk_game2_core velk_tool_apc)
