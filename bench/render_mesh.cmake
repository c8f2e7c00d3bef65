find_package(Eigen3 REQUIRED NO_MODULE)
velkgen_bench(render_mesh_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/render_mesh_bench.cpp
    LIBS velk_3d velk_tool_db Eigen3::Eigen)
