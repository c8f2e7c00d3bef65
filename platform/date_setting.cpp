/*
 * Checks a date text character by character and then against the calendar, and installs a valid
 * one as the fixed date source.
 */
#include "platform/date_setting.h"

#include "platform/settings.h"
#include "platform/system_info.h"

#include <cstdio>
#include <string>

namespace platform {

std::optional<std::tm> ParseDateSetting(std::string_view value) {
    if (value.size() != 19)
        return std::nullopt;
    // sscanf would let blanks and signs pass for digits, so the form is settled here first.
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        const bool separator = i == 4 || i == 7 || i == 10 || i == 13 || i == 16;
        const char expected = i == 10 ? ' ' : (i == 13 || i == 16 ? ':' : '-');
        if (separator ? c != expected : (c < '0' || c > '9'))
            return std::nullopt;
    }
    const std::string text(value);
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d", &year, &month, &day, &hour, &minute, &second) !=
        6)
        return std::nullopt;
    std::tm date{};
    date.tm_year = year - 1900;
    date.tm_mon = month - 1;
    date.tm_mday = day;
    date.tm_hour = hour;
    date.tm_min = minute;
    date.tm_sec = second;
    // timegm puts the fields in range and fills the week day; a field it had to move did not exist.
    std::tm normal = date;
    // "2023-02-30" comes back from timegm as 2 March and so fails the comparison. With years from
    // 1970 on, -1 can only mean a failure; a second before 1970 would give it too.
    if (year < 1970 || timegm(&normal) == static_cast<std::time_t>(-1) || normal.tm_year != date.tm_year ||
        normal.tm_mon != date.tm_mon || normal.tm_mday != date.tm_mday || normal.tm_hour != date.tm_hour ||
        normal.tm_min != date.tm_min || normal.tm_sec != date.tm_sec)
        return std::nullopt;
    return normal;
}

bool IsDateSetting(std::string_view value) {
    return ParseDateSetting(value).has_value();
}

void InstallDateSetting() {
    const auto value = ReadSetting("VELKGEN_DATE");
    if (!value)
        return;
    const std::optional<std::tm> date = ParseDateSetting(*value);
    // A text that does not parse leaves the date source as it was. The lambda holds its own copy
    // of the date.
    if (date)
        SetDateTimeSource([fixed = *date] { return fixed; });
}

} // namespace platform
