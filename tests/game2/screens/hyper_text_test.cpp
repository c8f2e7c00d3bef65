/*
 * Checks the reader of encyclopaedia page files against files made by the tools' own writer. A
 * test describes its pages, Load writes them to a temporary folder and has the reader index them,
 * and ParsePage or GotoPage then fills the single current page that the checks read. Pages are
 * numbered by their order in the file, and each parse replaces the page before it. The last tests
 * cover the writer's text description and files too large to load.
 */
#include "game2/screens/hyper_text.h"

#include "platform/debug_sink.h"
#include "platform/file_bounds.h"
#include "tests/platform/temp_folder.h"
#include "tests/support/peak_memory.h"
#include "tools/hypertext/hypertext_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using Velkgen::Tools::HyperTextBlock;
using Velkgen::Tools::HyperTextImage;
using Velkgen::Tools::HyperTextPage;

class HyperTextTest : public ::testing::Test {
protected:
    // Writes and loads under one name, so a later call replaces the pages of an earlier one. The
    // write is checked with EXPECT because gtest's ASSERT macros cannot be used in a function that
    // returns a value.
    bool Load(const std::vector<HyperTextPage>& pages, bool crlf = true) {
        EXPECT_TRUE(Velkgen::Tools::WriteHyperTextFile("Nelom.dem", pages, crlf));
        return text_.Load("Nelom.dem");
    }
    static HyperTextPage Page(const std::string& key, const std::string& title = "") {
        HyperTextPage page;
        page.key = key;
        page.title = title;
        return page;
    }
    // Reads from the current page, so a parse must come first. A block the page does not have
    // gives an empty string.
    std::string Block(int i) const {
        return text_.Current().blocks[static_cast<std::size_t>(i)].text.GetText();
    }

    // The order matters: members are built from top to bottom and destroyed in reverse, so the
    // temporary folder exists before it becomes the working folder and outlives that use.
    testing_files::TempFolder folder_;
    testing_files::WorkingFolder inside_{folder_.Path()};
    HyperText text_;
};

TEST_F(HyperTextTest, EveryTagOfAPage) {
    HyperTextPage index = Page("INDEX", "Index");
    HyperTextPage temple = Page("TEMPLE", "  The temple  ");
    // INDEX, TEMPLE and RIVER become pages 0, 1 and 2. NOWHERE matches none of them, so the parsed
    // list is 0, 2 with no gap.
    temple.leadsTo = {"INDEX", "NOWHERE", "RIVER"};
    temple.caption = " East temple ";
    temple.parent = "INDEX";
    temple.images = {{5, 7, "Temple.JPG", ""}, {std::nullopt, std::nullopt, "second.jpg", ""}};
    HyperTextBlock one;
    one.lines = {"One line."};
    HyperTextBlock three;
    three.x = 10;
    three.y = 20;
    three.width = 300;
    three.alignment = "Center";
    three.lines = {" first", "second", "third"};
    HyperTextBlock right;
    right.alignment = "right";
    right.width = 0;
    right.lines = {"r"};
    temple.blocks = {one, three, right};
    // Page 0 in a link slot means that the slot is unused, which is why a link to INDEX cannot be
    // kept. The goto list has a count of its own and so can hold page 0.
    temple.links = {{1, "river"}, {2, "INDEX"}, {3, "NONE"}, {4, "TEMPLE"}};
    HyperTextPage river = Page("RIVER", "River");
    // Both kinds of line ending must give the same page, with no carriage return left in a key,
    // title or text.
    for (bool crlf : {true, false}) {
        ASSERT_TRUE(Load({index, temple, river}, crlf));
        EXPECT_EQ(text_.GetPageCount(), 3);
        ASSERT_TRUE(text_.GotoPage("TEMPLE"));
        const HyperText::Page& page = text_.Current();
        EXPECT_STREQ(page.key.GetText(), "TEMPLE");
        EXPECT_STREQ(page.title.GetText(), "The temple");
        EXPECT_STREQ(page.caption.GetText(), "East temple");
        EXPECT_STREQ(page.parent.GetText(), "INDEX");
        // A name of no page is dropped.
        ASSERT_EQ(page.gotoCount, 2);
        EXPECT_EQ(page.gotoPages[0], 0);
        EXPECT_EQ(page.gotoPages[1], 2);
        // Sixteen is the most a page's goto list holds, so the array has room for any page.
        std::int32_t list[16];
        EXPECT_EQ(text_.GetGotoList(list), 2);
        EXPECT_EQ(list[1], 2);
        MbString title;
        EXPECT_TRUE(text_.GetGotoTitle(title, 1));
        EXPECT_STREQ(title.GetText(), "River");
        EXPECT_FALSE(text_.GetGotoTitle(title, 2));
        // Pictures: options placed, the name lowered; defaults 19, 48.
        EXPECT_EQ(page.pictures[0].x, 5);
        EXPECT_EQ(page.pictures[0].y, 7);
        EXPECT_STREQ(page.pictures[0].file.GetText(), "temple.jpg");
        EXPECT_EQ(page.pictures[1].x, 19);
        EXPECT_EQ(page.pictures[1].y, 48);
        // Blocks: one line without its brace; three parts joined by line breaks; defaults 333, 83, 288.
        EXPECT_EQ(Block(0), "One line.");
        EXPECT_EQ(page.blocks[0].x, 333);
        EXPECT_EQ(page.blocks[0].y, 83);
        EXPECT_EQ(page.blocks[0].width, 288);
        EXPECT_EQ(page.blocks[0].alignment, HyperText::AlignLeft);
        EXPECT_EQ(Block(1), "first\nsecond\nthird");
        EXPECT_EQ(page.blocks[1].x, 10);
        EXPECT_EQ(page.blocks[1].width, 300);
        EXPECT_EQ(page.blocks[1].alignment, HyperText::AlignCenter);
        EXPECT_EQ(page.blocks[2].alignment, HyperText::AlignRight);
        EXPECT_EQ(page.blocks[2].width, 288); // a width of 0 does not count
        EXPECT_TRUE(page.blocks[3].text.IsEmpty());
        // Links: upper-cased keys; the first page and no page are dropped, the others keep their numbers.
        EXPECT_EQ(page.links[0].number, 1);
        EXPECT_EQ(page.links[0].page, 2);
        EXPECT_EQ(page.links[1].number, 4);
        EXPECT_EQ(page.links[1].page, 1);
        EXPECT_EQ(page.links[2].page, 0);
    }
}

// A malformed image or text tag rejects the whole page, and even the key and title read before it
// are cleared. Unknown tags, an empty picture name and numbers that are missing or too large are
// let through.
TEST_F(HyperTextTest, RejectedAndEdgePages) {
    struct Case {
        const char* what;
        std::vector<std::string> tags;
        bool parses;
        const char* firstBlock;
    };
    const Case cases[] = {
        {"image option other than x and y", {"#image{x:1,z:2}=a.jpg"}, false, ""},
        {"image option without ':'", {"#image{x1}=a.jpg"}, false, ""},
        {"image without '='", {"#image{x:1}a.jpg"}, false, ""},
        {"image options unclosed", {"#image{x:1"}, false, ""},
        {"image with an empty name", {"#image=   "}, true, ""},
        {"text alignment word", {"#text{P:middle}={x}"}, false, ""},
        {"text lower-case option", {"#text{x:3}={x}"}, false, ""},
        {"text without '{' after '='", {"#text=x}"}, false, ""},
        {"text option without digits", {"#text{X:}={x}"}, true, "x"},
        {"text option that overflows", {"#text{W:99999999999999999999}={x}"}, true, "x"},
        {"text with nothing after the brace", {"#text={", "#name=Seen"}, true, ""},
        {"unknown tag skipped", {"#colour=red", "#text={kept}"}, true, "kept"},
        {"tag names in any case", {"#TEXT={upper}"}, true, "upper"},
    };
    for (const Case& c : cases) {
        HyperTextPage page = Page("P", "Title");
        page.extraLines = c.tags;
        // FIRST takes number 0, so the page under test is number 1.
        ASSERT_TRUE(Load({Page("FIRST"), page}));
        EXPECT_EQ(text_.ParsePage(1), c.parses) << c.what;
        EXPECT_EQ(Block(0), c.firstBlock) << c.what;
        if (!c.parses) {
            EXPECT_TRUE(text_.Current().key.IsEmpty()) << c.what;
            EXPECT_TRUE(text_.Current().title.IsEmpty()) << c.what;
        }
    }
    // The widths: an overflowing number saturates.
    HyperTextPage wide = Page("W");
    wide.extraLines = {"#text{W:99999999999999999999}={x}"};
    ASSERT_TRUE(Load({wide}));
    ASSERT_TRUE(text_.ParsePage(0));
    // Twenty nines do not fit 32 bits, so the width stops at the largest signed value instead of
    // wrapping round.
    EXPECT_EQ(text_.Current().blocks[0].width, 2147483647);
}

// With nothing after its brace the text tag takes no further lines. The plain line that follows is
// then no tag and ends the page, so the legend after it is not reached.
TEST_F(HyperTextTest, EmptyTextTagEndsThePageAtTheNextPlainLine) {
    HyperTextPage page = Page("P", "Title");
    page.extraLines = {"#text={", "plain line", "#legend=never read"};
    ASSERT_TRUE(Load({page}));
    ASSERT_TRUE(text_.ParsePage(0));
    EXPECT_TRUE(text_.Current().caption.IsEmpty());
    EXPECT_TRUE(text_.Current().blocks[0].text.IsEmpty());
}

TEST_F(HyperTextTest, UnclosedBlockAtTheEndOfTheFile) {
    HyperTextPage page = Page("P", "Title");
    HyperTextBlock block;
    // Inside an open block a line starting with '#' is text like any other. Without a closing
    // brace the block runs to the end of the file and keeps its last line.
    block.lines = {"start", "#not a tag", "last"};
    block.unclosed = true;
    page.blocks = {block};
    ASSERT_TRUE(Load({page}));
    ASSERT_TRUE(text_.ParsePage(0));
    EXPECT_EQ(Block(0), "start\n#not a tag\nlast");
}

// Goes past each limit at once: the file keeps 256 pages, and a page 16 goto entries and 15 links.
// What exceeds a limit is dropped, and the page still parses.
TEST_F(HyperTextTest, SurplusItemsAreDropped) {
    std::vector<HyperTextPage> pages;
    for (int i = 0; i < 300; ++i)
        pages.push_back(Page("K" + std::to_string(i), "T" + std::to_string(i)));
    // The reference stays valid because no page is added to the vector after this point.
    HyperTextPage& big = pages[1];
    for (int i = 0; i < 20; ++i) {
        // The targets K2 to K21 all exist among the pages kept, and none is page 0, so only the
        // limits can remove an entry.
        big.leadsTo.push_back("K" + std::to_string(i + 2));
        big.links.push_back({i + 1, "K" + std::to_string(i + 2)});
    }
    for (int i = 0; i < 4; ++i)
        big.images.push_back({i, i, "p" + std::to_string(i) + ".jpg", ""});
    for (int i = 0; i < 8; ++i) {
        HyperTextBlock block;
        block.lines = {"b" + std::to_string(i), "more"};
        big.blocks.push_back(block);
    }
    big.caption = "after the surplus";
    ASSERT_TRUE(Load(pages));
    EXPECT_EQ(text_.GetPageCount(), 256);
    EXPECT_EQ(text_.FindPage("K299"), -1);
    ASSERT_TRUE(text_.ParsePage(1));
    const HyperText::Page& page = text_.Current();
    EXPECT_EQ(page.gotoCount, 16);
    EXPECT_EQ(page.pictures[1].file, "p1.jpg");
    EXPECT_EQ(Block(5), "b5\nmore");
    EXPECT_EQ(page.links[14].number, 15);
    // The sixteenth link slot stays at page 0 and marks the end for code that walks the links.
    EXPECT_EQ(page.links[15].page, 0);
    EXPECT_STREQ(page.caption.GetText(), "after the surplus");
}

// A, B and C are pages 0, 1 and 2. Blanks and commas separate the entries, and one without a
// colon, like "3 C", is passed over. In {1:A 2:NOPE 3:B} the first two are dropped, so link 3
// moves up to slot 0 but keeps its number.
TEST_F(HyperTextTest, LinkLines) {
    struct Case {
        const char* line;
        std::vector<std::pair<int, int>> links;
    };
    const Case cases[] = {
        {"#link={1:B 2:c}", {{1, 1}, {2, 2}}},
        {"#link={ 7 :  B , 3 C 4:C}", {{7, 1}, {4, 2}}},
        {"#link={1:B 2:C", {{1, 1}, {2, 2}}}, // no closing brace keeps what was read
        {"#link={1:A 2:NOPE 3:B}", {{3, 1}}},
        {"#link={99999999999:B}", {{2147483647, 1}}},
        {"#link={}", {}},
    };
    for (const Case& c : cases) {
        HyperTextPage page = Page("A", "A");
        page.extraLines = {c.line};
        ASSERT_TRUE(Load({page, Page("B"), Page("C")}));
        ASSERT_TRUE(text_.ParsePage(0)) << c.line;
        for (std::size_t i = 0; i < c.links.size(); ++i) {
            EXPECT_EQ(text_.Current().links[i].number, c.links[i].first) << c.line;
            EXPECT_EQ(text_.Current().links[i].page, c.links[i].second) << c.line;
        }
        // The slot after the last expected link must be unused, which shows that no extra link was
        // read.
        EXPECT_EQ(text_.Current().links[c.links.size()].page, 0) << c.line;
    }
}

TEST_F(HyperTextTest, FindPageTitlesAndParents) {
    HyperTextPage spaced = Page("Spaced", "With blanks");
    // Replaces the key line as written. The index keeps the blanks inside the brackets and
    // compares case, so only " Spaced " finds the page, while the parsed key is trimmed.
    spaced.keyLine = "[ Spaced ]";
    spaced.parent = "ROOT";
    HyperTextPage untitled;
    untitled.key = "NOTITLE";
    untitled.caption = "caption first";
    untitled.title = "";
    // The caption stands between the key and this name, so the title lookup by number does not
    // find it.
    untitled.extraLines = {"#name=late title"};
    ASSERT_TRUE(Load({Page("ROOT", "Root"), spaced, untitled}));
    EXPECT_EQ(text_.FindPage("ROOT"), 0);
    EXPECT_EQ(text_.FindPage("root"), -1);
    EXPECT_EQ(text_.FindPage("Spaced"), -1);
    EXPECT_EQ(text_.FindPage(" Spaced "), 1);
    ASSERT_TRUE(text_.ParsePage(1));
    EXPECT_STREQ(text_.Current().key.GetText(), "Spaced");
    MbString out;
    // For GetTitle, -1 means the current page, here the one parsed just above. The loop further
    // down leaves -1 out for that reason, and GetPageTitle, which has no such meaning for it, is
    // checked separately.
    EXPECT_TRUE(text_.GetTitle(out, -1));
    EXPECT_STREQ(out.GetText(), "With blanks");
    EXPECT_TRUE(text_.GetTitle(out, 0));
    EXPECT_STREQ(out.GetText(), "Root");
    // Only the line right after the key is looked at for a title.
    EXPECT_FALSE(text_.GetPageTitle(2, out));
    EXPECT_TRUE(out.IsEmpty());
    EXPECT_TRUE(text_.GetPageFrom(1, out));
    EXPECT_STREQ(out.GetText(), "ROOT");
    EXPECT_FALSE(text_.GetPageFrom(0, out));
    // Numbers outside the index, as the encyclopaedia passes FindPage's -1.
    for (std::int32_t number : {-2, 3, 1000}) {
        // The old text shows that a failed call empties the output and does not just leave it
        // alone.
        out = "stale";
        EXPECT_FALSE(text_.GetTitle(out, number)) << number;
        EXPECT_TRUE(out.IsEmpty()) << number;
        out = "stale";
        EXPECT_FALSE(text_.GetPageFrom(number, out)) << number;
        EXPECT_TRUE(out.IsEmpty()) << number;
        EXPECT_FALSE(text_.ParsePage(number)) << number;
    }
    out = "stale";
    EXPECT_FALSE(text_.GetPageTitle(-1, out));
    EXPECT_TRUE(out.IsEmpty());
    // A page without a caption after one with it has none.
    ASSERT_TRUE(text_.ParsePage(2));
    EXPECT_STREQ(text_.Current().caption.GetText(), "caption first");
    ASSERT_TRUE(text_.ParsePage(0));
    EXPECT_TRUE(text_.Current().caption.IsEmpty());
    // A key that is not found also clears the current page, so the page parsed before does not
    // remain.
    EXPECT_FALSE(text_.GotoPage("nothing"));
    EXPECT_TRUE(text_.Current().key.IsEmpty());
    HyperText missing;
    EXPECT_FALSE(missing.Load("absent.dem"));
}

TEST(HyperTextDescriptionTest, CommandDescriptionGivesThePages) {
    // An empty line separates the pages, and a line without a key of its own continues the text
    // above it, losing its indentation. Fields left out of the description are left out of the
    // file: "text=Hello" becomes a tag without options.
    const std::string description = "key=INDEX\nname=Index\ngoto=TEMPLE\ntext=Hello\nlink=1:TEMPLE\n\n"
                                    "key=TEMPLE\nname=Temple\nfrom=INDEX\nimage=19,48,temple.jpg\n"
                                    "text=333,83,288,left|First\n  second\n";
    const auto pages = Velkgen::Tools::ParseHyperTextDescription(description);
    ASSERT_EQ(pages.size(), 2U);
    EXPECT_EQ(Velkgen::Tools::HyperTextFileText(pages, false),
              "[INDEX]\n#name=Index\n#goto={TEMPLE}\n#text={Hello}\n#link={1:TEMPLE}\n"
              "[TEMPLE]\n#name=Temple\n#from=INDEX\n#image{x:19,y:48}=temple.jpg\n"
              "#text{X:333,Y:83,W:288,P:left}={First\nsecond}\n");
    EXPECT_THROW(Velkgen::Tools::ParseHyperTextDescription("nonsense\n"), std::runtime_error);
}

} // namespace

namespace {

// Encyclopaedia pages at 1.5 GB, 2 GB, 4 GB and 4 GB + 1, sparse: named once with their size and their
// kind's bound before anything is read, not loaded, and nothing sized by them.
TEST_F(HyperTextTest, HugePagesAreNamedOnceAndNotLoaded) {
    std::string told;
    const platform::DebugSink previous =
        platform::SetDebugSink([&told](std::string_view text) { told += text; });
    // Forgets the memory used by earlier tests, so that the peak checked at the end belongs to
    // these loads alone.
    peak_memory::ResetPeak();
    for (const std::uint64_t size : peak_memory::kHugeSizes) {
        const std::string name = "big" + std::to_string(size) + ".dem";
        testing_files::WriteFile(folder_ / name, "");
        // Growing an empty file sets its size without writing the data. The size is part of the
        // name, so each file is new to the reader and gets its own warning.
        std::filesystem::resize_file(folder_ / name, size);
        told.clear();
        EXPECT_FALSE(text_.Load(name.c_str()));
        // The second load fails as well but adds no text, as the comparison below expects exactly
        // one warning.
        EXPECT_FALSE(text_.Load(name.c_str()));
        EXPECT_EQ(told,
                  "warning: " + platform::TooLargeWarning(name, size, platform::bounds::kEncyclopaediaPages) +
                      "\n");
        std::filesystem::remove(folder_ / name);
    }
    // The sink refers to the local string, so the previous one is put back before that string is
    // gone.
    platform::SetDebugSink(previous);
    // The smallest file is 1.5 GB, so a buffer sized by any of them would go far over this limit.
    EXPECT_LT(peak_memory::PeakBytes(), 256 * peak_memory::kMegabyte);
}

} // namespace
