// The unit that the fuzz targets' shared precompiled headers are made with (fuzz/CMakeLists.txt).
