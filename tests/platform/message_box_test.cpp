/*
 * Checks that a message box becomes one line on the debug output, is recorded, and returns an
 * answer from a prepared list or else a default. The fixture gathers the debug output in a string,
 * so a test can compare the line with what it expects. Prepared answers and recorded boxes are
 * static state shared by the tests, which is why they are reset on both sides of each one.
 */
#include "platform/debug_sink.h"
#include "platform/headless/message_box_headless.h"
#include "platform/message_box.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace platform;

class MessageBoxTest : public testing::Test {
protected:
    void SetUp() override {
        HeadlessMessageBox::Reset();
        // The sink holds a pointer to this fixture, so TearDown must put the previous one back
        // before the fixture and its string are destroyed.
        previous_ = SetDebugSink([this](std::string_view text) { output_ += text; });
    }
    void TearDown() override {
        SetDebugSink(previous_);
        HeadlessMessageBox::Reset();
    }
    std::string output_;
    DebugSink previous_;
};

TEST_F(MessageBoxTest, EachBoxIsOneLineOnTheDebugOutput) {
    // The caption comes first here, as in the printed line, while MessageBox and MessageBoxLine
    // take the text first. Line ends, tabs, quotes and backslashes within a text are escaped, so
    // that a box stays one line. The foreground and topmost flags leave no trace in it.
    const struct {
        const char* caption;
        const char* text;
        std::uint32_t type;
        const char* line;
    } cases[] = {
        {"Error", "No Direct3D Device found", kMbOk,
         "MessageBox caption=\"Error\" text=\"No Direct3D Device found\" buttons=OK icon=none\n"},
        {"Nelom", "Fatal Error: Install the game from the CD.",
         kMbOk | kMbIconStop | kMbSetForeground | kMbTopmost,
         "MessageBox caption=\"Nelom\" text=\"Fatal Error: Install the game from the CD.\" buttons=OK "
         "icon=stop\n"},
        {"Nelom", "Sauvegarde abîmée.\nContinuer ?", kMbYesNo | kMbIconExclamation,
         "MessageBox caption=\"Nelom\" text=\"Sauvegarde abîmée.\\nContinuer ?\" buttons=Yes/No "
         "icon=exclamation\n"},
        {"Info", "a\\b \"c\"\r\td", kMbOk | kMbIconInformation,
         "MessageBox caption=\"Info\" text=\"a\\\\b \\\"c\\\"\\r\\td\" buttons=OK icon=information\n"},
        {"", "", kMbYesNo | 0x20, "MessageBox caption=\"\" text=\"\" buttons=Yes/No icon=none\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Cleared for each case, so the comparison also fails if a box writes more than its one
        // line.
        output_.clear();
        EXPECT_EQ(MessageBoxLine(c.text, c.caption, c.type), c.line);
        MessageBox(nullptr, c.text, c.caption, c.type);
        EXPECT_EQ(output_, c.line);
    }
}

TEST_F(MessageBoxTest, AnswersComeFromTheTestsListThenTheFirstButton) {
    // A second call adds to the list: the answers come out as No, Yes, OK.
    HeadlessMessageBox::Answer({kIdNo});
    HeadlessMessageBox::Answer({kIdYes, kIdOk});
    const int owner = 0;
    EXPECT_EQ(MessageBox(&owner, "Save damaged", "Nelom", kMbYesNo | kMbIconStop), kIdNo);
    EXPECT_EQ(MessageBox(nullptr, "again", "Nelom", kMbYesNo), kIdYes);
    EXPECT_EQ(MessageBox(nullptr, "done", "Nelom", kMbOk), kIdOk);
    // None left: OK and Yes.
    EXPECT_EQ(MessageBox(nullptr, "a", "b", kMbOk), kIdOk);
    EXPECT_EQ(MessageBox(nullptr, "a", "b", kMbYesNo), kIdYes);
    // Other buttons cannot be shown, and take no answer.
    HeadlessMessageBox::Answer({kIdNo});
    // The box returns 0 and leaves No in the list for the next one.
    EXPECT_EQ(MessageBox(nullptr, "retry?", "b", 0x5), 0);
    EXPECT_EQ(MessageBox(nullptr, "c", "d", kMbYesNo), kIdNo);

    const auto shown = HeadlessMessageBox::Shown();
    // Three boxes with prepared answers, two with defaults, the refused one and the last make 7.
    // The refused box is recorded too, at index 5.
    ASSERT_EQ(shown.size(), 7u);
    EXPECT_EQ(shown[0].owner, &owner);
    EXPECT_EQ(shown[0].caption, "Nelom");
    EXPECT_EQ(shown[0].text, "Save damaged");
    EXPECT_EQ(shown[0].type, kMbYesNo | kMbIconStop);
    EXPECT_EQ(shown[0].answer, kIdNo);
    EXPECT_EQ(shown[5].answer, 0);
    EXPECT_NE(output_.find("buttons=5 icon=none\n"), std::string::npos);

    HeadlessMessageBox::Reset();
    EXPECT_TRUE(HeadlessMessageBox::Shown().empty());
}

} // namespace
