// A fixture for the first game's video player: the sound fixture's disc, sound card and frame clock,
// a window on the headless display, videos whose frames show their number as a flat colour, and the
// game's hooks recorded in order.
#pragma once

#include "engine/3d/pixel_format.h"
#include "engine/base/display.h"
#include "engine/base/paths.h"
#include "engine/framework/direct_draw.h"
#include "engine/framework/direct_draw_window.h"
#include "engine/framework/direct_input.h"
#include "engine/framework/directx_version.h"
#include "engine/framework/ms_window.h"
#include "engine/media/hnm6_decoder.h"
#include "engine/media/tol_hnm.h"
#include "engine/media/tol_spr.h"
#include "platform/display_output.h"
#include "platform/headless/display_headless.h"
#include "platform/headless/input_headless.h"
#include "plugins/blitter/blitter.h"
#include "tests/engine/media/sound_fixture.h"
#include "tests/engine/media/spr_fixtures.h"
#include "tools/hnm/hnm6_encoder.h"
#include "tools/hnm/hnm_writer.h"
#include "tools/spr/spr_writer.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace hnm_testing {

namespace HnmTool = Velkgen::HnmTool;

// What the player called in the game, in order, and the game state it reads.
struct GameRecord {
    int loopType = 0;
    bool intro = false;
    bool clicked = false;
    bool doubleClicked = false;
    bool deferredLines = false;
    std::vector<std::string> calls;
};
inline GameRecord g_game;
// The overlay banks that the sprite layer is told a move has.
inline std::vector<Velkgen::TolSprOverlayCharacter> g_overlays;

inline TolHnmHooks RecordingHooks() {
    TolHnmHooks hooks;
    hooks.getLoopType = [] { return g_game.loopType; };
    hooks.setLoopType = [](int type) {
        g_game.loopType = type;
        g_game.calls.push_back("loop " + std::to_string(type));
    };
    hooks.isIntroRunning = [] { return g_game.intro; };
    hooks.playNextIntro = [] { g_game.calls.push_back("next intro"); };
    hooks.isClicked = [] { return g_game.clicked; };
    hooks.isDoubleClicked = [] { return g_game.doubleClicked; };
    hooks.clearClick = [] {
        g_game.clicked = false;
        g_game.calls.push_back("clear click");
    };
    hooks.dialogueInitialise = [](int n) { g_game.calls.push_back("dial init " + std::to_string(n)); };
    hooks.dialogueUpdate = [] { g_game.calls.push_back("dial update"); };
    hooks.dialogueDisplay = [](Velkgen::CDirectDrawWindow*) { g_game.calls.push_back("dial display"); };
    hooks.dialogueRemove = [] { g_game.calls.push_back("dial remove"); };
    hooks.hasDeferredLines = [] { return g_game.deferredLines; };
    hooks.clearDeferredLines = [] {
        g_game.deferredLines = false;
        g_game.calls.push_back("clear lines");
    };
    hooks.runSetLines = [] { g_game.calls.push_back("run lines"); };
    return hooks;
}

// The colour that frame k of a numbered video shows.
inline void FrameColour(int k, std::uint8_t* rgb) {
    rgb[0] = static_cast<std::uint8_t>(40 + (k * 37) % 200);
    rgb[1] = static_cast<std::uint8_t>(20 + (k * 11) % 220);
    rgb[2] = static_cast<std::uint8_t>(200 - (k * 3) % 180);
}

// The one block that every block of frame k of a numbered video repeats.
inline HnmTool::Piece NumberedBlock(int k) {
    HnmTool::RgbPicture block(8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            FrameColour(k, block.At(x, y));
    return HnmTool::Piece::TransformBlock(HnmTool::TransformCoefficients(block, 0, 0, 60));
}

// Frame k of a numbered video: a key frame whose first block is the flat transform block, and every other
// block a copy of the one on its left (of the one above at the start of a row), so that it is quick to make
// and to decode.
inline const HnmTool::Bytes& NumberedFrame(int k) {
    static std::map<int, HnmTool::Bytes> frames;
    auto found = frames.find(k);
    if (found == frames.end()) {
        static const HnmTool::Piece left = HnmTool::Piece::WideCopy(0, 0, 128 + 8);
        static const HnmTool::Piece above = HnmTool::Piece::WideCopy(0, 8, 128);
        std::vector<HnmTool::Piece> blocks(80 * 60, left);
        blocks[0] = NumberedBlock(k);
        for (int row = 1; row < 60; ++row)
            blocks[row * 80] = above;
        found = frames.emplace(k, HnmTool::EncodeScriptedFrame(true, 60, blocks)).first;
    }
    return found->second;
}

// The blocks of a numbered video of n frames, with extra chunks added to each.
inline std::vector<HnmTool::Bytes> NumberedBlocks(int n, const std::vector<HnmTool::Chunk>& extra = {}) {
    std::vector<HnmTool::Bytes> blocks;
    for (int k = 0; k < n; ++k) {
        std::vector<HnmTool::Chunk> chunks = {{HnmTool::ChunkTag("IV"), NumberedFrame(k)}};
        chunks.insert(chunks.end(), extra.begin(), extra.end());
        blocks.push_back(HnmTool::MakeBlock(chunks));
    }
    return blocks;
}

// What the decoder makes of frame k at the depth, one pixel (the frames are flat): decoded from a
// picture of the one block.
inline std::uint16_t DecodedPixel(int k, int depth) {
    static std::map<std::pair<int, int>, std::uint16_t> pixels;
    const auto key = std::make_pair(k, depth);
    auto found = pixels.find(key);
    if (found != pixels.end())
        return found->second;
    Velkgen::Hnm6Decoder decoder;
    decoder.Prepare(depth, 8, 8);
    std::vector<std::uint16_t> picture(8 * 8);
    const HnmTool::Bytes frame = HnmTool::EncodeScriptedFrame(true, 60, {NumberedBlock(k)});
    decoder.DecodeFrame(frame.data(), frame.size(), nullptr, picture.data());
    return pixels.emplace(key, picture[4 * 8 + 4]).first->second;
}

class HnmTest : public sound_testing::SoundTest {
public:
    void SetUp() override {
        SoundTest::SetUp();
        g_game = GameRecord();
        platform::HeadlessDisplay::Reset();
        platform::HeadlessInput::Reset();
        Velkgen::ResetInputState();
        Velkgen::ProbeDXVersion();
        previousDisplay_ = TolDisplay_SetHooks(TolDisplayHooks());
        previousHooks_ = TolHnm_SetHooks(RecordingHooks());
        window_ = std::make_unique<Velkgen::CDirectDrawWindow>();
        // The sprite layer on the built-in blitter, for the overlay banks.
        g_overlays.clear();
        Velkgen::Spr_Unload();
        Velkgen::Blitter_RegisterBuiltIn();
        previousSource_ = Velkgen::Spr_SetProcessorSource(&spr_testing::PentiumII);
        Velkgen::TolSprHooks sprHooks;
        sprHooks.overlayCharacters = [](int, int) { return g_overlays; };
        previousSprHooks_ = Velkgen::TolSpr_SetHooks(sprHooks);
        Velkgen::TolSpr_MainInit();
    }
    void TearDown() override {
        TolHnm_Close();
        Velkgen::TolSpr_clear_spf();
        Velkgen::TolSpr_End();
        Velkgen::TolSpr_SetHooks(previousSprHooks_);
        Velkgen::Spr_SetProcessorSource(previousSource_);
        TolDisplay_FreeOffscreenSurface();
        window_.reset();
        Velkgen::DispatchEvent().Stop();
        Velkgen::ResetInputState();
        platform::HeadlessInput::Reset();
        Velkgen::CDirectDraw::DriverEnd();
        platform::HeadlessDisplay::Reset();
        TolHnm_SetHooks(previousHooks_);
        TolDisplay_SetHooks(previousDisplay_);
        TolDisplay_SetStartScreen(640, 480, true);
        TolDisplay_EnableRenderWarp800(true, "%s", "test end");
        SoundTest::TearDown();
    }

    using SoundTest::Warnings;

    // Opens the window at the size with the screen format (136 or 138).
    void OpenScreen(std::int32_t width = 640, std::int32_t height = 480,
                    std::uint32_t format = Velkgen::kFormatR5G6B5) {
        const platform::DDPixelFormat modeFormat =
            format == Velkgen::kFormatR5G5B5 ? platform::Rgb555Format() : platform::Rgb565Format();
        platform::HeadlessDisplay::SetModes({{640, 480, modeFormat, 60}, {800, 600, modeFormat, 60}});
        TolDisplay_SetStartScreen(width, height, false);
        ASSERT_TRUE(TolDisplay_CheckDriver("display"));
        window_->Open(width, height, Velkgen::CPixelFormat().SetNamed(format), 2,
                      Velkgen::CPixelFormat().SetNamed(Velkgen::kFormatD16), "Tolvaren 2");
        ASSERT_EQ(Velkgen::CDirectDrawWindow::BackSurface().format, Velkgen::CPixelFormat().SetNamed(format));
        TolDisplay_SetDisplayFormat(format);
        TolDisplay_CreateOffscreenSurface();
        TolDisplay_EnableRenderWarp800(false, "%s", "video");
        TakeStream();
    }

    // Closes the window and the display, for another OpenScreen.
    void CloseScreen() {
        TolHnm_Close();
        TolDisplay_FreeOffscreenSurface();
        window_.reset();
        Velkgen::DispatchEvent().Stop();
        Velkgen::CDirectDraw::DriverEnd();
        platform::HeadlessDisplay::Reset();
        Velkgen::ProbeDXVersion();
        window_ = std::make_unique<Velkgen::CDirectDrawWindow>();
    }

    std::filesystem::path VideoPath(const std::string& name) const { return disc_ / "datas_t2/hnm" / name; }
    void WriteVideo(const std::string& name, const std::vector<HnmTool::Bytes>& blocks,
                    HnmTool::HeaderFields fields = {}) {
        sound_testing::WriteBytes(VideoPath(name), HnmTool::MakeHnmFile(fields, blocks));
    }
    std::string DataPath(const std::string& name) const { return TolFile_GetPathHnm(name); }

    // One frame-clock tick, then the loop-type-1 handler; its result.
    int VideoTick() {
        // A flip waits for the retrace, which moves the virtual clock on.
        now_ = std::max(now_, platform::VirtualClock::Nanoseconds());
        Pass(1.0 / 15 + 1e-6); // a whole tick of the clock's single-precision period

        return TolHnm_continue();
    }

    // An overlay bank of n sprites in the overlay folder: sprite k is a white square at (OverlayX(k), 8).
    static int OverlayX(int k) { return 8 + 6 * k; }
    static void WriteOverlayBank(const std::string& name, int n) {
        std::vector<Velkgen::SprTool::BankSprite> sprites(static_cast<std::size_t>(n));
        for (int k = 0; k < n; ++k) {
            sprites[k].picture = spr_testing::Filled(4, 4, 255, 255, 255, 255);
            sprites[k].x = OverlayX(k);
            sprites[k].y = 8;
        }
        const auto path = platform::ResolveDataPath(TolFile_GetPathSpf(name));
        ASSERT_TRUE(path.has_value()) << name;
        sound_testing::WriteBytes(*path, Velkgen::SprTool::BuildBank(sprites, {}));
    }
    // The banks' white (r5g5b5) as the sprite layer widens it to r5g6b5: green's low bit stays clear.
    static constexpr std::uint32_t kOverlayWhite = 0xffdf;
    // The overlay sprites seen on the last presented picture, by number.
    static std::vector<int> OverlaysShown() {
        std::vector<int> shown;
        const auto frame = platform::HeadlessDisplay::LastFrame();
        for (int k = 0; frame && OverlayX(k) + 4 <= static_cast<int>(frame->width); ++k)
            if (frame->Pixel(static_cast<std::uint32_t>(OverlayX(k) + 1), 9) == kOverlayWhite)
                shown.push_back(k);
        return shown;
    }

    // The centre pixel of the last presented picture.
    static std::uint32_t Presented() {
        const auto frame = platform::HeadlessDisplay::LastFrame();
        return frame ? frame->Pixel(frame->width / 2, frame->height / 2) : 0xffffffffu;
    }

    std::unique_ptr<Velkgen::CDirectDrawWindow> window_;
    TolDisplayHooks previousDisplay_;
    TolHnmHooks previousHooks_;
    Velkgen::TolSprHooks previousSprHooks_;
    Velkgen::SprProcessorSource previousSource_ = nullptr;
};

} // namespace hnm_testing
