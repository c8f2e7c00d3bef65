// The first game's sprite layer over the library and the built-in blitter: loads, frees, the drawing
// checks and modes, the cursor and the object in hand, and the overlay banks of a move.
#include "engine/base/disc.h"
#include "engine/base/paths.h"
#include "engine/media/tol_spr.h"
#include "platform/arrow_frame.h"
#include "platform/paths.h"
#include "tests/engine/base/base_fixture.h"
#include "tests/engine/media/spr_fixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace Velkgen {
namespace {

using namespace spr_testing;

std::vector<TolSprOverlayCharacter> g_overlays;
int g_refills = 0, g_objectVariableCleared = 0;

class TolSprTest : public base_testing::BaseTest {
protected:
    void SetUp() override {
        BaseTest::SetUp();
        Spr_Unload();
        Blitter_RegisterBuiltIn();
        previousSource_ = Spr_SetProcessorSource(&PentiumII);
        g_overlays.clear();
        g_refills = g_objectVariableCleared = 0;
        TolSprHooks hooks;
        hooks.primaryPixelFormat = [] {
            return SprDirectDrawPixelFormat{kSprDDPF_RGB, 16, 0x7C00, 0x03E0, 0x001F, 0};
        };
        hooks.overlayCharacters = [](int, int) { return g_overlays; };
        hooks.refillMusic = [] { ++g_refills; };
        hooks.clearObjectInHandVariable = [] { ++g_objectVariableCleared; };
        hooks.mousePosition = [](int* x, int* y) { *x = 3, *y = 4; };
        previousHooks_ = TolSpr_SetHooks(hooks);
        TolSpr_MainInit();
        TolSpr_SetClip(0, 0, 640, 480);
        screen_.pixels.assign(screen_.pixels.size(), 0);
        TolSpr_Dest().pixels = screen_.pixels.data();
        TolSpr_Dest().pitch = 640 * 2;
        TakeStream();
    }
    void TearDown() override {
        TolSpr_clear_spf();
        for (SprBankData** bank : {&a_, &b_})
            if (*bank != nullptr)
                TolSpr_LibereBank(bank);
        TolSpr_clear_curseur();
        TolSpr_set_objetenmain(0, nullptr);
        TolSpr_End();
        TolSpr_SetHooks(previousHooks_);
        Spr_SetProcessorSource(previousSource_);
        Blitter_RegisterBuiltIn();
        BaseTest::TearDown();
    }
    // Writes a bank file where the data name leads.
    void Write(const std::string& dataName, const std::vector<SprTool::BankSprite>& sprites) {
        const auto path = platform::ResolveDataPath(dataName);
        ASSERT_TRUE(path.has_value()) << dataName;
        const auto parent = std::filesystem::path(*path).parent_path();
        if (!parent.empty())
            std::filesystem::create_directories(parent);
        WriteFile(*path, SprTool::BuildBank(sprites, {}));
    }
    static SprTool::BankSprite Square(int size, int x = 0, int y = 0) {
        SprTool::BankSprite sprite;
        sprite.picture = Filled(size, size, 255, 255, 255, 255);
        sprite.x = x;
        sprite.y = y;
        return sprite;
    }
    int Covered() const {
        int n = 0;
        for (std::uint16_t p : screen_.pixels)
            n += p != 0;
        return n;
    }

    Screen screen_{640, 480};
    SprBankData* a_ = nullptr;
    SprBankData* b_ = nullptr;
    SprProcessorSource previousSource_ = nullptr;
    TolSprHooks previousHooks_;
};

TEST_F(TolSprTest, StartFailureIsFatal) {
    TolSpr_End();
    platform::UnregisterLibrary(kSprPlugInPentiumPro);
    TolSpr_MainInit();
    EXPECT_EQ(base_testing::Fatal().quits, 1);
    EXPECT_EQ(TakeStream(), "ERREUR: Spr_Init\n");
}

TEST_F(TolSprTest, LoadAndFree) {
    Write(TolFile_GetPathSpr("cursor.spr"), {Square(4), Square(6)});
    EXPECT_FALSE(TolSpr_LoadBank("missing.spr", &a_, false));
    EXPECT_EQ(TakeStream(), "erreur: TolSpr_LoadBank(): fichier non trouvé: missing.spr\n");
    ASSERT_TRUE(TolSpr_LoadBank("cursor.spr", &a_, false));
    EXPECT_EQ(TolSpr_GetNbSprBank(a_), 2);
    SprBankData* const first = a_;
    // A handle in use keeps its bank.
    EXPECT_FALSE(TolSpr_LoadBank("cursor.spr", &a_, false));
    EXPECT_EQ(a_, first);
    EXPECT_EQ(TakeStream(), "erreur: TolSpr_LoadBank(): bank spr déja init ! cursor.spr\n");
    // A file that is no bank is fatal.
    const auto path = platform::ResolveDataPath(TolFile_GetPathSpr("bad.spr"));
    WriteFile(*path, {'N', 'O', 'T', 'A', 'B', 'A', 'N', 'K', 0, 0, 0, 0});
    EXPECT_FALSE(TolSpr_LoadBank("bad.spr", &b_, false));
    EXPECT_EQ(b_, nullptr);
    EXPECT_EQ(TakeStream(),
              "ERREUR: TolSpr_LoadBank(" + TolFile_GetPathSpr("bad.spr") + "): Spr_Load err 4 \n");
    TolSpr_LoadBank("x", nullptr, true);
    EXPECT_EQ(TakeStream(), "ERREUR: TolSpr_LoadBank() : ptr bank NULL!\n");

    // Freeing the cursor's bank drops the cursor with a warning; the object in hand's, silently.
    TolSpr_set_curseur(a_, 1);
    TolSpr_set_objetenmain(1, a_);
    TolSpr_LibereBank(&a_);
    EXPECT_EQ(a_, nullptr);
    EXPECT_EQ(TolSpr_get_curseur_bank(), nullptr);
    EXPECT_EQ(TolSpr_get_objetenmain_bank(), nullptr);
    EXPECT_EQ(TolSpr_get_objetenmain_num(), 0);
    EXPECT_EQ(TakeStream(),
              "erreur: TolSpr_LibereBank de mouse_SprBank ! : TolSpr_set_curseur(NULL, 0) missing\n");
    TolSpr_LibereBank(&a_);
    EXPECT_EQ(TakeStream().rfind("erreur: TolSpr_LibereBank(): adr_bank déja NULL, ", 0), 0u);
    TolSpr_LibereBank(nullptr);
    EXPECT_EQ(TakeStream(), "erreur: TolSpr_LibereBank(): adr_bank == NULL\n");
}

TEST_F(TolSprTest, DrawChecks) {
    SprTool::BankSprite wide;
    wide.picture = Filled(641, 10, 255, 255, 255, 255);
    Write("bank.spr", {Square(4), wide});
    ASSERT_TRUE(TolSpr_LoadBank("bank.spr", &a_, true));
    struct Case {
        int sprite, x, y, mode;
        bool drawn;
        std::string warning; // its start
    } cases[] = {
        {0, 10, 10, 0, true, ""},
        {0, -640, 0, 0, false, ""}, // accepted, and off the screen
        {0, -641, 0, 0, false, "erreur: TolSpr_Aff:coord sprite incorrecte sprite 0:bank "},
        {0, 1281, 0, 0, false, "erreur: TolSpr_Aff:coord sprite incorrecte"},
        {0, 0, -481, 0, false, "erreur: TolSpr_Aff:coord sprite incorrecte"},
        {0, 0, 961, 0, false, "erreur: TolSpr_Aff:coord sprite incorrecte"},
        {0, kSprStoredPosition, 5000, 0, true, ""},
        {1, 0, 0, 0, false, "erreur: TolSpr_Aff:Taille sprite incorrecte sprite 1:bank "},
        {2, 0, 0, 0, false, "erreur: TolSpr_Aff:num spr incorrect : 2 bank "},
        {-1, 0, 0, 0, false, "erreur: TolSpr_Aff:num spr incorrect : -1 bank "},
        {0, 10, 10, 1, true, ""},
        {0, 10, 10, 2, true, ""},
        {0, 10, 10, 3, false, "erreur: TolSpr_Aff(): err 999 \n"},
    };
    for (const Case& c : cases) {
        screen_.pixels.assign(screen_.pixels.size(), 0);
        TolSpr_Aff(a_, c.sprite, c.x, c.y, c.mode);
        EXPECT_EQ(Covered() > 0, c.drawn) << c.x << " " << c.mode;
        const std::string stream = TakeStream();
        EXPECT_EQ(stream.substr(0, c.warning.size()), c.warning) << c.x << " " << c.mode;
        EXPECT_EQ(stream.empty(), c.warning.empty()) << stream;
    }
    // A number outside the bank names its file, at each draw: the script may be at fault.
    for (int draw = 0; draw < 2; ++draw) {
        TolSpr_Aff(a_, 5, 0, 0, 0);
        const std::string stream = TakeStream();
        EXPECT_EQ(stream.substr(stream.size() - 10), " bank.spr\n") << stream;
    }
    TolSpr_Aff(nullptr, 3, 4, 5, 0);
    EXPECT_EQ(TakeStream(), "erreur: TolSpr_Aff(3,x4,y5), bank=NULL\n");
    // Centred: halves rounded towards zero.
    screen_.pixels.assign(screen_.pixels.size(), 0);
    TolSpr_Aff_centre(a_, 0, 100, 100, 0);
    EXPECT_NE(screen_.At(98, 98), 0);
    EXPECT_EQ(screen_.At(97, 98), 0);
    EXPECT_NE(screen_.At(101, 101), 0);
    EXPECT_EQ(screen_.At(102, 101), 0);
    int w = 0, h = 0;
    EXPECT_TRUE(TolSpr_GetSize(a_, 1, &w, &h));
    EXPECT_EQ(w, 641);
    EXPECT_FALSE(TolSpr_GetSize(nullptr, 0, &w, &h));
    EXPECT_EQ(TakeStream(), "erreur: TolSpr_GetSize, bank=NULL\n");
    // Without pixels nothing is drawn: the library's error, with the bank's file (one not yet told of).
    Write("other.spr", {Square(4)});
    ASSERT_TRUE(TolSpr_LoadBank("other.spr", &b_, true));
    TolSpr_Dest().pixels = nullptr;
    TolSpr_Aff(b_, 0, 0, 0, 0);
    EXPECT_EQ(TakeStream(), "erreur: TolSpr_Aff(other.spr): err 5 (sprite 0)\n");
}

// A bank whose data cannot be drawn is told once in the run, with its file, however often it is drawn or
// loaded.
TEST_F(TolSprTest, ADamagedBankIsToldOnceWithItsFile) {
    const std::vector<std::uint8_t> whole = SprTool::BuildBank({Square(4), Square(30)}, {});
    SprTool::BankSprite wide;
    wide.picture = Filled(700, 10, 255, 255, 255, 255);
    // The second sprite's offset led into the table: the sprites follow it.
    std::vector<std::uint8_t> intoTable = whole;
    const std::size_t secondOffset =
        8 + 4 + SprPaletteBytes(static_cast<std::uint32_t>(SprReadInt32(whole.data() + 8))) + 4 + 4;
    std::fill_n(intoTable.begin() + static_cast<std::ptrdiff_t>(secondOffset), 4, std::uint8_t{0});
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        int sprite;
        std::string warning; // the one report, at the first draw
    } cases[] = {
        {"cut inside the last sprite",
         {whole.begin(), whole.end() - 40},
         1,
         "erreur: TolSpr_Aff(cut.spr): err 5 (sprite 1)\n"},
        {"a sprite wider than the screen", SprTool::BuildBank({Square(4), wide}, {}), 1,
         "erreur: TolSpr_Aff:Taille sprite incorrecte sprite 1:bank "},
        {"a sprite's offset into the table", intoTable, 1,
         "erreur: TolSpr_LoadBank(cut.spr): banque endommagée : sprite 1 sur 2 hors du fichier\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TolDebug_ForgetDamage();
        WriteFile(*platform::ResolveDataPath("cut.spr"), c.bytes);
        for (int load = 0; load < 2; ++load) {
            ASSERT_TRUE(TolSpr_LoadBank("cut.spr", &a_, true));
            TolSpr_Aff(a_, c.sprite, 10, 10, kTolSprModeNormal);
            const std::string first = TakeStream();
            if (load == 0) {
                EXPECT_EQ(first.substr(0, c.warning.size()), c.warning);
                EXPECT_NE(first.find("cut.spr"), std::string::npos) << first;
            } else {
                EXPECT_EQ(first, "");
            }
            for (int frame = 0; frame < 3; ++frame)
                TolSpr_Aff(a_, c.sprite, 10, 10, kTolSprModeNormal);
            EXPECT_EQ(TakeStream(), "");
            // The bank's undamaged sprite still draws.
            TolSpr_Aff(a_, 0, 10, 10, kTolSprModeNormal);
            EXPECT_EQ(TakeStream(), "");
            TolSpr_LibereBank(&a_);
        }
    }
}

// The sprites follow the offsets table: a first sprite that does not begin where the table ends would
// read its size and place from other bytes. Told at the load, once, naming the file; the bank is kept.
TEST_F(TolSprTest, AFirstSpriteNotWhereTheTableEndsIsTold) {
    std::vector<std::uint8_t> bytes = SprTool::BuildBank({Square(4), Square(30)}, {});
    const std::size_t firstOffset =
        8 + 4 + SprPaletteBytes(static_cast<std::uint32_t>(SprReadInt32(bytes.data() + 8))) + 4;
    ASSERT_EQ(SprReadInt32(bytes.data() + firstOffset), 8);
    bytes[firstOffset] = 9;
    TolDebug_ForgetDamage();
    WriteFile(*platform::ResolveDataPath("askew.spr"), bytes);
    for (int load = 0; load < 2; ++load) {
        ASSERT_TRUE(TolSpr_LoadBank("askew.spr", &a_, true));
        const std::string told = TakeStream();
        EXPECT_EQ(told, load == 0
                            ? "erreur: TolSpr_LoadBank(askew.spr): banque endommagée : le premier sprite "
                              "est à 9, la table finit à 8\n"
                            : "");
        TolSpr_LibereBank(&a_);
    }
}

TEST_F(TolSprTest, CursorAndObjectInHand) {
    SprTool::BankOptions hot;
    hot.hotSpots = true;
    SprTool::BankSprite cross = Square(5);
    cross.hotX = cross.hotY = 2; // the cursor's middle is its point
    const auto path = platform::ResolveDataPath("cursor.spr");
    WriteFile(*path, SprTool::BuildBank({cross}, hot));
    Write("objects.spr", {Square(2), Square(8)});
    ASSERT_TRUE(TolSpr_LoadBank("cursor.spr", &a_, true));
    ASSERT_TRUE(TolSpr_LoadBank("objects.spr", &b_, true));

    EXPECT_EQ(TolSpr_get_curseur_num(), 0);
    EXPECT_EQ(TakeStream(), "erreur: TolSpr_get_curseur_num(), mais mouse_SprBank=NULL!\n");
    TolSpr_set_curseur_num(4);
    EXPECT_EQ(TakeStream(), "erreur: TolSpr_set_curseur_num(4), mais mouse_SprBank=NULL!\n");
    // No cursor: the object in hand alone, and false.
    TolSpr_set_objetenmain(1, b_);
    EXPECT_FALSE(TolSpr_aff_curseur_centre());
    EXPECT_EQ(Covered(), 64);
    EXPECT_NE(screen_.At(320, 240), 0);

    TolSpr_set_curseur(a_, 0);
    TolSpr_set_objetenmain(-1, b_);
    screen_.pixels.assign(screen_.pixels.size(), 0);
    EXPECT_TRUE(TolSpr_aff_curseur_centre());
    EXPECT_EQ(Covered(), 25); // only the cursor, centred on the screen's middle
    EXPECT_NE(screen_.At(318, 238), 0);
    EXPECT_NE(screen_.At(322, 242), 0);
    EXPECT_EQ(screen_.At(323, 242), 0);
    screen_.pixels.assign(screen_.pixels.size(), 0);
    EXPECT_TRUE(TolSpr_aff_curseur_souris());
    EXPECT_NE(screen_.At(1, 2), 0);
    EXPECT_EQ(screen_.At(0, 2), 0);

    TolSpr_reset_curseur();
    EXPECT_EQ(TolSpr_get_curseur_bank(), nullptr);
    EXPECT_EQ(g_objectVariableCleared, 1);
    EXPECT_EQ(TolSpr_get_objetenmain_bank(), nullptr);
    EXPECT_EQ(TolSpr_get_objetenmain_num(), 0);
    EXPECT_FALSE(TolSpr_aff_curseur(0, 0));
    TakeStream();
}

// The arrow handed to the display for the bars beside the picture: its pixels past the picture's edge are
// the cursor's, drawn alone on black; an arrow inside the picture hands nothing.
std::vector<std::uint16_t> g_beyond;
int g_beyondLeft = 0, g_beyondTop = 0, g_beyondWidth = 0, g_beyondCalls = 0;

TEST_F(TolSprTest, TheArrowPastThePicturesEdgesIsHandedForTheBars) {
    SprTool::BankOptions hot;
    hot.hotSpots = true;
    SprTool::BankSprite cross = Square(5);
    cross.hotX = cross.hotY = 2;
    WriteFile(*platform::ResolveDataPath("cursor.spr"), SprTool::BuildBank({cross}, hot));
    ASSERT_TRUE(TolSpr_LoadBank("cursor.spr", &a_, true));
    TolSpr_set_curseur(a_, 0);
    platform::SetArrowBeyondEdgesTaker([](const platform::PictureRows& arrow, int left, int top) {
        ++g_beyondCalls;
        g_beyondLeft = left;
        g_beyondTop = top;
        g_beyondWidth = arrow.width;
        g_beyond.clear();
        for (int y = 0; y < arrow.height; ++y)
            for (int x = 0; x < arrow.width; ++x) {
                std::uint16_t pixel = 0;
                std::memcpy(&pixel, arrow.pixels + arrow.rowBytes * y + x * 2, 2);
                g_beyond.push_back(pixel);
            }
    });
    const auto at = [](int x, int y) {
        return g_beyond[static_cast<std::size_t>((y - g_beyondTop) * g_beyondWidth + (x - g_beyondLeft))];
    };
    const struct {
        const char* what;
        int x, y;
        bool handed;
    } cases[] = {
        {"in the middle", 320, 240, false},    {"on the last column", 639, 240, true},
        {"on the first column", 0, 240, true}, {"in the bottom-right corner", 639, 479, true},
        {"on the first row", 100, 0, true},    {"two pixels in from the edge, whole inside", 637, 240, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g_beyondCalls = 0;
        screen_.pixels.assign(screen_.pixels.size(), 0);
        EXPECT_TRUE(TolSpr_aff_curseur(c.x, c.y));
        ASSERT_EQ(g_beyondCalls, c.handed ? 1 : 0);
        if (!c.handed)
            continue;
        // The cross whole, (x - 2, y - 2) to (x + 2, y + 2), past the edges too.
        EXPECT_EQ(g_beyondLeft, c.x - 2);
        EXPECT_EQ(g_beyondTop, c.y - 2);
        EXPECT_EQ(g_beyondWidth, 5);
        ASSERT_EQ(g_beyond.size(), 25u);
        for (int y = c.y - 2; y <= c.y + 2; ++y)
            for (int x = c.x - 2; x <= c.x + 2; ++x)
                EXPECT_NE(at(x, y), 0) << x << "," << y;
    }
    platform::SetArrowBeyondEdgesTaker(nullptr);
    TakeStream();
}

TEST_F(TolSprTest, OverlayBanksOfAMove) {
    // A data disc in a drive, where the overlays are read.
    const std::string drive = folder_ / "drive";
    std::filesystem::create_directories(drive + "/Datas_T2/SPF");
    WriteFile(drive + "/Datas_T2/SPF/" + kTolDiscMarkers[0], {'m'});
    testing_files::ScopedEnvironment mounted(platform::kDiscDrivesVariable, drive + ":");
    ASSERT_TRUE(TolCD_ScanDrives());
    TolCD_SelectAnyDisc();
    TakeStream();
    Write(TolFile_GetPathSpf("ab012034.spr"), {Square(3, 10, 20), Square(3, 30, 20)});
    Write(TolFile_GetPathSpf("cd012034.spr"), {Square(3, 50, 60)});
    g_overlays = {{"ab", false}, {"xx", true}, {"cd", false}};
    TolSpr_init_spf(12, 34);
    EXPECT_EQ(TolSpr_GetNbSpf(), 2); // the hidden character's overlay is not loaded
    EXPECT_EQ(g_refills, 2);
    EXPECT_EQ(TakeStream(), "");
    TolSpr_aff_spf(0);
    EXPECT_NE(screen_.At(10, 20), 0);
    EXPECT_NE(screen_.At(50, 60), 0);
    // Frame 1: the second bank has none.
    screen_.pixels.assign(screen_.pixels.size(), 0);
    TolSpr_aff_spf(1);
    EXPECT_NE(screen_.At(30, 20), 0);
    EXPECT_EQ(Covered(), 9);
    EXPECT_EQ(TakeStream().rfind("erreur: TolSpr_Aff:num spr incorrect : 1 bank ", 0), 0u);
    // A video of more frames than a bank's sprites is told at its start, once, naming both files.
    TolSpr_check_spf("hnm\\traj.hnm", 2);
    TolSpr_check_spf("hnm\\traj.hnm", 2);
    EXPECT_EQ(TakeStream(), "warning: TolSpr_check_spf(): the video hnm\\traj.hnm has 2 frames, its overlay "
                            "bank " +
                                TolFile_GetPathSpf("cd012034.spr") + " 1 sprites\n");
    // The next move clears what was left.
    g_overlays.clear();
    TolSpr_init_spf(34, 12);
    EXPECT_EQ(TakeStream(), "erreur: TolSpr_init_spf() 2 spf not cleared\n");
    EXPECT_EQ(TolSpr_GetNbSpf(), 0);
    // An eleventh bank is fatal.
    g_overlays.assign(11, {"ab", false});
    TolSpr_init_spf(12, 34);
    EXPECT_EQ(TolSpr_GetNbSpf(), kTolSprMaxSpf);
    EXPECT_EQ(TakeStream(), "ERREUR: TolSpr_init_spf() : nb_spf>=MAX_SPF!!\n");
}

} // namespace
} // namespace Velkgen
