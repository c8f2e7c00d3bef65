find_package(JPEG REQUIRED)
velkgen_bench(video_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/video_bench.cpp ${CMAKE_CURRENT_LIST_DIR}/video_player_bench.cpp
              LIBS velk_media velk_tool_hnm velk_tool_jp6 velk_platform JPEG::JPEG)
