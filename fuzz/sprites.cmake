velkgen_fuzz(spr_bank_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/spr_bank_fuzz.cpp LIBS velk_media velk_blitter)
