/*
 * Reads TGA files into a buffer of pixels and checks the buffer, the size, the depth and the
 * warnings. Pictures are put together from an 18-byte header and hand-written data, or come from
 * the project's own writer and from outside programs; Write puts the hand-made ones in a temporary
 * working folder and Load collects the outputs. The rule behind most expected values is that the
 * file's first row ends up last in the buffer. Warnings are caught by a trace sink that is set
 * just around a load. The test against other writers needs ImageMagick's convert and ppmtotga to
 * be installed.
 */
#include "game2/core/tga_pixels.h"

#include "game2/core/trace.h"
#include "tests/platform/temp_folder.h"
#include "tools/tga/tga_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using Velkgen::Tools::EncodeTga;
using Velkgen::Tools::TgaPicture;

class TgaPixelsTest : public ::testing::Test {
protected:
    // working_ takes its path from folder_, so the two must stay in this order.
    testing_files::TempFolder folder_;
    testing_files::WorkingFolder working_{folder_.Path()};

    // The numbers start at -1, so a 0 after a refused file shows that the reader wrote it and did
    // not merely leave the output alone.
    struct Loaded {
        bool ok = false;
        std::int32_t width = -1, height = -1, bits = -1;
        std::unique_ptr<std::uint8_t[]> pixels;
    };
    Loaded Load(const char* name) {
        Loaded l;
        l.ok = LoadTgaPixels(name, l.width, l.height, l.bits, l.pixels);
        return l;
    }
    // Built from a range and not from a C string, so zero bytes in the picture stay in.
    void Write(const char* name, const std::vector<std::uint8_t>& bytes) {
        testing_files::WriteFile(folder_.Path() / name, std::string(bytes.begin(), bytes.end()));
    }
};

// Sets the type, size and depth and leaves the rest 0, which means no id field and no colour map,
// so pixel data starts at byte 18. Width and height are stored low byte first: 2049 is 0x0801, so
// bytes 12 and 13 are 1 and 8.
std::vector<std::uint8_t> Header(std::uint8_t type, std::uint16_t w, std::uint16_t h, std::uint8_t depth) {
    std::vector<std::uint8_t> b(18, 0);
    b[2] = type;
    b[12] = static_cast<std::uint8_t>(w), b[13] = static_cast<std::uint8_t>(w >> 8);
    b[14] = static_cast<std::uint8_t>(h), b[15] = static_cast<std::uint8_t>(h >> 8);
    b[16] = depth;
    return b;
}

TEST_F(TgaPixelsTest, TheFilesFirstRowLandsInTheLastRow) {
    std::vector<std::uint8_t> file = Header(2, 2, 2, 24);
    // Two rows of two 3-byte pixels. The rows change places in the buffer, while the bytes within
    // a row keep their order.
    const std::vector<std::uint8_t> r0 = {1, 2, 3, 4, 5, 6}, r1 = {7, 8, 9, 10, 11, 12};
    file.insert(file.end(), r0.begin(), r0.end());
    file.insert(file.end(), r1.begin(), r1.end());
    Write("a.tga", file);
    const Loaded l = Load("a.tga");
    ASSERT_TRUE(l.ok);
    EXPECT_EQ(l.width, 2);
    EXPECT_EQ(l.height, 2);
    EXPECT_EQ(l.bits, 24);
    EXPECT_EQ(std::vector<std::uint8_t>(l.pixels.get(), l.pixels.get() + 12),
              (std::vector<std::uint8_t>{7, 8, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6}));
}

TEST_F(TgaPixelsTest, ARunPacketRepeatsItsPixel) {
    std::vector<std::uint8_t> file = Header(10, 4, 1, 24);
    // The high bit of 0x83 marks a run and its low seven bits hold the length less one: 3 + 1 = 4
    // pixels, the whole row.
    file.insert(file.end(), {0x83, 9, 8, 7});
    Write("a.tga", file);
    const Loaded l = Load("a.tga");
    ASSERT_TRUE(l.ok);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(l.pixels[i * 3] * 0x10000 + l.pixels[i * 3 + 1] * 0x100 + l.pixels[i * 3 + 2], 0x090807);
}

TEST_F(TgaPixelsTest, PacketsRunAcrossRowsButNotPastThePicture) {
    // Three pixels wide, two rows: one run of four, then a literal of two.
    std::vector<std::uint8_t> file = Header(10, 3, 2, 16);
    // 0x83 repeats one pixel four times and 0x01 is followed by two pixels as they are: six in
    // all, just what 3 x 2 needs.
    file.insert(file.end(), {0x83, 0x11, 0x22, 0x01, 0x33, 0x44, 0x55, 0x66});
    Write("across.tga", file);
    const Loaded l = Load("across.tga");
    ASSERT_TRUE(l.ok);
    const auto at = [&](int x, int y) {
        // Pixels are two bytes with the low one first, so 0x11, 0x22 reads as 0x2211.
        return l.pixels[(y * 3 + x) * 2] | l.pixels[(y * 3 + x) * 2 + 1] << 8;
    };
    // The file's first row is the bottom one.
    EXPECT_EQ(at(0, 1), 0x2211);
    // The run fills the file's first row, which is row 1 here, and its fourth pixel goes on to the
    // start of the next row, at (0, 0).
    EXPECT_EQ(at(2, 1), 0x2211);
    EXPECT_EQ(at(0, 0), 0x2211);
    EXPECT_EQ(at(1, 0), 0x4433);
    EXPECT_EQ(at(2, 0), 0x6655);

    file = Header(10, 3, 2, 16);
    // 0x86 is a run of seven, one more than the picture's six pixels, so the whole file is
    // refused.
    file.insert(file.end(), {0x86, 0x11, 0x22});
    Write("past.tga", file);
    const Loaded past = Load("past.tga");
    EXPECT_FALSE(past.ok);
    EXPECT_EQ(past.pixels, nullptr);
    // The header was valid, yet its width is not handed out once the data fails.
    EXPECT_EQ(past.width, 0);
}

TEST_F(TgaPixelsTest, RefusedFilesLeaveTheOutputsEmpty) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    // Four headers that are complete but not taken, the last being one column over the limit of
    // 2048, and three bytes that are too few for a header.
    std::vector<std::uint8_t> mapped = Header(1, 1, 1, 8), grey = Header(3, 1, 1, 8),
                              bad = Header(2, 1, 1, 8), big = Header(2, 2049, 1, 24), cut = {0, 0, 2};
    // One byte completes the 1 x 1 picture of these three, so that they are not refused for
    // missing data.
    mapped.push_back(0), grey.push_back(0), bad.push_back(0);
    const Case cases[] = {{"colour-mapped", mapped},
                          {"grey", grey},
                          {"8-bit true colour", bad},
                          {"too wide", big},
                          {"no header", cut}};
    for (const Case& c : cases) {
        Write("r.tga", c.bytes);
        const Loaded l = Load("r.tga");
        EXPECT_FALSE(l.ok) << c.what;
        EXPECT_EQ(l.width, 0) << c.what;
        EXPECT_EQ(l.height, 0) << c.what;
        EXPECT_EQ(l.bits, 0) << c.what;
        EXPECT_EQ(l.pixels, nullptr) << c.what;
    }
    EXPECT_FALSE(Load("missing.tga").ok);
}

// The sinks are lambdas without captures, so they reach the list through this function. It
// outlives each test, which is why it is cleared before a load that is checked.
std::vector<std::string>& TgaTraces() {
    static std::vector<std::string> traced;
    return traced;
}

// A short file is zero-filled, and named as a warning with the offset where it ends.
TEST_F(TgaPixelsTest, AShortFileIsZeroFilled) {
    // Type 2 is plain true colour and type 10 the same with run-length packets; both must fill and
    // warn alike.
    for (const std::uint8_t type : {2, 10}) {
        std::vector<std::uint8_t> file = Header(type, 2, 2, 24);
        // 0x03 announces four pixels as they are, but the six bytes that follow make just two.
        if (type == 10)
            file.push_back(0x03);
        file.insert(file.end(), {1, 2, 3, 4, 5, 6});
        Write("short.tga", file);
        TgaTraces().clear();
        SetTraceSink([](const char* message) { TgaTraces().push_back(message); });
        const Loaded l = Load("short.tga");
        // Taken off before the checks, as a failed ASSERT returns at once and would leave the sink
        // in place for later tests.
        SetTraceSink(nullptr);
        ASSERT_TRUE(l.ok);
        // The offset is the file's length: 18 + 6 = 24 for type 2, and 25 for type 10 with its
        // packet byte.
        EXPECT_EQ(TgaTraces(), std::vector<std::string>{"Warning: short.tga is cut short at offset " +
                                                        std::to_string(file.size()) +
                                                        ": its missing pixels are left black\n"});
        // The bottom row came; the top one did not.
        EXPECT_EQ(std::vector<std::uint8_t>(l.pixels.get(), l.pixels.get() + 12),
                  (std::vector<std::uint8_t>{0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6}))
            << int(type);
    }
}

// A header that says fewer bytes than the file holds (16 bits over 24-bit pixels, as a menu picture was
// written) is named with the file; the rows are still taken bottom-up. The areas of a file of the
// format's second version, before its footer, are the file's own.
TEST_F(TgaPixelsTest, BytesPastThePictureAreToldWithTheFile) {
    std::vector<std::uint8_t> footer(26, 0);
    const char signature[] = "TRUEVISION-XFILE.";
    // The footer has 26 bytes: 8 of zero offsets, then 17 characters and the closing zero, which
    // sizeof counts.
    std::copy(signature, signature + sizeof signature, footer.begin() + 8);
    const struct {
        const char* name;
        std::uint8_t type, depth;
        // At 16 bits a 2 x 2 picture needs 8 bytes, so of 12 there are 4 left, from byte 18 + 8 =
        // 26. In the packed file one run of 1 + 3 bytes makes the whole picture, which leaves 2
        // from byte 22.
        std::vector<std::uint8_t> data;
        std::string told; // empty: nothing
    } rows[] = {
        {"f_player.tga", 2, 16, std::vector<std::uint8_t>(12, 7),
         "warning: f_player.tga: 4 bytes follow the picture from byte 26, more than its header's 2 x 2 at 16 "
         "bits per pixel needs: the header does not say what the file holds\n"},
        {"packed.tga",
         10,
         24,
         {0x83, 1, 2, 3, 0, 0},
         "warning: packed.tga: 2 bytes follow the picture from byte 22, more than its header's 2 x 2 at 24 "
         "bits per pixel needs: the header does not say what the file holds\n"},
        {"exact.tga", 2, 16, std::vector<std::uint8_t>(8, 7), ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::uint8_t> file = Header(row.type, 2, 2, row.depth);
        file.insert(file.end(), row.data.begin(), row.data.end());
        // The same extra bytes are told without a footer and passed over in silence with one.
        for (const bool withFooter : {false, true}) {
            std::vector<std::uint8_t> written = file;
            if (withFooter)
                written.insert(written.end(), footer.begin(), footer.end());
            Write(row.name, written);
            TgaTraces().clear();
            SetTraceSink([](const char* message) { TgaTraces().push_back(message); });
            const Loaded l = Load(row.name);
            SetTraceSink(nullptr);
            ASSERT_TRUE(l.ok);
            EXPECT_EQ(TgaTraces(), withFooter || row.told.empty() ? std::vector<std::string>{}
                                                                  : std::vector<std::string>{row.told})
                << withFooter;
        }
    }
}

// A picture larger than the game takes is named with its size and the largest taken.
TEST_F(TgaPixelsTest, APictureTooLargeIsNamedWithItsSizeAndTheLimit) {
    // One past the limit in width, and the largest height that 16 bits can hold.
    for (const auto& [w, h] : {std::pair<std::uint16_t, std::uint16_t>{2049, 1}, {1, 65535}}) {
        // The header stands alone, without pixels, and still the size is the one thing told: it is
        // judged before missing data could be.
        Write("huge.tga", Header(2, w, h, 24));
        TgaTraces().clear();
        SetTraceSink([](const char* message) { TgaTraces().push_back(message); });
        EXPECT_FALSE(Load("huge.tga").ok);
        SetTraceSink(nullptr);
        EXPECT_EQ(TgaTraces(), std::vector<std::string>{
                                   "Warning: huge.tga is " + std::to_string(w) + " x " + std::to_string(h) +
                                   ", more than the 2048 x 2048 the game takes: not read\n"});
    }
}

TEST_F(TgaPixelsTest, TheIdFieldAndColourMapAreSkipped) {
    TgaPicture picture;
    picture.width = 2;
    picture.height = 1;
    // These 5 bytes and the 6 of the colour map lie between the header and the pixels, so a reader
    // that skipped neither would start 11 bytes early and return the wrong values.
    picture.id = "hello";
    picture.colorMapType = 1;
    picture.colorMapEntrySize = 24;
    picture.colorMap = {1, 1, 1, 2, 2, 2};
    picture.pixels = {10, 20, 30, 40, 50, 60};
    Write("id.tga", EncodeTga(picture));
    const Loaded l = Load("id.tga");
    ASSERT_TRUE(l.ok);
    EXPECT_EQ(std::vector<std::uint8_t>(l.pixels.get(), l.pixels.get() + 6),
              (std::vector<std::uint8_t>{10, 20, 30, 40, 50, 60}));
}

// ImageMagick's decode as 8-bit RGB, top row first (its raw output keeps the stored row order).
std::vector<std::uint8_t> MagickRgb(const std::string& path) {
    // Stays empty if the command cannot be started and comes out short if it fails; callers
    // compare the size with the picture's before using it.
    std::vector<std::uint8_t> rgb;
    FILE* pipe = popen(("convert '" + path + "' -auto-orient -depth 8 rgb:- 2>/dev/null").c_str(), "r");
    if (pipe == nullptr)
        return rgb;
    // An int and not a byte, so that the value 0xFF is not taken for the end of the stream.
    int c;
    while ((c = std::fgetc(pipe)) != EOF)
        rgb.push_back(static_cast<std::uint8_t>(c));
    pclose(pipe);
    return rgb;
}

// Waits for the command and is true if it ended with status 0, so a missing program counts as a
// failure.
bool RunCommand(const std::string& command) {
    return std::system(command.c_str()) == 0;
}

// Each file is held against the picture it was written from, so that a row order read the wrong way shows.
// ImageMagick marks a TGA bottom-up but stores its top row first: flipped first, its files are bottom-up as
// they say, as this reader takes every file.
TEST_F(TgaPixelsTest, PicturesOfOtherWritersReadAsTheirSource) {
    const std::string dir = folder_.Path().string() + "/";
    // The colours change from top to bottom and the circle sits off centre, so a flipped picture
    // cannot pass. A row of 37 pixels is 111 bytes at 24 bits, not a multiple of four, so padding
    // added to rows would show too.
    ASSERT_TRUE(
        RunCommand("convert -size 37x21 gradient:red-blue -fill green -draw 'circle 10,10 14,12' -depth 8 '" +
                   dir + "a.ppm'"));
    struct Case {
        const char* name;
        std::string command;
        int bits;
    };
    const Case cases[] = {
        {"m2_24.tga",
         "convert '" + dir + "a.ppm' -flip -orient BottomLeft -compress None '" + dir + "m2_24.tga'", 24},
        {"m10_24.tga",
         "convert '" + dir + "a.ppm' -flip -orient BottomLeft -compress RLE '" + dir + "m10_24.tga'", 24},
        {"m2_32.tga",
         "convert '" + dir + "a.ppm' -flip -orient BottomLeft -alpha set -compress None '" + dir +
             "m2_32.tga'",
         32},
        {"m10_32.tga",
         "convert '" + dir + "a.ppm' -flip -orient BottomLeft -alpha set -compress RLE '" + dir +
             "m10_32.tga'",
         32},
        {"p2_24.tga", "ppmtotga -rgb -norle '" + dir + "a.ppm' > '" + dir + "p2_24.tga' 2>/dev/null", 24},
        {"p10_24.tga", "ppmtotga -rgb '" + dir + "a.ppm' > '" + dir + "p10_24.tga' 2>/dev/null", 24},
    };
    // Taken from the PPM and not from the TGA files, so the reader is held against the source and
    // not against another TGA reader.
    const std::vector<std::uint8_t> source = MagickRgb(dir + "a.ppm");
    for (const Case& c : cases) {
        ASSERT_TRUE(RunCommand(c.command)) << c.command;
        const Loaded l = Load(c.name);
        ASSERT_TRUE(l.ok) << c.name;
        ASSERT_EQ(l.bits, c.bits) << c.name;
        // Also catches a source that came out empty, with which the loop below would compare
        // nothing.
        ASSERT_EQ(source.size(), std::size_t(l.width) * l.height * 3) << c.name;
        const int bytes = c.bits / 8;
        int wrong = 0;
        // The buffer holds blue, green, red and the source red, green, blue, hence 2 - k. At 32
        // bits the step is 4 and the fourth byte is not compared. Both start with the top row,
        // since the bottom-up file's last row comes first in the buffer.
        for (std::size_t i = 0; i < source.size() / 3; ++i)
            for (int k = 0; k < 3; ++k)
                wrong += l.pixels[i * bytes + 2 - k] != source[i * 3 + k];
        // One check on the count of wrong values, in place of up to 37 * 21 * 3 = 2331 separate
        // failures.
        EXPECT_EQ(wrong, 0) << c.name;
    }
    // 15- and 16-bit pictures from our writer: each 5-bit channel is ImageMagick's 8-bit value's top bits.
    for (const std::uint8_t type : {2, 10}) {
        TgaPicture picture;
        picture.imageType = type;
        picture.width = 9;
        picture.height = 5;
        picture.pixelDepth = 16;
        for (int i = 0; i < 45; ++i) {
            // Spreads the values over all three channels and keeps bit 15 clear. For i = 13, 35503
            // masked with 0x7FFF gives 2735.
            const std::uint16_t v = static_cast<std::uint16_t>((i * 2731) & 0x7FFF);
            picture.pixels.push_back(static_cast<std::uint8_t>(v));
            picture.pixels.push_back(static_cast<std::uint8_t>(v >> 8));
        }
        Velkgen::Tools::WriteTgaFile(dir + "w16.tga", picture);
        const Loaded l = Load("w16.tga");
        ASSERT_TRUE(l.ok);
        EXPECT_EQ(l.bits, 16);
        const std::vector<std::uint8_t> rgb = MagickRgb(dir + "w16.tga");
        // 9 x 5 pixels of three bytes; a failed conversion stops the test here, before rgb is
        // indexed.
        ASSERT_EQ(rgb.size(), 45u * 3);
        for (std::size_t i = 0; i < 45; ++i) {
            const int v = l.pixels[i * 2] | l.pixels[i * 2 + 1] << 8;
            // Red is in bits 10 to 14, green in 5 to 9 and blue in 0 to 4. Widening five bits to
            // eight keeps them on top, so shifting right by 3 gets them back: 31 becomes 255, and
            // 255 >> 3 is 31.
            EXPECT_EQ((v >> 10) & 31, rgb[i * 3] >> 3) << i;
            EXPECT_EQ((v >> 5) & 31, rgb[i * 3 + 1] >> 3) << i;
            EXPECT_EQ(v & 31, rgb[i * 3 + 2] >> 3) << i;
        }
    }
}

} // namespace
