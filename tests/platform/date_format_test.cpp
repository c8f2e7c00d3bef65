// Dates written as the user's locale writes them, over a long run: one locale serves them all.
#include "platform/date_format.h"
#include "platform/debug_sink.h"
#include "tests/support/heap_counter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace date_format_test {

// An environment variable set for the test's run, put back after.
class PinnedVariable {
public:
    PinnedVariable(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name))
            old_ = old;
        setenv(name, value, 1);
    }
    ~PinnedVariable() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }
    PinnedVariable(const PinnedVariable&) = delete;
    PinnedVariable& operator=(const PinnedVariable&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

// With LOCPATH set, the C library keeps part of every locale it makes: a locale per date held more
// memory with every date a save list wrote.
TEST(DateFormat, ThousandsOfDatesHoldNoMoreMemoryThanTheFirst) {
    PinnedVariable locales("LOCPATH", "/usr/lib/locale");
    PinnedVariable time("LC_TIME", "C.UTF-8");
    platform::CalendarTime t{2026, 12, 3, 16, 9, 5, 7};
    const std::string date = platform::FormatUserDate(t), clock = platform::FormatUserTime(t);
    const std::size_t before = heap_testing::HeapInUse();
    for (int i = 0; i < 2000; ++i) {
        ASSERT_EQ(platform::FormatUserDate(t), date);
        ASSERT_EQ(platform::FormatUserTime(t), clock);
    }
    EXPECT_LE(heap_testing::HeapInUse(), before + 1024);
}

// A locale setting changed while the program runs is followed.
TEST(DateFormat, AChangedLocaleSettingIsFollowed) {
    platform::CalendarTime t{2026, 12, 3, 16, 9, 5, 7};
    std::string c, posix;
    {
        PinnedVariable all("LC_ALL", "C");
        c = platform::FormatUserDate(t);
    }
    {
        PinnedVariable all("LC_ALL", "C.UTF-8");
        posix = platform::FormatUserDate(t);
    }
    EXPECT_EQ(c, "12/16/26");
    EXPECT_EQ(posix, "12/16/26");
}

// A locale the system lacks is named once, and dates are written as the C locale writes them.
TEST(DateFormat, ALocaleTheSystemLacksIsNamed) {
    platform::CalendarTime t{2026, 12, 3, 16, 9, 5, 7};
    std::string told;
    const platform::DebugSink previous = platform::SetDebugSink([&](std::string_view text) { told += text; });
    {
        PinnedVariable all("LC_ALL", "xx_NOWHERE.UTF-8");
        EXPECT_EQ(platform::FormatUserDate(t), "12/16/26");
        EXPECT_EQ(platform::FormatUserTime(t), "09:05:07");
    }
    platform::SetDebugSink(previous);
    EXPECT_EQ(told.substr(0, told.find(',')), "warning: LC_ALL=\"xx_NOWHERE.UTF-8\"");
    EXPECT_NE(told.find(": no such locale on this system; dates are written as the C locale writes them\n"),
              std::string::npos);
    EXPECT_EQ(told.find('\n'), told.size() - 1) << told;
}

} // namespace date_format_test
