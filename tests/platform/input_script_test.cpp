// Input events written as text, as VELKGEN_INPUT_FILE gives them to the headless back end.
#include "platform/headless/input_headless.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace {

using platform::HeadlessInput;

// The queue of events is static and shared by the process, so it is emptied on both sides of each
// test.
class InputScriptTest : public testing::Test {
protected:
    void SetUp() override { HeadlessInput::Reset(); }
    void TearDown() override { HeadlessInput::Reset(); }
};

TEST_F(InputScriptTest, EveryEventOfAValidTextIsAdded) {
    // Beyond the event kinds, the text holds a comment, a blank line, a CRLF ending, leading
    // spaces, repeated times and a last line without a newline.
    const std::string text = "# a walk\n"
                             "\n"
                             "0 focus 1\n"
                             "0.5 move 40 -3\r\n"
                             "0.75 pointer 320 240\n"
                             "1 click 0\n"
                             "1.2 button-down 1\n"
                             "1.3 button-up 1\n"
                             "  2 key 1\n"
                             "2 key-down 28\n"
                             "2.1 key-up 28\n"
                             "3 wheel -2\n"
                             "3 minimise 0\n"
                             "3 expose\n"
                             "4 close\n"
                             "5 quit";
    EXPECT_EQ(HeadlessInput::AddScriptText(text, "walk.txt"), "");
    // A click and a key press are two events each.
    EXPECT_EQ(HeadlessInput::PendingEvents(), 16);
}

TEST_F(InputScriptTest, ALineThatIsNoEventIsNamedAndNothingIsAdded) {
    // Among the faults are a missing, negative or non-numeric time, too few or too many arguments,
    // values out of range (key 0 and 256, button 4), an unknown word, and numbers in exponent or
    // hexadecimal form.
    const struct {
        const char* line;
    } cases[] = {
        {"click 0"},   {"-1 click 0"}, {"x click 0"}, {"1 click"},         {"1 click 4"},
        {"1 key 0"},   {"1 key 256"},  {"1 move 1"},  {"1 move 1 2 3"},    {"1 jump"},
        {"1 focus 2"}, {"1 close 1"},  {"nan close"}, {"1 pointer 1e3 4"}, {"1 wheel 0x10"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string error =
            HeadlessInput::AddScriptText(std::string("0 focus 1\n") + c.line + "\n", "walk.txt");
        EXPECT_THAT(error, testing::StartsWith("walk.txt:2: error: \""));
        EXPECT_THAT(error, testing::HasSubstr("is not an input event"));
        EXPECT_EQ(HeadlessInput::PendingEvents(), 0);
    }
}

} // namespace
