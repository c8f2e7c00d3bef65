// The walk-through of docs/world2.md, as a modder follows it on a copy of the descriptions: a crypt below
// the hall with a door back and a tomb whose legend opens a new encyclopaedia page, and a new reply of the
// guard; the world built from the copy and played headless.
#include "game2/scenes/game_view.h"
#include "game2/screens/deities_screen.h"
#include "game2/screens/hyper_text.h"
#include "game2/screens/screen_hooks.h"
#include "platform/debug_sink.h"
#include "tests/game2/walk/walk_fixture.h"
#include "tools/tga/tga_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace game2_walk;

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The text inserted before the first line that starts with before, or at the end when before is empty.
void Insert(const fs::path& path, const std::string& before, const std::string& text) {
    std::string file = ReadText(path);
    const std::size_t line = before.empty() ? file.size() - 1 : file.find("\n" + before);
    ASSERT_NE(line, std::string::npos) << path << ": " << before;
    file.insert(line + 1, text);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << file;
}

// The main menu's background a modder drew: smooth, so that JPEG keeps it, and different in every row and
// column, so that it shows turned.
std::array<std::uint8_t, 3> MenuPage(int x, int y) {
    return {static_cast<std::uint8_t>(x * 255 / 639), static_cast<std::uint8_t>(y * 255 / 479),
            static_cast<std::uint8_t>(60 + (x + y) * 120 / 1118)};
}

constexpr std::array<std::uint8_t, 3> kMonkBrown = {0x60, 0x30, 0x20};

// As paint programs often save it: a TGA stored top-down, run-length.
void WriteMenuPage(const fs::path& path) {
    Velkgen::Tools::TgaPicture tga;
    tga.imageType = 10;
    tga.width = 640;
    tga.height = 480;
    tga.topDown = true;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const std::array<std::uint8_t, 3> rgb = MenuPage(x, y);
            tga.pixels.insert(tga.pixels.end(), {rgb[2], rgb[1], rgb[0]});
        }
    Velkgen::Tools::WriteTgaFile(path.string(), tga);
}

// The monk's figure as the modder drew it: brown on the clear colour 255 0 255, his mouth mouth pixels
// open (none at rest), stored top-down.
void WriteMonk(const fs::path& path, int mouth) {
    Velkgen::Tools::TgaPicture tga;
    tga.width = 60;
    tga.height = 120;
    tga.topDown = true;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 60; ++x) {
            const bool body = x >= 10 && x < 50 && y >= 20;
            const bool open = x >= 25 && x < 36 && y >= 30 && y < 30 + mouth;
            const std::array<std::uint8_t, 3> rgb = open   ? std::array<std::uint8_t, 3>{0, 0, 0}
                                                    : body ? kMonkBrown
                                                           : std::array<std::uint8_t, 3>{255, 0, 255};
            tga.pixels.insert(tga.pixels.end(), {rgb[2], rgb[1], rgb[0]});
        }
    fs::create_directories(path.parent_path());
    Velkgen::Tools::WriteTgaFile(path.string(), tga);
}

// What the build of the copy warned of.
std::vector<std::string>& BuildWarnings() {
    static std::vector<std::string> warnings;
    return warnings;
}

// The copy of the descriptions with the steps of docs/world2.md, built once for the program.
const fs::path& ModdedWorld() {
    static const game_testing::TemporaryFolder folder{[] {
        const fs::path root = fs::temp_directory_path() / ("nelom_modder_" + std::to_string(getpid()));
        const fs::path d = root / "world";
        fs::create_directories(root);
        fs::copy(Velkgen::World2::DescriptionFolder(VELKGEN_SOURCE_ROOT), d, fs::copy_options::recursive);
        // 1. The crypt, view 3 of the temple: a door on the hall's right wall, and in the crypt the door
        // back on its left wall and the tomb ahead.
        Insert(d / "Temple.wa2.txt", "lien 0 1 10 Garden",
               "zclic 1 3 Crypt\n"
               "point 10 -4 4\npoint 10 -4 -4\npoint 10 4 -4\npoint 10 4 4\n"
               "vue TP0003 3 0 0 0\n"
               "zclic 1 2 Hall\n"
               "point -10 -4 -4\npoint -10 -4 4\npoint -10 4 4\npoint -10 4 -4\n"
               "zclic 6 50 Tomb\n"
               "point -4 -4 10\npoint 4 -4 10\npoint 4 4 10\npoint -4 4 10\n");
        Insert(d / "world.txt", "scene Garden.wa2", "view TP0003 jpg 120 100 90\n");
        Insert(d / "Nelom.scp", "[GD0010]", "[TP0003] the crypt\n:init\nbegin\nend\n:loop\nbegin\nend\n\n");
        // 2. The tomb's legend: its message, and the page a click on it opens.
        Insert(d / "Nelom.Leg", "{S", "[Tomb]\nTOMBE\n930\n");
        Insert(d / "Nelom.msg", "[910]", "[930]\nLe tombeau du premier gardien\n");
        // 3. The page, under the subject of the dead.
        Insert(d / "Encyclopedia.txt", "",
               "\nkey=TOMBE\nname=Le tombeau\nfrom=T51\n"
               "text=333,83,288,left|Ici repose le premier gardien\n"
               "  du @1(temple).\nlink=1:TEMPLE\n");
        std::string pages = ReadText(d / "Encyclopedia.txt");
        pages.replace(pages.find("goto=BALAM"), 10, "goto=BALAM TOMBE");
        std::ofstream(d / "Encyclopedia.txt", std::ios::binary | std::ios::trunc) << pages;
        // 4. A reply: the guard is asked about the crypt.
        Insert(d / "Nelom.dlg", "; The guard in the yard.",
               "[HR023]\nEt la crypte ?\n[GU023]\nLe premier gardien y dort.\n");
        std::string dialogue = ReadText(d / "NelomDlg.scp");
        const std::string first = "[GU020]\nbegin\n  choice \"HR021\"\n";
        dialogue.insert(dialogue.find(first) + first.size(), "  choice \"HR023\"\n");
        dialogue += "[HR023]\nbegin\n  goto \"GU023\"\nend\n[GU023]\nbegin\n  choice \"HR021\"\nend\n";
        std::ofstream(d / "NelomDlg.scp", std::ios::binary | std::ios::trunc) << dialogue;
        // 5. The guard's new line is spoken: its voice.
        Insert(d / "world.txt", "\n# The makers' logos", "sound Dialog GU023.apc 1.5 180 180 7000 1\n");
        // And from the modder's own files: the main menu's background.
        WriteMenuPage(d / "menu-page.tga");
        Insert(d / "world.txt", "", "menufile SAbg.jpg menu-page.tga\n");
        // A new character's figure: a monk in the court, from the modder's pictures.
        WriteMonk(d / "figures" / "moine" / "repos.tga", 0);
        WriteMonk(d / "figures" / "moine" / "parle1.tga", 4);
        WriteMonk(d / "figures" / "moine" / "parle2.tga", 8);
        Insert(d / "Court.wa2.txt", "end",
               "objet60 Monk MO 0 - 1\n"
               "animation48 A 1 20 20 0 0 0 - 0 0 0 0\n"
               "animation48 T 2 20 20 0 0 0 - 0 0 0 0\n");
        Insert(d / "world.txt", "",
               "animationfile MOA12020.spw ft 300 200 figures/moine/repos.tga\n"
               "animationfile MOT22020.spw ft 300 200 figures/moine/parle1.tga figures/moine/parle2.tga\n");
        Insert(d / "Nelom.def", "#OBJETS#", "Monk, 3\n");
        Insert(d / "Nelom.dlg", "", "[MO001]\n; no voice\nLa paix soit avec toi.\n");
        Insert(d / "NelomDlg.scp", "", "[MO001]\nbegin\nend\n");
        Insert(d / "Nelom.scp", "end\n:loop\nbegin\n  if MOUSE_CLICK = \"Talk\"",
               "  showspw \"Monk\" 1 loop\n");
        Insert(d / "Nelom.scp", "  if MOUSE_CLICK = \"Talk\"",
               "  if MOUSE_CLICK = \"Monk\" then\n    dialog \"MO001\" \"Monk\"\n  endif\n");
        Velkgen::World2::BuildWorld(d.string(), (root / "out").string(),
                                    [](const std::string& text) { BuildWarnings().push_back(text); });
        return root;
    }()};
    static const fs::path built = folder.path / "out";
    return built;
}

class ModderWalkTest : public WalkTest {
protected:
    ModderWalkTest() : WalkTest(ModdedWorld()) {}
    void SetUp() override {
        WalkTest::SetUp();
        Screens_FillHooks(GetGameHooks());
        previous_ = platform::SetDebugSink([this](std::string_view text, platform::DebugKind kind) {
            if (kind == platform::DebugKind::Warning)
                warnings_.emplace_back(text);
        });
    }
    void TearDown() override {
        platform::SetDebugSink(previous_);
        // The walk-through builds and plays without a word.
        EXPECT_TRUE(BuildWarnings().empty()) << BuildWarnings().front();
        EXPECT_TRUE(warnings_.empty()) << warnings_.front();
        WalkTest::TearDown();
    }
    platform::DebugSink previous_;
    std::vector<std::string> warnings_;
    bool EncyclopediaOn() const { return game_.GetMode(0) == ModeEncyclopedia && game_.IsModeStarted(0); }
};

TEST_F(ModderWalkTest, TheCryptsLegendOpensItsPageAfterTheWalk) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(Settle());
    // From the temple's first view: the altar turns the view to the door, which the script keeps shut
    // once; the hall, whose plan the script shows; its new door to the crypt, the door back, and the crypt
    // again.
    Click();
    ASSERT_TRUE(Settle());
    Click();
    ASSERT_TRUE(Settle());
    Click();
    ASSERT_TRUE(RunUntil([this] { return ViewId() == 2; }));
    ASSERT_TRUE(Settle());
    Take("Crypt");
    ASSERT_EQ(ViewId(), 3);
    Take("Hall");
    ASSERT_EQ(ViewId(), 2);
    Take("Crypt");
    ASSERT_EQ(ViewId(), 3);

    // The tomb, as a player turns to it: the pointer at the left border until the tomb lies under the
    // screen's middle, then there a second and a half. Its legend is under the cursor, and the click after
    // the walk opens its page.
    int turned = 0;
    for (; turned < 600; ++turned) {
        PointTo(0, 240);
        TheGameView().OnMouseOver(320, 240);
        if (TheGameView().legendZone != nullptr)
            break;
    }
    ASSERT_LT(turned, 600);
    for (int k = 0; k < 75; ++k)
        PointTo(320, 240);
    EXPECT_EQ(game_.cursor.GetIndex(), 13);
    Click();
    ASSERT_TRUE(RunUntil([&] { return EncyclopediaOn(); }, 5));
    EXPECT_EQ(GameDeitiesScreen().GetShownPage(), GameHyperText().FindPage("TOMBE"));
    EXPECT_STREQ(GameHyperText().Current().title.GetText(), "Le tombeau");
    EXPECT_TRUE(Errors().empty()) << Errors().front();
}

// The game opens on its main menu drawn over the modder's picture, the right way up: beside the choices'
// words, the quit button and the cursor, the screen is the picture within JPEG's loss and 16-bit pixels.
TEST_F(ModderWalkTest, TheMainMenuShowsItsPictureFromAFile) {
    Menus_FillHooks(GetGameHooks());
    ASSERT_TRUE(Start(""));
    Frame();
    ASSERT_EQ(game_.GetMode(0), ModeMainMenu);
    const testing_golden::RgbPicture screen = Screen();
    ASSERT_EQ(screen.width, 640u);
    ASSERT_EQ(screen.height, 480u);
    int close = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const std::uint8_t* shown = &screen.rgb[(static_cast<std::size_t>(y) * 640 + x) * 3];
            const std::array<std::uint8_t, 3> drawn = MenuPage(x, y);
            bool near = true;
            for (int c = 0; c < 3; ++c)
                near = near && std::abs(shown[c] - drawn[c]) <= 12;
            close += near;
        }
    EXPECT_GE(close, 640 * 480 * 9 / 10);
}

TEST_F(ModderWalkTest, TheGuardGivesTheNewReply) {
    ASSERT_TRUE(Start("Court", 20));
    ASSERT_TRUE(Settle());
    // The zone left of the guard opens the conversation; after his greeting the new question is offered
    // beside the first, and asked, he answers with the new line.
    PointAt(-4.472136f, 0, 8.944272f);
    Click();
    ASSERT_TRUE(RunUntil([this] { return InConversation(); }, 200));
    GameView& view = TheGameView();
    ASSERT_TRUE(RunUntil([&view] { return view.lineKind == GameView::ChoiceList; }, 400));
    ASSERT_EQ(Choices(), (std::vector<std::string>{"HR021", "HR023"}));
    PointAtChoice(1);
    ASSERT_EQ(view.selected, 1);
    Click();
    ASSERT_TRUE(RunUntil([&view] { return std::string(view.lineId) == "GU023" && view.started; }, 200));
    EXPECT_STREQ(view.texts[0].data(), "Le premier gardien y dort.");
    EXPECT_TRUE(Errors().empty()) << Errors().front();
}

// The monk stands in the court in the figure the modder drew; a click on him turns the view to him, and
// he talks in his talking figure, his own line shown five seconds with no word of a voice.
TEST_F(ModderWalkTest, TheNewCharacterTalksInHisOwnFigure) {
    ASSERT_TRUE(Start("Court", 20));
    ASSERT_TRUE(Settle());
    GameView& view = TheGameView();
    ASSERT_GE(view.FindSpw("Monk"), 0);
    view.TurnToTarget("Monk");
    ASSERT_TRUE(Settle());
    PointTo(320, 240);
    EXPECT_EQ(StrVar("MOUSE_OVER"), "Monk");
    Click();
    ASSERT_TRUE(RunUntil([this, &view] { return InConversation() && view.speaking; }, 200));
    EXPECT_STREQ(view.lineId, "MO001");
    ASSERT_GE(view.talkingSlot, 0);
    EXPECT_STREQ(view.GetViewSpw(view.talkingSlot)->definition->name, "Monk");
    EXPECT_EQ(view.lineDuration, 5000);
    // His figure on the screen: the modder's brown, in the game's 16 bits, the clear colour left out.
    Frame();
    const testing_golden::RgbPicture screen = Screen();
    int brown = 0, left = 640, right = -1, top = 480, bottom = -1;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const std::uint8_t* p = &screen.rgb[(static_cast<std::size_t>(y) * 640 + x) * 3];
            bool near = true;
            for (int c = 0; c < 3; ++c)
                near = near && std::abs(p[c] - kMonkBrown[static_cast<std::size_t>(c)]) <= 8;
            if (near) {
                ++brown;
                left = std::min(left, x), right = std::max(right, x), top = std::min(top, y),
                bottom = std::max(bottom, y);
            }
        }
    // A figure of 40 x 100 face pixels, about one and a half screen pixels each, around the screen's
    // middle.
    EXPECT_GT(brown, 5000);
    EXPECT_LT(left, 320);
    EXPECT_GT(right, 320);
    EXPECT_LT(top, 240);
    EXPECT_GT(bottom, 240);
    // The right button ends his line, and with it the conversation, whose section goes nowhere.
    Click(1);
    EXPECT_TRUE(RunUntil([this] { return !InConversation(); }, 20));
    EXPECT_TRUE(Errors().empty()) << Errors().front();
}

} // namespace
