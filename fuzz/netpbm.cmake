velkgen_fuzz(netpbm_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/netpbm_fuzz.cpp LIBS velk_tool_netpbm)
