velkgen_fuzz(registry_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/registry_fuzz.cpp LIBS velk_platform)
velkgen_fuzz(data_path_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/data_path_fuzz.cpp LIBS velk_platform)
velkgen_fuzz(input_script_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/input_script_fuzz.cpp LIBS velk_platform)
velkgen_fuzz(settings_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/settings_fuzz.cpp LIBS velk_platform)
