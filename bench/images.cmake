find_package(SDL2 REQUIRED)
velkgen_bench(images_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/images_bench.cpp LIBS velk_3d SDL2::SDL2)
