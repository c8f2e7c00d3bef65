#include "platform/clock.h"
#include "platform/debug_sink.h"
#include "platform/process.h"
#include "platform/random.h"
#include "platform/settings.h"
#include "platform/simd.h"
#include "platform/x86.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

TEST(X86, FloatToIntegerConversions) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct {
        double in;
        std::int32_t trunc, round;
    } cases[] = {
        {0.0, 0, 0},
        {1.5, 1, 2},
        {2.5, 2, 2}, // round to nearest even
        {-1.5, -1, -2},
        {-0.7, 0, -1},
        {2147483647.0, INT32_MAX, INT32_MAX},
        {2147483647.9, INT32_MAX, INT32_MIN},
        {2147483648.0, INT32_MIN, INT32_MIN},
        {-2147483648.0, INT32_MIN, INT32_MIN},
        {-2147483648.9, INT32_MIN, INT32_MIN},
        {-2147483649.0, INT32_MIN, INT32_MIN},
        {1e20, INT32_MIN, INT32_MIN},
        {nan, INT32_MIN, INT32_MIN},
        {inf, INT32_MIN, INT32_MIN},
        {-inf, INT32_MIN, INT32_MIN},
        {-0.0, 0, 0},
        {std::numeric_limits<double>::denorm_min(), 0, 0},
        {std::nextafter(2147483648.0, 0.0), INT32_MAX, INT32_MIN},
        {2147483648.5, INT32_MIN, INT32_MIN},
        {std::nextafter(-2147483649.0, 0.0), INT32_MIN, INT32_MIN},
        {-2147483649.5, INT32_MIN, INT32_MIN},
        {-1e300, INT32_MIN, INT32_MIN},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(x86::TruncToInt32(c.in), c.trunc) << c.in;
        EXPECT_EQ(x86::RoundToInt32(c.in), c.round) << c.in;
    }
    // Across and beyond the range: a C cast where it is defined, the indefinite value elsewhere.
    std::mt19937_64 random(5);
    std::uniform_real_distribution<double> spread(-3e9, 3e9);
    for (int i = 0; i < 10000; ++i) {
        const double v = spread(random);
        const bool inRange = v > -2147483649.0 && v < 2147483648.0;
        ASSERT_EQ(x86::TruncToInt32(v), inRange ? static_cast<std::int32_t>(v) : INT32_MIN) << v;
    }
    EXPECT_EQ(x86::TruncToInt16(40000.0), INT16_MIN);
    EXPECT_EQ(x86::TruncToInt16(-32768.5), -32768);
    EXPECT_EQ(x86::RoundToInt16(32767.5), INT16_MIN);
    EXPECT_EQ(x86::TruncToInt64(1e19), INT64_MIN);
    EXPECT_EQ(x86::TruncToInt64(-9.5), -9);
}

TEST(X86, ShiftCountsAreMasked) {
    EXPECT_EQ(x86::Shl(1, 32), 1u);
    EXPECT_EQ(x86::Shl(1, 33), 2u);
    EXPECT_EQ(x86::Shr(0x80000000u, 63), 1u);
    EXPECT_EQ(x86::Sar(-8, 33), -4);
    EXPECT_EQ(x86::Shl64(1, 64), 0u);
    EXPECT_EQ(x86::Shr64(~0ull, 70), 0u);
    EXPECT_EQ(x86::Sar64(-5, 100), -1);
}

// A pinned level holds for every kernel, whatever level it is fastest at, and its fastest is not asked
// for (that may cost a measurement); without a pin each kernel takes its own, as far as the processor
// runs it.
TEST(VectorLevel, APinHoldsForEveryKernelAndOtherwiseEachTakesItsOwn) {
    using platform::VectorLevel;
    const VectorLevel highest = platform::HighestVectorLevel();
    const bool settingPins = platform::ReadSetting("VELKGEN_SIMD").has_value();
    for (const VectorLevel fastest : {VectorLevel::None, VectorLevel::Sse2, VectorLevel::Avx2}) {
        int asked = 0;
        auto own = [&] {
            ++asked;
            return fastest;
        };
        platform::ForceVectorLevel(VectorLevel::None);
        EXPECT_TRUE(platform::VectorLevelPinned());
        EXPECT_EQ(platform::KernelVectorLevel(own), VectorLevel::None);
        platform::ForceVectorLevel(VectorLevel::Avx2);
        EXPECT_EQ(platform::KernelVectorLevel(own), highest);
        EXPECT_EQ(asked, 0);
        platform::UnpinVectorLevel();
        EXPECT_EQ(platform::VectorLevelPinned(), settingPins);
        EXPECT_EQ(platform::KernelVectorLevel(own), settingPins          ? platform::ActiveVectorLevel()
                                                    : fastest <= highest ? fastest
                                                                         : highest);
        EXPECT_EQ(asked, settingPins ? 0 : 1);
    }
}

TEST(GameRandom, TheOriginalLibrarySequence) {
    platform::GameRandom random;
    const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
    for (int value : expected)
        EXPECT_EQ(random.Next(), value);
    random.Seed(1);
    EXPECT_EQ(random.Next(), 41);
}

TEST(VirtualClock, WaitingMovesTimeStrictlyPastTheWaitAndAtLeastAMillisecond) {
    platform::VirtualClock::SetNanoseconds(0);
    platform::WaitFor(0.5);
    EXPECT_GT(platform::VirtualClock::Seconds(), 0.5);
    EXPECT_LT(platform::VirtualClock::Seconds(), 0.5 + 1e-6);
    platform::VirtualClock::SetNanoseconds(0);
    platform::WaitFor(0);
    EXPECT_EQ(platform::VirtualClock::Nanoseconds(), 1'000'000);
    platform::WaitFor(1e300); // clamped, no overflow
    EXPECT_GT(platform::VirtualClock::Seconds(), 1e8);
}

TEST(Process, ExitCanBeIntercepted) {
    platform::ExitInterception interception;
    try {
        platform::Exit(3);
    } catch (const platform::ProcessExit& e) {
        EXPECT_EQ(e.code, 3);
        return;
    }
    FAIL();
}

// The display lost: the writer runs once, even when the loss is met again while it writes, and the
// process ends with 0.
TEST(Process, ALostDisplayWritesOnceAndEndsWithZero) {
    static int writes = 0;
    writes = 0;
    platform::SetLostDisplayWriter([] {
        ++writes;
        platform::EndOnLostDisplay();
    });
    platform::ExitInterception interception;
    int code = -1;
    try {
        platform::EndOnLostDisplay();
    } catch (const platform::ProcessExit& e) {
        code = e.code;
    }
    EXPECT_EQ(code, 0);
    EXPECT_EQ(writes, 1);
    platform::SetLostDisplayWriter(nullptr);
}

// For real: what the writer left in a stream's buffer reaches its file, and no exit handler runs (they
// would call into the lost display).
std::FILE* g_lostDisplayFile = nullptr;

TEST(Process, ALostDisplayFlushesTheFilesAndRunsNoExitHandler) {
    const std::string path = testing::TempDir() + "lost_display.txt";
    std::remove(path.c_str());
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            g_lostDisplayFile = std::fopen(path.c_str(), "w");
            std::atexit([] { std::fputs("exit handler\n", g_lostDisplayFile); });
            platform::SetLostDisplayWriter([] { std::fputs("settings\n", g_lostDisplayFile); });
            platform::EndOnLostDisplay();
        },
        testing::ExitedWithCode(0), "");
    std::FILE* file = std::fopen(path.c_str(), "r");
    ASSERT_NE(file, nullptr);
    char text[64] = {};
    const std::size_t length = std::fread(text, 1, sizeof text - 1, file);
    std::fclose(file);
    EXPECT_EQ(std::string(text, length), "settings\n");
    std::remove(path.c_str());
}

// A program already ending with a code (an error's box closed by the session's end, then its end hook)
// keeps that code when the display goes meanwhile.
TEST(Process, ALostDisplayKeepsTheCodeTheProgramIsEndingWith) {
    platform::ExitInterception interception;
    for (const int ending : {4, 1, 0}) {
        platform::EndingWith(ending);
        int code = -1;
        try {
            platform::EndOnLostDisplay();
        } catch (const platform::ProcessExit& e) {
            code = e.code;
        }
        EXPECT_EQ(code, ending);
    }
}

// Once the program ends by its own exit, its statics going, its files are written already, and it ends
// with its exit's code.
TEST(Process, ADisplayLostAfterTheExitWritesNothingMore) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            platform::SetLostDisplayWriter([] { std::fputs("written again\n", stderr); });
            std::atexit([] { platform::EndOnLostDisplay(); });
            platform::Exit(3);
        },
        testing::ExitedWithCode(3), "^$");
}

TEST(DebugSink, SetAndRestore) {
    std::string got;
    auto previous = platform::SetDebugSink([&](std::string_view t) { got += t; });
    platform::OutputDebugString("hello");
    platform::SetDebugSink(previous);
    EXPECT_EQ(got, "hello");
}

TEST(DebugSink, TakesEachLinesKind) {
    std::vector<std::pair<std::string, platform::DebugKind>> got;
    auto previous = platform::SetDebugSink(
        [&](std::string_view t, platform::DebugKind kind) { got.emplace_back(std::string(t), kind); });
    platform::OutputDebugString("routine\n");
    platform::OutputDebugString("warning\n", platform::DebugKind::Warning);
    platform::SetDebugSink(previous);
    EXPECT_EQ(got,
              (std::vector<std::pair<std::string, platform::DebugKind>>{
                  {"routine\n", platform::DebugKind::Routine}, {"warning\n", platform::DebugKind::Warning}}));
}

// Without a sink the terminal shows the warnings alone.
TEST(DebugSink, WithoutASinkWarningsGoToStandardErrorAndRoutineLinesNowhere) {
    auto previous = platform::SetDebugSink(nullptr);
    std::fflush(stderr);
    std::FILE* capture = std::tmpfile();
    ASSERT_NE(capture, nullptr);
    const int saved = dup(STDERR_FILENO);
    dup2(fileno(capture), STDERR_FILENO);
    platform::OutputDebugString("Driver Direct Draw : display\n");
    platform::OutputDebugString("erreur: no such file\n", platform::DebugKind::Warning);
    // A name read from a damaged file reaches the terminal escaped.
    platform::OutputDebugString("erreur: wam\\\x1b[2J\xff.wam\r\n", platform::DebugKind::Warning);
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    platform::SetDebugSink(previous);
    std::rewind(capture);
    char text[128] = {};
    const std::size_t size = std::fread(text, 1, sizeof text - 1, capture);
    std::fclose(capture);
    EXPECT_EQ(std::string(text, size), "erreur: no such file\nerreur: wam\\\\x1B[2J\\xFF.wam\r\n");
}

// Text stays as it is, UTF-8 characters included; every other byte is shown as \xNN, a NUL as \0, and a
// character that shows nothing as \uXXXX.
TEST(DebugSink, BytesThatAreNotTextAreShownEscaped) {
    const struct {
        std::string text;
        std::string shown;
    } cases[] = {
        {"plain text, tab\tand line\n", "plain text, tab\tand line\n"},
        {"Fichier scenar non trouv\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80",
         "Fichier scenar non trouv\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
        {std::string("a\0b", 3), "a\\0b"},
        // Characters that show nothing, which would make a line look like another.
        {"\xef\xbb\xbf# the discs", "\\uFEFF# the discs"},
        {"a\xe2\x80\x8b b\xc2\x85 \xc2\xad", "a\\u200B b\\u0085 \\u00AD"},
        {"\x1b[31mred\x7f", "\\x1B[31mred\\x7F"},
        {"cr\ronly and crlf\r\n", "cr\\x0Donly and crlf\r\n"},
        {"trouv\xe9 (Windows-1252)", "trouv\\xE9 (Windows-1252)"},
        {"\xc3", "\\xC3"},                                       // a character cut short
        {"\xc0\xaf \xe0\x80\xaf", "\\xC0\\xAF \\xE0\\x80\\xAF"}, // overlong forms
        {"\xed\xa0\x80", "\\xED\\xA0\\x80"},                     // a surrogate
        {"\xf4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},            // past U+10FFFF
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::PrintableText(c.text), c.shown) << c.shown;
}

} // namespace
