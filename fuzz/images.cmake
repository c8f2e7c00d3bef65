velkgen_fuzz(tga_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/tga_fuzz.cpp LIBS velk_3d)
velkgen_fuzz(world2_picture_file_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/world2_picture_file_fuzz.cpp LIBS velk_tool_world2)
