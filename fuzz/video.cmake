velkgen_fuzz(hnm_container_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/hnm_container_fuzz.cpp LIBS velk_media)
velkgen_fuzz(hnm6_decoder_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/hnm6_decoder_fuzz.cpp LIBS velk_media)
velkgen_fuzz(tol_hnm_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/tol_hnm_fuzz.cpp LIBS velk_media)
