// The first game's video player: the loop-type-1 mode and its end, the frame steps the dialogue uses,
// refused headers, and the pictures presented on both screen formats and sizes.
#include "tests/engine/media/tol_hnm_fixture.h"

#include "engine/base/display_scale.h"
#include "engine/base/file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace {

using hnm_testing::DecodedPixel;
using hnm_testing::g_game;
using hnm_testing::g_overlays;
using hnm_testing::HnmTest;
using hnm_testing::NumberedBlocks;
using hnm_testing::NumberedFrame;
using testing::ElementsAre;
namespace HnmTool = Velkgen::HnmTool;

// The cases run in table order on one screen. The first must stay first, because it checks the
// state before this test has opened a video.
TEST_F(HnmTest, EdgeCases) {
    const struct {
        const char* name;
        // The lambdas capture nothing, so each case gets the fixture as an argument to reach its
        // file and tick helpers.
        std::function<void(HnmTest&)> run;
    } cases[] = {
        {"IsFinished before any open", [](HnmTest&) { EXPECT_TRUE(TolHnm_IsFinished()); }},
        {"one frame: shown, then the next tick reads no block and ends",
         [](HnmTest& t) {
             t.WriteVideo("one.hnm", NumberedBlocks(1));
             ASSERT_TRUE(TolHnm_start("one.hnm"));
             EXPECT_EQ(HnmTest::Presented(), DecodedPixel(0, 16));
             // Finished is already true while the only picture is still on screen. The loop type
             // falls back one tick later, so a lone frame also gets its full tick.
             EXPECT_TRUE(TolHnm_IsFinished()); // the last frame was reached
             const int presents = platform::HeadlessDisplay::PresentCount();
             EXPECT_EQ(t.VideoTick(), 0);
             EXPECT_EQ(g_game.loopType, 0);
             // The closing tick still flips once although no block was read, so the count rises by
             // one while the picture stays frame 0.
             EXPECT_EQ(platform::HeadlessDisplay::PresentCount(), presents + 1);
             EXPECT_EQ(HnmTest::Presented(), DecodedPixel(0, 16));
         }},
        {"100 frames: frames 0 to 99, each for one tick, with sprite k of the overlay bank over frame k",
         [](HnmTest& t) {
             t.WriteVideo("long.hnm", NumberedBlocks(100));
             t.WriteOverlayBank("ab012034.spr", 100);
             // The prefix here and the two numbers given to TolSpr_init_spf make up the bank's
             // file name: "ab", then 12 and 34 padded to three digits, gives ab012034.spr.
             g_overlays = {{"ab", false}};
             Velkgen::TolSpr_init_spf(12, 34);
             ASSERT_EQ(Velkgen::TolSpr_GetNbSpf(), 1);
             ASSERT_TRUE(TolHnm_start("long.hnm"));
             for (int k = 0; k < 100; ++k) {
                 // The start has already shown frame 0, so frame k needs k ticks in total and the
                 // first pass through the loop must not tick.
                 if (k > 0) {
                     // Polling between ticks reports that the video still runs and must not
                     // advance it. An extra step here would put picture k+1 on screen in the check
                     // below.
                     EXPECT_EQ(TolHnm_continue(), 1) << "no tick came";
                     // The tick that shows the last picture is the one that returns 0. For 100
                     // frames, ticks 1 to 98 return 1 and tick 99 returns 0 with frame 99
                     // presented.
                     ASSERT_EQ(t.VideoTick(), k < 99 ? 1 : 0) << k;
                 }
                 ASSERT_EQ(HnmTest::Presented(), DecodedPixel(k, 16)) << k;
                 ASSERT_EQ(HnmTest::OverlaysShown(), std::vector<int>{k}) << k;
             }
             EXPECT_EQ(g_game.loopType, 0);
             EXPECT_EQ(Velkgen::TolSpr_GetNbSpf(), 0); // the end of the video frees the overlays
             // The overlay list is a global that the reset of g_game does not touch, so it is
             // emptied here for the cases that follow.
             g_overlays.clear();
         }},
        {"rewind of a one-frame file leaves finished false",
         [](HnmTest& t) {
             t.WriteVideo("one.hnm", NumberedBlocks(1));
             ASSERT_TRUE(TolHnm_Open(t.DataPath("one.hnm").c_str()));
             TolHnm_DecodeNextFrame();
             EXPECT_TRUE(TolHnm_IsFinished());
             TolHnm_Rewind();
             // Decoding the only frame had set finished. The rewind has to clear it again,
             // otherwise a caller that rewinds whenever the video is finished would never get past
             // the rewind.
             EXPECT_FALSE(TolHnm_IsFinished());
             EXPECT_EQ(TolHnm_GetFrame(), 0);
         }},
        {"a click during the first frame ends the video at the next tick, after one more frame",
         [](HnmTest& t) {
             t.WriteVideo("ten.hnm", NumberedBlocks(10));
             ASSERT_TRUE(TolHnm_start("ten.hnm"));
             // The click is set after frame 0 was shown. The next tick still decodes and presents
             // frame 1, then ends the video and consumes the click, so that it cannot act on
             // whatever runs next.
             g_game.clicked = true;
             EXPECT_EQ(t.VideoTick(), 0);
             EXPECT_EQ(HnmTest::Presented(), DecodedPixel(1, 16));
             EXPECT_FALSE(g_game.clicked);
             EXPECT_EQ(g_game.loopType, 0);
         }},
        {"a start while type 1 runs returns false and changes nothing",
         [](HnmTest& t) {
             t.WriteVideo("ten.hnm", NumberedBlocks(10));
             t.WriteVideo("one.hnm", NumberedBlocks(1));
             ASSERT_TRUE(TolHnm_start("ten.hnm"));
             t.VideoTick();
             // The refusal has to come before the new file is opened, since an open closes the
             // file already in use. The checks below show that ten.hnm keeps its position and its
             // frame count.
             EXPECT_FALSE(TolHnm_start("one.hnm"));
             EXPECT_THAT(t.Warnings(), ElementsAre("TolHnm_start(one.hnm): deja en TolMain_loop_HNM!!"));
             EXPECT_EQ(g_game.loopType, 1);
             // The count is of frames decoded, not the index of the one shown: frame 0 by the
             // start and frame 1 by the tick make 2.
             EXPECT_EQ(TolHnm_GetFrame(), 2);
             EXPECT_EQ(TolHnm_GetFrameCount(), 10);
             t.VideoTick();
             EXPECT_EQ(HnmTest::Presented(), DecodedPixel(2, 16));
         }},
        {"the music comes back only when the view asks, and a new music cancels that",
         [](HnmTest& t) {
             t.WriteVideo("one.hnm", NumberedBlocks(1));
             ASSERT_TRUE(TolHnm_start("one.hnm"));
             t.VideoTick();
             // The end of the video only raises this flag. TolHnm_RestoreMusicVolume acts on it
             // and lowers it, which is why the second call returns false.
             EXPECT_TRUE(TolHnm_restoreMusic);
             EXPECT_TRUE(TolHnm_RestoreMusicVolume());
             EXPECT_FALSE(TolHnm_RestoreMusicVolume());
             ASSERT_TRUE(TolHnm_start("one.hnm"));
             t.VideoTick();
             // The second video has raised the flag again. Clearing it here makes the restore
             // below a no-op that returns false.
             TolHnm_ClearMusicRestore();
             EXPECT_FALSE(TolHnm_RestoreMusicVolume());
         }},
    };
    OpenScreen();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TolHnm_restoreMusic = false;
        // One case leaves its video running with loop type 1. Without a fresh record the next
        // TolHnm_start would be refused.
        g_game = hnm_testing::GameRecord();
        // A failed ASSERT inside a case returns from the lambda only, so the clean-up below still
        // runs and the remaining cases start from a known state.
        c.run(*this);
        TolHnm_Close();
        // Reading the warnings also empties the list, so the result is dropped here to keep one
        // case's messages out of the next.
        Warnings();
    }
}

// Compares the whole list of calls made to the game, in order, for each way a video can end. The
// click is cleared and the loop type put back before anything that follows the video runs: the
// next intro, the deferred lines or the removal of the dialogue.
TEST_F(HnmTest, EndSequences) {
    const struct {
        const char* name;
        bool dialogue, intro, lines;
        std::vector<std::string> calls;
    } cases[] = {
        {"plain", false, false, false, {"loop 1", "clear click", "loop 0"}},
        {"intro chain", false, true, false, {"loop 1", "clear click", "loop 0", "next intro"}},
        {"deferred lines",
         false,
         false,
         true,
         {"loop 1", "clear click", "loop 0", "clear lines", "run lines"}},
        {"within dialogue 4",
         true,
         false,
         false,
         {"loop 1", "dial init 4", "dial update", "dial display", "clear click", "loop 0", "dial remove"}},
    };
    OpenScreen();
    // With a single frame the first tick is also the last, so the recorded calls hold one start
    // and one end with no frame steps between them.
    WriteVideo("one.hnm", NumberedBlocks(1));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_game = hnm_testing::GameRecord();
        g_game.intro = c.intro;
        g_game.deferredLines = c.lines;
        // The 4 handed to TolHnm_start_dial is the number expected back in "dial init 4". The
        // dialogue is also updated and displayed once before the video ends.
        ASSERT_TRUE(c.dialogue ? TolHnm_start_dial("one.hnm", 4) : TolHnm_start("one.hnm"));
        EXPECT_EQ(TolHnm_continue(), 1); // no tick yet: nothing happens
        EXPECT_EQ(VideoTick(), 0);
        EXPECT_EQ(g_game.calls, c.calls);
        EXPECT_TRUE(TolHnm_restoreMusic);
        // The flag is lowered by hand because the fresh game record does not cover it. Left
        // raised, it would make the next case pass without its video having set it.
        TolHnm_restoreMusic = false;
    }
}

TEST_F(HnmTest, TheVideoGoesBackToTheLoopTypeItCameFrom) {
    OpenScreen();
    WriteVideo("three.hnm", NumberedBlocks(3));
    // Starting from 2 rather than 0 tells a restored loop type apart from one that is merely reset
    // to 0.
    g_game.loopType = 2;
    ASSERT_TRUE(TolHnm_start("three.hnm"));
    // The start switches to type 1 and has to remember the 2 it replaced, which comes back when
    // the last of the three frames has been shown.
    EXPECT_EQ(g_game.loopType, 1);
    EXPECT_EQ(VideoTick(), 1);
    EXPECT_EQ(VideoTick(), 0); // the tick that shows the last frame ends the video
    EXPECT_EQ(g_game.loopType, 2);
    // Closed by the dialogue's own stream while its loop runs: the music stays as the dialogue has it.
    TolHnm_restoreMusic = false;
    ASSERT_TRUE(TolHnm_Open(DataPath("three.hnm").c_str()));
    TolHnm_Close();
    EXPECT_FALSE(TolHnm_restoreMusic);
}

TEST_F(HnmTest, RefusedHeadersAndMissingFiles) {
    OpenScreen();
    HnmTool::Bytes good = HnmTool::MakeHnmFile({}, NumberedBlocks(1));
    HnmTool::Bytes badSignature = good;
    // Only the fourth byte of the file differs, so the signature has to be compared over its full
    // length to catch it.
    badSignature[3] = '5';
    HnmTool::Bytes noReadAhead = good;
    // The read-ahead is the four-byte field at offset 28. All four bytes are cleared so that the
    // value is 0 whatever it was before.
    noReadAhead[28] = noReadAhead[29] = noReadAhead[30] = noReadAhead[31] = 0;
    // The file stops after 40 bytes, inside the header, so the read itself comes up short. It is
    // reported with the same message as a bad field.
    const HnmTool::Bytes shortHeader(good.begin(), good.begin() + 40);
    const struct {
        const char* name;
        HnmTool::Bytes file;
        std::string fatal;
    } cases[] = {
        {"wrong signature", badSignature, "Erreur Hnm Version incorrecte : " + DataPath("bad.hnm")},
        {"read-ahead 0", noReadAhead, "Erreur Hnm Header incorrect : " + DataPath("bad.hnm")},
        {"short header", shortHeader, "Erreur Hnm Header incorrect : " + DataPath("bad.hnm")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A good header read before must not let a short one through.
        sound_testing::WriteBytes(VideoPath("good.hnm"), good);
        ASSERT_TRUE(TolHnm_Open(DataPath("good.hnm").c_str()));
        sound_testing::WriteBytes(VideoPath("bad.hnm"), c.file);
        // good.hnm is still open at this point. The refused start must leave neither of the two
        // files playing, hence finished is true and the loop type stays 0.
        EXPECT_FALSE(TolHnm_start("bad.hnm"));
        EXPECT_THAT(Fatals(), ElementsAre(c.fatal));
        EXPECT_TRUE(TolHnm_IsFinished());
        EXPECT_EQ(g_game.loopType, 0);
    }
    // A missing file keeps the loop type and fades the music back outside a dialogue.
    TolHnm_restoreMusic = false;
    EXPECT_FALSE(TolHnm_start("missing.hnm"));
    EXPECT_EQ(g_game.loopType, 0);
    // An empty call list shows that the loop type was not switched to 1 and back, but never
    // touched.
    EXPECT_TRUE(g_game.calls.empty());
    EXPECT_TRUE(Fatals().empty());
}

// A header the file denies is named once, and the video plays as far as its blocks go.
TEST_F(HnmTest, AHeaderTheFileDeniesIsNamedOnce) {
    OpenScreen();
    const HnmTool::Bytes good = HnmTool::MakeHnmFile({}, NumberedBlocks(2));
    // Copies the good file and overwrites one 32-bit field, low byte first: the value 0x01020304
    // is stored as 04 03 02 01. The tests below use offset 12 for the file size and offset 16 for
    // the frame count.
    const auto changed = [&good](std::size_t at, std::uint32_t value) {
        HnmTool::Bytes bytes = good;
        for (std::size_t i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
        return bytes;
    };
    const std::string path = DataPath("denied.hnm");
    const struct {
        const char* name;
        HnmTool::Bytes file;
        std::string warning;
    } cases[] = {
        {"the file size", changed(12, static_cast<std::uint32_t>(good.size()) + 1),
         "taille " + std::to_string(good.size() + 1) + " pour un fichier de " + std::to_string(good.size()) +
             " octets"},
        {"no frame", changed(16, 0), "aucune image"},
        {"more frames than the file holds", changed(16, 0xFFFFFFFF),
         "4294967295 images dans un fichier de " + std::to_string(good.size()) + " octets"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Damage is reported once per file and every case writes to the same path. Without
        // forgetting the earlier report, the second case would stay silent.
        TolDebug_ForgetDamage();
        sound_testing::WriteBytes(VideoPath("denied.hnm"), c.file);
        // The second pass opens and decodes the same damaged file again and must add no message,
        // so exactly one warning is left after both.
        for (int open = 0; open < 2; ++open) {
            ASSERT_TRUE(TolHnm_Open(path.c_str()));
            TolHnm_DecodeNextFrame();
        }
        EXPECT_THAT(Warnings(),
                    ElementsAre("TolHnm_ReadHeader(" + path + ") : en-tête endommagé : " + c.warning));
        EXPECT_TRUE(Fatals().empty());
    }
    // Forgetting the reports first means that the silence below comes from the sound header, not
    // from the path having been named already.
    TolDebug_ForgetDamage();
    sound_testing::WriteBytes(VideoPath("denied.hnm"), good);
    ASSERT_TRUE(TolHnm_Open(path.c_str()));
    EXPECT_TRUE(Warnings().empty());
}

TEST_F(HnmTest, AnUnsupportedScreenIsFatal) {
    OpenScreen();
    WriteVideo("one.hnm", NumberedBlocks(1));
    // A screen of 32-bit pixels, which the videos cannot be decoded for.
    Velkgen::CPixelFormat& screen = Velkgen::CDirectDrawWindow::BackSurface().format;
    const Velkgen::CPixelFormat kept = screen;
    screen.SetNamed(Velkgen::kFormatX8R8G8B8);
    // The open reports a fatal error and still returns true. In the tests the report returns, so
    // the code after it has to cope.
    EXPECT_TRUE(TolHnm_Open(DataPath("one.hnm").c_str()));
    EXPECT_THAT(Fatals(), ElementsAre("window.CPixelFormat() incorrect"));
    // Should the report return, the file's depth is taken.
    TolHnm_DecodeNextFrame();
    {
        Velkgen::SurfaceLock lock(TolHnm_GetFrameSurface(), Velkgen::kSurfaceLockRead);
        // The index is the pixel at column 320 of row 240, the middle of a 640 by 480 picture. The
        // value expected is the 16-bit one, although the screen claims 32 bits.
        EXPECT_EQ(static_cast<const std::uint16_t*>(TolHnm_GetFrameSurface().pixels)[240 * 640 + 320],
                  DecodedPixel(0, 16));
    }
    screen = kept;
}

TEST_F(HnmTest, FewerBlocksThanFramesEndsWhenNoBlockIsLeft) {
    OpenScreen();
    HnmTool::HeaderFields fields;
    // The header promises five frames and the file holds two blocks, so the end has to be found by
    // running out of blocks and not by the frame count.
    fields.frameCount = 5;
    WriteVideo("short.hnm", NumberedBlocks(2), fields);
    ASSERT_TRUE(TolHnm_start("short.hnm"));
    // Frame 1 comes from the last block, yet the tick returns 1, because by the header three more
    // frames are due. Only the next tick finds nothing to read.
    EXPECT_EQ(VideoTick(), 1);
    EXPECT_EQ(Presented(), DecodedPixel(1, 16));
    const int presents = platform::HeadlessDisplay::PresentCount();
    EXPECT_EQ(VideoTick(), 0);
    // The flip shows the last picture again: nothing new was drawn.
    EXPECT_EQ(platform::HeadlessDisplay::PresentCount(), presents + 1);
    EXPECT_EQ(Presented(), DecodedPixel(1, 16));
    // The file was cut: named once, with the frames it held.
    EXPECT_THAT(Warnings(), testing::Contains("TolHnm_DecodeNext(" + DataPath("short.hnm") +
                                              ") : fichier coupé : 2 images sur 5"));
}

// Frames the decoder refuses keep the picture before them; the file is named once, at the first.
TEST_F(HnmTest, DamagedFramesAreNamedOnceAndTheVideoPlaysOn) {
    OpenScreen();
    std::vector<HnmTool::Bytes> blocks;
    for (int k = 0; k < 4; ++k) {
        HnmTool::Bytes frame = NumberedFrame(k);
        if (k >= 1 && k <= 2)
            frame[7] = 0x7F; // the first stream's offset far past the frame's end
        // Frames 1 and 2 are damaged while 0 and 3 are good. That leaves a picture to keep, a
        // second failure that must not be reported, and a good frame after them.
        blocks.push_back(HnmTool::MakeBlock({{HnmTool::ChunkTag("IV"), frame}}));
    }
    HnmTool::HeaderFields fields;
    fields.frameCount = 4;
    WriteVideo("damaged.hnm", blocks, fields);
    ASSERT_TRUE(TolHnm_start("damaged.hnm"));
    int ticks = 0;
    // Three ticks are enough for four frames: two return 1 and the third returns 0. The limit of
    // 10 turns a video that never ends into a failure instead of a hang.
    while (VideoTick() == 1 && ticks < 10)
        ++ticks;
    EXPECT_LT(ticks, 10) << "the video ends";
    std::vector<std::string> damage;
    // Other warnings are let through, and only those about a damaged picture are counted. The
    // number in the message is the frame's index from 0, so it names frame 1, and frame 2 adds
    // nothing.
    for (const std::string& warning : Warnings())
        if (warning.find("endommagée") != std::string::npos)
            damage.push_back(warning);
    EXPECT_THAT(damage, ElementsAre("TolHnm_DecodeFrame(" + DataPath("damaged.hnm") +
                                    ", image 1) : image endommagée : frame header damaged (-2)"));
    EXPECT_THAT(Fatals(), testing::IsEmpty());
}

// Checks the presented screen pixel by pixel against a second decoder that is fed the same encoded
// frames, for both colour depths and with and without scaling.
TEST_F(HnmTest, PicturesOnBothScreenFormatsAndSizes) {
    const struct {
        std::int32_t width, height;
        std::uint32_t format;
        int depth;
    } cases[] = {
        {640, 480, Velkgen::kFormatR5G6B5, 16},
        {640, 480, Velkgen::kFormatR5G5B5, 15},
        {800, 600, Velkgen::kFormatR5G6B5, 16},
        {800, 600, Velkgen::kFormatR5G5B5, 15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " depth " + std::to_string(c.depth));
        // The size and format are fixed when the screen is opened, so each case closes the one
        // before and opens its own.
        CloseScreen();
        OpenScreen(c.width, c.height, c.format);
        // A real picture: a gradient and its moving copy, so inter frames copy and code blocks.
        std::vector<HnmTool::RgbPicture> pictures;
        for (int k = 0; k < 3; ++k) {
            HnmTool::RgbPicture p(640, 480);
            for (int y = 0; y < 480; ++y)
                for (int x = 0; x < 640; ++x) {
                    std::uint8_t* rgb = p.At(x, y);
                    // Adding 4 * k moves the red gradient four pixels to the left per picture. The
                    // largest value is (639 + 8) / 3 = 215, so the cast to a byte loses nothing.
                    rgb[0] = static_cast<std::uint8_t>((x + 4 * k) / 3);
                    rgb[1] = static_cast<std::uint8_t>(y / 2);
                    rgb[2] = static_cast<std::uint8_t>((x ^ y) & 0xf0);
                }
            pictures.push_back(p);
        }
        HnmTool::InterOptions options;
        // The frames are encoded for the depth of the screen, so grad.hnm is written anew for each
        // case.
        options.depth = c.depth;
        const auto frames = HnmTool::EncodeVideo(pictures, 70, options);
        std::vector<HnmTool::Bytes> blocks;
        for (const auto& f : frames)
            blocks.push_back(HnmTool::MakeBlock({{HnmTool::ChunkTag("IV"), f}}));
        WriteVideo("grad.hnm", blocks);
        Velkgen::Hnm6Decoder decoder;
        ASSERT_TRUE(decoder.Prepare(c.depth, 640, 480));
        // Two buffers are needed because an inter frame takes blocks from the picture before it.
        std::vector<std::uint16_t> previous(640 * 480), current(640 * 480);
        ASSERT_TRUE(TolHnm_start("grad.hnm"));
        for (std::size_t k = 0; k < frames.size(); ++k) {
            if (k > 0) {
                // With three frames the ticks return 1 and then 0, and the picture is compared
                // after the last one too.
                ASSERT_EQ(VideoTick(), k + 1 < frames.size() ? 1 : 0);
            }
            decoder.DecodeFrame(frames[k].data(), frames[k].size(), previous.data(), current.data());
            std::vector<std::uint16_t> expected = current;
            // The video is always 640 by 480. On the larger screen the reference goes through the
            // scaler for its depth, with rows of 640 pixels in and 800 out.
            if (c.width == 800) {
                expected.assign(800 * 600, 0);
                (c.depth == 16 ? TolDisplay_ScaleTo800x600_565
                               : TolDisplay_ScaleTo800x600_555)(current.data(), 640, expected.data(), 800);
            }
            const auto shown = platform::HeadlessDisplay::LastFrame();
            ASSERT_TRUE(shown.has_value());
            ASSERT_EQ(shown->width, static_cast<std::uint32_t>(c.width));
            // Mismatches are counted and checked once per frame, since a check per pixel could
            // print up to 480000 failures.
            int wrong = 0;
            for (std::uint32_t y = 0; y < shown->height; ++y)
                for (std::uint32_t x = 0; x < shown->width; ++x)
                    wrong += shown->Pixel(x, y) != expected[y * shown->width + x];
            EXPECT_EQ(wrong, 0) << "frame " << k;
            // The picture just decoded becomes the reference for the next frame. Without the swap
            // the following inter frame would build on the wrong one.
            std::swap(previous, current);
        }
    }
}

TEST_F(HnmTest, TheDialogueStreamLoopsAVideoWithAlpha) {
    OpenScreen();
    const HnmTool::Bytes alpha = {1, 2, 3, 4, 5, 6, 7, 8};
    WriteVideo("body.hnm", NumberedBlocks(3, {{HnmTool::ChunkTag("AL"), alpha}}));
    ASSERT_TRUE(TolHnm_Open(DataPath("body.hnm").c_str()));
    // Opening reads the header but decodes no frame, so there is no alpha chunk to hand out until
    // the first step.
    EXPECT_FALSE(TolHnm_HasAlpha());
    EXPECT_EQ(TolHnm_GetAlphaChunk(), nullptr);
    std::vector<int> shown;
    // Steps 0 to 2 decode the three frames and step 3 rewinds. The rewind has to decode frame 0
    // itself, or the list would show 2 twice. Steps 4 and 5 give frames 1 and 2, and step 6
    // rewinds again.
    for (int step = 0; step < 7; ++step) {
        if (TolHnm_IsFinished())
            TolHnm_Rewind();
        else
            TolHnm_DecodeNextFrame();
        ASSERT_TRUE(TolHnm_HasAlpha());
        ASSERT_EQ(TolHnm_GetAlphaChunkSize(), alpha.size());
        EXPECT_EQ(HnmTool::Bytes(TolHnm_GetAlphaChunk(), TolHnm_GetAlphaChunk() + alpha.size()), alpha);
        Velkgen::SurfaceLock lock(TolHnm_GetFrameSurface(), Velkgen::kSurfaceLockRead);
        // A frame that matches none of the three pictures adds nothing to the list, so a wrong
        // picture shows up as a missing entry.
        const auto pixel = static_cast<const std::uint16_t*>(TolHnm_GetFrameSurface().pixels)[1234];
        for (int k = 0; k < 3; ++k)
            if (pixel == DecodedPixel(k, 16))
                shown.push_back(k);
    }
    EXPECT_THAT(shown, ElementsAre(0, 1, 2, 0, 1, 2, 0));
}

TEST_F(HnmTest, NoBlockLeftDecodesNothingAndARewindWithoutFileWarns) {
    OpenScreen();
    WriteVideo("two.hnm", NumberedBlocks(2), [] {
        HnmTool::HeaderFields f;
        f.frameCount = 3;
        return f;
    }());
    ASSERT_TRUE(TolHnm_Open(DataPath("two.hnm").c_str()));
    TolHnm_DecodeNextFrame();
    TolHnm_DecodeNextFrame();
    // Both blocks are used up, but the header asks for three frames, so the end is not known until
    // a further read fails.
    EXPECT_FALSE(TolHnm_IsFinished());
    // Keeps the address of the surface with the newest picture. A decode that finds no block must
    // not move on to another surface, which would show an older picture.
    Velkgen::CSurface* newest = &TolHnm_GetFrameSurface();
    TolHnm_DecodeNextFrame(); // no block: the end, and the picture stays; the file was cut
    EXPECT_TRUE(TolHnm_IsFinished());
    EXPECT_THAT(Warnings(), ElementsAre("TolHnm_DecodeNext(" + DataPath("two.hnm") +
                                        ") : fichier coupé : 2 images sur 3"));
    EXPECT_EQ(&TolHnm_GetFrameSurface(), newest);
    {
        Velkgen::SurfaceLock lock(*newest, Velkgen::kSurfaceLockRead);
        EXPECT_EQ(static_cast<const std::uint16_t*>(newest->pixels)[0], DecodedPixel(1, 16));
    }
    TolHnm_Close();
    // The file is closed, so the seek back to the start fails. The player warns and stays
    // finished, which keeps a caller from stepping through a video that is not there.
    TolHnm_Rewind();
    EXPECT_THAT(Warnings(), ElementsAre("TolFile_Seek FAILED"));
    EXPECT_TRUE(TolHnm_IsFinished());
}

TEST_F(HnmTest, AnOpenWhileOpenClosesTheFirstFile) {
    OpenScreen();
    WriteVideo("one.hnm", NumberedBlocks(1));
    const std::int32_t before = TolFile_GetOpenCount();
    ASSERT_TRUE(TolHnm_Open(DataPath("one.hnm").c_str()));
    ASSERT_TRUE(TolHnm_Open(DataPath("one.hnm").c_str()));
    // The count rises by one and not two, so the second open has released the first handle even
    // though both name the same file.
    EXPECT_EQ(TolFile_GetOpenCount(), before + 1);
    TolHnm_Close();
    EXPECT_EQ(TolFile_GetOpenCount(), before);
}

} // namespace

namespace {

// The first capture frame from `from` on whose left sample is loud, or -1.
long FirstLoud(const std::vector<std::int16_t>& stereo, std::size_t from) {
    for (std::size_t frame = from; frame * 2 < stereo.size(); ++frame)
        if (std::abs(stereo[frame * 2]) > 4000)
            return static_cast<long>(frame);
    return -1;
}

TEST_F(HnmTest, SoundAndPictureKeepInStep) {
    OpenScreen();
    // Three seconds of silence with a burst at each whole second, and 45 frames.
    apc_tool::PcmSound sound;
    // At 22050 samples a second this is three seconds, the length of 45 frames at 15 a second.
    // Frame 15 * s should therefore appear together with burst s.
    sound.samples.assign(3 * 22050, 0);
    for (int s = 0; s < 3; ++s)
        for (int i = 0; i < 400; ++i)
            sound.samples[s * 22050 + i] = static_cast<std::int16_t>(i % 20 < 10 ? 12000 : -12000);
    sound_testing::WriteBytes(DiscApc("cine.apc"), apc_test::Encode(sound));
    WriteVideo("cine.hnm", NumberedBlocks(45));
    ASSERT_GE(TolSound_load_voix2("cine.apc"), 0);
    platform::HeadlessAudio::StartCapture();
    const std::uint32_t rate = platform::HeadlessAudio::OutputRate();
    ASSERT_TRUE(TolHnm_start("cine.hnm"));
    // The capture frame at which each frame of the video was presented.
    std::vector<std::size_t> presentedAt = {platform::HeadlessAudio::Captured().size() / 2};
    // The tick that shows the last frame returns 0, so the time of that frame is not recorded.
    while (VideoTick() == 1)
        presentedAt.push_back(platform::HeadlessAudio::Captured().size() / 2);
    // The burst at second 2 is compared with frame 30, so at least 31 times are needed.
    ASSERT_GE(presentedAt.size(), 31u);
    Pass(0.5);
    const auto captured = platform::HeadlessAudio::Captured();
    const long tick = static_cast<long>(rate / 15);
    for (int s = 0; s < 3 && 15 * s < static_cast<int>(presentedAt.size()); ++s) {
        SCOPED_TRACE("second " + std::to_string(s));
        // The search starts two ticks early so that a burst ahead of its picture is found as well,
        // yet late enough to miss the burst a second before. Second 0 searches from 0, since the
        // subtraction could go below zero in an unsigned type.
        const long burst = FirstLoud(captured, s == 0 ? 0 : presentedAt[15 * s] - tick * 2);
        ASSERT_GE(burst, 0);
        // The sound may lead or lag by one frame of video at most. At an output rate of 48000, for
        // example, that is 3200 capture frames.
        EXPECT_LE(std::labs(burst - static_cast<long>(presentedAt[15 * s])), tick);
    }
}

TEST_F(HnmTest, AClickEndsThePictureAndTheSoundTogether) {
    OpenScreen();
    apc_tool::PcmSound sound;
    sound.samples.assign(3 * 22050, 8000); // loud all along
    sound_testing::WriteBytes(DiscApc("cine.apc"), apc_test::Encode(sound));
    WriteVideo("cine.hnm", NumberedBlocks(45));
    ASSERT_GE(TolSound_load_voix2("cine.apc"), 0);
    platform::HeadlessAudio::StartCapture();
    ASSERT_TRUE(TolHnm_start("cine.hnm"));
    // The start shows frame 0 and these 19 ticks show frames 1 to 19, so the tick that takes the
    // click shows frame 20.
    for (int frame = 1; frame < 20; ++frame)
        ASSERT_EQ(VideoTick(), 1);
    g_game.clicked = true;
    EXPECT_EQ(VideoTick(), 0);
    EXPECT_EQ(Presented(), DecodedPixel(20, 16));
    EXPECT_FALSE(TolHnm_voice2Pending);
    const std::size_t ended = platform::HeadlessAudio::Captured().size() / 2;
    // Half a second more has to be captured. Without it there would be nothing after the end to
    // search, and the check below would pass whatever the sound did.
    Pass(0.5);
    const auto captured = platform::HeadlessAudio::Captured();
    const long tick = static_cast<long>(platform::HeadlessAudio::OutputRate() / 15);
    // One tick is allowed for sound already on its way out. The source is loud for three seconds
    // and the click comes after less than half of that, so silence here means that the voice was
    // stopped.
    EXPECT_EQ(FirstLoud(captured, ended + static_cast<std::size_t>(tick)), -1);
}

} // namespace
