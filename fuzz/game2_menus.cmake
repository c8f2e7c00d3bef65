# The second game's menus: the credits text with its table of names.
velkgen_fuzz(nelom_credits_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/nelom_credits_fuzz.cpp
             LIBS velk_game2_screens velk_game2_core velk_tool_vkf)
