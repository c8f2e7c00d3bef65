// The sprite bank and the game's cursor: loading, counting, sizes, and drawing through the sprite
// library's record at every edge and corner of a surface with guard pixels, in both 16-bit layouts.
#include "engine/media/spr.h"
#include "game2/core/game_cursor.h"
#include "game2/scenes/spr_bank.h"
#include "platform/arrow_frame.h"
#include "platform/debug_sink.h"
#include "plugins/blitter/blitter.h"
#include "tests/game2/core/font_fixtures.h"
#include "tools/spr/spr_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;
using testing_fonts::GuardedSurface;

namespace {

// A solid square of a colour with a one-pixel darker frame.
Velkgen::SprTool::RgbaPicture Square(int size, int red, int green, int blue) {
    Velkgen::SprTool::RgbaPicture picture(size, size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            std::uint8_t* p = picture.At(x, y);
            const bool edge = x == 0 || y == 0 || x == size - 1 || y == size - 1;
            p[0] = static_cast<std::uint8_t>(edge ? red / 2 : red);
            p[1] = static_cast<std::uint8_t>(edge ? green / 2 : green);
            p[2] = static_cast<std::uint8_t>(edge ? blue / 2 : blue);
            p[3] = 255;
        }
    }
    return picture;
}

class SprBankTest : public testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("spr_bank_" + std::to_string(getpid()));
        fs::create_directories(folder_);
        previous_ = fs::current_path();
        fs::current_path(folder_);
        Velkgen::Blitter_RegisterBuiltIn();
        std::vector<Velkgen::SprTool::BankSprite> sprites;
        for (int n = 0; n < 19; ++n)
            sprites.push_back({Square(8 + n % 3, 40 + n * 10, 200 - n * 8, 90), 0, 0, 0, 0});
        Velkgen::SprTool::WriteBank("CURSOR.SPR", sprites, {});
        sprites.resize(3);
        Velkgen::SprTool::WriteBank("OBJECT.SPR", sprites, {});
        sprites.resize(2);
        Velkgen::SprTool::WriteBank("OBJDARK.SPR", sprites, {});
    }
    void TearDown() override {
        Velkgen::Spr_Unload();
        fs::current_path(previous_);
        fs::remove_all(folder_);
    }
    static void Start(std::uint32_t formatId) {
        ASSERT_EQ(Velkgen::Spr_InitForProgram(Velkgen::Program::Nelom, Velkgen::kSprVersionNelom,
                                              formatId == Velkgen::kFormatR5G6B5 ? Velkgen::kSprRgb565
                                                                                 : Velkgen::kSprRgb555,
                                              nullptr),
                  0);
    }

    fs::path folder_;
    fs::path previous_;
};

TEST_F(SprBankTest, LoadCountSizeAndUnload) {
    Start(Velkgen::kFormatR5G6B5);
    SprBank bank;
    EXPECT_EQ(bank.GetCount(), 0);
    std::int32_t w = 7, h = 7;
    bank.GetSize(w, h, 0);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    EXPECT_FALSE(bank.Load(static_cast<const char*>(nullptr)));
    EXPECT_FALSE(bank.Load("absent.spr"));
    EXPECT_EQ(bank.GetName(), "absent.spr");
    std::ofstream("bad.spr") << "not a bank at all";
    EXPECT_FALSE(bank.Load("bad.spr"));
    EXPECT_FALSE(bank.IsLoaded());
    ASSERT_TRUE(bank.Load("cursor.spr")); // the file layer finds it whatever its case
    EXPECT_EQ(bank.GetCount(), 19);
    bank.GetSize(w, h, 1);
    EXPECT_EQ(w, 9);
    EXPECT_EQ(h, 9);
    GuardedSurface surface(32, 32, Velkgen::kFormatR5G6B5);
    bank.Unload();
    EXPECT_EQ(bank.GetCount(), 0);
    EXPECT_EQ(bank.Draw(surface, 0, 0, 0, true), 0);
    EXPECT_EQ(surface.locks, 0);
}

// A bank cut inside its last sprite keeps its table: the cut rows are told once at the load, naming the
// bank and the sprite; a whole bank says nothing.
TEST_F(SprBankTest, ABankCutInsideASpriteIsTold) {
    Start(Velkgen::kFormatR5G6B5);
    std::string bytes;
    {
        std::ifstream in("OBJECT.SPR", std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    for (const std::size_t cut : {bytes.size(), bytes.size() - 1, bytes.size() - 20}) {
        std::ofstream("cut.spr", std::ios::binary) << bytes.substr(0, cut);
        std::string told;
        const platform::DebugSink previous =
            platform::SetDebugSink([&told](std::string_view text) { told += text; });
        SprBank bank;
        EXPECT_TRUE(bank.Load("cut.spr"));
        platform::SetDebugSink(previous);
        EXPECT_EQ(told, cut == bytes.size()
                            ? ""
                            : "Warning: sprite bank cut.spr cannot be read: sprite 2 of 3 is damaged\n")
            << cut;
        EXPECT_EQ(bank.GetCount(), 3);
    }
}

// A count that leaves the bank no sprite, or a table past its end, is told at the load; a sprite drawn
// past the count (another bank in its place) once at the draw.
TEST_F(SprBankTest, ACountOrASpriteTheBankDoesNotHoldIsTold) {
    Start(Velkgen::kFormatR5G6B5);
    std::string bytes;
    {
        std::ifstream in("OBJECT.SPR", std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    const auto flags = static_cast<std::uint32_t>(
        Velkgen::SprReadInt32(reinterpret_cast<const std::uint8_t*>(bytes.data() + 8)));
    const std::size_t count = 12 + Velkgen::SprPaletteBytes(flags);
    const struct {
        std::uint32_t count;
        int drawn;
        const char* told;
    } cases[] = {
        {3, 1, ""},
        {3, 5, "Warning: sprite bank count.spr cannot be read: sprite 5 is drawn, and it holds 3\n"},
        {0, 0,
         "Warning: sprite bank count.spr cannot be read: its sprite count is 0\n"
         "Warning: sprite bank count.spr cannot be read: sprite 0 is drawn, and it holds 0\n"},
        {0x7FFFFFFF, -1,
         "Warning: sprite bank count.spr cannot be read: its table of 2147483647 sprites runs past its "
         "end\n"},
    };
    for (const auto& c : cases) {
        std::string changed = bytes;
        for (std::size_t i = 0; i < 4; ++i)
            changed[count + i] = static_cast<char>(c.count >> (8 * i));
        std::ofstream("count.spr", std::ios::binary) << changed;
        std::string told;
        const platform::DebugSink previous =
            platform::SetDebugSink([&told](std::string_view text) { told += text; });
        SprBank bank;
        EXPECT_TRUE(bank.Load("count.spr"));
        GuardedSurface surface(32, 32, Velkgen::kFormatR5G6B5);
        // Twice: told once.
        for (int twice = 0; twice < 2 && c.drawn >= 0; ++twice)
            bank.Draw(surface, 0, 0, c.drawn, true);
        platform::SetDebugSink(previous);
        EXPECT_EQ(told, c.told) << c.count;
    }
    // The first sprite's offset one past where the table ends.
    std::string moved = bytes;
    moved[count + 4] = static_cast<char>(moved[count + 4] + 1);
    std::ofstream("moved.spr", std::ios::binary) << moved;
    std::string told;
    const platform::DebugSink previous =
        platform::SetDebugSink([&told](std::string_view text) { told += text; });
    SprBank bank;
    EXPECT_TRUE(bank.Load("moved.spr"));
    platform::SetDebugSink(previous);
    EXPECT_EQ(told,
              "Warning: sprite bank moved.spr cannot be read: its first sprite begins at 13, where its table "
              "of 3 sprites ends at 12\n");
}

// A bank the game needs that is missing or empty is named once with why; an empty name is no file.
TEST_F(SprBankTest, AMissingOrEmptyBankIsToldOnce) {
    Start(Velkgen::kFormatR5G6B5);
    std::ofstream("empty.spr").flush();
    std::string told;
    const platform::DebugSink previous =
        platform::SetDebugSink([&told](std::string_view text) { told += text; });
    SprBank bank;
    for (int twice = 0; twice < 2; ++twice) {
        EXPECT_FALSE(bank.Load("nothere.spr"));
        EXPECT_FALSE(bank.Load("empty.spr"));
        EXPECT_FALSE(bank.Load(""));
    }
    platform::SetDebugSink(previous);
    EXPECT_EQ(told, "Warning: sprite bank nothere.spr cannot be read: missing\n"
                    "Warning: sprite bank empty.spr cannot be read: empty\n");
}

// The bank's draw equals the library's own draw with a record of the whole surface, pitch in bytes and
// inclusive edges; and writes nothing outside the surface at any edge or corner.
TEST_F(SprBankTest, DrawsAtEveryEdgeAndCornerInsideTheSurface) {
    for (std::uint32_t format : {Velkgen::kFormatR5G6B5, Velkgen::kFormatR5G5B5}) {
        SCOPED_TRACE(format);
        Start(format);
        SprBank bank;
        ASSERT_TRUE(bank.Load("CURSOR.SPR"));
        constexpr int kW = 37, kH = 23;
        const std::pair<int, int> places[] = {{-4, -4},    {15, -5},     {kW - 4, -4},      {-5, 8},
                                              {kW - 3, 8}, {-4, kH - 4}, {15, kH - 2},      {kW - 5, kH - 5},
                                              {15, 8},     {-100, 8},    {kW + 50, kH + 50}};
        for (const auto& [x, y] : places) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            GuardedSurface surface(kW, kH, format, 0x1234);
            EXPECT_EQ(bank.Draw(surface, x, y, 2, true), 0);
            EXPECT_TRUE(surface.GuardsIntact());
            EXPECT_EQ(surface.locks, 1);
            EXPECT_EQ(surface.unlocks, 1);
            // The library's own draw on an unguarded copy.
            GuardedSurface reference(kW, kH, format, 0x1234);
            Velkgen::SprDest dest;
            dest.pixels = reference.pixels;
            dest.pitch = reference.pitch * 2;
            dest.clipTop = 0;
            dest.clipBottom = kH - 1;
            dest.clipLeft = 0;
            dest.clipRight = kW - 1;
            dest.format = format == Velkgen::kFormatR5G6B5 ? Velkgen::kSprRgb565 : Velkgen::kSprRgb555;
            Velkgen::Spr_Aff(bank.GetData(), &dest, x, y, 2);
            EXPECT_EQ(surface.Pixels(), reference.Pixels());
        }
        // Something was drawn where the sprite lies inside.
        GuardedSurface surface(kW, kH, format, 0x1234);
        bank.Draw(surface, 15, 8, 2, false);
        EXPECT_NE(surface.At(16, 9), 0x1234);
        EXPECT_EQ(surface.locks, 0);
        Velkgen::Spr_Unload();
    }
}

TEST_F(SprBankTest, CursorShapes) {
    Start(Velkgen::kFormatR5G6B5);
    GameCursor cursor;
    EXPECT_TRUE(cursor.Load(MbString(".")));
    struct Case {
        std::int32_t kind, n;
        std::int32_t askedKind, askedIndex;
        std::int32_t drawnIndex;
    };
    const Case cases[] = {
        {0, 25, 0, 0, 0},  {0, -1, 0, 0, 0}, {0, 5, 0, 5, 5}, {7, 3, 0, 3, 3},
        {1, 25, 1, 25, 0}, {1, 2, 1, 2, 2},  {2, 1, 2, 1, 1}, {2, 2, 2, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << "," << c.n);
        cursor.Set(c.kind, c.n);
        EXPECT_EQ(cursor.GetKind(), c.askedKind);
        EXPECT_EQ(cursor.GetIndex(), c.askedIndex);
        GuardedSurface surface(64, 48, Velkgen::kFormatR5G6B5);
        EXPECT_EQ(cursor.Draw(surface, 10, 10, true), 0);
        EXPECT_EQ(cursor.GetDrawnKind(), c.askedKind);
        EXPECT_EQ(cursor.GetDrawnIndex(), c.drawnIndex);
        // The pixels are the bank's own draw of the sprite shown.
        GuardedSurface reference(64, 48, Velkgen::kFormatR5G6B5);
        cursor.Bank(c.askedKind).Draw(reference, 10, 10, c.drawnIndex, true);
        EXPECT_EQ(surface.Pixels(), reference.Pixels());
    }
    // Cursor 18 shows nothing.
    cursor.Set(0, 18);
    GuardedSurface surface(64, 48, Velkgen::kFormatR5G6B5);
    cursor.Draw(surface, 10, 10, true);
    EXPECT_EQ(surface.locks, 0);
    EXPECT_EQ(surface.At(12, 12), 0);
    // At each edge nothing is written outside.
    cursor.Set(0, 4);
    for (const auto& [x, y] : {std::pair{-3, -3}, {60, 20}, {30, 45}, {63, 47}, {-8, 44}}) {
        GuardedSurface edge(64, 48, Velkgen::kFormatR5G6B5);
        cursor.Draw(edge, x, y, true);
        EXPECT_TRUE(edge.GuardsIntact()) << x << "," << y;
    }
    // A missing bank draws nothing for its kinds.
    fs::remove("OBJDARK.SPR");
    EXPECT_FALSE(cursor.Load(MbString(".")));
    EXPECT_EQ(cursor.Bank(GameCursor::CursorKind).GetCount(), 19);
    cursor.Set(2, 0);
    GuardedSurface dark(64, 48, Velkgen::kFormatR5G6B5);
    EXPECT_EQ(cursor.Draw(dark, 10, 10, true), 0);
    EXPECT_EQ(dark.locks, 0);
    cursor.Unload();
    EXPECT_EQ(cursor.Bank(GameCursor::CursorKind).GetCount(), 0);
}

// The cursor at the picture's edges: its part past them is handed to the display for the bars, the
// pixels the bank draws of it on a larger black surface at the same place; inside the picture nothing is.
struct Handed {
    int calls = 0, left = 0, top = 0, width = 0, height = 0;
    std::vector<std::uint16_t> pixels;
} g_handed;

TEST_F(SprBankTest, TheCursorPastThePicturesEdgesIsHandedForTheBars) {
    Start(Velkgen::kFormatR5G6B5);
    GameCursor cursor;
    EXPECT_TRUE(cursor.Load(MbString(".")));
    cursor.Set(0, 5);
    platform::SetArrowBeyondEdgesTaker([](const platform::PictureRows& arrow, int left, int top) {
        g_handed = {g_handed.calls + 1, left, top, arrow.width, arrow.height, {}};
        for (int y = 0; y < arrow.height; ++y)
            for (int x = 0; x < arrow.width; ++x) {
                std::uint16_t pixel = 0;
                std::memcpy(&pixel, arrow.pixels + arrow.rowBytes * y + x * 2, 2);
                g_handed.pixels.push_back(pixel);
            }
    });
    constexpr int kPad = 32;
    const struct {
        const char* what;
        int x, y;
        bool handed;
    } cases[] = {{"in the middle", 20, 20, false},
                 {"on the last column", 63, 20, true},
                 {"in the bottom-right corner", 63, 47, true},
                 {"past the top-left corner", -3, -2, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g_handed = {};
        GuardedSurface surface(64, 48, Velkgen::kFormatR5G6B5);
        cursor.Draw(surface, c.x, c.y, true);
        ASSERT_EQ(g_handed.calls, c.handed ? 1 : 0);
        if (!c.handed)
            continue;
        GuardedSurface larger(64 + 2 * kPad, 48 + 2 * kPad, Velkgen::kFormatR5G6B5);
        cursor.Bank(GameCursor::CursorKind).Draw(larger, c.x + kPad, c.y + kPad, 5, true);
        bool beyond = false;
        for (int y = 0; y < g_handed.height; ++y)
            for (int x = 0; x < g_handed.width; ++x) {
                const int px = g_handed.left + x, py = g_handed.top + y;
                EXPECT_EQ(g_handed.pixels[static_cast<std::size_t>(y * g_handed.width + x)],
                          larger.At(px + kPad, py + kPad))
                    << px << "," << py;
                beyond = beyond || px < 0 || py < 0 || px >= 64 || py >= 48;
            }
        EXPECT_TRUE(beyond);
    }
    platform::SetArrowBeyondEdgesTaker(nullptr);
}

} // namespace
