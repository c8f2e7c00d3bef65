// The one reader of the writers' PGM, PPM and PAM pictures: the forms each writer takes, a header that
// gives more samples than the file holds refused before anything is sized by it, ImageMagick's files read
// as ImageMagick reads them, and a picture read at the cost of its file alone.
#include "tests/platform/temp_folder.h"
#include "tests/support/peak_memory.h"
#include "tools/hnm/picture.h"
#include "tools/picture_file/netpbm.h"
#include "tools/spr/spr_writer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Velkgen::Tools::NetpbmForms;
using Velkgen::Tools::NetpbmPicture;

// The three flags say which kinds a caller accepts. The largest side bounds width and height
// alike, and a case passes its own only to test that bound.
NetpbmForms Forms(bool grey, bool colour, bool pam, int largestSide = 16384) {
    NetpbmForms forms;
    forms.grey = grey;
    forms.colour = colour;
    forms.pam = pam;
    forms.largestSide = largestSide;
    return forms;
}

TEST(Netpbm, EachFormIsReadAndEachFaultNamedAtItsPlace) {
    // This header is 77 bytes long and promises 2 * 1 * 4 = 8 samples, the numbers in the error of
    // the PAM cut short.
    const std::string pam =
        "P7\nWIDTH 2\nHEIGHT 1\n# a comment\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    // Offsets in the errors count from the start of the file. In "samples cut short" the header
    // takes 11 bytes and 2 * 2 * 3 = 12 samples are due, of which 6 are there. For a bad number
    // the offset is the one just past it: "P6 4097" ends before 7.
    const struct {
        const char* what;
        std::string bytes;
        // The refusal lists the kinds accepted here, so its words change with the forms as well as
        // with the bytes.
        NetpbmForms forms;
        // A width of 0 marks a row that must fail; its height and depth are not looked at.
        int width, height, depth;
        std::string samples; // or, with no width, what the error says after "PATH: "
    } kCases[] = {
        {"a PPM with a comment", "P6\n# by hand\n2 1\n255\nabcdef", Forms(false, true, false), 2, 1, 3,
         "abcdef"},
        {"a PPM's samples past the header's", "P6 1 1 255\nabcXYZ", Forms(false, true, false), 1, 1, 3,
         "abc"},
        {"a blank after the maximum value that is a sample's value", "P6 1 1 255\n\n\n\n",
         Forms(false, true, false), 1, 1, 3, "\n\n\n"},
        {"a PGM", "P5 3 1 255\nxyz", Forms(true, false, false), 3, 1, 1, "xyz"},
        {"a PAM", pam + "12345678", Forms(false, true, true), 2, 1, 4, "12345678"},
        {"a PAM of grey", "P7\nWIDTH 1\nHEIGHT 2\nDEPTH 1\nMAXVAL 255\nENDHDR\nab", Forms(false, false, true),
         1, 2, 1, "ab"},
        {"samples cut short", "P6\n2 2\n255\nabcdef", Forms(false, true, false), 0, 0, 0,
         "its samples end early (from offset 11, 6 of 12 bytes)"},
        {"a header of the widest picture and no samples", "P6\n16384 16384\n255\n", Forms(false, true, false),
         0, 0, 0, "its samples end early (from offset 19, 0 of 805306368 bytes)"},
        {"a PAM cut short", pam + "1234567", Forms(false, false, true), 0, 0, 0,
         "its samples end early (from offset 77, 7 of 8 bytes)"},
        {"16-bit samples", "P6 1 1 65535\nabcdef", Forms(false, true, false), 0, 0, 0,
         "its maximum value is 65535: only 8-bit samples (255) are read"},
        {"a form the writer does not take", "P5 1 1 255\na", Forms(false, true, false), 0, 0, 0,
         "not a binary PPM (P6) picture (at offset 0)"},
        {"a text PPM", "P3 1 1 255\n1 2 3\n", Forms(false, true, true), 0, 0, 0,
         "not a binary PPM (P6) or PAM (P7) picture (at offset 0)"},
        {"wider than the writer takes", "P6 4097 1 255\n", Forms(false, true, true, 4096), 0, 0, 0,
         "its width is not a number from 1 to 4096: \"4097\" (before offset 7)"},
        {"a height that is no number", "P6 1 -1 255\n", Forms(false, true, false), 0, 0, 0,
         "its height is not a number from 1 to 16384: \"-1\" (before offset 7)"},
        {"a PAM without ENDHDR", "P7\nWIDTH 1\nHEIGHT 1\nDEPTH 3\nMAXVAL 255\n", Forms(false, false, true), 0,
         0, 0, "its header has no ENDHDR line (the file ends at offset 39)"},
        {"a PAM of five samples a pixel", "P7\nWIDTH 1\nHEIGHT 1\nDEPTH 5\nMAXVAL 255\nENDHDR\n",
         Forms(false, false, true), 0, 0, 0,
         "its DEPTH is not a number from 1 to 4: \"5\" (before offset 27)"},
        {"an empty file", "", Forms(false, true, false), 0, 0, 0,
         "not a binary PPM (P6) picture (at offset 0)"},
    };
    testing_files::TempFolder folder;
    const fs::path path = folder.Path() / "picture.pnm";
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        testing_files::WriteFile(path, c.bytes);
        // This word stays only if nothing is thrown, so a good row can check it before looking at
        // the picture, and a bad row that is read after all fails with "read" in place of its
        // error.
        std::string error = "read";
        NetpbmPicture picture;
        try {
            picture = Velkgen::Tools::ReadNetpbmFile(path, c.forms);
        } catch (const std::runtime_error& e) {
            error = e.what();
        }
        if (c.width == 0) {
            // The message has to begin with the path, so that a user with many pictures knows
            // which one is meant.
            EXPECT_EQ(error, path.string() + ": " + c.samples);
            continue;
        }
        ASSERT_EQ(error, "read");
        EXPECT_EQ(picture.width, c.width);
        EXPECT_EQ(picture.height, c.height);
        EXPECT_EQ(picture.depth, c.depth);
        EXPECT_EQ(std::string(picture.samples.begin(), picture.samples.end()), c.samples);
    }
    // A folder in the picture's place is named as no file.
    fs::remove(path);
    fs::create_directory(path);
    // Only the throw is checked here, not its words.
    EXPECT_THROW(Velkgen::Tools::ReadNetpbmFile(path, Forms(false, true, false)), std::runtime_error);
}

// ImageMagick's own files, each read as ImageMagick gives their samples.
TEST(Netpbm, ImageMagicksPicturesAreReadAsItReadsThem) {
    testing_files::TempFolder folder;
    const fs::path d = folder.Path();
    // The sides differ, so a swap of width and height would show, and the gradient runs down the
    // rows, so their order shows too. The quotes keep the shell from taking the colour for a
    // comment and from splitting the draw command.
    const std::string source = "-size 7x5 gradient:red-blue -fill '#30c060' -draw 'point 3,2'";
    const struct {
        const char* file;
        const char* options;
        // The name also sets the samples per pixel, which must agree with the depth: rgb 3, gray
        // 1, rgba 4.
        const char* raw; // ImageMagick's samples of the file
        int depth;
    } kFiles[] = {
        {"p.ppm", "", "rgb", 3},
        {"p.pgm", "-colorspace Gray", "gray", 1},
        {"p.pam", "-alpha on -channel A -fx 0.5 +channel", "rgba", 4},
    };
    for (const auto& f : kFiles) {
        SCOPED_TRACE(f.file);
        // The second convert reads the file the first one wrote and puts out bare samples without
        // a header. The comparison is thus with ImageMagick's reading of that very file, not with
        // the source picture. A failure of either fails the command.
        const std::string command = "cd '" + d.string() + "' && convert " + source + " " + f.options +
                                    " -depth 8 " + f.file + " && convert " + f.file + " -depth 8 " + f.raw +
                                    ":" + f.file + ".raw";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        // All three kinds are accepted, so the depth found comes from the file and not from a
        // restriction.
        const NetpbmPicture picture = Velkgen::Tools::ReadNetpbmFile(d / f.file, Forms(true, true, true));
        EXPECT_EQ(picture.width, 7);
        EXPECT_EQ(picture.height, 5);
        EXPECT_EQ(picture.depth, f.depth);
        const std::string raw = testing_files::ReadFile(d / (std::string(f.file) + ".raw"));
        EXPECT_EQ(std::string(picture.samples.begin(), picture.samples.end()), raw);
    }
    // The writers' readers on the same files.
    const Velkgen::HnmTool::RgbPicture rgb = Velkgen::HnmTool::ReadPpm((d / "p.ppm").string());
    EXPECT_EQ(std::string(rgb.rgb.begin(), rgb.rgb.end()), testing_files::ReadFile(d / "p.ppm.raw"));
    // The PAM was given an alpha of one half, so a reader that dropped alpha or set it to opaque
    // would differ from the raw samples.
    const Velkgen::SprTool::RgbaPicture rgba = Velkgen::SprTool::ReadPicture((d / "p.pam").string());
    EXPECT_EQ(std::string(rgba.rgba.begin(), rgba.rgba.end()), testing_files::ReadFile(d / "p.pam.raw"));
}

// A picture costs its file's bytes once: the header is read in place and the samples kept where they lie.
TEST(Netpbm, APictureCostsItsFileOnce) {
    testing_files::TempFolder folder;
    const fs::path path = folder.Path() / "wide.ppm";
    // This makes 16384 * 2048 * 3 = 100663296 bytes of samples, so much that a second copy stands
    // out clearly from the small allocations around it.
    constexpr int kWidth = 16384, kHeight = 2048;
    constexpr std::uint64_t kSamples = std::uint64_t{kWidth} * kHeight * 3;
    {
        const std::string header =
            "P6\n" + std::to_string(kWidth) + " " + std::to_string(kHeight) + "\n255\n";
        // The string is freed at the end of this block, so the test's own copy is not held while
        // the reading is measured.
        std::string bytes = header;
        // The fill is not zero, so the check of the last sample below tells bytes read from the
        // file from a buffer that was only cleared.
        bytes.resize(header.size() + kSamples, '\x5a');
        testing_files::WriteFile(path, bytes);
    }
    // The order matters: the peak is reset after the file is written, then noted, and only then is
    // the picture read. Without the reset, the peak of writing the file could hide the growth.
    peak_memory::ResetPeak();
    const std::uint64_t before = peak_memory::PeakBytes();
    const Velkgen::HnmTool::RgbPicture picture = Velkgen::HnmTool::ReadPpm(path.string());
    const std::uint64_t grown = peak_memory::PeakBytes() - before;
    // This stops the test on a wrong size, so that back() is not called on an empty picture.
    ASSERT_EQ(picture.rgb.size(), kSamples);
    EXPECT_EQ(picture.rgb.back(), 0x5a);
    // A peak of 0 means that it is not known. The skip comes after the checks of the samples, so
    // those count on such a system too.
    if (before == 0)
        GTEST_SKIP() << "the system does not tell the peak";
    // The file once, and the sanitizer's shadow of it; a second buffer of the samples would double it.
    EXPECT_LT(grown, kSamples + kSamples * 2 / 5) << "the picture took " << grown << " bytes";
}

} // namespace
