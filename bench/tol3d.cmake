velkgen_bench(tol3d_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/tol3d_bench.cpp
              LIBS velk_tol3d velk_tool_tol3d_sample)
