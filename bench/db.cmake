velkgen_bench(db_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/db_bench.cpp LIBS velk_3d velk_tool_db)
