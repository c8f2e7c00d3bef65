#include "platform/date_format.h"

#include "platform/code_page.h"
#include "platform/debug_sink.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <mutex>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
extern "C" void __lsan_disable();
extern "C" void __lsan_enable();
#endif

namespace platform {

namespace {

// With LOCPATH set, the C library loses a few bytes of every locale it makes (the search path it
// builds); with one locale per process that is no fault of the program's, and the leak check is
// told to leave that block alone.
class CLibraryLeakIgnored {
public:
#if defined(__SANITIZE_ADDRESS__)
    CLibraryLeakIgnored() {
        __lsan_disable();
    }
    ~CLibraryLeakIgnored() {
        __lsan_enable();
    }
#else
    CLibraryLeakIgnored() = default;
#endif
    CLibraryLeakIgnored(const CLibraryLeakIgnored&) = delete;
    CLibraryLeakIgnored& operator=(const CLibraryLeakIgnored&) = delete;
};

// The user's LC_TIME as the environment sets it; the "C" locale when it names none that exists. One
// locale serves every date: glibc keeps part of every locale it makes, so one per date would grow
// without end. It is made again only when the environment's locale settings change.
class UserTimeLocale {
public:
    UserTimeLocale(const UserTimeLocale&) = delete;
    UserTimeLocale& operator=(const UserTimeLocale&) = delete;

    // Formats under the lock, so that no other thread remakes the locale while it is read.
    template <typename Use> std::string With(Use use) {
        std::lock_guard held(lock_);
        std::string settings;
        for (const char* name : {"LC_ALL", "LC_TIME", "LC_CTYPE", "LANG", "LOCPATH"}) {
            const char* value = std::getenv(name);
            settings += value != nullptr ? value : "";
            settings += '\0';
        }
        if (!made_ || settings != settings_) {
            Free();
            [[maybe_unused]] const CLibraryLeakIgnored ignored;
            locale_ = newlocale(LC_TIME_MASK | LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
            if (locale_ == static_cast<locale_t>(nullptr)) {
                TellNoSuchLocale();
                locale_ = newlocale(LC_TIME_MASK | LC_CTYPE_MASK, "C", static_cast<locale_t>(nullptr));
            }
            settings_ = std::move(settings);
            made_ = true;
        }
        return use(locale_);
    }
    static UserTimeLocale& Instance() {
        static UserTimeLocale instance;
        return instance;
    }

private:
    UserTimeLocale() = default;
    // A locale the system lacks (mistyped, or not made) is named, once for each setting of it.
    static void TellNoSuchLocale() {
        std::string named;
        for (const char* name : {"LC_ALL", "LC_TIME", "LC_CTYPE", "LANG"})
            if (const char* value = std::getenv(name); value != nullptr && *value != '\0')
                named += std::string(named.empty() ? "" : ", ") + name + "=\"" + PrintableText(value) + "\"";
        OutputDebugString(
            "warning: " + named +
                ": no such locale on this system; dates are written as the C locale writes them\n",
            DebugKind::Warning);
    }
    ~UserTimeLocale() { Free(); }
    void Free() {
        if (locale_ != static_cast<locale_t>(nullptr))
            freelocale(locale_);
        locale_ = static_cast<locale_t>(nullptr);
    }

    std::mutex lock_;
    locale_t locale_ = static_cast<locale_t>(nullptr);
    std::string settings_;
    bool made_ = false;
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
    return UserTimeLocale::Instance().With([&](locale_t locale) {
        char text[256];
        std::size_t length = 0;
        if (locale != static_cast<locale_t>(nullptr))
            length = strftime_l(text, sizeof text, format, &tm, locale);
        else
            length = std::strftime(text, sizeof text, format, &tm);
        const char* codeset =
            locale != static_cast<locale_t>(nullptr) ? nl_langinfo_l(CODESET, locale) : "ANSI_X3.4-1968";
        return ToWindows1252(std::string(text, length), codeset);
    });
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
