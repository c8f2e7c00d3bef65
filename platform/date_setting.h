// VELKGEN_DATE: a fixed local date and time for the platform to report, so that what a program draws
// from the date (the dialogue's generator, for one) is the same on every run.
#pragma once

#include <ctime>
#include <optional>
#include <string_view>

namespace platform {

// "YYYY-MM-DD HH:MM:SS", a date and time that exist; nothing for any other text.
std::optional<std::tm> ParseDateSetting(std::string_view value);
bool IsDateSetting(std::string_view value);

// When VELKGEN_DATE is set, the date source reports that date and time from now on.
void InstallDateSetting();

} // namespace platform
