/*
 * Checks how script text is cut into tokens and lines and how a token is given its class and
 * index. Cuts feeds a string through one of the two tokenizers and ClassifyToken until the text
 * runs out, so a table row can show the whole result as one string. The other tests look at the
 * returned pointers as well, since callers continue reading from them, and at texts that are too
 * long, empty or absent.
 */
#include "tests/game2/script/script_fixture.h"

#include <string>
#include <vector>

namespace {

using namespace script_testing;

class ScriptTextTest : public ScriptTest {};

// The tokens of a text joined by '|', each as "token=class.index".
std::string Cuts(Script& script, const std::string& text, bool argument) {
    std::string shown;
    char token[Script::kTokenBytes];
    const char* p = text.c_str();
    // The tokenizer returns the place to continue from, or null when no token is left. The buffer
    // is reused, so each token is copied into the result before the next call.
    while ((p = argument ? script.NextArgToken(p, token) : script.NextToken(p, token)) != nullptr) {
        // The code packs a class and an index into one number, and ClassOf and IndexOf take it
        // apart again.
        const std::int32_t code = script.ClassifyToken(token);
        shown += (shown.empty() ? "" : "|") + std::string(token) + "=" +
                 std::to_string(Script::ClassOf(code)) + "." + std::to_string(Script::IndexOf(code));
    }
    return shown;
}

TEST_F(ScriptTextTest, TokensAreCutAndClassified) {
    const char* const commands[] = {"set", "debug", "warp", nullptr};
    struct Case {
        std::string text;
        std::string tokens;
        std::string argumentTokens; // when they differ
        std::vector<std::string> errors;
    };
    // For a number, class 5, the index is its value in 16 bits, so 65536 shows as 5.0. For words
    // it is the place in their table, and 0.0 marks an unknown word. Operator characters that
    // touch form one token: "<=" is a comparison but "=-" is unknown, and "< =" makes two. The
    // argument tokenizer keeps a leading sign with its word, so "-5" stays whole.
    const Case cases[] = {
        {"a<b", "a=9.0|<=12.2|b=9.1", "", {}},
        {"a < = b", "a=9.0|<=12.2|==12.0|b=9.1", "", {}},
        {"a<=b a<>b a>=B", "a=9.0|<==12.4|b=9.1|a=9.0|<>=12.1|b=9.1|a=9.0|>==12.5|B=9.1", "", {}},
        {"Village.wa2 WARP_TO", "Village.wa2=0.0|WARP_TO=6.6", "", {}},
        {"12abc 70000 65536", "12abc=5.12|70000=5.4464|65536=5.0", "", {}},
        {"-5 + 2", "-=10.1|5=5.5|+=10.0|2=5.2", "-5=0.0|+=10.0|2=5.2", {}},
        {"x =-5", "x=0.0|=-=0.0|5=5.5", "", {}},
        {"+7 -x", "+=10.0|7=5.7|-=10.1|x=0.0", "+7=0.0|-x=0.0", {}},
        {"\"abc\" \"a b\"", "\"abc\"=4.0|\"a b\"=4.0", "", {}},
        {"\"abc", "\"abc=4.0", "", {"0: Unfinished string"}},
        {"; comment", ";=13.0|comment=0.0", "", {}},
        {"// comment", "//=13.0|comment=0.0", "", {}},
        {"a/b", "a=9.0|/=10.3|b=9.1", "", {}},
        // Bytes above 127 are operator characters outside strings.
        {"\xe9t\xe9 \"\xe9\"", "\xe9=0.0|t=0.0|\xe9=0.0|\"\xe9\"=4.0", "", {}},
        {"BeGiN eNd IF Then ELSE Elif ENDIF",
         "BeGiN=2.0|eNd=2.1|IF=2.2|Then=2.3|ELSE=2.4|Elif=2.5|ENDIF=2.6",
         "",
         {}},
        {"SET Debug WaRp", "SET=3.0|Debug=3.1|WaRp=3.2", "", {}},
        {"+ - * / % AND Or NOT", "+=10.0|-=10.1|*=10.2|/=10.3|%=10.4|AND=11.0|Or=11.1|NOT=11.2", "", {}},
        {"= <> < > <= >= IN", "==12.0|<>=12.1|<=12.2|>=12.3|<==12.4|>==12.5|IN=12.6", "", {}},
        {"time1 Random warp_beta hand Mouse_Over invent score",
         "time1=6.0|Random=6.4|warp_beta=6.11|hand=7.0|Mouse_Over=7.2|invent=8.0|score=9.4",
         "",
         {}},
        {"  \t ", "", "", {}},
        {"_x.y", "_x.y=0.0", "", {}},
    };
    Script script;
    script.SetCommands(commands);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Boxes().clear();
        EXPECT_EQ(Cuts(script, c.text, false), c.tokens);
        EXPECT_EQ(Errors(), c.errors);
        Boxes().clear();
        EXPECT_EQ(Cuts(script, c.text, true), c.argumentTokens.empty() ? c.tokens : c.argumentTokens);
    }
}

// Commands are looked up before user variables, so a variable sharing a command's name is hidden
// by it.
TEST_F(ScriptTextTest, AWordNamedLikeACommandIsTheCommand) {
    const char* const names[] = {"set", "Warp", "Other", nullptr};
    UserIntVars().InitNames(names);
    Script script;
    EXPECT_EQ(script.ClassifyToken("SET"), Script::Code(Script::Command, 0));
    // Before SetCommands the script knows "set" but not "warp", which is therefore found as
    // variable 1. The call replaces the table instead of adding to it, so "set" is a variable
    // afterwards.
    EXPECT_EQ(script.ClassifyToken("warp"), Script::Code(Script::UserInt, 1));
    const char* const commands[] = {"warp", nullptr};
    script.SetCommands(commands);
    EXPECT_EQ(script.ClassifyToken("warp"), Script::Code(Script::Command, 0));
    EXPECT_EQ(script.ClassifyToken("set"), Script::Code(Script::UserInt, 0));
    EXPECT_EQ(script.ClassifyToken(""), Script::Code(Script::Empty, 0));
    EXPECT_EQ(Script::FindWord("ELIF", Script::kBlockWords), 5);
    EXPECT_EQ(Script::FindWord("x", Script::kBlockWords), -1);
    EXPECT_EQ(Script::FindWord("x", nullptr), -1);
}

TEST_F(ScriptTextTest, LongTokensAndLinesAreCutAt255) {
    Script script;
    char token[Script::kTokenBytes];
    const std::string word(300, 'w');
    const std::string text = word + " next";
    const char* after = script.NextToken(text.c_str(), token);
    EXPECT_EQ(std::string(token), std::string(255, 'w'));
    // The whole word is passed over, not just the 255 characters kept; otherwise its last 45 would
    // come back as a second token.
    EXPECT_EQ(after, text.c_str() + 300);
    script.NextToken(after, token);
    EXPECT_STREQ(token, "next");
    const std::string quoted = "\"" + std::string(300, 'q') + "\" x";
    after = script.NextToken(quoted.c_str(), token);
    // The opening quote takes one of the 255 places. The pointer still moves past the closing
    // quote: 1 + 300 + 1 = 302.
    EXPECT_EQ(std::string(token), "\"" + std::string(254, 'q'));
    EXPECT_EQ(after, quoted.c_str() + 302);
    const std::string run(300, '=');
    EXPECT_EQ(script.NextToken(run.c_str(), token), run.c_str() + 300);
    EXPECT_EQ(std::string(token), std::string(255, '='));

    const std::string lines = std::string(300, 'L') + "\r\nsecond";
    char line[Script::kTokenBytes];
    const char* next = Script::NextLine(lines.c_str(), line);
    EXPECT_EQ(std::string(line), std::string(255, 'L'));
    // The returned pointer skips the full line and both break characters, 300 + 2.
    EXPECT_EQ(next, lines.c_str() + 302);
    // Cutting a long token or line is silent.
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(ScriptTextTest, LineBreaksCountAlike) {
    // A pair of different break characters counts as one break in either order. A break at the end
    // of the text does not start another line, so each text has three lines.
    for (const char* text :
         {"one\rtwo\rthree", "one\ntwo\nthree\n", "one\r\ntwo\r\nthree\r\n", "one\n\rtwo\n\rthree"}) {
        SCOPED_TRACE(testing::PrintToString(text));
        testing_files::WriteFile("lines.scp", text);
        Script script;
        ASSERT_TRUE(script.LoadText("lines.scp"));
        std::vector<std::string> lines;
        char line[Script::kTokenBytes];
        for (const char* p = script.GetText(); (p = Script::NextLine(p, line)) != nullptr;)
            lines.push_back(line);
        EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "three"}));
        EXPECT_TRUE(script.GotoLine(3));
        EXPECT_EQ(script.GetLine(), 3);
        // The position points into the whole text, not at a copied line, so the length is given.
        EXPECT_EQ(std::string(script.GetPosition(), 5), "three");
        EXPECT_FALSE(script.GotoLine(4));
        EXPECT_EQ(*script.GetPosition(), '\0');
        EXPECT_FALSE(script.GotoLine(0));
        EXPECT_EQ(script.GetPosition(), script.GetText());
        EXPECT_TRUE(script.GotoLine(1));
    }
    // With nothing to read, NextLine returns before it touches the buffer, so a null buffer is
    // allowed here.
    EXPECT_EQ(Script::NextLine(nullptr, nullptr), nullptr);
    EXPECT_EQ(Script::NextLine("", nullptr), nullptr);
    // Two breaks in a row make an empty line between them.
    const char* text = "a\n\nb";
    char line[Script::kTokenBytes];
    const char* p = Script::NextLine(text, line);
    p = Script::NextLine(p, line);
    EXPECT_STREQ(line, "");
    EXPECT_STREQ(p, "b");
}

TEST_F(ScriptTextTest, AMissingFileLeavesNoText) {
    Script script;
    EXPECT_FALSE(script.LoadText("absent.scp"));
    EXPECT_EQ(script.GetText(), nullptr);
    EXPECT_STREQ(script.GetFileName(), "absent.scp");
    EXPECT_FALSE(script.GotoLine(1));
    std::int32_t command;
    char arguments[Script::kTokenBytes];
    // Null passes through the chain: no text gives no "begin", and Step then reports command -1,
    // which ends a caller's loop.
    EXPECT_EQ(script.FindBegin(script.GetText()), nullptr);
    EXPECT_EQ(script.Step(nullptr, command, arguments), nullptr);
    EXPECT_EQ(command, -1);
}

} // namespace
