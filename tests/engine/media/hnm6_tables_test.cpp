// The fixed tables of the HNM6 coder, checked against their definitions and, where it has the same
// thing, against libjpeg.
#include "engine/media/hnm6_tables.h"
#include "engine/media/hnm6_transform.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <vector>

namespace Velkgen {
namespace {

TEST(Hnm6Tables, SpiralRunsInwardFromTheOuterCornerAndCoversTheSquareOnce) {
    const auto& s = Hnm6SpiralTable();
    struct {
        int index, dx, dy;
    } cases[] = {
        {4095, 32, 32},   {4094, 31, 32},   {4033, -30, 32}, // first run: dx - 1
        {4032, -31, 32},  {3970, -31, -30},                  // second run: dy - 1
        {3969, -31, -31},                                    // third run starts
        {3843, 31, 31},                                      // the next ring starts one step in
        {3, 1, 1},        {2, 0, 1},        {1, 0, 0},       {0, 1, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(s[c.index].dx, c.dx) << c.index;
        EXPECT_EQ(s[c.index].dy, c.dy) << c.index;
    }
    std::set<std::pair<int, int>> seen;
    for (int i = 0; i < 4096; ++i) {
        ASSERT_GE(s[i].dx, -31);
        ASSERT_LE(s[i].dx, 32);
        ASSERT_GE(s[i].dy, -31);
        ASSERT_LE(s[i].dy, 32);
        seen.insert({s[i].dx, s[i].dy});
        ASSERT_EQ(Hnm6SpiralCode(s[i].dx, s[i].dy), i);
    }
    EXPECT_EQ(seen.size(), 4096u);
    EXPECT_EQ(Hnm6SpiralCode(-32, 0), -1);
    EXPECT_EQ(Hnm6SpiralCode(0, 33), -1);
}

TEST(Hnm6Tables, SmallVectorWindows) {
    struct {
        int index;
        Hnm6Vector nearWindow, selfWindow;
    } cases[] = {
        {0, {31, 31}, {63, 6}},
        {4095, {-32, -32}, {-64, -25}},
        {64 * 31 + 31, {0, 0}, {-32, -9}}, // 2015 & 127 = 95, 2015 >> 7 = 15
        {(6 << 7) | 63, {31 - 63, 31 - 12}, {0, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Hnm6NearWindow(c.index).dx, c.nearWindow.dx) << c.index;
        EXPECT_EQ(Hnm6NearWindow(c.index).dy, c.nearWindow.dy) << c.index;
        EXPECT_EQ(Hnm6SelfWindow(c.index).dx, c.selfWindow.dx) << c.index;
        EXPECT_EQ(Hnm6SelfWindow(c.index).dy, c.selfWindow.dy) << c.index;
    }
}

TEST(Hnm6Tables, QualityTables) {
    const Hnm6Quantisers q75 = Hnm6QuantisersForQuality(75);
    EXPECT_EQ(std::vector<int>(q75.luminance.begin(), q75.luminance.begin() + 8),
              (std::vector<int>{8, 8, 8, 8, 12, 20, 26, 31}));
    for (int quality : {99, 100}) {
        const Hnm6Quantisers q = Hnm6QuantisersForQuality(quality);
        EXPECT_TRUE(std::all_of(q.luminance.begin(), q.luminance.end(), [](int v) { return v == 8; }))
            << quality;
        EXPECT_TRUE(std::all_of(q.chrominance.begin(), q.chrominance.end(), [](int v) { return v == 8; }));
    }
    const Hnm6Quantisers q50 = Hnm6QuantisersForQuality(50);
    EXPECT_TRUE(std::equal(q50.luminance.begin(), q50.luminance.end(), kHnm6BaseLuminance.begin()));
    EXPECT_TRUE(std::equal(q50.chrominance.begin(), q50.chrominance.end(), kHnm6BaseChrominance.begin()));
    const Hnm6Quantisers q1 = Hnm6QuantisersForQuality(1);
    EXPECT_TRUE(std::all_of(q1.luminance.begin(), q1.luminance.end(), [](int v) { return v == 255; }));

    // Dequantisers are by scan position, with the transform's scale factors in.
    const auto& aan = Hnm6ScaleFactors();
    EXPECT_EQ(aan[0], 16384);
    EXPECT_EQ(aan[4 * 8 + 4], 16384); // f(4)^2 = 1
    EXPECT_EQ(aan[9], 31521);         // 16384 x 2 cos^2(pi / 16)
    const Hnm6Dequantisers d75 = Hnm6DequantisersForQuality(75);
    for (int i = 0; i < 64; ++i) {
        const int k = kHnm6ZigZag[i];
        EXPECT_EQ(d75.luminance[i], (q75.luminance[k] * aan[k]) >> 13) << i;
        EXPECT_EQ(d75.chrominance[i], (q75.chrominance[k] * aan[k]) >> 13) << i;
    }
}

TEST(Hnm6Tables, QualityOfTheFrameField) {
    struct {
        std::int32_t field;
        int quality;
    } cases[] = {{0, 1}, {INT32_MIN, 1}, {1, 1}, {-1, 1}, {75, 75}, {-75, 75}, {101, 100}, {INT32_MAX, 100}};
    for (const auto& c : cases)
        EXPECT_EQ(Hnm6QualityOfField(c.field), c.quality) << c.field;
    // Quality 0 would divide by zero: it gives the tables of quality 1.
    EXPECT_EQ(Hnm6QuantisersForQuality(0).luminance, Hnm6QuantisersForQuality(1).luminance);
}

// libjpeg's quality scaling, after the lower limit of 8, gives the same quantisers at every quality.
TEST(Hnm6Tables, QuantisersMatchLibjpegAtEveryQuality) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    cinfo.in_color_space = JCS_RGB;
    cinfo.input_components = 3;
    jpeg_set_defaults(&cinfo);
    for (int quality = 1; quality <= 100; ++quality) {
        jpeg_set_quality(&cinfo, quality, TRUE);
        const Hnm6Quantisers ours = Hnm6QuantisersForQuality(quality);
        for (int k = 0; k < 64; ++k) {
            ASSERT_EQ(ours.luminance[k], std::max<int>(8, cinfo.quant_tbl_ptrs[0]->quantval[k]))
                << "quality " << quality << " index " << k;
            ASSERT_EQ(ours.chrominance[k], std::max<int>(8, cinfo.quant_tbl_ptrs[1]->quantval[k]))
                << "quality " << quality << " index " << k;
        }
    }
    jpeg_destroy_compress(&cinfo);
}

// A JPEG file stores its quantiser in scan order: a table whose natural entry k is k + 1 reads back, in
// the file's DQT segment, as the scan order plus one.
TEST(Hnm6Tables, ZigZagOrderIsTheOneLibjpegWrites) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    jpeg_mem_dest(&cinfo, &out, &outSize);
    cinfo.image_width = 8;
    cinfo.image_height = 8;
    cinfo.input_components = 1;
    cinfo.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&cinfo);
    unsigned int natural[64];
    for (int k = 0; k < 64; ++k)
        natural[k] = static_cast<unsigned>(k + 1);
    jpeg_add_quant_table(&cinfo, 0, natural, 100, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    unsigned char row[8] = {};
    for (int y = 0; y < 8; ++y) {
        JSAMPROW rows[1] = {row};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);

    const std::vector<unsigned char> file(out, out + outSize);
    std::free(out);
    std::size_t at = 2;
    std::vector<int> stored;
    while (at + 4 <= file.size() && file[at] == 0xFF) {
        const int marker = file[at + 1];
        const std::size_t length = static_cast<std::size_t>(file[at + 2] << 8 | file[at + 3]);
        if (marker == 0xDB) {
            ASSERT_EQ(file[at + 4], 0) << "8-bit table 0";
            for (int i = 0; i < 64; ++i)
                stored.push_back(file[at + 5 + i] - 1);
            break;
        }
        at += 2 + length;
    }
    ASSERT_EQ(stored.size(), 64u);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(stored[i], kHnm6ZigZag[i]) << "scan position " << i;
}

// The integer transform against a double-precision inverse DCT of the same dequantised block. Where a
// block has only frequencies 0 and 4, the butterflies need no multiplier and the two agree up to the
// dequantisers' rounding. Elsewhere the integer transform uses 3/2, 30/16, 17/16 and 40/16 for the
// irrational multipliers; over blocks of the size pictures give it stays within 8 sample levels, with
// a root mean square difference within 1.5.
TEST(Hnm6Transform, IntegerInverseTransformFollowsTheExactOne) {
    const double pi = std::acos(-1.0);
    const Hnm6Quantisers q = Hnm6QuantisersForQuality(75);
    const Hnm6Dequantisers d = Hnm6DequantisersForQuality(75);
    struct Case {
        const char* name;
        std::vector<int> scanPositions; // where coded values may stand, besides position 0
        int largest;                    // of the values there
        double worst, rms;
    } cases[] = {
        {"frequencies 0 and 4 only", {14, 10, 39}, 20, 0.25, 0.1}, // natural 4, 32, 36
        {"picture-like blocks",
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24},
         6,
         8.0,
         1.5},
    };
    for (const Case& c : cases) {
        std::mt19937 random(5);
        double worst = 0, squares = 0;
        int samples = 0;
        for (int trial = 0; trial < 400; ++trial) {
            int coded[64] = {};
            coded[0] = std::uniform_int_distribution<int>(-100, 100)(random);
            const int count = std::uniform_int_distribution<int>(0, 12)(random);
            for (int n = 0; n < count; ++n)
                coded[c.scanPositions[random() % c.scanPositions.size()]] =
                    std::uniform_int_distribution<int>(-c.largest, c.largest)(random);

            alignas(32) std::int32_t values[64] = {};
            double exact[64] = {};
            std::uint32_t mask = 0x101;
            for (int i = 0; i < 64; ++i) {
                const int k = kHnm6ZigZag[i];
                values[k] = coded[i] * d.luminance[i];
                if (i > 0 && coded[i] != 0)
                    mask |= (1u << (k & 7)) | (0x100u << (k >> 3));
                exact[k] = coded[i] * q.luminance[k];
            }
            Hnm6InverseTransform(values, mask);
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x) {
                    double s = 0;
                    for (int u = 0; u < 8; ++u)
                        for (int v = 0; v < 8; ++v) {
                            const double cu = u == 0 ? std::sqrt(0.5) : 1, cv = v == 0 ? std::sqrt(0.5) : 1;
                            s += cu * cv * exact[u * 8 + v] * std::cos((2 * y + 1) * u * pi / 16) *
                                 std::cos((2 * x + 1) * v * pi / 16);
                        }
                    const double diff = values[y * 8 + x] / 16.0 - s / 4;
                    worst = std::max(worst, std::fabs(diff));
                    squares += diff * diff;
                    ++samples;
                }
        }
        const double rms = std::sqrt(squares / samples);
        std::printf("inverse transform, %s: worst %.3f, rms %.3f sample levels\n", c.name, worst, rms);
        EXPECT_LE(worst, c.worst) << c.name;
        EXPECT_LE(rms, c.rms) << c.name;
    }
}

} // namespace
} // namespace Velkgen
