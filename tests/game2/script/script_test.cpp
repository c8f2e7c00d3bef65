#include "tests/game2/script/script_fixture.h"

#include "game2/core/trace.h"
#include "platform/debug_sink.h"
#include "platform/window.h"
#include "platform/window_backend.h"

#include <sys/time.h>

#include <climits>
#include <ctime>
#include <string>
#include <vector>

namespace {

using namespace script_testing;

// Gives the tests known values: A is 1, B is 2, C is left at 0, two string variables hold text and
// the list holds two words. The letters differ in case between the variables and the list, so a
// match between them shows that comparing ignores case.
class ScriptRunTest : public ScriptTest {
protected:
    void SetUp() override {
        // The base set-up has to come first: it prepares the tables and names that the lines below
        // fill by index.
        ScriptTest::SetUp();
        script_.SetCommands(kCommands);
        UserIntVars().SetValue(0, 1); // A
        UserIntVars().SetValue(1, 2); // B
        // String index 0 is HAND and index 1 is MOUSE_CLICK; list 0 below is INVENT.
        SystemStrVars().SetValue(0, "Key");
        SystemStrVars().SetValue(1, "COIN");
        ListVars().GetList(0).Add("key");
        ListVars().GetList(0).Add("coin");
    }
    Script script_;
};

// A condition gives a result even when it is malformed, because RecordBox answers Yes and
// evaluation goes on. Both the result and the exact errors are therefore fixed for the invalid
// cases too.
TEST_F(ScriptRunTest, Conditions) {
    struct Case {
        const char* text;
        bool result;
        std::vector<std::string> errors;
    };
    const std::vector<std::string> invalid = {"0: Invalid expression"};
    // The fourth case tells the two readings apart: from left to right, (1 or 0) and 0 is false,
    // while binding "and" tighter would give 1 or (0 and 0), true. A string compared with a number
    // is false without an error, but ordering strings with "<" is invalid. The evaluator does not
    // strip a trailing comment, and that case expects two errors.
    const Case cases[] = {
        // Left to right without precedence: ((A = 1) and (B = 2)) or (C = 3).
        {"A = 1 and B = 2 or C = 3", true, {}},
        {"A = 0 and B = 2 or C = 3", false, {}},
        {"A = 0 and B = 2 or C = 0", true, {}},
        {"A = 1 or B = 0 and C = 3", false, {}},
        // "not" leads a comparison and negates it alone.
        {"not A = 1 and B = 2", false, {}},
        {"not A = 0 and B = 2", true, {}},
        {"A = 1 and not B = 3", true, {}},
        {"A = not 1", true, invalid},
        {"\"KEY\" in INVENT", true, {}},
        {"HAND in invent", true, {}},
        {"MOUSE_CLICK in INVENT", true, {}},
        {"\"door\" in INVENT", false, {}},
        {"\"key\" = INVENT", false, invalid},
        {"\"key\" in INVENT A", true, invalid},
        {"HAND = \"kEY\"", true, {}},
        {"\"key\" = HAND", true, {}},
        {"HAND <> \"key\"", false, {}},
        {"HAND = 12", false, {}},
        {"A", true, {}},
        {"C", false, {}},
        {"B - 2", false, {}},
        {"A < B", true, {}},
        {"A >= B", false, {}},
        {"A <= 1", true, {}},
        {"B > A", true, {}},
        {"A <> 1", false, {}},
        {"A in 1", false, {}},
        {"", false, invalid},
        {"A = 1 and", false, invalid},
        {"and A = 1", false, invalid},
        {"A = 1 and or B = 2", true, invalid},
        {"A B = 1", true, invalid},
        {"HAND < \"x\"", false, invalid},
        {"a < = b", true, invalid},
        {"A = 1 ; comment", true, {"0: Invalid expression", "0: Invalid expression"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Boxes pile up in a static vector, so without this the errors of earlier cases would be
        // compared with this one's.
        Boxes().clear();
        EXPECT_EQ(script_.EvalCondition(c.text), c.result);
        EXPECT_EQ(Errors(), c.errors);
    }
}

// Evaluation runs from left to right here as well, so 1 + 2 * 3 is (1 + 2) * 3 = 9. A literal
// keeps its low 16 bits: 70000 - 65536 = 4464. Division truncates toward zero, so -7 / 2 gives -3,
// and a zero divisor reports an error and yields 0. In "7 % -3" the minus is dropped with an
// error, which leaves 7 % 3 = 1.
TEST_F(ScriptRunTest, IntegerExpressions) {
    UserIntVars().SetValue(3, 41); // V
    struct Case {
        const char* text;
        std::int32_t value;
        std::vector<std::string> errors;
    };
    const std::vector<std::string> invalid = {"0: Invalid expression"};
    const Case cases[] = {
        {"1 + 2 * 3", 9, {}},
        {"-5 + 2", -3, {}},
        {"- 5", -5, {}},
        {"+ 5", 5, {}},
        {"* 5", 5, invalid},
        {"0 - 7 / 2", -3, {}},
        {"10 / 0", 0, {"0: Division by zero"}},
        {"10 % 0", 0, {"0: Division by zero"}},
        // A minus sign after an operator is an operator of its own: dropped.
        {"7 % -3", 1, invalid},
        {"V + 1", 42, {}},
        {"70000", 4464, {}},
        {"12abc", 12, {}},
        {"1 +", 1, {}},
        {"", 0, {}},
        {"1 2", 1, invalid},
        {"1 + + 2", 3, invalid},
        {"\"a\"", 0, invalid},
        {"HAND + 1", 1, invalid},
        {"RANDOM + TIME1", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Boxes().clear();
        EXPECT_EQ(script_.EvalInt(c.text), c.value);
        EXPECT_EQ(Errors(), c.errors);
    }
}

// Results are taken modulo 2^32 and read as signed, so INT_MAX + 1 becomes INT_MIN and 65536 *
// 65536 becomes 0. INT_MIN / -1 and its remainder need care in the implementation: in plain C++
// the quotient does not fit and the operation is undefined. The remainder takes the sign of the
// left operand: -7 % 3 is -1.
TEST_F(ScriptRunTest, ArithmeticWrapsIn32Bits) {
    struct Case {
        std::int32_t op, a, b, value;
    };
    const Case cases[] = {
        {Script::Modulo, 7, -3, 1},           {Script::Modulo, -7, 3, -1},
        {Script::Divide, -7, 2, -3},          {Script::Divide, INT_MIN, -1, INT_MIN},
        {Script::Modulo, INT_MIN, -1, 0},     {Script::Plus, INT_MAX, 1, INT_MIN},
        {Script::Minus, INT_MIN, 1, INT_MAX}, {Script::Times, 65536, 65536, 0},
        {Script::Times, -3, 5, -15},
    };
    for (const Case& c : cases)
        EXPECT_EQ(script_.Arith(c.op, c.a, c.b), c.value) << c.op << " " << c.a << " " << c.b;
    // The positive counterpart of INT_MIN does not fit in 32 bits, so negating it wraps back to
    // the same value.
    EXPECT_EQ(script_.Unary(Script::Minus, INT_MIN), INT_MIN);
    EXPECT_EQ(script_.Unary(Script::Plus, 4), 4);
    EXPECT_TRUE(Boxes().empty());
}

// What follows a literal or a number is ignored without an error, but a word after a variable is
// reported while the variable's value is still returned. An unfinished literal reports two errors
// and keeps its text.
TEST_F(ScriptRunTest, StringExpressions) {
    struct Case {
        const char* text;
        const char* value;
        std::vector<std::string> errors;
    };
    const Case cases[] = {
        {"\"abc\" ignored", "abc", {}},
        {"  \"a b\"", "a b", {}},
        {"12 ignored", "12", {}},
        {"HAND", "Key", {}},
        {"HAND x", "Key", {"0: Invalid expression"}},
        {"x", "", {"0: Invalid expression"}},
        {"", "", {"0: Invalid expression"}},
        {"\"abc", "abc", {"0: Unfinished string", "0: Invalid expression"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Boxes().clear();
        char out[Script::kTokenBytes];
        script_.EvalString(c.text, out);
        EXPECT_STREQ(out, c.value);
        EXPECT_EQ(Errors(), c.errors);
    }
    // A literal longer than a token keeps its text up to the buffer's size.
    const std::string text = "\"" + std::string(300, 's') + "\"";
    char out[Script::kTokenBytes];
    script_.EvalString(text.c_str(), out);
    // The 255 characters are all text, with the opening quote left out. A token from NextToken
    // differs: there the quote takes one of the 255 places.
    EXPECT_EQ(std::string(out), std::string(255, 's'));
}

TEST_F(ScriptRunTest, Assignments) {
    std::vector<std::string> traces;
    // A static pointer can be used in the lambda without a capture, so the lambda still converts
    // to a plain function pointer.
    static std::vector<std::string>* sink;
    sink = &traces;
    SetTraceSink([](const char* message) { sink->push_back(message); });
    struct Case {
        const char* arguments;
        std::vector<std::string> errors;
    };
    // The cases build on one another, so their order matters: mouse_over copies the HAND set just
    // before it, and the INVENT lines change one list in turn. A failed division still assigns,
    // storing 0 in TIME2, while "B 5" reports an error and leaves B at 2.
    const Case cases[] = {
        {"A = 5 * 3", {}},
        {"TIME2 = 10 / 0", {"0: Division by zero"}},
        {"HAND = \"a text longer than thirty-one characters\"", {}},
        {"mouse_over = hand", {}},
        {"INVENT = INVENT + \"Coin\"", {}},
        {"INVENT = INVENT + \"Ring\"", {}},
        {"INVENT = INVENT - \"KEY\"", {}},
        {"INVENT = INVENT - MOUSE_CLICK", {}},
        {"INVENT = INVENT * \"x\"", {"0: Invalid expression"}},
        {"INVENT = INVENT + 12", {"0: Invalid expression"}},
        {"INVENT = 3", {"0: Invalid expression", "0: Command error"}},
        {"5 = 3", {"0: Command error"}},
        {"B 5", {"0: Command error"}},
        {"", {"0: Command error"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        Boxes().clear();
        script_.DoSet(c.arguments);
        EXPECT_EQ(Errors(), c.errors);
    }
    // The sink writes through a pointer to the local vector, so it is taken out before that vector
    // goes away.
    SetTraceSink(nullptr);
    EXPECT_EQ(UserIntVars().GetValue(0), 15);
    EXPECT_EQ(UserIntVars().GetValue(1), 2);
    EXPECT_EQ(SystemIntVars().GetValue(1), 0);
    // String variables keep 31 characters. The cut happens on assignment, so the copy in
    // MOUSE_OVER and the traced text are cut alike.
    EXPECT_STREQ(SystemStrVars().GetValue(0), "a text longer than thirty-one c");
    EXPECT_STREQ(SystemStrVars().GetValue(2), "a text longer than thirty-one c");
    const ListValue& invent = ListVars().GetList(0);
    // "Ring" alone is left: removal matched "KEY" and "COIN" without regard to case, adding "Coin"
    // left no extra entry behind, and the two invalid forms did not change the list. The assertion
    // stops the test before GetItem could read an empty list.
    ASSERT_EQ(invent.GetCount(), 1);
    EXPECT_STREQ(invent.GetItem(0), "Ring");
    // Four assignments were traced: A, TIME2, HAND and MOUSE_OVER. Changes to a list and failed
    // commands write no trace.
    EXPECT_EQ(traces.size(), 4u);
    EXPECT_EQ(traces[0], "(0) set A= 15\n");
    EXPECT_EQ(traces[2], "(0) set HAND= \"a text longer than thirty-one c\"\n");
}

// The name is printed as the table spells it, not as the script wrote it: "score" gives "Score=
// -15". A literal is passed through with its quotes, while a list or a bare number gives an empty
// text.
TEST_F(ScriptRunTest, DebugTexts) {
    UserIntVars().SetValue(4, -15);
    const struct {
        const char* arguments;
        const char* text;
    } cases[] = {
        {"\"hello there\"", "\"hello there\""},
        {"score", "Score= -15"},
        {"TIME3", "TIME3= 0"},
        {"hand", "HAND= \"Key\""},
        {"INVENT", ""},
        {"12", ""},
    };
    for (const auto& c : cases) {
        char out[Script::kTokenBytes];
        script_.FormatDebug(c.arguments, out);
        EXPECT_STREQ(out, c.text) << c.arguments;
    }
}

TEST_F(ScriptRunTest, AnElseAfterAnElseAndAStrayEndif) {
    Run(script_, "begin\n"
                 "if 1 then\n"
                 "  warp a\n"
                 "else\n"
                 "  warp b\n"
                 "else\n"
                 "  warp c\n"
                 "endif\n"
                 "endif\n"
                 "if 0 then\n"
                 "  warp d\n"
                 "endif\n"
                 "warp e\n"
                 "end\n");
    EXPECT_EQ(Events(), (std::vector<std::string>{"3: warp a", "error 6: Missing endif",
                                                  "error 9: No 'if' associated with 'endif'", "13: warp e"}));
    // Depth is the index of the innermost open "if", so -1 means that none is open and 0 that one
    // is.
    EXPECT_EQ(script_.GetDepth(), -1);
    EXPECT_FALSE(script_.IsRunning());
}

TEST_F(ScriptRunTest, ControlFlow) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {"the end inside an if",
         "begin\nif 1 then\nwarp a\nend\nwarp b\n",
         {"3: warp a", "error 4: Missing endif"}},
        {"a missing then", "begin\nif A = 1\nwarp a\nendif\nend\n", {"error 2: Missing 'then'", "3: warp a"}},
        {"words after then", "begin\nif 0 then warp x\nwarp a\nendif\nwarp b\nend\n", {"5: warp b"}},
        {"an else without if",
         "begin\nelse\nwarp a\nend\n",
         {"error 2: No 'if' associated with 'else'", "3: warp a"}},
        {"an elif without if",
         "begin\nelif 1 then\nwarp a\nend\n",
         {"error 2: No 'if' associated with 'elif'", "3: warp a"}},
        {"a line of no command",
         "begin\nA = 1\n; comment\n\n  \nthen\nwarp a\nend\n",
         {"error 2: Syntax error", "7: warp a"}},
        {"the lines before begin", "warp x\nbegin\nwarp a  b \nEND\nwarp c\n", {"3: warp a  b "}},
        {"an elif after an else while skipped",
         "begin\nif 1 then\nelse\nelif 1 then\nwarp x\nendif\nwarp a\nend\n",
         {"error 4: Missing endif", "7: warp a"}},
        {"nested skips",
         "begin\n"
         "if 0 then\n"
         "  if 1 then\n"
         "    warp a\n"
         "  else\n"
         "    warp b\n"
         "  endif\n"
         "  warp c\n"
         "elif 1 then\n"
         "  if 0 then\n"
         "    warp d\n"
         "  elif 1 then\n"
         "    warp e\n"
         "  elif 1 then\n"
         "    warp e2\n"
         "  else\n"
         "    if 1 then\n"
         "      warp f\n"
         "    endif\n"
         "  endif\n"
         "  warp g\n"
         "else\n"
         "  if 1 then\n"
         "    warp h\n"
         "  else\n"
         "  endif\n"
         "endif\n"
         "warp i\n"
         "end\n",
         {"13: warp e", "21: warp g", "28: warp i"}},
        {"a false if that reaches end while skipping",
         "begin\nif 0 then\nwarp a\nend\nwarp b\n",
         {"error 4: Missing endif"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Events().clear();
        // A new script for each case keeps depth, flags and line number from carrying over.
        Script script;
        script.SetCommands(kCommands);
        Run(script, c.text);
        EXPECT_EQ(Events(), c.events);
    }
}

// Past 16 levels no condition is evaluated: the "if" is reported, its body runs even for "if 0",
// and its "elif" and "else" branches are skipped. Such levels are still counted, so that each
// "endif" closes its own "if".
TEST_F(ScriptRunTest, IfsNestedPast16Levels) {
    std::string text = "begin\n";
    for (int i = 0; i < 16; ++i)
        text += "if 1 then\n"; // lines 2-17
    text += "if 0 then\n"      // 18: the 17th level
            "warp in17\n"      // 19
            "if 0 then\n"      // 20: the 18th level
            "warp in18\n"      // 21
            "elif 1 then\n"    // 22
            "warp elif18\n"    // 23
            "else\n"           // 24
            "warp else18\n"    // 25
            "endif\n"          // 26
            "warp after18\n"   // 27
            "elif 1 then\n"    // 28
            "warp elif17\n"    // 29
            "else\n"           // 30
            "warp else17\n"    // 31
            "endif\n"          // 32
            "warp after17\n";  // 33
    for (int i = 0; i < 16; ++i)
        text += "endif\n";
    text += "warp done\nend\n";
    Run(script_, text);
    EXPECT_EQ(Events(),
              (std::vector<std::string>{"error 18: Too many 'if' imbrications (max: 16)", "19: warp in17",
                                        "error 20: Too many 'if' imbrications (max: 16)", "21: warp in18",
                                        "27: warp after18", "33: warp after17", "50: warp done"}));
    EXPECT_EQ(script_.GetDepth(), -1);
}

TEST_F(ScriptRunTest, TheErrorBox) {
    std::string text = "begin\n";
    for (int line = 2; line < 12; ++line)
        text += "; line\n";
    text += "set A = 10 / 0 + 3\nwarp on\nend\n";
    Run(script_, text);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "Nelom.scp(12): Division by zero\n\nContinue anyway?");
    EXPECT_EQ(Boxes()[0].caption, "Script RunTime Error");
    EXPECT_EQ(Events().back(), "13: warp on");
    // The failed division yields 0 and evaluation goes on from there, so A becomes 0 + 3 = 3.
    EXPECT_EQ(UserIntVars().GetValue(0), 3);

    // No posts the quit message, with a failure's exit code.
    platform::ResetWindowQueue();
    Answers().push_back(false);
    script_.Error(14);
    platform::WindowMessage message{};
    // GetMessage returns false for the quit message, so false here means that one was waiting.
    EXPECT_FALSE(platform::GetMessage(&message));
    EXPECT_EQ(message.message, platform::kWmQuit);
    EXPECT_EQ(message.wParam, 1u);
    EXPECT_EQ(Script::ErrorText(15), std::string("Unknown error"));
    EXPECT_EQ(Script::ErrorText(-1), std::string("Unknown error"));

    // The default box writes the text to the debug stream and goes on.
    GetScriptHooks() = DefaultScriptHooks();
    std::string written;
    // The sink holds a reference to the local string, so the previous sink is put back before the
    // test ends.
    const auto previous = platform::SetDebugSink([&](std::string_view t) { written += t; });
    script_.Error(5);
    platform::SetDebugSink(previous);
    EXPECT_NE(written.find("Script RunTime Error"), std::string::npos);
    EXPECT_NE(written.find("Nelom.scp(14): Invalid expression"), std::string::npos);
    EXPECT_FALSE(platform::PeekMessage());
}

// The save block of a paused run, byte by byte, with the file's date pinned in a pinned time zone.
class ScriptStateTest : public ScriptRunTest {
protected:
    void SetUp() override {
        ScriptRunTest::SetUp();
        // The zone member is built before SetUp runs, and tzset makes the C library read the
        // changed TZ.
        tzset();
    }
    void TearDown() override {
        ScriptRunTest::TearDown();
        tzset();
    }
    // Sets access and modification time alike, in seconds since 1970 UTC. It has to follow
    // WriteFile, because writing gives the file a new modification time.
    static void SetFileTime(const char* name, std::time_t seconds) {
        const timeval times[2] = {{seconds, 0}, {seconds, 0}};
        ASSERT_EQ(utimes(name, times), 0);
    }
    // POSIX writes the offset with the opposite sign: "CET-1" lies one hour east of UTC. No
    // daylight rule is given, so the hour is the same all year.
    testing_files::ScopedEnvironment zone_{"TZ", std::string("CET-1")};
    // The text is 40 bytes long. Its lines start at offsets 0, 6, 16, 23, 30 and 36, which the
    // expected block and the bad positions below rely on.
    const std::string text_ = "begin\nif 1 then\nwarp a\nwarp b\nendif\nend\n";
};

TEST_F(ScriptStateTest, TheBlockOfAPausedRun) {
    tzset();
    // An empty text has no "begin", so no command is reached; the script then loads a second text
    // over the first.
    Run(script_, "");
    testing_files::WriteFile("Nelom.scp", text_);
    ASSERT_TRUE(script_.LoadText("Nelom.scp"));
    SetFileTime("Nelom.scp", 1700000000); // 2023-11-14 22:13:20 UTC, 23:13:20 in CET
    script_.GotoLine(1);
    const char* p = script_.FindBegin(script_.GetPosition());
    std::int32_t command;
    char arguments[Script::kTokenBytes];
    // Step handles "begin" and "if" itself and returns at "warp a", with p already on the next
    // line, offset 23.
    p = script_.Step(p, command, arguments);
    ASSERT_EQ(command, 2);
    script_.SetResumePosition(p);
    unsigned char block[Script::kSaveSize];
    script_.SaveState(block);
    const unsigned char expected[Script::kSaveSize] = {
        1,
        0,
        0,
        0,
        0,
        0,
        0,
        0,
        0,
        0,
        0,
        0,
        0,
        0,
        0,
        0, // flags
        0,
        0,
        0,
        0, // depth
        1, // running
        4,
        0,
        0,
        0, // line
        0,
        0,
        0,
        0, // position
        23,
        0,
        0,
        0, // resume position: "warp b"
        std::uint8_t(text_.size()),
        0,
        0,
        0, // size
        14,
        0,
        11,
        0,
        0xe7,
        0x07,
        23,
        0,
        13,
        0,
        20,
        0, // 14.11.2023 23:13:20
    };
    EXPECT_EQ(std::vector<unsigned char>(block, block + sizeof block),
              std::vector<unsigned char>(expected, expected + sizeof expected));
    Script::FileInfo info;
    ASSERT_TRUE(Script::GetFileInfo("Nelom.scp", info));
    EXPECT_EQ(info, Script::GetSavedFileInfo(block));
    EXPECT_FALSE(Script::GetFileInfo("absent.scp", info));

    // Restored into a fresh script on the same file, it runs on from "warp b".
    Script restored;
    // The block does not carry the command table, so a restored script needs its own before it can
    // step. The text must be loaded before LoadState too, since positions are offsets into it and
    // are checked against its length.
    restored.SetCommands(kCommands);
    ASSERT_TRUE(restored.LoadText("Nelom.scp"));
    ASSERT_TRUE(restored.LoadState(block, sizeof block));
    EXPECT_EQ(restored.GetDepth(), 0);
    EXPECT_TRUE(restored.IsRunning());
    EXPECT_TRUE(restored.GetFlag(0));
    p = restored.Step(restored.GetResumePosition(), command, arguments);
    EXPECT_EQ(command, 2);
    EXPECT_STREQ(arguments, "b");
    EXPECT_EQ(restored.GetCurrentLine(), 4);

    // A pending run in a file of another date or size is restored all the same, and answers false: the
    // player who keeps the loaded game sees the rest of the section run.
    Script other;
    other.SetCommands(kCommands);
    ASSERT_TRUE(other.LoadText("Nelom.scp"));
    // The date changes after LoadText, so the false answer shows that LoadState looks at the file
    // on disk again.
    SetFileTime("Nelom.scp", 1700000001);
    EXPECT_FALSE(other.LoadState(block, sizeof block));
    EXPECT_TRUE(other.IsRunning());
    EXPECT_EQ(other.GetDepth(), 0);
    EXPECT_TRUE(other.GetFlag(0));
    ASSERT_NE(other.GetResumePosition(), nullptr);
    p = other.Step(other.GetResumePosition(), command, arguments);
    EXPECT_EQ(command, 2);
    EXPECT_STREQ(arguments, "b");
    testing_files::WriteFile("Nelom.scp", text_ + "\n");
    // The date is put back, so the size alone differs now: 41 bytes against the 40 saved.
    SetFileTime("Nelom.scp", 1700000000);
    EXPECT_FALSE(other.LoadState(block, sizeof block));
    EXPECT_NE(other.GetResumePosition(), nullptr);
    // With nothing pending, no check is made.
    block[29] = 0;
    EXPECT_TRUE(other.LoadState(block, sizeof block));
    EXPECT_TRUE(other.IsRunning());
}

TEST_F(ScriptStateTest, BadBlocksAreRefused) {
    testing_files::WriteFile("Nelom.scp", text_);
    ASSERT_TRUE(script_.LoadText("Nelom.scp"));
    // The size and date stay zero and do not match the file, which does not matter while the
    // resume position is 0.
    unsigned char good[Script::kSaveSize] = {};
    good[16] = 0xff, good[17] = 0xff, good[18] = 0xff, good[19] = 0xff; // depth -1
    good[21] = 7;
    good[25] = 6; // "if 1 then"
    struct Case {
        const char* name;
        std::size_t offset;
        std::int32_t value;
        std::size_t length;
    };
    const auto size = std::int32_t(text_.size());
    // Each case overwrites one 32-bit field of the good block; "short" writes the same depth back
    // and cuts the length instead. Depth may not go below -1, and a position must lie inside the
    // text, so 40, its size, is already refused.
    const Case cases[] = {
        {"short", 16, -1, Script::kSaveSize - 1},
        {"depth -2", 16, -2, Script::kSaveSize},
        {"depth min", 16, INT_MIN, Script::kSaveSize},
        {"position at the end", 25, size, Script::kSaveSize},
        {"position past", 25, size + 100, Script::kSaveSize},
        {"position negative", 25, -1, Script::kSaveSize},
        {"resume at the end", 29, size, Script::kSaveSize},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        unsigned char block[Script::kSaveSize];
        std::copy(good, good + Script::kSaveSize, block);
        // Writes the value low byte first. The cast to unsigned gives negative values a defined
        // bit pattern: -2 becomes fe ff ff ff.
        for (int i = 0; i < 4; ++i)
            block[c.offset + std::size_t(i)] = std::uint8_t(std::uint32_t(c.value) >> (8 * i));
        EXPECT_FALSE(script_.LoadState(block, c.length));
        // A refused block must leave the script as LoadText set it, so checks have to come before
        // the first field is stored.
        EXPECT_EQ(script_.GetLine(), 1);
        EXPECT_EQ(script_.GetPosition(), nullptr);
    }
    EXPECT_TRUE(script_.LoadState(good, sizeof good));
    EXPECT_EQ(script_.GetLine(), 7);
    EXPECT_EQ(script_.GetPosition(), script_.GetText() + 6);
    // With no text, any position is past it.
    Script empty;
    EXPECT_FALSE(empty.LoadState(good, sizeof good));
    // Position 0 is accepted even without a text.
    good[25] = 0;
    EXPECT_TRUE(empty.LoadState(good, sizeof good));
}

} // namespace
