# The encyclopaedia's alphabetical index, and its page view over any page file.
velkgen_fuzz(deities_index_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/deities_index_fuzz.cpp LIBS velk_game2_screens)
velkgen_fuzz(deities_pages_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/deities_pages_fuzz.cpp
             LIBS velk_game2_screens velk_tool_vkf velk_tool_world2 velk_blitter)
