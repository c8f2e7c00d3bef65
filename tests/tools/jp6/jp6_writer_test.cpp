// The ".jp6" writer: JPEG faces in every form the tests need, read back by djpeg; the container's
// layout; each damaged form; and the command.
#include "tools/jp6/jp6_writer.h"

#include "tests/platform/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace Velkgen::Jp6Tool;
using Velkgen::HnmTool::RgbPicture;

// Red follows x, green follows y, and blue is flat at seed times 40, so pictures of one size still
// differ by seed. Seeds 0 to 6 fit the byte (6 gives 240); 7 would give 280, which is stored as
// 24.
RgbPicture Gradient(int w, int h, int seed) {
    RgbPicture p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* px = p.At(x, y);
            // The divisor is the width, not the width less one, so the ramp stops short of 255: at
            // width 64 the last column is 63 * 255 / 64 = 251.
            px[0] = static_cast<std::uint8_t>(x * 255 / w);
            px[1] = static_cast<std::uint8_t>(y * 255 / h);
            px[2] = static_cast<std::uint8_t>(seed * 40);
        }
    return p;
}

// The marker segments before the scan: {marker, payload}.
std::vector<std::pair<int, Bytes>> Segments(const Bytes& jpeg) {
    std::vector<std::pair<int, Bytes>> out;
    // The walk starts at 2 to pass the start-of-image marker, which has no length. It needs four
    // bytes for a marker and its length, and ends at a byte that is no marker.
    for (std::size_t i = 2; i + 4 <= jpeg.size() && jpeg[i] == 0xFF;) {
        const int marker = jpeg[i + 1];
        // The length is big-endian and counts its own two bytes but not the marker. A length of 17
        // thus means 15 bytes of payload from i + 4, and the next marker at i + 19.
        const std::size_t length = static_cast<std::size_t>(jpeg[i + 2]) << 8 | jpeg[i + 3];
        out.push_back({marker, Bytes(jpeg.begin() + static_cast<std::ptrdiff_t>(i + 4),
                                     jpeg.begin() + static_cast<std::ptrdiff_t>(i + 2 + length))});
        // Coded data follows the scan header and has no length to step by, so the scan header is
        // the last entry. Of a progressive stream only the first scan is listed.
        if (marker == 0xDA)
            break;
        i += 2 + length;
    }
    return out;
}

class Jp6WriterTest : public ::testing::Test {
protected:
    // djpeg's decode of the stream as a PPM or PGM picture's bytes.
    std::string Djpeg(const Bytes& jpeg) {
        // The two names are the same at each call, so a call overwrites the files of the one
        // before.
        const fs::path in = folder_.Path() / "in.jpg", out = folder_.Path() / "out.pnm";
        WriteFile(in.string(), jpeg);
        const std::string command = "djpeg -pnm -outfile " + out.string() + " " + in.string();
        // An ASSERT cannot be used in a function that returns a value, so a failing djpeg is
        // recorded here and the read below is still tried.
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        const Bytes bytes = ReadFile(out.string());
        return std::string(bytes.begin(), bytes.end());
    }
    testing_files::TempFolder folder_;
};

TEST_F(Jp6WriterTest, JpegFormsAsAsked) {
    struct Case {
        const char* name;
        int width, height;
        // The braces in the rows follow the order of the fields: quality, subsampling,
        // progressive, restart interval, grey.
        JpegOptions options;
        int frame;             // the start-of-frame marker
        // The high four bits are the horizontal factor and the low four the vertical: 0x22 is the
        // 2 by 2 of 4:2:0, 0x11 is no subsampling. The grey row asks for subsampling and still
        // expects 0x11, as a lone component has no other to be sampled against.
        std::uint8_t sampling; // of the first component
        bool restart;          // a restart interval is defined
        const char* djpegHeader;
    } cases[] = {
        {"baseline 4:2:0", 64, 48, {50, true, false, 0, false}, 0xC0, 0x22, false, "P6\n64 48\n255\n"},
        {"4:4:4 odd size", 37, 23, {95, false, false, 0, false}, 0xC0, 0x11, false, "P6\n37 23\n255\n"},
        {"progressive", 40, 40, {80, true, true, 0, false}, 0xC2, 0x22, false, "P6\n40 40\n255\n"},
        {"restart markers", 64, 64, {90, true, false, 1, false}, 0xC0, 0x22, true, "P6\n64 64\n255\n"},
        {"grey", 16, 16, {90, true, false, 0, true}, 0xC0, 0x11, false, "P5\n16 16\n255\n"},
    };
    for (const Case& c : cases) {
        const Bytes jpeg = EncodeJpeg(Gradient(c.width, c.height, 1), c.options);
        ASSERT_GE(jpeg.size(), 4u) << c.name;
        EXPECT_EQ(jpeg[0], 0xFF);
        EXPECT_EQ(jpeg[1], 0xD8);
        bool frame = false, restart = false;
        for (const auto& [marker, payload] : Segments(jpeg)) {
            // A frame header holds the precision at 0, the height at 1, the width at 3 and the
            // component count at 5. The first component follows with its number at 6 and its
            // sampling at 7.
            if (marker == c.frame) {
                frame = true;
                EXPECT_EQ(payload[5], c.options.grey ? 1 : 3) << c.name; // components
                EXPECT_EQ(payload[7], c.sampling) << c.name;
            }
            // This is the segment that defines the interval. The restart markers themselves stand
            // in the coded data, which Segments does not reach.
            restart = restart || marker == 0xDD;
        }
        EXPECT_TRUE(frame) << c.name;
        EXPECT_EQ(restart, c.restart) << c.name;
        // Searching backwards from position 0 can match only at the start, so this asks whether
        // the output begins with the header. That checks the picture's kind (P5 for grey, P6 for
        // colour) and its size.
        EXPECT_EQ(Djpeg(jpeg).rfind(c.djpegHeader, 0), 0u) << c.name;
    }
    EXPECT_THROW(EncodeJpeg(RgbPicture()), std::runtime_error);
}

TEST_F(Jp6WriterTest, TheContainerAndItsDamagedForms) {
    std::array<Bytes, kFaces> streams;
    for (int f = 0; f < kFaces; ++f)
        streams[static_cast<std::size_t>(f)] = EncodeJpeg(Gradient(32, 32, f));
    const Bytes jp6 = EncodeJp6(streams);
    EXPECT_EQ(std::string(jp6.begin(), jp6.begin() + 8), "JPEG6   ");
    const Jp6Layout layout = ReadLayout(jp6);
    // The faces must lie back to back after the header, in order: each offset is the sum of all
    // that came before, and the last face ends where the container does.
    std::size_t at = kHeaderSize;
    for (std::size_t f = 0; f < kFaces; ++f) {
        EXPECT_EQ(layout.sizes[f], streams[f].size());
        EXPECT_EQ(layout.offsets[f], at);
        EXPECT_TRUE(
            std::equal(streams[f].begin(), streams[f].end(), jp6.begin() + static_cast<std::ptrdiff_t>(at)));
        at += streams[f].size();
    }
    EXPECT_EQ(at, jp6.size());

    // This face has another after it, so the cut below can be shown to leave face + 1 its size.
    const int face = 3;
    const std::size_t start = layout.offsets[face], size = layout.sizes[face];
    Damage d{};
    ASSERT_TRUE(DamageByName("magic", d));
    const Bytes wrong = Damaged(jp6, d, face);
    EXPECT_NE(std::string(wrong.begin(), wrong.begin() + 8), "JPEG6   ");
    ASSERT_TRUE(DamageByName("size", d));
    EXPECT_THROW(ReadLayout(Damaged(jp6, d, face)), std::runtime_error);
    ASSERT_TRUE(DamageByName("cut", d));
    Bytes cut = Damaged(jp6, d, face);
    // The cut keeps size / 2 bytes, rounded down: of a face of 101 bytes, 50 stay and 51 go. The
    // header's size is changed to match, so the layout can still be read.
    EXPECT_EQ(cut.size(), jp6.size() - (size - size / 2));
    EXPECT_EQ(ReadLayout(cut).sizes[face], size / 2);
    EXPECT_EQ(ReadLayout(cut).sizes[face + 1], layout.sizes[face + 1]);
    ASSERT_TRUE(DamageByName("corrupt", d));
    const Bytes corrupt = Damaged(jp6, d, face);
    // The loop below indexes both by the length of jp6, so unequal sizes have to stop the test
    // here.
    ASSERT_EQ(corrupt.size(), jp6.size());
    // The start value of first lies past the end, so the first differing byte replaces it.
    std::size_t changed = 0, first = corrupt.size();
    for (std::size_t i = 0; i < jp6.size(); ++i)
        if (corrupt[i] != jp6[i])
            ++changed, first = std::min(first, i);
    EXPECT_GT(changed, 10u);
    EXPECT_GT(first, start + 100); // after the tables
    ASSERT_TRUE(DamageByName("notjpeg", d));
    EXPECT_EQ(Damaged(jp6, d, face)[start], 0);
    ASSERT_TRUE(DamageByName("empty", d));
    EXPECT_EQ(ReadLayout(Damaged(jp6, d, face)).sizes[face], 0u);
    EXPECT_FALSE(DamageByName("other", d));
    EXPECT_THROW(Damaged(jp6, Damage::WrongMagic, 6), std::runtime_error);
    EXPECT_THROW(Damaged(Bytes(20), Damage::WrongMagic, 0), std::runtime_error);
}

TEST_F(Jp6WriterTest, TheCommandWritesWhatTheLibraryDoes) {
    const std::string tool = VELK_JP6;
    std::string faces;
    std::array<Bytes, kFaces> streams;
    JpegOptions options;
    options.quality = 70;
    // These two options must say the same as --quality 70 --444 in the commands below, since the
    // files are compared byte for byte.
    options.subsampled = false;
    for (int f = 0; f < kFaces; ++f) {
        const RgbPicture p = Gradient(24, 16, f);
        const fs::path path = folder_.Path() / ("f" + std::to_string(f) + ".ppm");
        Velkgen::HnmTool::WritePpm(path.string(), p);
        // Each path brings its own leading blank, so the list can be put straight after the
        // options. Its order is the order of the faces.
        faces += " " + path.string();
        streams[static_cast<std::size_t>(f)] = EncodeJpeg(p, options);
    }
    const fs::path out = folder_.Path() / "AB0001.jp6";
    ASSERT_EQ(std::system((tool + " jp6 " + out.string() + " --quality 70 --444" + faces).c_str()), 0);
    EXPECT_EQ(ReadFile(out.string()), EncodeJp6(streams));

    const fs::path jpg = folder_.Path() / "one.jpg";
    ASSERT_EQ(std::system((tool + " jpg " + jpg.string() + " --quality 70 --444 " + folder_.Path().string() +
                           "/f2.ppm")
                              .c_str()),
              0);
    // The picture f2.ppm was left by the loop above, so its stream is the third one.
    EXPECT_EQ(ReadFile(jpg.string()), streams[2]);

    const fs::path damaged = folder_.Path() / "cut.jp6";
    ASSERT_EQ(std::system((tool + " damage cut 4 " + out.string() + " " + damaged.string()).c_str()), 0);
    EXPECT_EQ(ReadFile(damaged.string()), Damaged(EncodeJp6(streams), Damage::CutShort, 4));

    // Status 2 is for a command line that is wrong in itself: no command, no faces, face 9, an
    // unknown damage, quality 0. The status is 1 when the line is well formed but its picture
    // cannot be read.
    for (const std::string bad :
         {"", " jp6 x.jp6", " damage cut 9 a b", " damage odd 1 a b", " jpg x.jpg --quality 0 a.ppm"})
        EXPECT_EQ(WEXITSTATUS(std::system((tool + bad + " 2>/dev/null").c_str())), 2) << bad;
    EXPECT_EQ(WEXITSTATUS(std::system((tool + " jpg x.jpg /no/such.ppm 2>/dev/null").c_str())), 1);
}

} // namespace
