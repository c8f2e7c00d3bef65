/*
 * Checks how text written to a DebugOutputStream is cut into the pieces that its sink receives.
 * The fixture swaps in a sink that records each piece in lines_, and puts the previous sink back
 * after the test. A piece goes out at a newline or when a line outgrows 1023 characters; a flush
 * alone sends nothing.
 */
#include "engine/framework/debug_stream.h"

#include "platform/debug_sink.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Velkgen {
namespace {

using testing::ElementsAre;

class DebugStreamTest : public testing::Test {
protected:
    void SetUp() override {
        previous_ = platform::SetDebugSink([this](std::string_view text) { lines_.emplace_back(text); });
    }
    void TearDown() override { platform::SetDebugSink(previous_); }

    DebugOutputStream stream_;
    std::vector<std::string> lines_;
    platform::DebugSink previous_;
};

TEST_F(DebugStreamTest, WholeLineOnceWithItsNewline) {
    stream_ << "abc\n";
    EXPECT_THAT(lines_, ElementsAre("abc\n"));
}

TEST_F(DebugStreamTest, TextWithoutNewlineWaitsEvenWhenFlushed) {
    stream_ << "partial" << std::flush;
    EXPECT_TRUE(lines_.empty());
    stream_ << " line" << std::endl;
    EXPECT_THAT(lines_, ElementsAre("partial line\n"));
}

TEST_F(DebugStreamTest, LongLinesAreCutAt1023WithoutLosingACharacter) {
    const std::string a(1023, 'a');
    // The 1024th character forces the cut: the first 1023 go out without a newline and 'b' starts
    // the next piece, so "cd\n" later arrives as "bcd\n".
    stream_ << a << 'b';
    EXPECT_THAT(lines_, ElementsAre(a));
    stream_ << "cd\n";
    EXPECT_THAT(lines_, ElementsAre(a, "bcd\n"));
}

TEST_F(DebugStreamTest, NewlineAfter1023CharactersStaysOnTheLine) {
    const std::string a(1023, 'a');
    stream_ << a << '\n';
    EXPECT_THAT(lines_, ElementsAre(a + "\n"));
}

TEST_F(DebugStreamTest, ManyLinesInOneWrite) {
    stream_ << "one\ntwo\n\nthree";
    EXPECT_THAT(lines_, ElementsAre("one\n", "two\n", "\n"));
}

TEST(DebugOut, GoesToTheSink) {
    std::string got;
    auto previous = platform::SetDebugSink([&](std::string_view text) { got += text; });
    DebugOut() << "Exception : " << 42 << std::endl;
    platform::SetDebugSink(previous);
    EXPECT_EQ(got, "Exception : 42\n");
}

} // namespace
} // namespace Velkgen
