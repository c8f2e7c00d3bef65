// Pictures with transparent and half-transparent areas, made by ImageMagick, written into a bank by the
// writer, loaded by the library and drawn by the blitter in each of the sprite layer's modes onto a known
// background: compared with ImageMagick's own composite of the same picture.
#include "engine/media/spr.h"
#include "tests/engine/media/spr_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace Velkgen {
namespace spr_roundtrip {

using namespace spr_testing;

// Checks the sprite layer's plain, half and lit drawing against ImageMagick. SetUp makes a sprite
// and a background, rounds their colours to 5-bit levels and writes both as PAM files. The test
// builds a bank from that same sprite, loads it once for each screen format, and for each mode
// fills a screen, draws, and compares every pixel with what Composite returns. Both sides are
// brought to 5 bits a component before they are compared.
constexpr const char* kConvert = "/usr/bin/convert";
// The sprite is 40 by 30, so at (7, 5) it ends before column 47 and row 35: nothing is clipped,
// and background is left on each side to show stray pixels.
constexpr int kWidth = 64, kHeight = 48, kLeft = 7, kTop = 5;

int RunCommand(const std::string& command) {
    return std::system(command.c_str());
}

// The stream closes on return, so the file is complete before a command reads it.
void WritePam(const std::string& path, const SprTool::RgbaPicture& picture) {
    std::ofstream out(path, std::ios::binary);
    out << "P7\nWIDTH " << picture.width << "\nHEIGHT " << picture.height
        << "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    out.write(reinterpret_cast<const char*>(picture.rgba.data()),
              static_cast<std::streamsize>(picture.rgba.size()));
}

// 5 bits to 8 the way ImageMagick scales depths.
int Expand5(int value) {
    return (value * 255 + 15) / 31;
}
// Rounds 0..255 to the nearest of levels + 1 steps. With 31 levels it undoes Expand5: 16 expands
// to 4095 / 31 = 132, and 4219 / 255 gives 16 again.
int Quantize(int value, int levels) {
    return (value * levels + 127) / 255;
}

class SprRoundTripTest : public BlitterTest {
protected:
    void SetUp() override {
        BlitterTest::SetUp();
        ASSERT_TRUE(std::filesystem::exists(kConvert));
        dir_ = folder_.Path().string() + "/";
        // The sprite: a colour gradient whose alpha runs from opaque on the left to clear on the right,
        // with an opaque band, a clear hole and a transparent border; colours put on the 5-bit grid.
        ASSERT_EQ(
            RunCommand(
                std::string(kConvert) + " -size 40x30 gradient:'#F0C020'-'#2040F0' " +
                "\\( -size 30x40 gradient:white-black -rotate -90 -fill white -draw 'rectangle 0,0 6,29' " +
                "-fill black -draw 'rectangle 22,8 27,16' -draw 'rectangle 0,27 39,29' \\) " +
                "-alpha off -compose CopyOpacity -composite -depth 8 '" + dir_ + "raw.pam'"),
            0);
        sprite_ = SprTool::ReadPicture(dir_ + "raw.pam");
        // Every fourth byte is alpha and keeps its 8 bits. Colours are rounded before the picture
        // goes to either side, so opaque pixels can be compared exactly: 240 becomes level 29,
        // stored as 239.
        for (std::size_t i = 0; i < sprite_.rgba.size(); ++i)
            if (i % 4 != 3)
                sprite_.rgba[i] = static_cast<std::uint8_t>(Expand5(Quantize(sprite_.rgba[i], 31)));
        WritePam(dir_ + "sprite.pam", sprite_);
        // The background: a pattern on the 5-bit grid.
        SprTool::RgbaPicture background(kWidth, kHeight);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                std::uint8_t* p = background.At(x, y);
                p[0] = static_cast<std::uint8_t>(Expand5((x * 3 + y) % 32));
                p[1] = static_cast<std::uint8_t>(Expand5((y * 5) % 32));
                p[2] = static_cast<std::uint8_t>(Expand5(31 - (x + y) % 32));
                p[3] = 255;
            }
        WritePam(dir_ + "background.pam", background);
        background_ = background;
    }

    // ImageMagick's composite of the sprite, changed by the given options, over the background.
    SprTool::RgbaPicture Composite(const std::string& spriteOptions) {
        // EXPECT is used below because ASSERT needs a function that returns void. The brackets in
        // the command keep the options on the sprite; without them they would change the
        // background too. Each call overwrites the same file, so the picture is read back at once.
        const std::string out = dir_ + "composite.pam";
        EXPECT_EQ(RunCommand(std::string(kConvert) + " '" + dir_ + "background.pam' \\( '" + dir_ +
                             "sprite.pam' " + spriteOptions + " \\) -geometry +" + std::to_string(kLeft) +
                             "+" + std::to_string(kTop) + " -compose Over -composite -alpha off -depth 8 '" +
                             out + "'"),
                  0);
        return SprTool::ReadPicture(out);
    }

    testing_files::TempFolder folder_;
    std::string dir_;
    SprTool::RgbaPicture sprite_, background_;
};

TEST_F(SprRoundTripTest, EveryModeMatchesImageMagick) {
    struct Format {
        SprFormatDescriptor descriptor;
        bool rgb565;
    } formats[] = {{kSprRgb555, false}, {kSprRgb565, true}};
    struct Mode {
        const char* name;
        // Adding 16.129 percent of 255 gives about 41.1, which is 5 * 255 / 31: the same change as
        // the 5 passed to Spr_Ecl.
        const char* imageMagick;
    } modes[] = {
        {"normal", ""},
        {"half", "-channel A -evaluate multiply 0.5 +channel"},
        {"lit", "-channel R -evaluate add 16.129% +channel"}, // five 5-bit steps of red
    };
    SprTool::BankSprite sprite;
    sprite.picture = sprite_;
    // The position goes into the bank, and the draws ask for it with kSprStoredPosition. It has to
    // agree with the -geometry offset in Composite.
    sprite.x = kLeft;
    sprite.y = kTop;
    const std::vector<std::uint8_t> file = SprTool::BuildBank({sprite}, {});
    WriteFile(dir_ + "bank.spr", file);
    // The bank is written by its full path but loaded by its bare name, so this object must live
    // until the last Spr_Load.
    testing_files::WorkingFolder work(folder_.Path());

    for (const Format& format : formats) {
        Spr_Unload();
        Start(format.descriptor);
        std::vector<std::uint8_t> buffer(file.size());
        ASSERT_EQ(Spr_Load("bank.spr", SprBank_From(buffer.data()), buffer.size()), 0);
        for (const Mode& mode : modes) {
            Screen screen(kWidth, kHeight);
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x) {
                    const std::uint8_t* p = background_.At(x, y);
                    const int r = Quantize(p[0], 31), g = Quantize(p[1], 31), b = Quantize(p[2], 31);
                    // RGB565 has six bits of green, so the 5-bit level is shifted one further and
                    // the lowest green bit stays 0: level 20 is stored as 40 of 63.
                    screen.pixels[static_cast<std::size_t>(y * kWidth + x)] =
                        format.rgb565 ? static_cast<std::uint16_t>(r << 11 | g << 6 | b) : Rgb555(r, g, b);
                }
            const std::vector<std::uint16_t> before = screen.pixels;
            SprDest dest = screen.Dest();
            const std::string name = mode.name;
            const SprBankData* bank = SprBank_From(buffer.data());
            // Any name other than normal and half reaches Spr_Ecl, so a new mode needs a branch of
            // its own here.
            const int result = name == "normal" ? Spr_Aff(bank, &dest, kSprStoredPosition, 0, 0)
                               : name == "half" ? Spr_AffTrs50(bank, &dest, kSprStoredPosition, 0, 0)
                                                : Spr_Ecl(bank, &dest, kSprStoredPosition, 0, 0, 5, 0, 0);
            ASSERT_EQ(result, 0) << name;
            const SprTool::RgbaPicture expected = Composite(mode.imageMagick);
            int blended = 0, worst = 0;
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x) {
                    const std::size_t i = static_cast<std::size_t>(y * kWidth + x);
                    const std::uint16_t ours = screen.pixels[i];
                    const bool onSprite =
                        x >= kLeft && x < kLeft + sprite_.width && y >= kTop && y < kTop + sprite_.height;
                    // Pixels off the sprite count as alpha 0, so the check below also catches
                    // drawing past its edges.
                    const int alpha = onSprite ? sprite_.At(x - kLeft, y - kTop)[3] : 0;
                    if (alpha < 8) { // transparent (below the first level): the background untouched
                        ASSERT_EQ(ours, before[i]) << name << " at " << x << "," << y;
                        continue;
                    }
                    // The sixth green bit is dropped, which leaves three 5-bit levels in either
                    // format.
                    const int got[3] = {format.rgb565 ? ours >> 11 : (ours >> 10) & 31,
                                        format.rgb565 ? (ours >> 6) & 31 : (ours >> 5) & 31, ours & 31};
                    const std::uint8_t* e = expected.At(x, y);
                    for (int c = 0; c < 3; ++c) {
                        const int want = Quantize(e[c], 31);
                        const int difference = std::abs(got[c] - want);
                        // Half mode blends even pixels of alpha 255, so those get the tolerance
                        // below instead of an exact match.
                        if (alpha == 255 && name != "half") {
                            ASSERT_EQ(got[c], want)
                                << name << " opaque at " << x << "," << y << " component " << c;
                        } else {
                            // Lit pixels of the first level (alphas 8 to 15, a level apart by half) may
                            // stray one step more.
                            const int allowed = name == "lit" && alpha < 16 ? 2 : 1;
                            ASSERT_LE(difference, allowed)
                                << name << " blended at " << x << "," << y << " component " << c << " alpha "
                                << alpha << " got " << got[c] << " want " << want;
                            worst = std::max(worst, difference);
                            ++blended;
                        }
                    }
                }
            // This counts components, three to a pixel, so the limit means more than 100 pixels.
            EXPECT_GT(blended, 300) << name; // the picture really has half-transparent areas
            // Recorded under names such as lit565_worst, so the largest difference can be read
            // from the test report even when the test passes.
            RecordProperty(std::string(name) + (format.rgb565 ? "565" : "555") + "_worst", worst);
        }
    }
}

} // namespace spr_roundtrip
} // namespace Velkgen
