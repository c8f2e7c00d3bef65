// Blanks between the words of a script line: spaces and tabs.
#pragma once

inline bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

inline const char* SkipBlanks(const char* p) {
    while (IsBlank(*p))
        ++p;
    return p;
}
