// Depth-buffer images: the header and row helpers, and loading into z-buffers of every depth format.
#include "tests/engine/tol3d/tol3d_fixture.h"

#include "engine/3d/convert.h"
#include "engine/pipeline/zbuffer_file.h"
#include "engine/tol3d/zbuffer.h"
#include "platform/file.h"
#include "tools/zbf/zbf_writer.h"

#include <gmock/gmock.h>

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <random>
#include <sstream>

namespace tol3d_testing {
namespace {

using testing::ElementsAre;

// Writes small depth images, loads them and compares the z-buffer pixels with values worked out
// here. The header and row helpers are first run on a memory stream, then Load_zbuffer is run on
// files, where rasterizerTR.zBufferDepthBits, set before the load, picks the destination's format.
// Most images use these six depths as 3 x 2 pixels; each is exact in binary, so results can be
// compared bit for bit, and 0 and 1 cover the ends of the range. The remaining tests cover damaged
// headers and files that are absent, empty or do not open.
constexpr float kSix[6] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 0.125f};

// Joins the bytes low byte first, so 16-bit and 32-bit formats share one reader. Pixels wider than
// 4 bytes would shift past the result.
std::uint32_t Pixel(const CSurface& s, std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* p = s.Row(y) + std::size_t{x} * s.BytesPerPixel();
    std::uint32_t v = 0;
    for (std::uint32_t i = 0; i < s.BytesPerPixel(); ++i)
        v |= std::uint32_t{p[i]} << (8 * i);
    return v;
}

class ZBufferTest : public Tol3DTest {
protected:
    static std::string Path(const std::string& name) { return TolFile_GetPath3d(name); }
    // Writes directly into the drive's folder on the host and returns the path under which the
    // engine finds the same file.
    std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
        testing_files::WriteFile(drive_ + "/Datas_T2/3D/" + name, std::string(bytes.begin(), bytes.end()));
        return Path(name);
    }
};

TEST_F(ZBufferTest, HelpersReadTheHeaderAndRows) {
    Tools::ZbfLeadingBytes leading;
    // Each byte holds its offset plus one, so a field's value shows where it was read from:
    // 0x100f0e0d in vector.x means offsets 12 to 15.
    for (std::size_t i = 0; i < leading.size(); ++i)
        leading[i] = static_cast<std::uint8_t>(i + 1);
    const std::vector<std::uint8_t> bytes = Tools::EncodeZbf(3, 2, kSix, leading);
    // 36 header bytes, of which the last 8 are width and height, then one 4-byte float per pixel.
    ASSERT_EQ(bytes.size(), 36u + 4 * 3 * 2);
    std::istringstream stream(std::string(bytes.begin(), bytes.end()));
    ZBufferFileHeader header;
    Load_zbuffer_ReadHeader(stream, header);
    EXPECT_EQ(header.values[0], 0x04030201u);
    EXPECT_EQ(header.value, 0x1c1b1a19u);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(header.vector.x), 0x100f0e0du);
    EXPECT_EQ(header.width, 3);
    EXPECT_EQ(header.height, 2);
    CSystemMemorySurface surface;
    surface.Create(3, 2, Load_zbuffer_Format());
    EXPECT_EQ(surface.format, Named(kFormatD32));
    {
        // The rows continue where the header read left the stream, so the two calls must come in
        // this order. The block ends the lock before the pixels are inspected.
        SurfaceLock lock(surface, kSurfaceLockReadWrite);
        Load_zbuffer_ReadRows(stream, header, surface);
    }
    for (std::uint32_t i = 0; i < 6; ++i)
        EXPECT_EQ(Pixel(surface, i % 3, i / 3), std::bit_cast<std::uint32_t>(kSix[i])) << i;

    // Ten bytes: the sizes stay 0 and no row is read.
    const std::vector<std::uint8_t> ten(bytes.begin(), bytes.begin() + 10);
    std::istringstream shortStream(std::string(ten.begin(), ten.end()));
    ZBufferFileHeader empty;
    Load_zbuffer_ReadHeader(shortStream, empty);
    EXPECT_EQ(empty.values[0], 0x04030201u);
    // Ten bytes cover values[0] and values[1] but only half of values[2], and a field that is cut
    // short stays 0.
    EXPECT_EQ(empty.values[2], 0u);
    EXPECT_EQ(empty.width, 0);
    EXPECT_EQ(empty.height, 0);
}

TEST_F(ZBufferTest, LoadsIntoEveryDepthFormat) {
    const std::string path = Write("six.zbf", Tools::EncodeZbf(3, 2, kSix));
    const struct {
        std::uint32_t depthBits;
        std::uint32_t format;
    } cases[] = {{0x106, kFormatZ32}, {0x86, kFormatZ16}, {0x206, kFormatD16}, {0x406, kFormatD32}};
    CSystemMemorySurface d32;
    d32.Create(3, 2, Named(kFormatD32));
    // The rows are copied one at a time because a surface row may be longer than its 12 bytes of
    // pixels.
    std::memcpy(d32.Row(0), kSix, 12);
    std::memcpy(d32.Row(1), kSix + 3, 12);
    for (const auto& c : cases) {
        rasterizerTR.zBufferDepthBits = c.depthBits;
        CSystemMemorySurface destination;
        Load_zbuffer(path, destination);
        ASSERT_EQ(destination.format, Named(c.format)) << c.format;
        ASSERT_EQ(destination.width, 3u);
        ASSERT_EQ(destination.height, 2u);
        CSystemMemorySurface expected;
        expected.Create(3, 2, Named(c.format));
        // The engine's own conversion gives the reference for all four formats. The formulas
        // further down check three of them independently; D16 is compared with the conversion
        // alone.
        ConvertSurface(expected, d32);
        for (std::uint32_t i = 0; i < 6; ++i) {
            const std::uint32_t got = Pixel(destination, i % 3, i / 3);
            EXPECT_EQ(got, Pixel(expected, i % 3, i / 3)) << c.format << " pixel " << i;
            if (c.format == kFormatZ32) {
                // Z32 scales by 2 to the power 31 and truncates: 0.25 becomes 0x20000000 and 0.125
                // becomes 0x10000000.
                const double fixed = std::trunc(double(kSix[i]) * 2147483648.0);
                // 1.0 does not fit: the processor's conversion gives 0x80000000.
                EXPECT_EQ(got, fixed >= 2147483648.0 ? 0x80000000u : static_cast<std::uint32_t>(fixed)) << i;
            } else if (c.format == kFormatZ16) {
                // Scaled by 65535 and truncated, so 0.25 gives 16383 (from 16383.75), and 1.0
                // gives 65535, which still fits.
                EXPECT_EQ(got, static_cast<std::uint32_t>(double(kSix[i]) * 65535.0)) << i;
            } else if (c.format == kFormatD32) {
                // D32 keeps the float's bits as they are, for example 0x3F000000 for 0.5.
                EXPECT_EQ(got, std::bit_cast<std::uint32_t>(kSix[i])) << i;
            }
        }
    }
    EXPECT_TRUE(NewWarnings().empty());
}

TEST_F(ZBufferTest, TheFirstTwentyEightBytesAreNotRead) {
    rasterizerTR.zBufferDepthBits = 0x106;
    CSystemMemorySurface plain;
    Load_zbuffer(Write("plain.zbf", Tools::EncodeZbf(3, 2, kSix)), plain);
    // Eight rounds of random bytes in front of the same sizes and depths must give the same pixels
    // as the plain file. The fixed seed makes a failure repeatable.
    std::mt19937 random(28);
    for (int round = 0; round < 8; ++round) {
        Tools::ZbfLeadingBytes leading;
        for (std::uint8_t& b : leading)
            b = static_cast<std::uint8_t>(random());
        CSystemMemorySurface loaded;
        Load_zbuffer(Write("any.zbf", Tools::EncodeZbf(3, 2, kSix, leading)), loaded);
        ASSERT_EQ(loaded.width, 3u);
        for (std::uint32_t i = 0; i < 6; ++i)
            EXPECT_EQ(Pixel(loaded, i % 3, i / 3), Pixel(plain, i % 3, i / 3));
    }
}

// What the header's sizes give: 0 x 0 for sizes of 0 or less and for headers cut short, a warning and an
// unchanged destination for sizes larger than the bytes behind the header.
TEST_F(ZBufferTest, HeaderSizesAgainstTheBytesPresent) {
    rasterizerTR.zBufferDepthBits = 0x106;
    const std::vector<std::uint8_t> full = Tools::EncodeZbf(3, 2, kSix);
    // The 34-byte file holds the whole width but half of the height, and still gives 0 x 0, not 3
    // x 0. One byte short leaves 59 - 36 = 23. The huge case needs 4 * (2^31 - 1)^2 bytes, which
    // just fits in an unsigned 64-bit number but not in a signed one. Surplus bytes are accepted
    // silently: 2 x 2 uses 16 of the 24.
    const struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::int32_t width; // -1: the destination is unchanged
        std::int32_t height;
        std::string warning;
    } cases[] = {
        {"ten bytes", {full.begin(), full.begin() + 10}, 0, 0, ""},
        {"no height", {full.begin(), full.begin() + 34}, 0, 0, ""},
        {"zero width", Tools::EncodeZbf(0, 2, kSix), 0, 0, ""},
        {"negative width", Tools::EncodeZbf(-3, 2, kSix), 0, 0, ""},
        {"negative height", Tools::EncodeZbf(3, -2, kSix), 0, 0, ""},
        {"one value short",
         {full.begin(), full.end() - 1},
         -1,
         -1,
         "Load_zbuffer() : " + Path("case.zbf") + " : 3 x 2 pixels need 24 bytes, 23 follow the header"},
        {"huge", Tools::EncodeZbf(0x7fffffff, 0x7fffffff, kSix), -1, -1,
         "Load_zbuffer() : " + Path("case.zbf") +
             " : 2147483647 x 2147483647 pixels need 18446744056529682436 bytes, 24 follow the header"},
        {"more bytes than rows", Tools::EncodeZbf(2, 2, kSix), 2, 2, ""},
    };
    for (const Case& c : cases) {
        CSystemMemorySurface destination;
        // 7 x 5 matches none of the sizes in the table, so an untouched destination can be told
        // from a loaded or an emptied one.
        destination.Create(7, 5, Named(kFormatZ32));
        Load_zbuffer(Write("case.zbf", c.bytes), destination);
        if (c.width < 0) {
            EXPECT_EQ(destination.width, 7u) << c.what;
            EXPECT_EQ(destination.height, 5u) << c.what;
            // Reading the warnings also consumes them, so each case sees only its own.
            EXPECT_THAT(NewWarnings(), ElementsAre(c.warning)) << c.what;
        } else {
            EXPECT_EQ(destination.width, std::uint32_t(c.width)) << c.what;
            EXPECT_EQ(destination.height, std::uint32_t(c.height)) << c.what;
            EXPECT_TRUE(NewWarnings().empty()) << c.what;
        }
    }
}

// An empty file is treated like an absent one: the destination keeps its size, whereas the
// ten-byte header above turns it into 0 x 0. Both the log and the stream must stay silent.
TEST_F(ZBufferTest, AMissingOrEmptyFileDoesNothing) {
    Write("empty.zbf", {});
    for (const char* name : {"absent.zbf", "empty.zbf"}) {
        CSystemMemorySurface destination;
        destination.Create(7, 5, Named(kFormatZ32));
        Load_zbuffer(Path(name), destination);
        EXPECT_EQ(destination.width, 7u) << name;
        EXPECT_TRUE(NewWarnings().empty()) << name;
        EXPECT_EQ(TakeStream(), "") << name;
    }
}

TEST_F(ZBufferTest, AFullScreenImageGivesAFullScreenDestination) {
    rasterizerTR.zBufferDepthBits = 0x106;
    const std::vector<float> floor = Tools::SlopedFloorDepths(640, 480, 200, 0.5f);
    const std::string path = Write("floor.zbf", Tools::EncodeZbf(640, 480, floor));
    CSystemMemorySurface destination;
    // Starts with another size and another format, so both must be replaced by the load.
    destination.Create(320, 200, Named(kFormatD16));
    Load_zbuffer(path, destination);
    ASSERT_EQ(destination.width, 640u);
    ASSERT_EQ(destination.height, 480u);
    EXPECT_EQ(destination.format, Named(kFormatZ32));
    // Depth is 0 down to row 200 and grows to 0.5 in the last row, 479, where 0.5 * 2^31 =
    // 0x40000000. Two neighbouring rows further up show that it rises on the way.
    EXPECT_EQ(Pixel(destination, 0, 0), 0u);
    EXPECT_EQ(Pixel(destination, 639, 200), 0u);
    EXPECT_EQ(Pixel(destination, 100, 479), 0x40000000u);
    EXPECT_LT(Pixel(destination, 5, 300), Pixel(destination, 5, 301));
}

TEST_F(ZBufferTest, AFileThatDoesNotOpenIsFatal) {
    const std::string path = Write("locked.zbf", Tools::EncodeZbf(3, 2, kSix));
    CSystemMemorySurface destination;
    destination.Create(7, 5, Named(kFormatZ32));
    // The bound's and the size's looks open it; the read does not.
    platform::InjectFileFailure(platform::FileCall::Open, EACCES, 1, 2, "locked.zbf");
    Load_zbuffer(path, destination);
    // Cleared before the checks, so that the failure cannot reach a later open of this file.
    platform::ClearFileFailures();
    // The fatal error is counted here in place of ending the process, which lets the test go on
    // and see that the destination kept its size.
    EXPECT_EQ(base_testing::Fatal().quits, 1);
    EXPECT_THAT(NewLogLines(),
                testing::Contains("<<< ERREUR : Load_zbuffer() : file not found: " + path + " >>>"));
    EXPECT_EQ(destination.width, 7u);
}

} // namespace
} // namespace tol3d_testing
