find_package(JPEG REQUIRED)
velkgen_bench(game2_movie_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/game2_movie_bench.cpp
              LIBS velk_game2_movie velk_codec velk_tool_hnm velk_tool_jp6 JPEG::JPEG)
