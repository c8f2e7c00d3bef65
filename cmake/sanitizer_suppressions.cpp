// Linked into every program of a sanitizer build: the leak check leaves alone the blocks that the
// system's libraries keep to the end of the process, so that a game run with a display ends as its
// release build does, with no report and no settings needed.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __asan_default_options();

extern "C" const char* __lsan_default_suppressions() {
    // SDL's video keeps a D-Bus connection whose buffers the D-Bus library never gives back; the C
    // library keeps a few bytes of each locale it makes (the search path it builds with LOCPATH set).
    return "leak:libdbus-1.so\n"
           "leak:newlocale\n";
}

// A freed block stays poisoned, so that a use after its free is reported, until 32 more
// megabytes have been freed after it. The default of 256 MB made every program that draws pictures
// take fresh pages from the system for most of its allocations: the test suite spent a third of its
// time in the kernel. ASAN_OPTIONS still overrides it.
extern "C" const char* __asan_default_options() {
    return "quarantine_size_mb=32";
}
