velkgen_bench(draw_stage_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/draw_stage_bench.cpp
    LIBS velk_pipeline velk_tol3d velk_tool_db velk_tool_db_render)
