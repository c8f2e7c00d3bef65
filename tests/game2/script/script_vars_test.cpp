/*
 * Checks the tables that keep script state: integer, string and list variables, and the named
 * entries of a definition file. The file tests write a small text, load it through a table and
 * flatten the result into one string, so that a single comparison covers names, values, order and
 * count. The save tests go the other way round: a table gets its names from InitNames, is written
 * by SaveValues and read back by LoadValues into a second table with the same names. Loads that
 * must fail run on tables that already hold something, so a half-applied block would show.
 */
#include "tests/game2/script/script_fixture.h"

#include "platform/debug_sink.h"

#include <string>
#include <vector>

namespace {

using namespace script_testing;
using testing_files::WriteFile;

class ScriptVarsTest : public ScriptTest {};

// Rewrites each newline as the given line end, so one literal can be tried both as \n and as \r\n
// text.
std::string WithEnds(const std::string& text, const char* end) {
    std::string out;
    for (char c : text)
        out += c == '\n' ? std::string(end) : std::string(1, c);
    return out;
}

// The table as "name=value" joined by ' '.
std::string Shown(const IntVarTable& table) {
    std::string shown;
    // The blank goes before each entry but the first, so an empty table shows as an empty string.
    for (std::int32_t i = 0; i < table.GetCount(); ++i)
        shown += (i ? " " : "") + std::string(table.GetName(i)) + "=" + std::to_string(table.GetValue(i));
    return shown;
}

TEST_F(ScriptVarsTest, VarFiles) {
    struct Case {
        std::string text;
        std::string table;
    };
    // Entries stay in file order and nothing is merged: a, A and a are three variables. Numbers
    // out of range stop at the 32-bit limits, a value with no number at its start gives 0, and a
    // name is cut to 63 characters. In the last two rows 5 + 248 + 3 makes 256 bytes, while 249
    // blanks make 257, so the final 3 becomes a variable with no value.
    const Case cases[] = {
        {"  Score   -15\nFlag\n; Skipped 1\n  // Skipped 2\n\n\t\nDoor\t+7 trailing\n",
         "Score=-15 Flag=0 Door=7"},
        {"a 1\nA 2\na 3\n", "a=1 A=2 a=3"},
        {"Big 99999999999\nSmall -99999999999\nMax 2147483647\nMin -2147483648\nX abc\nY 12abc\n",
         "Big=2147483647 Small=-2147483648 Max=2147483647 Min=-2147483648 X=0 Y=12"},
        {"odd;name 5\nname//x 6\n", "odd;name=5 name//x=6"},
        {std::string(70, 'n') + " 4\n", std::string(63, 'n') + "=4"},
        {"last 8", "last=8"},
        // A line of 256 bytes is read whole; one byte more and its end is a line of its own.
        {"Score" + std::string(248, ' ') + "123\n", "Score=123"},
        {"Score" + std::string(249, ' ') + "123\n", "Score=12 3=0"},
    };
    for (const Case& c : cases) {
        // Both line ends must give the same table, so the carriage return may neither count
        // towards the 256 bytes nor stick to a name such as Flag.
        for (const char* end : {"\n", "\r\n"}) {
            SCOPED_TRACE(testing::PrintToString(c.text + end));
            WriteFile("Nelom.var", WithEnds(c.text, end));
            IntVarTable table;
            EXPECT_TRUE(table.Load("Nelom.var"));
            EXPECT_EQ(Shown(table), c.table);
        }
    }
    IntVarTable table;
    WriteFile("dup.var", "a 1\nA 2\n");
    table.Load("dup.var");
    EXPECT_EQ(table.Find("a"), 0);
    EXPECT_EQ(table.Find("nope"), -1);
    // Reads outside the table are answered, not refused: 0 for a value and an empty string for a
    // name, even at index -1.
    EXPECT_EQ(table.GetValue(5), 0);
    EXPECT_STREQ(table.GetName(-1), "");
    table.SetValue(7, 9); // past the count: nothing
    EXPECT_EQ(table.GetValue(7), 0);
    EXPECT_EQ(table.GetCount(), 2);
    // Reload reads the remembered file again.
    table.SetValue(0, 42);
    // The file now holds another name, so b=5 alone shows that Reload drops both the 42 just set
    // and the old entries.
    WriteFile("dup.var", "b 5\n");
    EXPECT_TRUE(table.Reload());
    EXPECT_EQ(Shown(table), "b=5");
    // A missing file gives an empty table.
    EXPECT_TRUE(table.Load("absent.var"));
    // Load answered true although there was no file, so its result does not say whether variables
    // were read; the count does.
    EXPECT_EQ(table.GetCount(), 0);
}

// A variable file that is missing, empty or not text is named, and loaded as it stands.
TEST_F(ScriptVarsTest, AVarFileThatIsNotTextIsNamed) {
    const struct {
        const char* name;
        const char* text; // nullptr: no file
        const char* told;
        const char* shown;
    } cases[] = {
        {"not text", "a 1\nb\x01 2\n",
         "Warning: variable file Visit.var cannot be read: byte 0x01 at offset 5 (line 2) is not text\n",
         "a=1 b\x01=2"},
        {"empty", "", "Warning: variable file Visit.var cannot be read: empty\n", ""},
        {"missing", nullptr, "Warning: variable file Visit.var cannot be read: missing\n", ""},
    };
    for (const auto& c : cases) {
        // The file of the round before would otherwise still be there for the "missing" case.
        std::remove("Visit.var");
        if (c.text != nullptr)
            WriteFile("Visit.var", c.text);
        std::string told;
        const platform::DebugSink previous =
            platform::SetDebugSink([&told](std::string_view text) { told += text; });
        IntVarTable table;
        EXPECT_TRUE(table.Load("Visit.var")) << c.name;
        // The sink writes to told through a reference, and told ends with this round, so the
        // previous sink must be back before then.
        platform::SetDebugSink(previous);
        EXPECT_EQ(told, c.told) << c.name;
        EXPECT_EQ(Shown(table), c.shown) << c.name;
    }
}

// With 513 lines the first 512 are kept and the last is dropped without failing, so v511 is the
// last name found in both rounds.
TEST_F(ScriptVarsTest, AtMost512Variables) {
    for (int count : {512, 513}) {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += "v" + std::to_string(i) + " " + std::to_string(i) + "\n";
        WriteFile("many.var", text);
        IntVarTable table;
        table.Load("many.var");
        EXPECT_EQ(table.GetCount(), 512);
        EXPECT_EQ(table.Find("V511"), 511);
        EXPECT_EQ(table.GetValue(511), 511);
        EXPECT_EQ(table.Find("v512"), -1);
    }
}

TEST_F(ScriptVarsTest, Lists) {
    ListValue list;
    EXPECT_TRUE(list.Add("KEY"));
    // An item that differs only in case counts as already present: Add still answers true, but the
    // list does not grow.
    EXPECT_TRUE(list.Add("Key"));
    EXPECT_EQ(list.GetCount(), 1);
    // Items are cut to 31 characters, and Find must be given the cut form to match.
    EXPECT_TRUE(list.Add("a rather long item of more than thirty-one characters"));
    EXPECT_STREQ(list.GetItem(1), "a rather long item of more than");
    EXPECT_EQ(list.Find("A RATHER LONG ITEM OF MORE THAN"), 1);
    // Removing item 0 moves the long item down to its place, which is why index 1 reads as empty
    // afterwards.
    EXPECT_TRUE(list.Remove("key"));
    EXPECT_FALSE(list.Remove("key"));
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_STREQ(list.GetItem(1), "");
    EXPECT_STREQ(list.GetItem(-1), "");
    // One item is already held, so item0 to item30 fill the list to 32 and item31 to item39 are
    // turned away. That puts item30 at index 31.
    for (int i = 0; i < 40; ++i)
        list.Add(("item" + std::to_string(i)).c_str());
    EXPECT_EQ(list.GetCount(), 32);
    // A full list answers false even for an item it holds, unlike the repeated Add above.
    EXPECT_FALSE(list.Add("item0"));
    EXPECT_EQ(list.Find("item30"), 31);
}

TEST_F(ScriptVarsTest, SaveBlocksRoundTrip) {
    // The null pointer ends the list of names, so each table here has two variables.
    const char* const names[] = {"one", "two", nullptr};
    ListVarTable lists;
    lists.InitNames(names);
    lists.GetList(0).Add("A");
    lists.GetList(0).Add("BC");
    // The first list takes a count byte, "A" with its NUL and "BC" with its NUL, 1 + 2 + 3 = 6
    // bytes; the empty second list adds its count byte.
    ASSERT_EQ(lists.GetSaveSize(), 7);
    std::vector<unsigned char> block(7);
    lists.SaveValues(block.data());
    EXPECT_EQ(block, (std::vector<unsigned char>{2, 'A', 0, 'B', 'C', 0, 0}));
    ListVarTable listsBack;
    listsBack.InitNames(names);
    // Loading must replace what a list held, so this item has to vanish when the block says the
    // second list is empty.
    listsBack.GetList(1).Add("gone");
    ASSERT_TRUE(listsBack.LoadValues(block.data(), block.size()));
    EXPECT_EQ(listsBack.GetList(0).GetCount(), 2);
    EXPECT_STREQ(listsBack.GetList(0).GetItem(1), "BC");
    EXPECT_EQ(listsBack.GetList(1).GetCount(), 0);

    IntVarTable ints;
    ints.InitNames(names);
    ints.SetValue(0, -2);
    ints.SetValue(1, 0x01020304);
    // SaveValues is given a bare pointer and no length, so the buffer has to be sized by
    // GetSaveSize first.
    std::vector<unsigned char> intBlock(std::size_t(ints.GetSaveSize()));
    ints.SaveValues(intBlock.data());
    // Each value takes four bytes, lowest byte first, with no count or names around them; the
    // block fits only a table with the same names in the same order.
    EXPECT_EQ(intBlock, (std::vector<unsigned char>{0xfe, 0xff, 0xff, 0xff, 4, 3, 2, 1}));
    IntVarTable intsBack;
    intsBack.InitNames(names);
    ASSERT_TRUE(intsBack.LoadValues(intBlock.data(), intBlock.size()));
    EXPECT_EQ(intsBack.GetValue(0), -2);
    EXPECT_EQ(intsBack.GetValue(1), 0x01020304);

    StrVarTable strs;
    strs.InitNames(names);
    strs.SetValue(0, "hello");
    std::vector<unsigned char> strBlock(std::size_t(strs.GetSaveSize()));
    strs.SaveValues(strBlock.data());
    EXPECT_EQ(strBlock, (std::vector<unsigned char>{'h', 'e', 'l', 'l', 'o', 0, 0}));
    StrVarTable strsBack;
    strsBack.InitNames(names);
    strsBack.SetValue(1, "x");
    ASSERT_TRUE(strsBack.LoadValues(strBlock.data(), strBlock.size()));
    EXPECT_STREQ(strsBack.GetValue(0), "hello");
    EXPECT_STREQ(strsBack.GetValue(1), "");
}

// A copy of the block in a buffer of its own size, so that a read past it shows.
template <typename Table> bool LoadExactly(Table& table, const std::vector<unsigned char>& block) {
    // The length passed on is the block's own, so an empty block arrives as a valid pointer with
    // length 0; the one extra byte is not counted.
    auto* copy = new unsigned char[block.size() + (block.empty() ? 1 : 0)];
    std::copy(block.begin(), block.end(), copy);
    const bool ok = table.LoadValues(copy, block.size());
    delete[] copy;
    return ok;
}

// Tries each shorter length of three good blocks. Some cuts fall between whole values, such as 4
// bytes of the integers or 3 of the strings, and these must fail too, because the second variable
// has nothing to read.
TEST_F(ScriptVarsTest, CutBlocksAreRefused) {
    const char* const names[] = {"one", "two", nullptr};
    const std::vector<unsigned char> intBlock = {1, 0, 0, 0, 2, 0, 0, 0};
    const std::vector<unsigned char> strBlock = {'a', 'b', 0, 'c', 0};
    const std::vector<unsigned char> listBlock = {2, 'x', 0, 'y', 'z', 0, 1, 'w', 0};
    for (std::size_t length = 0; length < intBlock.size(); ++length) {
        IntVarTable table;
        table.InitNames(names);
        table.SetValue(0, 9);
        EXPECT_FALSE(LoadExactly(table, {intBlock.begin(), intBlock.begin() + std::ptrdiff_t(length)}));
        EXPECT_EQ(table.GetValue(0), 9);
    }
    for (std::size_t length = 0; length < strBlock.size(); ++length) {
        StrVarTable table;
        table.InitNames(names);
        table.SetValue(0, "kept");
        EXPECT_FALSE(LoadExactly(table, {strBlock.begin(), strBlock.begin() + std::ptrdiff_t(length)}));
        EXPECT_STREQ(table.GetValue(0), "kept");
    }
    // At length 6 the first list is complete and only the second is lacking, yet the first must
    // still hold "kept": the block has to be checked to its end before a list is changed.
    for (std::size_t length = 0; length < listBlock.size(); ++length) {
        ListVarTable table;
        table.InitNames(names);
        table.GetList(0).Add("kept");
        EXPECT_FALSE(LoadExactly(table, {listBlock.begin(), listBlock.begin() + std::ptrdiff_t(length)}));
        EXPECT_STREQ(table.GetList(0).GetItem(0), "kept");
    }
    // Every NUL taken out.
    for (const auto* block : {&strBlock, &listBlock}) {
        // Without a NUL two values run together and the block ends too early. Taking out byte 2 of
        // the list block gives the items "xyz" and "\x01w", and then no count is left for the
        // second list.
        for (std::size_t i = 0; i < block->size(); ++i) {
            if ((*block)[i] != 0)
                continue;
            std::vector<unsigned char> cut = *block;
            cut.erase(cut.begin() + std::ptrdiff_t(i));
            StrVarTable strs;
            strs.InitNames(names);
            ListVarTable lists;
            lists.InitNames(names);
            const bool loaded = block == &strBlock ? LoadExactly(strs, cut) : LoadExactly(lists, cut);
            EXPECT_FALSE(loaded) << i;
        }
    }
}

TEST_F(ScriptVarsTest, LoadedValuesAreCut) {
    const char* const names[] = {"one", nullptr};
    std::vector<unsigned char> block(40, 'v');
    block.push_back(0);
    StrVarTable strs;
    strs.InitNames(names);
    ASSERT_TRUE(strs.LoadValues(block.data(), block.size()));
    EXPECT_EQ(std::string(strs.GetValue(0)), std::string(31, 'v'));

    // The count byte claims 200 items but only 32 follow, as many as a list can hold. The first is
    // 40 characters long and is cut to 31 on loading.
    std::vector<unsigned char> list = {200};
    for (int i = 0; i < 32; ++i) {
        const std::string item = i == 0 ? std::string(40, 'i') : "i" + std::to_string(i);
        list.insert(list.end(), item.begin(), item.end());
        list.push_back(0);
    }
    ListVarTable lists;
    lists.InitNames(names);
    ASSERT_TRUE(lists.LoadValues(list.data(), list.size()));
    EXPECT_EQ(lists.GetList(0).GetCount(), 32);
    EXPECT_EQ(std::string(lists.GetList(0).GetItem(0)), std::string(31, 'i'));
    EXPECT_STREQ(lists.GetList(0).GetItem(31), "i31");
    // A count of 200 read as 32: a block holding fewer items is refused.
    list.resize(list.size() - 4);
    // The four bytes taken off are "i31" and its NUL, which leaves 31 whole items.
    EXPECT_FALSE(lists.LoadValues(list.data(), list.size()));
}

TEST_F(ScriptVarsTest, DefFiles) {
    // A number is read only after a comma, so "Door 4" gives Door=0, while ",5" is an entry with
    // an empty name. Headers match in any case, and text after their second # is ignored.
    const std::string standard = "; the game's names\n"
                                 "#PERSONNAGES#\n"
                                 "Guard\n"
                                 "  Priest , 12\n"
                                 "Merchant,7\n"
                                 "\n"
                                 "// none\n"
                                 "#objets# objects\n"
                                 "Key, -3\n"
                                 "Coin\t,\t99999999999\n"
                                 ",5\n"
                                 "#Zones_Clic#\n"
                                 "Door 4\n"
                                 "Guard, 2\n";
    // Same entries with the sections in another order: the category number comes from the header's
    // name, not its place in the file. The closing "#end" adds no entry.
    const std::string reordered = "#ZONES_CLIC#\nDoor 4\nGuard, 2\n"
                                  "#PERSONNAGES#\nGuard\n  Priest , 12\nMerchant,7\n"
                                  "#OBJETS#\nKey, -3\nCoin\t,\t99999999999\n,5\n#end\n";
    // The hook's lambda captures nothing, so it passes the address out through a static variable,
    // cleared before each load.
    static const DefTable* handed;
    handed = nullptr;
    GetScriptHooks().setObjectList = [](const DefTable& table) { handed = &table; };
    for (const std::string& text : {standard, reordered}) {
        for (const char* end : {"\n", "\r\n"}) {
            SCOPED_TRACE(testing::PrintToString(WithEnds(text, end)));
            WriteFile("Nelom.def", WithEnds(text, end));
            DefTable table;
            handed = nullptr;
            ASSERT_TRUE(table.Load("Nelom.def"));
            EXPECT_EQ(handed, &table);
            std::string shown;
            for (std::int32_t c = 0; c < DefTable::CategoryCount; ++c) {
                shown += "#";
                for (std::int32_t i = 0; i < table.GetCount(c); ++i)
                    shown +=
                        std::string(table.GetName(c, i)) + "=" + std::to_string(table.GetNumber(c, i)) + " ";
            }
            EXPECT_EQ(shown, "#Guard=0 Priest=12 Merchant=7 #Key=-3 Coin=2147483647 =5 #Door=0 Guard=2 ");
            std::int32_t category = -1, index = -1;
            // Guard stands in categories 0 and 2. Find gives category 0 even when the file lists
            // the other section first.
            EXPECT_TRUE(table.Find("GUARD", category, index));
            EXPECT_EQ(category, 0);
            EXPECT_EQ(index, 0);
            EXPECT_TRUE(table.Find("door", category, index));
            EXPECT_EQ(category, 2);
            EXPECT_FALSE(table.Find("window", category, index));
            EXPECT_EQ(table.FindCategory("coin"), 1);
            EXPECT_EQ(table.FindCategory("none"), -1);
            // Category 1 holds three entries, the nameless one included, so index 3 is just past
            // its end; category 3 is just past the last category.
            EXPECT_STREQ(table.GetName(1, 3), "");
            EXPECT_EQ(table.GetNumber(3, 0), 0);
        }
    }
}

// A definition line of 256 bytes is read whole; one byte more and its end is an entry of its own.
TEST_F(ScriptVarsTest, DefLinesOfUpTo256Bytes) {
    // "Door", 249 blanks and ",12" make 4 + 249 + 3 = 256 bytes. With one blank more the 2 falls
    // off, leaving Door=1 and an entry named 2.
    const struct {
        std::size_t blanks;
        const char* shown;
    } cases[] = {{249, "Door=12 "}, {250, "Door=1 2=0 "}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.blanks);
        WriteFile("long.def",
                  "#PERSONNAGES#\n#OBJETS#\n#ZONES_CLIC#\nDoor" + std::string(c.blanks, ' ') + ",12\n");
        DefTable table;
        ASSERT_TRUE(table.Load("long.def"));
        std::string shown;
        for (std::int32_t i = 0; i < table.GetCount(2); ++i)
            shown += std::string(table.GetName(2, i)) + "=" + std::to_string(table.GetNumber(2, i)) + " ";
        EXPECT_EQ(shown, c.shown);
    }
}

TEST_F(ScriptVarsTest, DefFilesThatFail) {
    std::string full = "#PERSONNAGES#\n#OBJETS#\n#ZONES_CLIC#\n";
    std::string entries256;
    for (int i = 0; i < 256; ++i)
        entries256 += "n" + std::to_string(i) + "\n";
    struct Case {
        const char* name;
        std::string text;
        bool loads;
    };
    // The limit is 256 entries in a category, and all three headers must be there, though their
    // sections may be empty.
    const Case cases[] = {
        {"256 entries", "#PERSONNAGES#\n" + entries256 + "#OBJETS#\n#ZONES_CLIC#\n", true},
        {"257 entries", "#PERSONNAGES#\n" + entries256 + "last\n#OBJETS#\n#ZONES_CLIC#\n", false},
        {"no objects", "#PERSONNAGES#\na\n#ZONES_CLIC#\nb\n", false},
        {"a header without its second #", "#PERSONNAGES#\n#OBJETS\n#ZONES_CLIC#\n", false},
        {"empty categories", full, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile("test.def", c.text);
        DefTable table;
        EXPECT_EQ(table.Load("test.def"), c.loads);
        // The 257-entry file fails only after many good entries, so a count of 0 shows that a
        // failed load leaves none of them behind.
        if (!c.loads) {
            EXPECT_EQ(table.GetCount(0), 0);
        }
    }
    DefTable table;
    // Unlike a variable file, a definition file that is missing makes Load fail.
    EXPECT_FALSE(table.Load("absent.def"));
}

} // namespace
