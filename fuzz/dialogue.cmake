velkgen_fuzz(dialogue_files_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/dialogue_files_fuzz.cpp LIBS velk_game1_dialogue)
velkgen_fuzz(alpha_runs_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/alpha_runs_fuzz.cpp LIBS velk_game1_dialogue)
velkgen_fuzz(dlg_anim_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/dlg_anim_fuzz.cpp LIBS velk_game1_dialogue)
