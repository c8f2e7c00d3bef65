velkgen_fuzz(zbf_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/zbf_fuzz.cpp LIBS velk_tol3d)
velkgen_fuzz(tol3d_load_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/tol3d_load_fuzz.cpp LIBS velk_tol3d velk_tool_db_render)
