// The web file: every report from the writer's broken files, a short file warned with the earlier read's
// positions gone, blocks beyond the 65th ignored, and blocks out of order placed by their order alone.
#include "tests/game1/araig/araig_toile_fixture.h"

#include <gtest/gtest.h>

namespace {

using araig_tool::BrokenToileText;
using araig_tool::ToileBreak;
using pz_testing::AraigToileTest;
using pz_testing::PzFatal;

using AraigWebFile = AraigToileTest;

// Compares with no tolerance, so a position has to come through the written text and the parser as
// exactly the same floats. A NaN component makes the result false even against itself.
bool Same(const Velkgen::Vec3& a, const Velkgen::Vec3& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// The fixture's SetUp has already stored the whole generated web and emptied the log, so the
// entries checked here come from this one call. View 201 maps to index 0 and view 265 to index 64.
TEST_F(AraigWebFile, TheWholeFileGivesEveryCellItsPosition) {
    fill_coord_warps();
    EXPECT_TRUE(fake_.With("fatal").empty());
    EXPECT_TRUE(fake_.With("warning").empty());
    for (int view = 201; view <= 265; ++view)
        EXPECT_TRUE(Same(pz_araig_coord(view), positions_[view - 201])) << view;
    // Comparing the whole list also proves that the file is read once and not once per cell.
    EXPECT_EQ(fake_.With("read"), std::vector<std::string>{"read 3d\\pz_araig\\toile.vue"});
}

// A file saved with CR-LF line ends reads the same positions.
TEST_F(AraigWebFile, CrLfLineEndsGiveTheSamePositions) {
    std::string text;
    for (const char c : araig_tool::ToileText(positions_))
        text += c == '\n' ? std::string("\r\n") : std::string(1, c);
    fake_.SetWeb(text);
    fill_coord_warps();
    EXPECT_TRUE(fake_.With("fatal").empty());
    EXPECT_TRUE(fake_.With("warning").empty());
    for (int view = 201; view <= 265; ++view)
        EXPECT_TRUE(Same(pz_araig_coord(view), positions_[view - 201])) << view;
}

// Where the text's block of that index starts: its word "frame".
std::size_t BlockAt(const std::string& text, int index) {
    // The index counts from 0, so index 3 gives the offset of the fourth "frame". With too few
    // blocks the result is npos.
    std::size_t at = text.find("frame");
    // The npos test must stop the loop: npos + 1 wraps to 0, and the search would start again from
    // the first block.
    for (int i = 0; i < index && at != std::string::npos; ++i)
        at = text.find("frame", at + 1);
    return at;
}

TEST_F(AraigWebFile, EachFaultOfTheFileIsReported) {
    struct Case {
        const char* name;
        std::string text;
        bool present;
        std::string report;
        // Counted from 0. The default of -1 marks a report about the file as a whole, which
        // carries no offset.
        int block = -1; // a block's fault: the report ends with the file and the block's place
    };
    // Views 200 and 266 lie just outside the two ends of the valid range, 201 to 265. A missing
    // file and an empty one expect the same report, while a file with text but no block only gets
    // the warning with a count of 0.
    const Case cases[] = {
        {"missing", "", false, "fatal Fichier introuvable:3d\\pz_araig\\toile.vue"},
        {"empty", BrokenToileText(positions_, ToileBreak::Empty, 0), true,
         "fatal Fichier introuvable:3d\\pz_araig\\toile.vue"},
        {"view 200", BrokenToileText(positions_, ToileBreak::ViewOutside, 3), true,
         "fatal fill_coord_warps() err num_warp(200.000000) ", 3},
        {"view 266", "frame 266\n1 0 0 0 1 0 0 0 1\n1 2 3\n", true,
         "fatal fill_coord_warps() err num_warp(266.000000) ", 0},
        {"no number after the word", "frame", true, "fatal fill_coord_warps() err num_warp(0.000000) ", 0},
        {"not the identity", BrokenToileText(positions_, ToileBreak::NoIdentity, 5), true,
         "fatal fill_coord_warps() err '[' Point 5 ", 5},
        {"identity cut short", "frame 201\n1 0 0 0 1 0 0", true, "fatal fill_coord_warps() err '[' Point 0 ",
         0},
        {"cut after the rotation", BrokenToileText(positions_, ToileBreak::CutAfterRotation, 64), true,
         "fatal fill_coord_warps() err decode 1 Point 64 ", 64},
        {"cut after x", BrokenToileText(positions_, ToileBreak::CutPosition, 10), true,
         "fatal fill_coord_warps() err decode 1 Point 10 ", 10},
        {"no block", BrokenToileText(positions_, ToileBreak::NoBlock, 0), true,
         "warning fill_coord_warps() : 3d\\pz_araig\\toile.vue : 0 cases sur 65"},
        {"short", BrokenToileText(positions_, ToileBreak::Short, 40), true,
         "warning fill_coord_warps() : 3d\\pz_araig\\toile.vue : 40 cases sur 65"},
    };
    for (const Case& c : cases) {
        // The fake keeps its files between cases, so the previous text is removed first; otherwise
        // the missing-file case would read the text set before it.
        fake_.files.erase(pz_testing::kToilePath);
        if (c.present)
            fake_.SetWeb(c.text);
        fake_.log.clear();
        // The report's first word decides both whether the call must throw and which log entries
        // are compared. On this host a fatal report leaves the reader as a PzFatal exception,
        // while a warning lets it return.
        const bool fatal = c.report.rfind("fatal", 0) == 0;
        if (fatal)
            EXPECT_THROW(fill_coord_warps(), PzFatal) << c.name;
        else
            EXPECT_NO_THROW(fill_coord_warps()) << c.name;
        std::vector<std::string> reports = fake_.With(fatal ? "fatal" : "warning");
        // The offset is computed from the case's own text, so it follows the generated layout. For
        // the text starting with "frame 266", block 0 gives offset 0.
        const std::string place = c.block < 0 ? std::string()
                                              : "(3d\\pz_araig\\toile.vue, offset " +
                                                    std::to_string(BlockAt(c.text, c.block)) + ")";
        // Equality of the whole list means exactly one report of that kind, so a repeated one
        // fails too.
        EXPECT_EQ(reports, std::vector<std::string>{c.report + place}) << c.name;
    }
}

// A short file after a whole one: the cells it does not list lose the earlier positions.
TEST_F(AraigWebFile, AShortFileLeavesNoEarlierPositionBehind) {
    fill_coord_warps();
    fake_.SetWeb(BrokenToileText(positions_, ToileBreak::Short, 40));
    fill_coord_warps();
    // The 40 blocks fill views 201 to 240. Views 241 to 265 held positions after the first read
    // and must now be back at the origin.
    for (int view = 201; view <= 265; ++view)
        EXPECT_TRUE(Same(pz_araig_coord(view), view < 241 ? positions_[view - 201] : Velkgen::Vec3{}))
            << view;
}

TEST_F(AraigWebFile, BlocksAreTakenInFileOrderWhateverTheirNumbers) {
    // Slots 7 and 8 belong to views 208 and 209, and each is expected to hold the other's
    // position. View 210 shows that the blocks after the exchanged pair keep their places.
    fake_.SetWeb(BrokenToileText(positions_, ToileBreak::OutOfOrder, 7));
    fill_coord_warps();
    EXPECT_TRUE(fake_.With("fatal").empty());
    EXPECT_TRUE(fake_.With("warning").empty());
    EXPECT_TRUE(Same(pz_araig_coord(208), positions_[8]));
    EXPECT_TRUE(Same(pz_araig_coord(209), positions_[7]));
    EXPECT_TRUE(Same(pz_araig_coord(210), positions_[9]));
}

TEST_F(AraigWebFile, BlocksAfterTheSixtyFifthAreIgnored) {
    fake_.SetWeb(BrokenToileText(positions_, ToileBreak::Extra, 0));
    fill_coord_warps();
    // The read itself is the one entry, which leaves no room for a warning or a fatal report about
    // the surplus.
    EXPECT_TRUE(fake_.log.size() == 1u) << fake_.log.back();
    // The last cell keeps the 65th block's position, so the extra text has not overwritten it.
    EXPECT_TRUE(Same(pz_araig_coord(265), positions_[64]));
}

// Views outside the web have no position: the origin.
TEST_F(AraigWebFile, ViewsOutsideTheWebAreAtTheOrigin) {
    // The web is loaded first, so the origin found below can't come merely from an empty table.
    // Views 200 and 266 are the nearest neighbours of the valid range.
    fill_coord_warps();
    for (int view : {0, 198, 199, 200, 266, 314})
        EXPECT_TRUE(Same(pz_araig_coord(view), Velkgen::Vec3{})) << view;
}

} // namespace
