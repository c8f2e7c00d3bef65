// The movie player's settings, header checks, audio description and chunk payload sizes.
#include "game2/movie/movie_codes.h"
#include "game2/movie/movie_header.h"
#include "game2/movie/movie_settings.h"
#include "tools/hnm/movie_writer.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

namespace HnmTool = Velkgen::HnmTool;

// The plain constructor leaves the checked fields at zero, while the constructor given true fills
// in the values play starts from.
TEST(MovieSettings, DefaultsAndZeros) {
    const MovieSettings zero;
    EXPECT_EQ(zero.readerBlocks, 0);
    EXPECT_EQ(zero.frameRate, 0.0f);
    MovieSettings s(true);
    EXPECT_EQ(s.readerBlocks, 64);
    EXPECT_EQ(s.readerBlockKilobytes, 8);
    EXPECT_EQ(s.readerPriority, 0);
    EXPECT_EQ(s.frameRate, 15.0f);
    EXPECT_EQ(s.soundFrameRate, 0.0f);
    EXPECT_EQ(s.dropLateFrames, 1);
    EXPECT_EQ(s.pause, 0);
    EXPECT_EQ(s.playSound, 1);
    EXPECT_EQ(s.audioBlocks, 8);
    EXPECT_EQ(s.audioFactor, 2);
    EXPECT_EQ(s.pcmSlots, 64);
    EXPECT_EQ(s.imageSlots, 64);
    EXPECT_EQ(s.surfaces, 2);
    // The defaults leave full screen and the last field alone.
    s.fullScreen = 7;
    s.reserved19 = 9;
    s.SetDefaults();
    EXPECT_EQ(s.fullScreen, 7);
    EXPECT_EQ(s.reserved19, 9);
    // The size is held at 19 x 4 = 76 bytes at compile time, so a field added, or one widened past
    // four bytes, stops the build instead of shifting the layout.
    static_assert(sizeof(MovieSettings) == 19 * 4);
}

// Each case changes the writer's default fields and names the one code that must come back. Where
// a header has more than one thing wrong, the code shows which check runs first, so reordering the
// checks in MovieCheckHeader can fail a case even if each check is right by itself.
TEST(MovieHeader, ChecksInOrder) {
    struct Case {
        const char* name;
        void (*change)(HnmTool::MovieFields&);
        int code;
    } cases[] = {
        {"HNM6 640 x 480 at 16 bits", [](HnmTool::MovieFields&) {}, kMovieOk},
        {"HNM6 512 wide at 15 bits",
         [](HnmTool::MovieFields& f) {
             f.width = 512;
             f.depth = 15;
         },
         kMovieOk},
        {"UBB2 320 x 8 passes its checks, yet only HNM6 plays",
         [](HnmTool::MovieFields& f) {
             std::memcpy(f.magic, "UBB2", 4);
             f.width = 320;
             f.depth = 8;
         },
         kMovieNotHnm6},
        {"UBB2 of width 512",
         [](HnmTool::MovieFields& f) {
             std::memcpy(f.magic, "UBB2", 4);
             f.width = 512;
             f.depth = 8;
         },
         kMovieBadWidth},
        {"UBB2 at 16 bits",
         [](HnmTool::MovieFields& f) {
             std::memcpy(f.magic, "UBB2", 4);
             // The depth is left at the writer's 16. The width moves off 512, which the case
             // before refuses for a UBB2 movie, so that the depth decides the code.
             f.width = 500;
         },
         kMovieBadDepth},
        {"another magic", [](HnmTool::MovieFields& f) { std::memcpy(f.magic, "HNM5", 4); }, kMovieNotHnm6},
        {"width 800", [](HnmTool::MovieFields& f) { f.width = 800; }, kMovieBadWidth},
        {"depth 24", [](HnmTool::MovieFields& f) { f.depth = 24; }, kMovieBadDepth},
        {"dword 28 zero before the size checks",
         [](HnmTool::MovieFields& f) {
             // Two faults at once: width 800 alone gives kMovieBadWidth, so getting kMovieNoUnits
             // shows that the dword is checked before the width.
             f.units = 0;
             f.width = 800;
         },
         kMovieNoUnits},
    };
    for (const Case& c : cases) {
        HnmTool::MovieFields fields;
        c.change(fields);
        const HnmTool::Bytes movie = HnmTool::MakeMovie(fields, {{{HnmTool::ChunkTag("IV"), {1, 2, 3}}}});
        MovieHeaderInfo info;
        // Only a pointer is passed, with no length, so the caller must hold a whole header.
        EXPECT_EQ(MovieCheckHeader(movie.data(), info), c.code) << c.name;
        if (c.code == kMovieOk) {
            EXPECT_EQ(info.kind, 6) << c.name;
            EXPECT_EQ(info.width, fields.width);
            EXPECT_EQ(info.height, 480);
            EXPECT_EQ(info.depth, fields.depth);
            // The data size counts the header too: it is the length of the whole movie from its
            // first byte.
            EXPECT_EQ(info.dataSize, movie.size());
            EXPECT_EQ(info.frameCount, 1u);
            EXPECT_TRUE(info.paddedChunks);
        }
    }
}

// A movie the player refuses is named with why, in words, from the header's own values.
TEST(MovieHeader, RefusalsInWords) {
    struct Case {
        const char* name;
        void (*change)(HnmTool::MovieFields&);
        const char* words;
    } cases[] = {
        {"width 256", [](HnmTool::MovieFields& f) { f.width = 256; },
         "its frames are 256 pixels wide, and the player takes 512 or 640"},
        {"width 576", [](HnmTool::MovieFields& f) { f.width = 576; },
         "its frames are 576 pixels wide, and the player takes 512 or 640"},
        {"depth 24", [](HnmTool::MovieFields& f) { f.depth = 24; },
         "its pictures are of 24 bits a pixel, and the player takes 15 or 16"},
        {"another magic", [](HnmTool::MovieFields& f) { std::memcpy(f.magic, "HNM5", 4); },
         "it is no HNM6 movie: its first bytes are not \"HNM6\""},
        {"UBB2",
         [](HnmTool::MovieFields& f) {
             std::memcpy(f.magic, "UBB2", 4);
             f.width = 320;
             f.depth = 8;
         },
         "it is a UBB2 movie, and only HNM6 movies play"},
        {"dword 28 zero", [](HnmTool::MovieFields& f) { f.units = 0; },
         "its header's dword at offset 28 is 0"},
    };
    for (const Case& c : cases) {
        HnmTool::MovieFields fields;
        c.change(fields);
        const HnmTool::Bytes movie = HnmTool::MakeMovie(fields, {{{HnmTool::ChunkTag("IV"), {1, 2, 3}}}});
        MovieHeaderInfo info;
        // The code goes back in with the same bytes, since the words quote the header, as with the
        // width of 576.
        const int code = MovieCheckHeader(movie.data(), info);
        EXPECT_NE(code, kMovieOk) << c.name;
        EXPECT_EQ(MovieDescribeCode(code, movie.data()), c.words) << c.name;
    }
    // Codes of play, not of the header, and the codec's own.
    EXPECT_EQ(MovieDescribeCode(kMovieNoWindow, nullptr), "there is no window to show it in");
    // A null header is allowed with these codes because their sentences quote nothing from it.
    EXPECT_EQ(MovieDescribeCode(-19, nullptr), "there is no video codec for its width");
}

// The results fit a plain split of the byte: 0x80 gives two channels instead of one, and the two
// bits under it count steps of 22050 Hz. 0xE0 has both of those bits set, 3 x 22050 = 66150, and
// the top bit, so it is stereo. 0x10 lies below the rate bits and gives no sound.
TEST(MovieHeader, AudioBytes) {
    struct Case {
        std::uint8_t byte;
        int channels, rate;
        bool sound;
    } cases[] = {
        {0xA0, 2, 22050, true},
        {0x40, 1, 44100, true},
        {0x60, 1, 66150, true},
        {0xE0, 2, 66150, true},
        {0x00, 0, 0, false},
        // No rate bits: no sound, as byte 0, rather than a rate of 0.
        {0x80, 0, 0, false},
        {0x10, 0, 0, false},
    };
    for (const Case& c : cases) {
        const MovieAudioFormat a = MovieAudioOf(c.byte);
        EXPECT_EQ(a.channels, c.channels) << int(c.byte);
        EXPECT_EQ(a.rate, c.rate) << int(c.byte);
        EXPECT_EQ(a.HasSound(), c.sound) << int(c.byte);
        EXPECT_EQ(a.byte, c.byte);
    }
}

// A data size past the file's end is told with both sizes; any other header says nothing of its size.
TEST(MovieHeader, ADataSizePastTheFileIsDescribed) {
    HnmTool::MovieFields fields;
    const HnmTool::Bytes movie = HnmTool::MakeMovie(fields, {{{HnmTool::ChunkTag("IV"), {1, 2, 3}}}});
    const auto size = static_cast<std::uint32_t>(movie.size());
    struct Case {
        const char* magic;
        // Words are due only for HNM6 with stated above held: size + 1 against size is told, size
        // against size is not.
        std::uint32_t stated, held;
        bool told;
    } cases[] = {
        {"HNM6", size, size, false},    {"HNM6", size - 1, size, false},
        {"HNM6", size + 1, size, true}, {"HNM6", 0xFFFFFFFFu, size, true},
        {"HNM6", size, size - 1, true}, {"UBB2", 0xFFFFFFFFu, size, false},
    };
    for (const Case& c : cases) {
        HnmTool::Bytes bytes = movie;
        std::memcpy(bytes.data(), c.magic, 4);
        for (int k = 0; k < 4; ++k)
            bytes[12 + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(c.stated >> (8 * k));
        // The size passed is held, not bytes.size(), so a file one byte short is imitated without
        // cutting the buffer.
        const std::string told = MovieDescribeDamage(bytes.data(), c.held);
        EXPECT_EQ(told, c.told ? "its header gives a data size of " + std::to_string(c.stated) +
                                     " bytes at offset 12, and it holds " + std::to_string(c.held)
                               : "")
            << c.magic << " " << c.stated << " " << c.held;
    }
}

// The size in a chunk's head includes its own 8 bytes. With stated padding, 8 + 12 and a padding
// of 3 reads 12 and keeps 9. Without it the read is rounded up to whole dwords while the data
// keeps its exact length, so 8 + 9 also reads 12 and keeps 9. Padding larger than the payload (2
// bytes, padding 5) leaves 0 instead of wrapping below zero, and a negative padding counts as
// none.
TEST(MovieHeader, PayloadSizesWithAndWithoutStatedPadding) {
    struct Case {
        std::uint32_t size;
        std::int8_t padding;
        bool padded;
        std::uint32_t read, data;
    } cases[] = {
        {8 + 12, 3, true, 12, 9},   {8 + 12, 0, true, 12, 12}, {8 + 9, 0, false, 12, 9},
        {8 + 12, 0, false, 12, 12}, {8, 0, false, 0, 0},       {8 + 2, 5, true, 2, 0},
        {8 + 4, -1, true, 4, 4},    {8 + 1, 0, false, 4, 1},
    };
    for (const Case& c : cases) {
        MovieChunkHead head;
        head.size = c.size;
        head.padding = c.padding;
        const MoviePayloadSize p = MoviePayloadOf(head, c.padded);
        EXPECT_EQ(p.read, c.read) << c.size << " " << int(c.padding) << " " << c.padded;
        EXPECT_EQ(p.data, c.data) << c.size << " " << int(c.padding) << " " << c.padded;
    }
    // A head read from bytes: size, tag, byte, signed padding.
    const std::uint8_t bytes[8] = {0x14, 0, 0, 0, 0x41, 0x4C, 7, 0xFF};
    // 0x14 is 20 with the low byte first, 0x41 0x4C are the letters of the AL tag, and 0xFF must
    // come out as -1, so the last byte is read as signed.
    const MovieChunkHead head = MovieChunkHead::Read(bytes);
    EXPECT_EQ(head.size, 20u);
    EXPECT_EQ(head.tag, kMovieTagAL);
    EXPECT_EQ(head.flags, 7);
    EXPECT_EQ(head.padding, -1);
    EXPECT_TRUE(MovieIsAudioTag(kMovieTagBB) && MovieIsAudioTag(kMovieTagAL));
    EXPECT_TRUE(MovieIsImageTag(kMovieTagIV) && MovieIsImageTag(kMovieTagIX));
    // 0x4141 shares its first letter with AL, so a test of that byte alone would wrongly take it.
    EXPECT_FALSE(MovieIsAudioTag(0x4141) || MovieIsImageTag(0x4141));
}

} // namespace
