// The JPEG decoder against libjpeg's own djpeg: pictures that cjpeg wrote in several forms decode to
// exactly djpeg's pixels packed into 16 bits, in both layouts and into a wider pitch; the file and memory
// forms agree; greyscale and damaged pictures are refused without ending the program.
#include "game2/scenes/jpeg.h"

#include "platform/debug_sink.h"
#include "tests/platform/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

// The command goes through the shell, so callers can chain steps with && and one failing step
// makes the whole chain return false.
bool RunCommand(const std::string& command) {
    return std::system(command.c_str()) == 0;
}

// A file that cannot be opened gives an empty string rather than an error, so callers notice it
// through the checks they make on the bytes.
std::string ReadAll(const std::string& path) {
    std::string bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        // An int, so that the byte 0xFF, which starts every JPEG marker, stays distinct from EOF.
        int c;
        while ((c = std::fgetc(f)) != EOF)
            bytes += static_cast<char>(c);
        std::fclose(f);
    }
    return bytes;
}

// A binary PPM (P6, maxval 255): its size and RGB bytes.
struct Ppm {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
};

// A header that does not parse, or a maxval other than 255, gives an empty Ppm of width 0. The
// caller's width check then stops the test before any sample is indexed.
Ppm ReadPpm(const std::string& bytes) {
    Ppm p;
    int maxval = 0, used = 0;
    // %n stores how many characters were consumed and is not counted in the result, so a full
    // match returns 3.
    if (std::sscanf(bytes.c_str(), "P6 %d %d %d%n", &p.width, &p.height, &maxval, &used) != 3 ||
        maxval != 255)
        return {};
    // One whitespace byte separates maxval from the samples. With "P6\n64 48\n255\n" used is 12
    // and the samples start at byte 13. Copying by iterator carries on past zero bytes, where a C
    // string would end.
    p.rgb.assign(bytes.begin() + used + 1, bytes.end());
    return p;
}

bool LoadNamed(const char* path) {
    std::vector<std::uint16_t> pixels;
    std::int32_t w = 0, h = 0;
    return Jpeg_LoadPicture(path, true, pixels, w, h);
}

// The buffer is fixed at 32 by 16 with a pitch of 32, so pass only pictures of that size. The name
// is what a warning will call the picture; it may be null.
bool DecodeInMemory(const std::string& bytes, const char* name) {
    std::vector<std::uint16_t> pixels(32 * 16);
    return Jpeg_DecodeMemoryInto(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), true,
                                 pixels.data(), 32, name);
}

class JpegTest : public ::testing::Test {
protected:
    // Must stay declared before working_, which takes its path. Destruction runs in reverse, so
    // working_ goes first, while the folder still exists.
    testing_files::TempFolder folder_;
    testing_files::WorkingFolder working_{folder_.Path()};
    std::string Path(const std::string& name) const { return (folder_.Path() / name).string(); }
};

struct Form {
    const char* name;
    const char* options;
    int width, height;
};

// The sizes matter as much as the options. With 2x2 sampling a coded unit covers 16 by 16 pixels:
// 64x48 is exactly 4 by 3 units, while 37x23 leaves 5 columns and 7 rows in the last ones, so edge
// cropping and chroma upsampling at odd sizes are exercised too.
const Form kForms[] = {
    {"q50_420", "-quality 50 -sample 2x2", 64, 48},      {"q95_444", "-quality 95 -sample 1x1", 64, 48},
    {"odd_420", "-quality 75 -sample 2x2", 37, 23},      {"odd_444", "-quality 90 -sample 1x1", 41, 19},
    {"progressive", "-quality 80 -progressive", 50, 30}, {"restart", "-quality 85 -restart 1", 45, 33},
};

TEST_F(JpegTest, PicturesDecodeAsDjpegDecodesThem) {
    for (const Form& form : kForms) {
        const std::string ppm = Path(std::string(form.name) + ".ppm"),
                          jpg = Path(std::string(form.name) + ".jpg");
        ASSERT_TRUE(RunCommand("convert -size " + std::to_string(form.width) + "x" +
                               std::to_string(form.height) + " plasma:fractal -seed 7 -depth 8 '" + ppm +
                               "' 2>/dev/null && cjpeg " + form.options + " -outfile '" + jpg + "' '" + ppm +
                               "'"))
            << form.name;
        // The reference is djpeg's output, not the PPM that went into cjpeg: JPEG is lossy, so the
        // source pixels would not match any decoder's result.
        ASSERT_TRUE(RunCommand("djpeg -ppm -outfile '" + ppm + ".out' '" + jpg + "'"));
        const Ppm expected = ReadPpm(ReadAll(ppm + ".out"));
        ASSERT_EQ(expected.width, form.width) << form.name;
        const std::string bytes = ReadAll(jpg);
        const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());

        std::int32_t w = 0, h = 0;
        ASSERT_TRUE(Jpeg_ReadMemorySize(data, bytes.size(), w, h));
        EXPECT_EQ(w, form.width);
        EXPECT_EQ(h, form.height);
        for (const bool rgb565 : {true, false}) {
            // Into a pitch 32 pixels wider than the picture, the padding a guard pattern.
            const std::int32_t pitch = w + 32;
            std::vector<std::uint16_t> pixels(static_cast<std::size_t>(pitch) * h, 0xA5A5);
            // The pitch counts 16-bit pixels, not bytes: for a picture 64 wide it is 96, and row 1
            // starts at index 96.
            ASSERT_TRUE(Jpeg_DecodeMemoryInto(data, bytes.size(), rgb565, pixels.data(), pitch));
            // Mismatches are counted and checked once after the loops, so a bad decode reports one
            // number instead of a failure for each pixel.
            int wrong = 0, guards = 0;
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    // The reference rows are packed without padding, three bytes a pixel: x 2, y 1
                    // at width 64 is byte (64 + 2) * 3 = 198.
                    const std::uint8_t* p = &expected.rgb[(static_cast<std::size_t>(y) * w + x) * 3];
                    const std::uint16_t want =
                        rgb565 ? Jpeg_Pack565(p[0], p[1], p[2]) : Jpeg_Pack555(p[0], p[1], p[2]);
                    wrong += pixels[static_cast<std::size_t>(y) * pitch + x] != want;
                }
                for (int x = w; x < pitch; ++x)
                    guards += pixels[static_cast<std::size_t>(y) * pitch + x] != 0xA5A5;
            }
            EXPECT_EQ(wrong, 0) << form.name << (rgb565 ? " 565" : " 555");
            EXPECT_EQ(guards, 0) << form.name;

            // The file forms give the same packed pixels.
            DataFile file((std::string(form.name) + ".jpg").c_str(), DataFile::OpenRead);
            std::int32_t fw = 0, fh = 0;
            ASSERT_TRUE(Jpeg_ReadFileSize(&file, fw, fh));
            EXPECT_EQ(fw, w);
            // The size was read through this same open file, so it is rewound for the load to
            // begin at the first byte.
            ASSERT_EQ(file.Seek(0, 0), 0);
            std::unique_ptr<std::uint16_t[]> loaded;
            ASSERT_TRUE(Jpeg_LoadFile(&file, fw, fh, rgb565, loaded));
            // Checked before the comparison, which indexes loaded by h rows.
            ASSERT_EQ(fh, h);
            int differ = 0;
            // The loaded picture has rows of w pixels while the memory form has rows of pitch
            // pixels, hence the two different indexes.
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    differ += loaded[static_cast<std::size_t>(y) * w + x] !=
                              pixels[static_cast<std::size_t>(y) * pitch + x];
            EXPECT_EQ(differ, 0) << form.name;
        }
    }
}

TEST_F(JpegTest, GreyAndDamagedPicturesAreRefused) {
    const std::string ppm = Path("a.ppm"), jpg = Path("a.jpg"), grey = Path("g.jpg");
    ASSERT_TRUE(RunCommand("convert -size 32x16 gradient:red-blue -depth 8 '" + ppm +
                           "' && cjpeg -outfile '" + jpg + "' '" + ppm + "' && cjpeg -grayscale -outfile '" +
                           grey + "' '" + ppm + "'"));
    // A known fill, so that a refused picture can be shown to leave the first pixel as it was.
    std::vector<std::uint16_t> pixels(32 * 16, 0x1234);
    const std::string g = ReadAll(grey);
    EXPECT_FALSE(Jpeg_DecodeMemoryInto(reinterpret_cast<const std::uint8_t*>(g.data()), g.size(), true,
                                       pixels.data(), 32));
    EXPECT_EQ(pixels[0], 0x1234);

    const std::string good = ReadAll(jpg);
    struct Case {
        const char* what;
        std::string bytes;
        // Whether the size can still be read. It also picks the decode check below: without a
        // size, decoding must fail.
        bool sizeReads;
    };
    std::string flipped = good;
    // XOR with a nonzero value changes each of the 40 bytes. The picture must be at least 80 bytes
    // long for the range to fit.
    for (std::size_t i = good.size() / 2; i < good.size() / 2 + 40; ++i)
        flipped[i] = static_cast<char>(flipped[i] ^ 0x5A);
    // The first 20 bytes hold just the start marker (2) and the JFIF segment (18). The frame
    // header with the dimensions comes later, so no size can be read.
    const Case cases[] = {
        {"empty", "", false},
        {"no marker", "not a picture at all", false},
        {"header only", good.substr(0, 20), false},
        // Data that runs out is ended by the source's end-of-image marker: libjpeg finishes the picture.
        {"cut in the scan", good.substr(0, good.size() - 12), true},
        {"scan damaged", flipped, true},
    };
    for (const Case& c : cases) {
        std::int32_t w = -1, h = -1;
        const auto* data = reinterpret_cast<const std::uint8_t*>(c.bytes.data());
        EXPECT_EQ(Jpeg_ReadMemorySize(data, c.bytes.size(), w, h), c.sizeReads) << c.what;
        if (!c.sizeReads) {
            EXPECT_FALSE(Jpeg_DecodeMemoryInto(data, c.bytes.size(), true, pixels.data(), 32)) << c.what;
        } else {
            // Whatever libjpeg makes of it, the call comes back and stays within the picture.
            Jpeg_DecodeMemoryInto(data, c.bytes.size(), true, pixels.data(), 32);
        }
    }
    std::int32_t w = 0, h = 0;
    // A null pointer is refused even when the length claims 10 bytes.
    EXPECT_FALSE(Jpeg_ReadMemorySize(nullptr, 10, w, h));
    EXPECT_FALSE(Jpeg_DecodeMemoryInto(nullptr, 10, true, pixels.data(), 32));
    // No bytes given, though the memory there holds a whole picture: none of it is read.
    const auto* whole = reinterpret_cast<const std::uint8_t*>(good.data());
    EXPECT_FALSE(Jpeg_ReadMemorySize(whole, 0, w, h));
    EXPECT_FALSE(Jpeg_DecodeMemoryInto(whole, 0, true, pixels.data(), 32));
}

// A picture libjpeg decodes only with a warning is drawn as far as it goes and named once, by the name
// given or the file's; one without a name is not told, and a whole picture never.
TEST_F(JpegTest, APictureDecodedWithAWarningIsNamed) {
    const std::string ppm = Path("n.ppm");
    ASSERT_TRUE(RunCommand("convert -size 32x16 gradient:red-blue -depth 8 '" + ppm +
                           "' && cjpeg -outfile '" + Path("whole.jpg") + "' '" + ppm + "'"));
    const std::string whole = ReadAll(Path("whole.jpg"));
    // Losing the last 40 bytes takes away the end-of-image marker and some of the data before it,
    // which brings on the premature-end warning.
    testing_files::WriteFile(Path("cut.jpg"), whole.substr(0, whole.size() - 40));
    const std::string cutTold = " is damaged: Premature end of JPEG file; drawn as far as it goes\n";
    const struct {
        const char* what;
        std::function<bool()> decode;
        std::string told;
    } cases[] = {
        {"a cut file", [] { return LoadNamed("cut.jpg"); }, "Warning: cut.jpg" + cutTold},
        {"a whole file", [] { return LoadNamed("whole.jpg"); }, ""},
        {"cut, in memory with a name",
         [&] { return DecodeInMemory(whole.substr(0, whole.size() - 40), "X face 2"); },
         "Warning: X face 2" + cutTold},
        {"cut, in memory without a name",
         [&] { return DecodeInMemory(whole.substr(0, whole.size() - 40), nullptr); }, ""},
    };
    // The lambdas hold whole by reference, so they must run while it is in scope, as they do here.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string told;
        // The sink appends each text to told, so a warning given twice would fail the exact
        // comparison below.
        const platform::DebugSink previous =
            platform::SetDebugSink([&told](std::string_view text) { told += text; });
        const bool decoded = c.decode();
        // Put back before the checks and before told goes out of scope, since the temporary sink
        // refers to it.
        platform::SetDebugSink(previous);
        EXPECT_TRUE(decoded);
        EXPECT_EQ(told, c.told);
    }
}

TEST_F(JpegTest, TheWaitPictureLoaderAndItsLimits) {
    const std::string ppm = Path("w.ppm");
    // The same PPM path is used twice: the 2049 wide picture is compressed to big.jpg before the
    // 20x10 one overwrites it.
    ASSERT_TRUE(RunCommand("convert -size 2049x8 xc:orange -depth 8 '" + ppm + "' && cjpeg -outfile '" +
                           Path("big.jpg") + "' '" + ppm + "' && convert -size 20x10 xc:orange -depth 8 '" +
                           ppm + "' && cjpeg -outfile '" + Path("Wait.jpg") + "' '" + ppm + "'"));
    std::vector<std::uint16_t> pixels;
    std::int32_t w = 0, h = 0;
    EXPECT_FALSE(Jpeg_LoadPicture("big.jpg", true, pixels, w, h));
    // A picture refused for its width leaves the vector empty.
    EXPECT_TRUE(pixels.empty());
    EXPECT_FALSE(Jpeg_LoadPicture("missing.jpg", true, pixels, w, h));
    ASSERT_TRUE(Jpeg_LoadPicture("Wait.jpg", true, pixels, w, h));
    EXPECT_EQ(w, 20);
    EXPECT_EQ(h, 10);
    // Packed without padding: 20 * 10 = 200 pixels.
    EXPECT_EQ(pixels.size(), 200u);
    // No file was opened on this one; the loader must refuse it just as it refuses a null pointer.
    DataFile none;
    std::unique_ptr<std::uint16_t[]> out;
    EXPECT_FALSE(Jpeg_LoadFile(nullptr, w, h, true, out));
    EXPECT_FALSE(Jpeg_LoadFile(&none, w, h, true, out));
}

} // namespace
