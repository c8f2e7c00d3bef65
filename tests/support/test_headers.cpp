// The unit that the test programs' shared precompiled headers are made with (tests/support/CMakeLists.txt).
