// The unit that the libraries' shared precompiled headers are made with (velkgen_library_headers).
