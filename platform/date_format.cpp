#include "platform/date_format.h"

#include "platform/code_page.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <vector>

namespace platform {

namespace {

// The user's LC_TIME as the environment sets it now; the "C" locale when it names none that exists.
class UserTimeLocale {
public:
    UserTimeLocale() {
        locale_ = newlocale(LC_TIME_MASK | LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
        if (locale_ == static_cast<locale_t>(nullptr))
            locale_ = newlocale(LC_TIME_MASK | LC_CTYPE_MASK, "C", static_cast<locale_t>(nullptr));
    }
    ~UserTimeLocale() {
        if (locale_ != static_cast<locale_t>(nullptr))
            freelocale(locale_);
    }
    UserTimeLocale(const UserTimeLocale&) = delete;
    UserTimeLocale& operator=(const UserTimeLocale&) = delete;
    locale_t Get() const { return locale_; }

private:
    locale_t locale_;
};

char ToAnsi(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<char>(c);
    for (int byte = 0x80; byte < 0xA0; ++byte)
        if (AnsiCodePageToUnicode(static_cast<unsigned char>(byte)) == c)
            return static_cast<char>(byte);
    return '?';
}

std::string Format(const CalendarTime& time, const char* format) {
    std::tm tm{};
    tm.tm_year = time.year - 1900;
    tm.tm_mon = time.month - 1;
    tm.tm_mday = time.day;
    tm.tm_wday = time.dayOfWeek;
    tm.tm_hour = time.hour;
    tm.tm_min = time.minute;
    tm.tm_sec = time.second;
    tm.tm_isdst = -1;
    const UserTimeLocale user;
    const locale_t locale = user.Get();
    char text[256];
    std::size_t length = 0;
    if (locale != static_cast<locale_t>(nullptr))
        length = strftime_l(text, sizeof text, format, &tm, locale);
    else
        length = std::strftime(text, sizeof text, format, &tm);
    const char* codeset =
        locale != static_cast<locale_t>(nullptr) ? nl_langinfo_l(CODESET, locale) : "ANSI_X3.4-1968";
    return ToWindows1252(std::string(text, length), codeset);
}

} // namespace

std::string ToWindows1252(const std::string& text, const char* codeset) {
    iconv_t cd = iconv_open("UTF-32LE", codeset);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return text;
    std::vector<char> in(text.begin(), text.end());
    std::vector<char> out(text.size() * 4 + 4);
    char* from = in.data();
    std::size_t fromLeft = in.size();
    char* to = out.data();
    std::size_t toLeft = out.size();
    std::string result;
    auto flush = [&] {
        const std::size_t made = static_cast<std::size_t>(to - out.data());
        for (std::size_t i = 0; i + 4 <= made; i += 4) {
            const auto* p = reinterpret_cast<const unsigned char*>(out.data() + i);
            result += ToAnsi(
                static_cast<char32_t>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<char32_t>(p[3]) << 24));
        }
        to = out.data();
        toLeft = out.size();
    };
    while (fromLeft > 0) {
        if (iconv(cd, &from, &fromLeft, &to, &toLeft) != static_cast<std::size_t>(-1))
            break;
        flush();
        if (errno == EILSEQ || errno == EINVAL) {
            // A byte the codeset does not read: one '?' for it.
            result += '?';
            ++from;
            --fromLeft;
        } else if (errno != E2BIG) {
            break;
        }
    }
    flush();
    iconv_close(cd);
    return result;
}

std::string FormatUserDate(const CalendarTime& time) {
    return Format(time, "%x");
}

std::string FormatUserTime(const CalendarTime& time) {
    return Format(time, "%X");
}

} // namespace platform
