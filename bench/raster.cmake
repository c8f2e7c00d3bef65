velkgen_bench(raster_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/raster_bench.cpp LIBS velk_raster)
velkgen_bench(raster_groups_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/raster_groups_bench.cpp LIBS velk_pipeline velk_raster)
velkgen_bench(raster_pentium_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/raster_pentium_bench.cpp LIBS velk_pipeline velk_raster)
