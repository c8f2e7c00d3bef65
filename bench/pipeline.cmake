find_package(Eigen3 REQUIRED NO_MODULE)
velkgen_bench(pipeline_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/pipeline_bench.cpp
    LIBS velk_pipeline velk_tool_db Eigen3::Eigen)
