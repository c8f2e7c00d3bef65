velkgen_fuzz(wam_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/wam_fuzz.cpp LIBS velk_game1_scene)
velkgen_fuzz(defnames_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/defnames_fuzz.cpp LIBS velk_game1_scene)
velkgen_fuzz(chapter_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/chapter_fuzz.cpp LIBS velk_game1_scene velk_tool_script1)
velkgen_fuzz(config_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/config_fuzz.cpp LIBS velk_game1_scene)
