// A reply's voice and background video: opening, decoding and playing the voice, and stepping, looping
// and drawing the video through its alpha runs.
#include "tests/game1/dialogue/dialogue_fixture.h"

#include "engine/base/paths.h"
#include "engine/media/tol_sound.h"
#include "game1/dialogue/adpcm_stream.h"
#include "game1/dialogue/hnm_stream.h"
#include "tests/support/peak_memory.h"
#include "tools/hnm/hnm_alpha.h"

#include <filesystem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using dialogue_testing::DialogueTest;
using hnm_testing::DecodedPixel;
using hnm_testing::NumberedBlocks;
using testing::ElementsAre;
using testing::IsEmpty;
namespace HnmTool = Velkgen::HnmTool;

// The tests write voice and video files into the fixture's folders, open them through AdpcmStream
// or HnmStream, and compare what the stream reports with the data the file was made from. Sounds
// are encoded sines, and video frames are numbered blocks whose colour tells which frame is on
// show. Failures are read from the collected warnings and fatal errors. Reading either list also
// empties it, so each check sees only what was told since the one before.
TEST_F(DialogueTest, VoicesDecodeAndPlayOnVoiceOne) {
    AdpcmStream voice;
    voice.Open(TolFile_GetPathApcDial("001001.apc"));
    // Missing: closed, and named once.
    EXPECT_FALSE(voice.IsOpen());
    // The second open of the same missing path must add nothing: the one-element list below covers
    // both opens.
    voice.Open(TolFile_GetPathApcDial("001001.apc"));
    EXPECT_THAT(Warnings(), ElementsAre("void AdpcmStream::Open(" + TolFile_GetPathApcDial("001001.apc") +
                                        ") : missing"));
    EXPECT_THAT(Fatals(), IsEmpty());

    for (const int channels : {1, 2}) {
        SCOPED_TRACE(channels);
        // 4000 samples a channel last about 0.18 s in mono at 22050 and 0.36 s in stereo at 11025.
        // Both are still playing after the first wait of 0.1 and over after the further 0.5.
        const apc_tool::PcmSound sound =
            apc_test::Sine(channels == 1 ? 22050 : 11025, channels, 4000, 440, 9000);
        const auto file = apc_test::Encode(sound);
        sound_testing::WriteBytes(DiscApc("dial/001001.apc"), file);
        voice.Open(TolFile_GetPathApcDial("001001.apc"));
        ASSERT_TRUE(voice.IsOpen());
        EXPECT_EQ(voice.GetRate(), static_cast<std::int32_t>(sound.rate));
        EXPECT_EQ(voice.IsStereo(), channels == 2);
        // The size is in bytes: two for each sample of each channel, so 8000 in mono and 16000 in
        // stereo.
        EXPECT_EQ(voice.GetPcmSize(), 4000 * 2 * channels);
        const auto expected = apc_test::DecodeAll(file);
        // GetPcmSize() counts bytes and the pointer steps by 16-bit samples, hence the division by
        // 2.
        EXPECT_EQ(std::vector<std::int16_t>(voice.GetPcm(), voice.GetPcm() + voice.GetPcmSize() / 2),
                  expected);

        // The capture starts before Play so that the beginning of the sound falls inside it.
        platform::HeadlessAudio::StartCapture();
        voice.Play(1, TolSound_VolumeToDS(127), 0);
        EXPECT_EQ(TolSound_get_voice_state(1), 1);
        Pass(0.1);
        const auto captured = platform::HeadlessAudio::Captured();
        platform::HeadlessAudio::StopCapture();
        // The sine is made with an amplitude of 9000, so samples beyond 2000 tell the voice from
        // silence.
        int loud = 0;
        for (const std::int16_t s : captured)
            loud += std::abs(s) > 2000;
        EXPECT_GT(loud, 100);
        Pass(0.5);
        // The voice ends by itself here: nothing has closed or stopped the stream.
        EXPECT_EQ(TolSound_get_voice_state(1), 0);
    }
    voice.Close();
    EXPECT_FALSE(voice.IsOpen());
    EXPECT_EQ(voice.GetName(), "");

    // A cut file opens, keeps what it holds, and is named once.
    auto cut = apc_test::Encode(apc_test::Sine(22050, 1, 4000, 440, 9000));
    // The front half is kept, so the header still announces the full length while the data ends
    // early.
    cut.resize(cut.size() / 2);
    sound_testing::WriteBytes(DiscApc("dial/cut.apc"), cut);
    voice.Open(TolFile_GetPathApcDial("cut.apc"));
    EXPECT_TRUE(voice.IsOpen());
    // The list is kept in a variable because a second call to Warnings() would find it empty. The
    // size is asserted first, as told[0] must exist.
    const std::vector<std::string> told = Warnings();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_THAT(told[0], testing::StartsWith("void AdpcmStream::Open(" + TolFile_GetPathApcDial("cut.apc") +
                                             ") : fichier endommagé : "));

    // A file that is no APC file ends the program.
    sound_testing::WriteBytes(DiscApc("dial/bad.apc"), std::vector<std::uint8_t>(64, 'x'));
    // Under the fixture the fatal error is recorded and control comes back, which lets the test
    // see that the stream stayed closed.
    voice.Open(TolFile_GetPathApcDial("bad.apc"));
    EXPECT_THAT(Fatals(), ElementsAre("void AdpcmStream::Open(" + TolFile_GetPathApcDial("bad.apc") +
                                      ") ERROR: Erreur lors de GetPcmSize()."));
    EXPECT_FALSE(voice.IsOpen());
}

// Voices past what a sound buffer holds, sparse so that they cost no disk (2 GB, 4 GB whose low 32 bits are
// 0, 4 GB + 1 whose low 32 bits are 1): each is named once with its size, the reply goes on without it, and
// nothing is sized by it.
TEST_F(DialogueTest, AVoiceTooLargeToPlayIsNamedAndLeftOut) {
    // The file starts as a valid short sound, so its size is the only ground for refusing it.
    const auto head = apc_test::Encode(apc_test::Sine(22050, 2, 1000, 440, 9000));
    peak_memory::ResetPeak();
    AdpcmStream voice;
    for (const std::uint64_t size :
         {std::uint64_t{1} << 31, std::uint64_t{1} << 32, (std::uint64_t{1} << 32) + 1}) {
        SCOPED_TRACE(size);
        const std::string name = "big" + std::to_string(size) + ".apc";
        sound_testing::WriteBytes(DiscApc("dial/" + name), head);
        // Growing the file leaves the encoded bytes in front and makes the rest read as zeros.
        std::filesystem::resize_file(DiscApc("dial/" + name), size);
        voice.Open(TolFile_GetPathApcDial(name));
        EXPECT_FALSE(voice.IsOpen());
        // Each size has a file name of its own, so each gets its own warning, and this repeated
        // open must not add a second.
        voice.Open(TolFile_GetPathApcDial(name));
        EXPECT_THAT(Warnings(), ElementsAre(TolFile_GetPathApcDial(name) + " holds " + std::to_string(size) +
                                            " bytes, more than the " + std::to_string(kApcLargestWholeFile) +
                                            " bytes a dialogue voice can use: the game goes on without it"));
        EXPECT_THAT(Fatals(), IsEmpty());
    }
    // One check after the loop covers all three sizes: a buffer sized from even the smallest, 2
    // GB, would go far past 256 MB.
    EXPECT_LT(peak_memory::PeakBytes(), 256 * peak_memory::kMegabyte);
}

TEST_F(DialogueTest, TheVideoLoopsFromItsSecondFrame) {
    OpenScreen();
    const HnmTool::Bytes opaque = {255, 31, 255, 31}; // a chunk whose runs take the whole frame
    WriteVideo("dial/H1s1c1.hnm", NumberedBlocks(4, {{HnmTool::ChunkTag("AL"), opaque}}));
    HnmStream video;
    video.Open(DataPath("dial/H1s1c1.hnm"));
    ASSERT_TRUE(video.IsOpen());
    EXPECT_THAT(Warnings(), IsEmpty());
    EXPECT_FALSE(video.IsRgb555());
    // Each list begins with the state just after Open, so six steps give seven entries.
    std::vector<int> frames = {video.GetFrame()};
    std::vector<int> shown;
    // Finds the shown frame from the picture alone, without GetFrame(): one pixel is compared with
    // the colour of each of the four blocks, and -1 means that it matches none.
    auto shownFrame = [] {
        Velkgen::SurfaceLock lock(TolHnm_GetFrameSurface(), Velkgen::kSurfaceLockRead);
        const auto pixel = static_cast<const std::uint16_t*>(TolHnm_GetFrameSurface().pixels)[100];
        for (int k = 0; k < 4; ++k)
            if (pixel == DecodedPixel(k, 16))
                return k;
        return -1;
    };
    shown.push_back(shownFrame());
    for (int step = 0; step < 6; ++step) {
        video.NextFrame();
        frames.push_back(video.GetFrame());
        shown.push_back(shownFrame());
    }
    // Open already stands on frame 1, and the step after frame 3 goes back to 1, so block 0 is
    // never seen. Comparing both lists shows that the counter and the decoded picture move
    // together.
    EXPECT_THAT(frames, ElementsAre(1, 2, 3, 1, 2, 3, 1));
    EXPECT_THAT(shown, ElementsAre(1, 2, 3, 1, 2, 3, 1));
    video.Close();
    EXPECT_FALSE(video.IsOpen());
    // An open stream counts from 1 here, so 0 is found only once it is closed.
    EXPECT_EQ(video.GetFrame(), 0);
    video.NextFrame(); // nothing when closed
    EXPECT_TRUE(TolHnm_IsFinished());
}

TEST_F(DialogueTest, MissingAndRefusedVideosStayClosed) {
    OpenScreen();
    HnmStream video;
    const std::string missing = DataPath("dial/none.hnm");
    video.Open(missing);
    EXPECT_FALSE(video.IsOpen());
    EXPECT_THAT(Warnings(), ElementsAre("void HnmStream::Open(string) ERROR: Pb ouverture HNM " + missing));
    // The file is well formed except for its fourth byte, so the refusal can only come from that
    // change.
    HnmTool::Bytes bad = HnmTool::MakeHnmFile({}, NumberedBlocks(1));
    bad[3] = '5';
    sound_testing::WriteBytes(VideoPath("dial/bad.hnm"), bad);
    video.Open(DataPath("dial/bad.hnm"));
    EXPECT_FALSE(video.IsOpen());
    // A refused file is told twice: a fatal error for the version, then the same warning from the
    // stream as for a missing file.
    EXPECT_THAT(Fatals(), ElementsAre("Erreur Hnm Version incorrecte : " + DataPath("dial/bad.hnm")));
    EXPECT_THAT(Warnings(), ElementsAre("void HnmStream::Open(string) ERROR: Pb ouverture HNM " +
                                        DataPath("dial/bad.hnm")));
    // The target is a real surface, so the false from Display comes from the closed stream.
    Velkgen::CSystemMemorySurface target;
    target.Create(640, 480, Velkgen::CPixelFormat().SetNamed(Velkgen::kFormatR5G6B5), 0, 1);
    EXPECT_FALSE(video.Display(target));
}

TEST_F(DialogueTest, DisplayLaysTheFrameOverTheTarget) {
    for (const std::uint32_t format : {Velkgen::kFormatR5G6B5, Velkgen::kFormatR5G5B5}) {
        const int depth = format == Velkgen::kFormatR5G6B5 ? 16 : 15;
        SCOPED_TRACE(depth);
        // The second pass needs a screen of the other format. The same video data must then decode
        // to 15-bit pixels.
        CloseScreen();
        OpenScreen(640, 480, format);
        // Without alpha: a warning at the open, and the frame copied over all of the target.
        WriteVideo("dial/plain.hnm", NumberedBlocks(3));
        HnmStream video;
        video.Open(DataPath("dial/plain.hnm"));
        EXPECT_THAT(Warnings(),
                    ElementsAre("void HnmStream::Open(string) ATTENTION: ouverture d'un HNM sans ALPHA: " +
                                DataPath("dial/plain.hnm")));
        EXPECT_EQ(video.IsRgb555(), depth == 15);
        Velkgen::CSystemMemorySurface target;
        target.Create(640, 480, Velkgen::CPixelFormat().SetNamed(format), 0, 1);
        {
            Velkgen::SurfaceLock lock(target, Velkgen::kSurfaceLockWrite);
            // 0x0421 marks the pixels that Display leaves alone.
            std::fill_n(static_cast<std::uint16_t*>(target.pixels), 640 * 480, 0x0421);
        }
        ASSERT_TRUE(video.Display(target));
        {
            Velkgen::SurfaceLock lock(target, Velkgen::kSurfaceLockRead);
            const auto* p = static_cast<const std::uint16_t*>(target.pixels);
            EXPECT_EQ(std::count(p, p + 640 * 480, DecodedPixel(1, depth)), 640 * 480);
        }
        // With alpha: the left half kept, the right half the frame's, on every row.
        std::vector<std::uint8_t> runs;
        // Each pair is a run length less one and an alpha value. 255 and 63 make 256 + 64 = 320
        // pixels, half a row: first at 0, which keeps the target, then at 31, which takes the
        // frame.
        for (int y = 0; y < 480; ++y)
            runs.insert(runs.end(), {255, 0, 63, 0, 255, 31, 63, 31});
        WriteVideo("dial/body.hnm", NumberedBlocks(3, {{HnmTool::ChunkTag("AL"), runs}}));
        // The stream is opened again without a Close between, and the alpha chunk means no warning
        // this time.
        video.Open(DataPath("dial/body.hnm"));
        EXPECT_THAT(Warnings(), IsEmpty());
        {
            Velkgen::SurfaceLock lock(target, Velkgen::kSurfaceLockWrite);
            // Without this second fill the left half would still show the opaque frame drawn
            // before.
            std::fill_n(static_cast<std::uint16_t*>(target.pixels), 640 * 480, 0x0421);
        }
        ASSERT_TRUE(video.Display(target));
        Velkgen::SurfaceLock lock(target, Velkgen::kSurfaceLockRead);
        const auto* p = static_cast<const std::uint16_t*>(target.pixels);
        // Steps of 59 and 7 sample 9 rows of 92 pixels, with x = 315 and x = 322 on either side of
        // the edge at 320.
        for (int y = 0; y < 480; y += 59)
            for (int x = 0; x < 640; x += 7)
                ASSERT_EQ(p[y * 640 + x], x < 320 ? 0x0421 : DecodedPixel(1, depth)) << x << "," << y;
        video.Close();
    }
}

} // namespace
