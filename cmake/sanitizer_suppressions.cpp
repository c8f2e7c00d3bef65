// Linked into every program of a sanitizer build: the leak check leaves alone the blocks that the
// system's libraries keep to the end of the process, so that a game run with a display ends as its
// release build does, with no report and no settings needed.
extern "C" const char* __lsan_default_suppressions();

extern "C" const char* __lsan_default_suppressions() {
    // SDL's video keeps a D-Bus connection whose buffers the D-Bus library never gives back; the C
    // library keeps a few bytes of each locale it makes (the search path it builds with LOCPATH set).
    return "leak:libdbus-1.so\n"
           "leak:newlocale\n";
}
