velkgen_fuzz(picture_file_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/picture_file_fuzz.cpp LIBS velk_tool_picture_file)
