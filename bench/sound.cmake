# APC decoding side by side with libsndfile's IMA ADPCM decoder on the same codes, and the sound mixer.
find_package(PkgConfig REQUIRED)
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
velkgen_bench(sound_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/sound_bench.cpp
              LIBS velk_media velk_tool_apc velk_platform PkgConfig::SNDFILE)
