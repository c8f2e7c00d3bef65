// The unit that the benchmark programs' shared precompiled headers are made with (bench/CMakeLists.txt).
