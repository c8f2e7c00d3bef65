// The codec binding with stand-in plug-ins that log what is called, and the built-in codec behind it.
#include "engine/media/codec_binding.h"
#include "engine/media/hnm6_decoder.h"
#include "plugins/codec/codec.h"
#include "tools/hnm/hnm6_encoder.h"
#include "tools/hnm/hnm_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace Velkgen {
namespace {

std::vector<std::string> g_log;
// What every FakeInit returns: 1 lets the load succeed, 0 makes it fail with -46.
int g_initResult = 1;

// A stand-in plug-in, told apart by its letter.
template <char Id> int FakeInit(int depth, int height, int width, const std::uint8_t* header) {
    // The numbers stand in the order of the call: depth, height, width. A header that is null or
    // does not begin with HNM6 adds " ?", which no expected log contains, so the case fails.
    g_log.push_back(std::string(1, Id) + " init " + std::to_string(depth) + " " + std::to_string(height) +
                    " " + std::to_string(width) +
                    (header != nullptr && std::memcmp(header, "HNM6", 4) == 0 ? "" : " ?"));
    return g_initResult;
}
template <char Id> int FakeDecode(const std::uint8_t*, std::size_t size, const void*, void*, int pitch) {
    // Only the size and pitch are logged and no pixel is touched; the steps' 4-byte payload and
    // pitch of 2 give "A decode 4 2".
    g_log.push_back(std::string(1, Id) + " decode " + std::to_string(size) + " " + std::to_string(pitch));
    return 0;
}
template <char Id> void FakeCleanup() {
    g_log.push_back(std::string(1, Id) + " cleanup");
}

enum Exports { kAll, kNoInit, kNoCleanup };

// A plug-in to register for a case: the library name it answers to, the letter it logs, and which
// export it lacks, if any.
struct Fake {
    const char* name;
    char id;
    Exports exports = kAll;
};

// Leaves out the export the case wants missing, so that the binding's lookup of it fails.
// HNMPI_DecodeFrame is there in every variant.
template <char Id> void Register(const char* name, Exports exports) {
    std::vector<platform::LibraryExport> e;
    if (exports != kNoInit)
        e.push_back(platform::ExportOf("HNMPI_Init", &FakeInit<Id>));
    e.push_back(platform::ExportOf("HNMPI_DecodeFrame", &FakeDecode<Id>));
    if (exports != kNoCleanup)
        e.push_back(platform::ExportOf("HNMPI_Cleanup", &FakeCleanup<Id>));
    platform::RegisterLibrary(name, e);
}

// Turns the letter known at run time into the template argument; a letter other than A or B
// registers as C.
void Register(const Fake& f) {
    switch (f.id) {
    case 'A':
        return Register<'A'>(f.name, f.exports);
    case 'B':
        return Register<'B'>(f.name, f.exports);
    default:
        return Register<'C'>(f.name, f.exports);
    }
}

// Writes both sizes low byte first: 640 is 0x0280, stored as 0x80, 0x02. A height of 0xFFF0 keeps
// its bits here, and the binding reads it back as -16.
TolHnm_Header Header(int width, int height = 480) {
    TolHnm_Header h;
    std::memcpy(h.bytes.data(), "HNM6", 4);
    h.bytes[8] = static_cast<std::uint8_t>(width);
    h.bytes[9] = static_cast<std::uint8_t>(width >> 8);
    h.bytes[10] = static_cast<std::uint8_t>(height);
    h.bytes[11] = static_cast<std::uint8_t>(height >> 8);
    return h;
}

// One call on the binding and the code it must return. Width, depth and height matter to Load
// alone; the other two steps leave them 0.
struct Step {
    enum { Load, Unload, Decode } op;
    int width = 0, depth = 0, height = 480;
    int result;
};

Step Load(int width, int depth, int result, int height = 480) {
    return {Step::Load, width, depth, height, result};
}
Step Unload(int result) {
    return {Step::Unload, 0, 0, 0, result};
}
Step Decode(int result) {
    return {Step::Decode, 0, 0, 0, result};
}

class CodecBindingTest : public testing::Test {
protected:
    // Unloads before unregistering, so that no binding still holds a library whose name goes away.
    // The table test also calls this after each case, so it must bear running with nothing bound,
    // where HnmPI_Unload just returns -22.
    void TearDown() override {
        HnmPI_Unload();
        for (const char* name : kNames)
            platform::UnregisterLibrary(name);
        g_initResult = 1;
    }
    static constexpr const char* kNames[] = {"QD6_640x16.DLL", "QD6_512x16.DLL", "qd6_800.dll",
                                             "QD6_1024x16.DLL", "QD6_1024.DLL"};
};

TEST_F(CodecBindingTest, LoadAndUnload) {
    struct Case {
        const char* name;
        std::vector<Fake> plugins;
        int initResult;
        std::vector<Step> steps;
        std::vector<std::string> log;
    } cases[] = {
        {"width 700 after a binding of another depth: that one is freed first",
         {{"QD6_640x16.DLL", 'A'}},
         1,
         {Load(640, 16, 0), Load(700, 15, -14), Unload(-22)},
         {"A init 16 480 640", "A cleanup"}},
        {"width 700 with this depth bound: the binding is freed, then -14",
         {{"QD6_640x16.DLL", 'A'}},
         1,
         {Load(640, 16, 0), Load(700, 16, -14), Decode(-22)},
         {"A init 16 480 640", "A cleanup"}},
        {"the same depth and size twice: -20, the first stays",
         {{"QD6_640x16.DLL", 'A'}},
         1,
         {Load(640, 16, 0), Load(640, 16, -20), Decode(0)},
         {"A init 16 480 640", "A decode 4 2"}},
        {"the same depth for another width starts the codec again",
         {{"QD6_640x16.DLL", 'A'}, {"QD6_512x16.DLL", 'B'}},
         1,
         {Load(640, 16, 0), Load(512, 16, 0), Decode(0)},
         {"A init 16 480 640", "A cleanup", "B init 16 480 512", "B decode 4 2"}},
        {"the same depth and width for another height starts it again",
         {{"QD6_640x16.DLL", 'A'}},
         1,
         {Load(640, 16, 0), Load(640, 16, 0, 512), Decode(0)},
         {"A init 16 480 640", "A cleanup", "A init 16 512 640", "A decode 4 2"}},
        {"a depth switch cleans up the old plug-in before the new one starts",
         {{"QD6_640x16.DLL", 'A'}, {"QD6_512x16.DLL", 'B'}},
         1,
         {Load(640, 16, 0), Load(512, 15, 0, 512), Decode(0)},
         {"A init 16 480 640", "A cleanup", "B init 15 512 512", "B decode 4 2"}},
        {"only the plain name: found after the x16 one fails, whatever its case",
         {{"qd6_800.dll", 'C'}},
         1,
         {Load(800, 16, 0)},
         {"C init 16 480 800"}},
        {"the plain name serves depth 15 too",
         {{"QD6_1024.DLL", 'C'}},
         1,
         {Load(1024, 15, 0)},
         {"C init 15 480 1024"}},
        {"no plug-in of that width: -19",
         {{"QD6_640x16.DLL", 'A'}},
         1,
         {Load(512, 16, -19), Decode(-22)},
         {}},
        {"a plug-in without HNMPI_Cleanup: -21",
         {{"QD6_1024x16.DLL", 'A', kNoCleanup}},
         1,
         {Load(1024, 16, -21)},
         {}},
        {"a plug-in without HNMPI_Init: -21",
         {{"QD6_1024x16.DLL", 'A', kNoInit}},
         1,
         {Load(1024, 16, -21)},
         {}},
        {"a plug-in that fails to start: -46, freed without cleanup",
         {{"QD6_512x16.DLL", 'B'}},
         0,
         {Load(512, 16, -46, 512), Decode(-22), Unload(-22)},
         {"B init 16 512 512"}},
        {"unload twice",
         {{"QD6_640x16.DLL", 'A'}},
         1,
         {Load(640, 16, 0), Unload(0), Unload(-22), Decode(-22)},
         {"A init 16 480 640", "A cleanup"}},
        {"the height is sign-extended",
         {{"QD6_640x16.DLL", 'A'}},
         1,
         {Load(640, 16, 0, 0xFFF0)},
         {"A init 16 -16 640"}},
        {"decoding with nothing bound never calls a plug-in",
         {{"QD6_640x16.DLL", 'A'}},
         1,
         {Decode(-22)},
         {}},
    };
    for (const Case& c : cases) {
        g_log.clear();
        g_initResult = c.initResult;
        for (const Fake& f : c.plugins)
            Register(f);
        for (const Step& s : c.steps) {
            std::uint16_t pixels[4] = {};
            const std::uint8_t payload[4] = {};
            switch (s.op) {
            case Step::Load:
                EXPECT_EQ(HnmPI_Load(Header(s.width, s.height), s.depth, 1), s.result) << c.name;
                break;
            case Step::Unload:
                EXPECT_EQ(HnmPI_Unload(), s.result) << c.name;
                break;
            case Step::Decode:
                EXPECT_EQ(HnmPI_DecodeFrame(payload, sizeof payload, pixels, pixels, 2), s.result) << c.name;
                break;
            }
        }
        // Compared before TearDown, whose unload would add a cleanup line for a case that ends
        // with a codec bound.
        EXPECT_EQ(g_log, c.log) << c.name;
        // A failed load keeps nothing loaded; a binding holds exactly one load.
        int loads = 0;
        for (const Fake& f : c.plugins)
            loads += platform::LibraryLoadCount(f.name);
        EXPECT_EQ(loads, HnmPI_Codec.module != nullptr ? 1 : 0) << c.name;
        // The bound flag and the module handle must be set and cleared together, on the failing
        // paths too.
        EXPECT_EQ(HnmPI_Codec.bound != 0, HnmPI_Codec.module != nullptr) << c.name;
        TearDown();
    }
}

// Runs the real codec through the binding and compares it with a decoder used directly, so a
// difference points to the binding or the plug-in layer and not to the picture's quality.
TEST_F(CodecBindingTest, TheBuiltInCodecAnswersEveryNameAndDecodesFaces) {
    Codec_RegisterBuiltIn();
    for (int width : {512, 640, 800, 1024})
        for (const std::string& name :
             {"QD6_" + std::to_string(width) + "x16.DLL", "qd6_" + std::to_string(width) + ".dll"}) {
            // Takes the x16 name in capitals and the plain name in small letters, so both forms
            // and both cases are looked up.
            platform::LibraryHandle h = platform::LoadLibrary(name);
            ASSERT_NE(h, nullptr) << name;
            EXPECT_NE(platform::GetProcAddress(h, "HNMPI_DecodeFrame"), nullptr) << name;
            // Gives back the load just taken; the counts at the end of the test must come to 0.
            platform::FreeLibrary(h);
        }

    // A face: a key frame of 512 x 512, decoded in place as the panorama loader does.
    HnmTool::RgbPicture face(512, 512);
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x) {
            std::uint8_t* p = face.At(x, y);
            p[0] = static_cast<std::uint8_t>(x / 2), p[1] = static_cast<std::uint8_t>(y / 2), p[2] = 90;
        }
    const HnmTool::Bytes frame = HnmTool::EncodeKeyFrame(face, 75);
    Hnm6Decoder direct;
    ASSERT_TRUE(direct.Prepare(16, 512, 512));
    // The 0x1234 fill makes pixels that the decode leaves unwritten show up in the comparison with
    // the expected picture.
    std::vector<std::uint16_t> expected(512 * 512), pixels(512 * 512, 0x1234);
    ASSERT_EQ(direct.DecodeFrame(frame.data(), frame.size(), nullptr, expected.data()), kHnm6Ok);

    ASSERT_EQ(HnmPI_Load(Header(512, 512), 16, 1), kHnmPI_Ok);
    // The same buffer is both the previous frame and the output. The direct decode had no previous
    // frame, so equal pixels also show that the old contents do not leak into a key frame.
    EXPECT_EQ(HnmPI_DecodeFrame(frame.data(), frame.size(), pixels.data(), pixels.data(), 512), 0);
    EXPECT_EQ(pixels, expected);
    // Damaged data comes back as the decoder's code, never a crash; so does a pitch narrower than a row.
    EXPECT_EQ(HnmPI_DecodeFrame(frame.data(), 10, pixels.data(), pixels.data(), 512), kHnm6BadHeader);
    EXPECT_EQ(HnmPI_DecodeFrame(frame.data(), frame.size(), pixels.data(), pixels.data(), 511),
              kHnm6BadPitch);
    // Into rows of 544 pixels: the same picture, the 32 pixels after each row untouched.
    std::vector<std::uint16_t> wide(512 * 544, 0xA5C3);
    // The pitch counts pixels, not bytes: row 1 starts at 512 in the expected picture and at 544
    // here.
    EXPECT_EQ(HnmPI_DecodeFrame(frame.data(), frame.size(), wide.data(), wide.data(), 544), 0);
    for (int y = 0; y < 512; ++y) {
        EXPECT_TRUE(
            std::equal(expected.begin() + y * 512, expected.begin() + y * 512 + 512, wide.begin() + y * 544))
            << "row " << y;
        // The fill value must survive in columns 512 to 543 of every row, the last one included.
        EXPECT_TRUE(std::all_of(wide.begin() + y * 544 + 512, wide.begin() + y * 544 + 544,
                                [](std::uint16_t p) { return p == 0xA5C3; }))
            << "row " << y;
    }
    EXPECT_EQ(HnmPI_Unload(), kHnmPI_Ok);
    EXPECT_EQ(HnmPI_DecodeFrame(frame.data(), frame.size(), pixels.data(), pixels.data(), 512),
              kHnmPI_NotBound);

    // It starts for depths 15, 16 and 24 and heights of whole blocks only.
    EXPECT_EQ(HnmPI_Load(Header(640, 484), 16, 1), kHnmPI_InitFailed);
    EXPECT_EQ(HnmPI_Load(Header(640, 480), 32, 1), kHnmPI_InitFailed);
    // Both loads before this failed and left nothing bound, so this one starts afresh. The next
    // load, at depth 15, then replaces a live binding of the same size.
    EXPECT_EQ(HnmPI_Load(Header(640, 480), 24, 1), kHnmPI_Ok);
    EXPECT_EQ(HnmPI_Codec.depth, 24);
    EXPECT_EQ(HnmPI_Load(Header(640, 480), 15, 1), kHnmPI_Ok);
    EXPECT_EQ(HnmPI_Unload(), kHnmPI_Ok);
    // Every load, failed or replaced, must have been given back by now. The names are unregistered
    // here because the fixture's list holds only five of these eight, and a leftover built-in
    // codec would answer in later tests.
    for (int width : {512, 640, 800, 1024})
        for (const char* format : {"QD6_%dx16.DLL", "QD6_%d.DLL"}) {
            char name[32];
            std::snprintf(name, sizeof name, format, width);
            EXPECT_EQ(platform::LibraryLoadCount(name), 0) << name;
            platform::UnregisterLibrary(name);
        }
}

} // namespace
} // namespace Velkgen
