// A calendar time written as the user's locale writes dates and times ("%x" and "%X" of LC_TIME, as the
// environment sets it), in Windows-1252 for the game's fonts. The process's own locale is not touched:
// the number reading of the program stays the C library's.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

struct CalendarTime {
    int year = 0;      // 1601 ..
    int month = 0;     // 1 .. 12
    int dayOfWeek = 0; // 0 Sunday .. 6
    int day = 0;       // 1 .. 31
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// The user's short date and time; characters Windows-1252 lacks become '?'.
std::string FormatUserDate(const CalendarTime& time);
std::string FormatUserTime(const CalendarTime& time);

// Text of the codeset into Windows-1252, '?' for what it lacks; the text itself when the codeset is
// unknown to the converter.
std::string ToWindows1252(const std::string& text, const char* codeset);

} // namespace platform
