find_package(JPEG REQUIRED)
velkgen_bench(video_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/video_bench.cpp LIBS velk_media velk_tool_hnm JPEG::JPEG)
