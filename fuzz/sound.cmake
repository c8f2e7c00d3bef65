velkgen_fuzz(apc_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/apc_fuzz.cpp LIBS velk_media)
velkgen_fuzz(spp_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/spp_fuzz.cpp LIBS velk_media velk_tool_apc)
velkgen_fuzz(sound_effect_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/sound_effect_fuzz.cpp LIBS velk_media)
velkgen_fuzz(tol_muzik_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/tol_muzik_fuzz.cpp LIBS velk_media velk_tool_apc)
