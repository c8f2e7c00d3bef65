/*
 * Installs font files by data name and checks which face a request then finds, how large it comes
 * out and which pixels it sets. Installed fonts are shared by the whole process and counted per
 * file, so a face can be created only while an installation of it remains. The fixture therefore
 * copies known fonts into a temporary folder before each test and removes whatever is still
 * installed afterwards. Expected sizes are worked out from the design units of the Liberation Sans
 * face.
 */
#include "platform/font.h"
#include "tests/platform/system_fonts.h"
#include "tests/platform/temp_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

using platform::AddFontResource;
using platform::Font;
using platform::RemoveFontResource;
using testing_files::CopyFont;

class PlatformFontTest : public testing::Test {
protected:
    // The files' names do not match the faces inside them: "Arial.ttf" holds Liberation Sans. A
    // test that asks for "Liberation Sans" therefore shows that the family is read from the font
    // and not from the file name.
    PlatformFontTest() : work_(folder_.Path()) {
        CopyFont(testing_files::kLiberationSans, folder_ / "loc/Arial.ttf");
        CopyFont(testing_files::kLiberationSansBold, folder_ / "loc/ArialBd.ttf");
        CopyFont(testing_files::kDejaVuSans, folder_ / "loc/DejaVu.ttf");
        testing_files::WriteFile(folder_ / "loc/NotAFont.ttf", "not a font at all");
    }
    // A file may have been installed several times, so each name is removed until the call returns
    // false. This body runs before the members are destroyed, while the copied files are still in
    // place.
    ~PlatformFontTest() override {
        // Every installation a test made is taken back, so that tests do not see each other's fonts.
        for (const char* name : {"loc\\Arial.ttf", "loc\\ArialBd.ttf", "loc\\DejaVu.ttf"})
            while (RemoveFontResource(name)) {
            }
    }

    testing_files::TempFolder folder_;
    testing_files::WorkingFolder work_;
};

TEST_F(PlatformFontTest, InstallationsAreCountedPerFile) {
    EXPECT_EQ(AddFontResource("loc\\Missing.ttf"), 0);
    EXPECT_EQ(AddFontResource("loc\\NotAFont.ttf"), 0);
    EXPECT_FALSE(RemoveFontResource("loc\\NotAFont.ttf"));

    // Each call returns the 1 face it added, not a running total; the count behind it is now one,
    // and two after the next line.
    EXPECT_EQ(AddFontResource("loc\\Arial.ttf"), 1);
    EXPECT_EQ(AddFontResource("LOC\\arial.TTF"), 1); // the same file, spelt otherwise
    EXPECT_TRUE(RemoveFontResource("loc\\Arial.ttf"));
    // Two installations less one leaves the face available. The empty file name rules out the
    // fallback, so the family alone must find it.
    EXPECT_NE(Font::Create(21, 0, "Liberation Sans", ""), nullptr) << "one installation is left";
    EXPECT_TRUE(RemoveFontResource("loc\\ARIAL.ttf"));
    EXPECT_FALSE(RemoveFontResource("loc\\Arial.ttf"));
    // With the count at zero, naming the file as the fallback does not help either: it has to be
    // installed, not merely present on disk.
    EXPECT_EQ(Font::Create(21, 0, "Liberation Sans", "loc\\Arial.ttf"), nullptr);
}

TEST_F(PlatformFontTest, AFileIsRefusedWithItsReason) {
    const std::string dejavu = testing_files::ReadFile(folder_ / "loc/DejaVu.ttf");
    testing_files::WriteFile(folder_ / "loc/Empty.ttf", "");
    // Cut at its middle: the table directory is whole, the tables at its end are not (FreeType opens it).
    testing_files::WriteFile(folder_ / "loc/Cut.ttf", dejavu.substr(0, dejavu.size() / 2));
    // The last byte only: the table that ends the file runs one byte past it.
    testing_files::WriteFile(folder_ / "loc/Short.ttf", dejavu.substr(0, dejavu.size() - 1));
    // The reasons are matched as substrings. For the two cut files the text stops at the opening
    // bracket, so the details that follow are left open.
    const struct {
        const char* file;
        const char* why;
    } cases[] = {
        {"loc\\Missing.ttf", "it cannot be opened: No such file or directory"},
        {"loc\\Empty.ttf", "it is empty"},
        {"loc\\NotAFont.ttf", "it holds no scalable font FreeType can open"},
        {"loc\\Cut.ttf", "runs past its end ("},
        {"loc\\Short.ttf", "runs past its end ("},
    };
    for (const auto& c : cases) {
        std::string why;
        EXPECT_EQ(AddFontResource(c.file, &why), 0) << c.file;
        EXPECT_THAT(why, testing::HasSubstr(c.why)) << c.file;
        // A refused file must leave no installation behind, or there would be something here to
        // remove.
        EXPECT_FALSE(RemoveFontResource(c.file)) << c.file;
    }
    // On success the reason is left as it was, so a caller should go by the returned count and not
    // by whether the string is empty.
    std::string why = "untouched";
    EXPECT_EQ(AddFontResource("loc\\DejaVu.ttf", &why), 1);
    EXPECT_EQ(why, "untouched");
}

TEST_F(PlatformFontTest, TypefacesAreFoundByFamilyWithTheOwnFileAsFallback) {
    ASSERT_EQ(AddFontResource("loc\\ArialBd.ttf"), 1);
    ASSERT_EQ(AddFontResource("loc\\Arial.ttf"), 1);
    ASSERT_EQ(AddFontResource("loc\\DejaVu.ttf"), 1);
    const auto regular = Font::Create(21, 0, "Liberation Sans", "");
    // No installed family has this name, so the face comes from the file given with it, here the
    // bold one.
    const auto bold = Font::Create(21, 0, "TolFT_Default", "loc\\ArialBd.ttf");
    const auto lower = Font::Create(21, 0, "liberation sans", "");
    // The family is installed, so it wins over the file named beside it; otherwise this would be
    // Liberation Sans.
    const auto dejavu = Font::Create(21, 0, "DejaVu Sans", "loc\\Arial.ttf");
    const auto fallback = Font::Create(21, 0, "TolFT_Default", "loc\\DejaVu.ttf");
    // Null stands for a face not found, so all five are checked before any is used.
    ASSERT_TRUE(regular && bold && lower && dejavu && fallback);
    EXPECT_EQ(regular->FamilyName(), "Liberation Sans");
    EXPECT_EQ(lower->FamilyName(), "Liberation Sans");
    EXPECT_EQ(dejavu->FamilyName(), "DejaVu Sans");
    EXPECT_EQ(fallback->FamilyName(), "DejaVu Sans");
    // The regular face is taken though the bold one was installed first.
    const std::u32string text = U"Regular or bold";
    // The family name is the same for both weights, so the width tells them apart: the bold text
    // is wider.
    EXPECT_LT(regular->Measure(text).cx, bold->Measure(text).cx);
    EXPECT_EQ(lower->Measure(text).cx, regular->Measure(text).cx);

    // Three ways to get nothing: a fallback that is not installed, no fallback at all, and a
    // height of zero for a family that does exist.
    EXPECT_EQ(Font::Create(21, 0, "No Such Face", "loc\\NotInstalled.ttf"), nullptr);
    EXPECT_EQ(Font::Create(21, 0, "No Such Face", ""), nullptr);
    EXPECT_EQ(Font::Create(0, 0, "Liberation Sans", ""), nullptr);
}

TEST_F(PlatformFontTest, SizesFollowTheCharacterHeightAndTheAverageWidth) {
    ASSERT_EQ(AddFontResource("loc\\Arial.ttf"), 1);
    const auto normal = Font::Create(21, 0, "Liberation Sans", "");
    const auto wide = Font::Create(21, 18, "Liberation Sans", "");
    const auto small = Font::Create(11, 0, "Liberation Sans", "");
    ASSERT_TRUE(normal && wide && small);
    // The cell is the rounded screen ascent and descent of the face: 1854 and 434 of 2048 units.
    EXPECT_EQ(normal->Ascent(), 19);
    // Ascent and descent are rounded separately: 21 * 1854 / 2048 = 19.01 gives 19, 21 * 434 /
    // 2048 = 4.45 gives 4, and together they make 23.
    EXPECT_EQ(normal->Height(), 23);
    // At 11 the same sum is 9.96 and 2.33, rounded to 10 and 2.
    EXPECT_EQ(small->Height(), 12);
    EXPECT_EQ(normal->Measure(U"").cx, 0);
    // Empty text has no width but keeps the full height of a line.
    EXPECT_EQ(normal->Measure(U"").cy, 23);
    // The face's own average width (1208 of 2048 units) is about 12.4 pixels at 21; 18 stretches it.
    const std::u32string text = U"abcdefghijklmnopqrstuvwxyz";
    const double ratio = double(wide->Measure(text).cx) / normal->Measure(text).cx;
    // 21 * 1208 / 2048 = 12.39, and 18 / 12.39 = 1.45. The tolerance leaves room for advances
    // rounded to whole pixels.
    EXPECT_NEAR(ratio, 18 / (21 * 1208 / 2048.0), 0.05);
    // The requested width stretches the face sideways only.
    EXPECT_EQ(wide->Height(), normal->Height());
}

TEST_F(PlatformFontTest, DrawingSetsInkPixelsOnlyAndClips) {
    ASSERT_EQ(AddFontResource("loc\\Arial.ttf"), 1);
    const auto font = Font::Create(21, 0, "Liberation Sans", "");
    ASSERT_TRUE(font);
    constexpr std::uint16_t kBackground = 0x1234, kInk = 0xf800;
    // The pitch is counted in pixels and is 8 more than the width. Those spare columns belong to
    // no visible pixel, so ink found in them betrays drawing past the right edge.
    constexpr int kWidth = 40, kHeight = 30, kPitch = 48;
    std::vector<std::uint16_t> pixels(kPitch * kHeight, kBackground);
    const platform::PixelTarget16 target{pixels.data(), kPitch, kWidth, kHeight};

    font->Draw(target, 2, 3, U"H", kInk);
    std::set<std::uint16_t> seen(pixels.begin(), pixels.end());
    EXPECT_EQ(seen, (std::set<std::uint16_t>{kBackground, kInk})) << "no shade between ink and background";
    // The start values lie outside the rows on the opposite side, so the first ink pixel replaces
    // both.
    int ink = 0, top = kHeight, bottom = -1;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kPitch; ++x)
            if (pixels[y * kPitch + x] == kInk) {
                ++ink;
                // The text starts at x = 2, so its ink must end within its measured width from
                // there.
                EXPECT_LT(x, 2 + font->Measure(U"H").cx);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    EXPECT_GT(ink, 20);
    // A capital stands on the baseline, ascent pixels below the top of the cell, and reaches about 0.7 em.
    EXPECT_EQ(bottom, 3 + font->Ascent() - 1);
    // 0.7 of 21 pixels is 14.7, so 15 rows give or take one.
    EXPECT_NEAR(bottom - top + 1, 15, 1);

    // Text running off every edge, and a target without pixels: only what lies inside is touched.
    std::fill(pixels.begin(), pixels.end(), kBackground);
    // The first two positions cross the left and top, then the right and bottom edges. The next
    // two lie wholly outside, and the last would overflow if a glyph's offset were added to it in
    // 32 bits without care.
    for (auto [x, y] : {std::pair{-10, -12}, {30, 20}, {-1000, 5}, {5, 1000}, {INT32_MIN, INT32_MAX}})
        font->Draw(target, x, y, U"WWW", kInk);
    for (int y = 0; y < kHeight; ++y)
        for (int x = kWidth; x < kPitch; ++x)
            ASSERT_EQ(pixels[y * kPitch + x], kBackground) << "outside the width at " << x << "," << y;
    // Some ink must remain from the texts that overlap the target, so skipping every clipped text
    // would not pass.
    EXPECT_NE(std::count(pixels.begin(), pixels.end(), kInk), 0);
    // A default target has no pixels; the call only has to return.
    font->Draw(platform::PixelTarget16{}, 0, 0, U"W", kInk);
}

} // namespace
