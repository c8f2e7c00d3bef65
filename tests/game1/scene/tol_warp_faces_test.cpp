// Reading a view's faces: the panorama file's block order, the placeholder colours, the TGA faces and the
// walk over a block's chunks.
#include "engine/base/report.h"
#include "engine/media/hnm.h"
#include "platform/file_bounds.h"
#include "plugins/codec/codec.h"
#include "tests/game1/scene/warp_faces_fixture.h"
#include "tests/support/peak_memory.h"
#include "tools/hnm/hnm6_encoder.h"
#include "tools/hnm/hnm_writer.h"

#include <gmock/gmock.h>

#include <cstring>
#include <filesystem>

namespace {

using namespace Velkgen;
using HnmTool::Bytes;
using HnmTool::RgbPicture;

// Solid pictures, one colour per face code, in face order.
const std::array<std::array<std::uint8_t, 3>, 6> kFaceColours = {{
    {200, 40, 40},
    {40, 200, 40},
    {40, 40, 200},
    {200, 200, 40},
    {40, 200, 200},
    {200, 40, 200},
}};

// Fills a picture of the face size, 512 x 512 with three bytes a pixel, so that any sampled pixel
// tells which face it came from.
RgbPicture Solid(const std::array<std::uint8_t, 3>& rgb) {
    RgbPicture p(512, 512);
    for (std::size_t i = 0; i < p.rgb.size(); i += 3)
        std::copy(rgb.begin(), rgb.end(), p.rgb.begin() + static_cast<std::ptrdiff_t>(i));
    return p;
}

// The blocks of a panorama file of the solid faces, in file order.
std::vector<Bytes> FaceBlocks() {
    std::vector<Bytes> blocks;
    // Blocks do not lie in face order: the table gives the face of each block, and the first two
    // blocks hold faces 1 and 3. Each colour is picked by face, so a loader that mixed up the
    // order would put a wrong colour on a face.
    for (int face : kTolW512_BlockFaces)
        blocks.push_back(HnmTool::MakeBlock(
            {{HnmTool::ChunkTag("IV"),
              HnmTool::EncodeKeyFrame(Solid(kFaceColours[static_cast<std::size_t>(face)]), 90)}}));
    return blocks;
}

// Into the working folder.
void Write(const std::string& name, const Bytes& bytes) {
    HnmTool::WriteFile(name, bytes);
}

// Width is a parameter because the codec is bound by it: 300 gives a file that no codec takes.
// Without blocks the result is the header alone, and the first block would begin at offset 64.
Bytes PanoramaOf(const std::vector<Bytes>& blocks, std::uint16_t width = 512) {
    HnmTool::HeaderFields fields;
    fields.width = width;
    fields.height = 512;
    return HnmTool::MakeHnmFile(fields, blocks);
}

// Adds two ways to check a face: near a colour for decoded pictures, exactly equal for
// placeholders.
class TolW512Test : public WarpFacesTest {
protected:
    // Samples two opposite corners and the middle, so a face decoded only in part or with a wrong
    // row length is likely to show. The tolerance of 12 is needed because a 16-bit pixel keeps 5
    // or 6 bits a channel, which alone can cost up to 7, and the picture coding adds its own
    // error.
    void ExpectFaceColour(std::size_t face, const std::array<std::uint8_t, 3>& rgb) {
        for (auto [x, y] : {std::pair{0u, 0u}, std::pair{256u, 256u}, std::pair{511u, 511u}}) {
            std::uint8_t got[3];
            HnmTool::RgbFrom16(Peek(face, x, y), 16, got);
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(got[c], rgb[static_cast<std::size_t>(c)], 12)
                    << kTolWarpFaceCodes[face] << " " << x;
        }
    }
    // Placeholders are plain 16-bit values that pass through no coding, so they must match
    // exactly.
    void ExpectFaceFilled(std::size_t face, std::uint16_t colour) {
        for (auto [x, y] : {std::pair{0u, 0u}, std::pair{300u, 100u}, std::pair{511u, 511u}})
            EXPECT_EQ(Peek(face, x, y), colour) << kTolWarpFaceCodes[face];
    }
};

TEST_F(TolW512Test, FacesComeFromTheirBlocks) {
    // The codecs must be registered before a load that is to decode; the binding to the file's
    // width looks among them.
    Codec_RegisterBuiltIn();
    Write("ab0012.hnm", PanoramaOf(FaceBlocks()));
    int refills = 0;
    // The refill hook captures nothing, so it finds the local count through a static pointer. The
    // hook is cleared after the load, before that local goes out of scope.
    static int* counter = nullptr;
    counter = &refills;
    TolWarp_RefillMusic = [] { ++*counter; };
    EXPECT_TRUE(TolWarp_LoadFaces("AB0012.HNM"));
    TolWarp_RefillMusic = nullptr;
    for (std::size_t face = 0; face < kTolWarpFaceCount; ++face)
        ExpectFaceColour(face, kFaceColours[face]);
    // One call before, six for the faces and one after make 8.
    EXPECT_EQ(refills, 8) << "before the load, before each face and after the last";
    EXPECT_TRUE(Lines("erreur: ").empty());
}

TEST_F(TolW512Test, AMissingFileGivesThePlaceholderColours) {
    // False is the answer for a file that is not there, but the faces are filled all the same, so
    // the view has something to draw.
    EXPECT_FALSE(TolW512_Load(pointers_, "NONE0001.HNM"));
    // Without a TGA face either, the view's loader says that nothing was read.
    EXPECT_FALSE(TolWarp_LoadFaces("NONE0001.HNM"));
    // Indexed by face, not by block.
    const std::uint16_t expected[kTolWarpFaceCount] = {0x6660, 0x4440, 0x9990, 0x5550, 0x7770, 0x8880};
    for (std::size_t face = 0; face < kTolWarpFaceCount; ++face)
        ExpectFaceFilled(face, expected[face]);
}

TEST_F(TolW512Test, AShortFileFillsTheMissingFacesAndWarns) {
    Codec_RegisterBuiltIn();
    std::vector<Bytes> blocks = FaceBlocks();
    // Only the blocks of faces 1 and 3 remain, and the header counts two faces. The load still
    // answers true and fills the other four with placeholders.
    blocks.resize(2);
    const Bytes file = PanoramaOf(blocks);
    Write("ab0013.hnm", file);
    EXPECT_TRUE(TolW512_Load(pointers_, "AB0013.HNM"));
    ExpectFaceColour(1, kFaceColours[1]);
    ExpectFaceColour(3, kFaceColours[3]);
    ExpectFaceFilled(0, 0x6660);
    ExpectFaceFilled(4, 0x7770);
    ExpectFaceFilled(5, 0x8880);
    ExpectFaceFilled(2, 0x9990);
    // Each names the file and where its block would have begun: its end.
    const std::string where =
        "TolW512:decomp_frame(AB0013.HNM, block at offset " + std::to_string(file.size()) + "):";
    // One line for the header's count and one for each of the four absent blocks. All four give
    // the same offset, the file's end, since no block moves the position on.
    EXPECT_EQ(Lines("erreur: "),
              (std::vector<std::string>{"TolW512_Load(AB0013.HNM) : en-tête endommagé : 2 faces",
                                        where + "frame hnm vide :3330", where + "frame hnm vide :4440",
                                        where + "frame hnm vide :5550", where + "frame hnm vide :6660"}));
}

// A header or blocks that the file denies are named once, and the faces are read as far as they go.
TEST_F(TolW512Test, AHeaderOrBlocksTheFileDeniesAreNamedOnce) {
    Codec_RegisterBuiltIn();
    const Bytes good = PanoramaOf(FaceBlocks());
    // Overwrites a little-endian field of the given width in a copy of the good file, so each case
    // differs from it in one field only. The offsets used are 8 for the width, 10 for the height,
    // 12 for the file size, 16 for the face count and 64 for the length of the first block.
    const auto changed = [&good](std::size_t at, std::uint32_t value, int width) {
        Bytes bytes = good;
        for (int i = 0; i < width; ++i)
            bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
        return bytes;
    };
    // The length is read and written back as three bytes, which leaves the fourth byte of the
    // block's head as it was.
    const auto firstBlock = [&good](std::size_t at) {
        return static_cast<std::uint32_t>(good[at] | good[at + 1] << 8 | good[at + 2] << 16);
    };
    const std::string size = std::to_string(good.size());
    const struct {
        const char* name;
        Bytes file;
        std::string report;
    } cases[] = {
        {"the height", changed(10, 511, 2), "en-tête endommagé : faces de 512 x 511"},
        {"the width", changed(8, 0, 2), "en-tête endommagé : faces de 0 x 512"},
        {"the face count", changed(16, 7, 4), "en-tête endommagé : 7 faces"},
        {"the file size", changed(12, 0, 4),
         "en-tête endommagé : taille 0 pour un fichier de " + size + " octets"},
        // The next block's head is read four bytes early: where the blocks end then follows from it.
        {"the first block's length", changed(64, firstBlock(64) - 4, 3),
         "blocs endommagés : les six blocs finissent à l'offset "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Damage is told once for each file name, and all cases share one name. Without this call
        // the cases after the first would report nothing.
        TolDebug_ForgetDamage();
        Write("ab0018.hnm", c.file);
        // The second load reads the same damaged file and must leave out the report of its header
        // or blocks. Other lines may still appear in both loads, so only the presence of this one
        // is checked.
        for (int load = 0; load < 2; ++load) {
            output_.clear();
            EXPECT_TRUE(TolW512_Load(pointers_, "AB0018.HNM"));
            const std::vector<std::string> told = Lines("erreur: ");
            const auto report = testing::StartsWith("TolW512_Load(AB0018.HNM) : " + c.report);
            if (load == 0)
                EXPECT_THAT(told, testing::Contains(report));
            else
                EXPECT_THAT(told, testing::Not(testing::Contains(report)));
        }
    }
    // A whole file says nothing.
    TolDebug_ForgetDamage();
    // The name was forgotten just before, so silence here comes from the whole file and not from
    // an earlier report.
    Write("ab0018.hnm", good);
    output_.clear();
    EXPECT_TRUE(TolW512_Load(pointers_, "AB0018.HNM"));
    EXPECT_TRUE(Lines("erreur: ").empty());
}

TEST_F(TolW512Test, WithoutABoundCodecTheFacesArePlaceholders) {
    // No codec for this width: the binding fails and no face is decoded.
    Write("ab0014.hnm", PanoramaOf(FaceBlocks(), 300));
    // True although no face is decoded: the file was there and could be read, which is what sets
    // this apart from a missing panorama.
    EXPECT_TRUE(TolW512_Load(pointers_, "AB0014.HNM"));
    const std::uint16_t expected[kTolWarpFaceCount] = {0x6660, 0x4440, 0x9990, 0x5550, 0x7770, 0x8880};
    for (std::size_t face = 0; face < kTolWarpFaceCount; ++face)
        ExpectFaceFilled(face, expected[face]);
}

TEST_F(TolW512Test, ABlockWithoutAPictureIsFatal) {
    Codec_RegisterBuiltIn();
    std::vector<Bytes> blocks = FaceBlocks();
    // A block with a sound chunk only, in the first place, which belongs to face 1. The walk over
    // its chunks finds no picture, face 1 keeps its placeholder, and the reading goes on, so face
    // 3 from the second block has its colour.
    blocks[0] = HnmTool::MakeBlock({{HnmTool::ChunkTag("SD"), Bytes(16, 0)}});
    Write("ab0015.hnm", PanoramaOf(blocks));
    EXPECT_TRUE(TolW512_Load(pointers_, "AB0015.HNM"));
    EXPECT_EQ(
        Lines("ERREUR: "),
        std::vector<std::string>{"TolW512:decomp_frame(AB0015.HNM, block at offset 64):adr_block_cpt=NULL"});
    ExpectFaceFilled(1, 0x4440);
    ExpectFaceColour(3, kFaceColours[3]);
}

TEST_F(TolW512Test, DamagedBlockHeadsAreReportedAndLeaveThePlaceholder) {
    struct Case {
        std::uint32_t head;
        const char* fatal;
    };
    // The first head is 262145 and is reported less its own four bytes, as 262141; the second is
    // too short to hold more than the head. Both cases use one file name and both are told, so
    // these fatal lines are not limited to once for each file.
    for (const Case& c :
         {Case{0x40001, "TolW512:load_frame(AB0016.HNM, block at offset 64):len > (BUFCOMPSIZE-4) :262141"},
          Case{2, "TolW512:load_frame(AB0016.HNM, block at offset 64):len <= 4 :2"}}) {
        // A header without blocks, to which the bare four-byte head is added, lowest byte first.
        // No data follows, so the length has to be refused from the head alone.
        Bytes file = PanoramaOf({});
        for (int i = 0; i < 4; ++i)
            file.push_back(static_cast<std::uint8_t>(c.head >> (8 * i)));
        Write("ab0016.hnm", file);
        output_.clear();
        EXPECT_TRUE(TolW512_Load(pointers_, "AB0016.HNM"));
        // A single fatal line, although no face can be read. Face 1 belongs to the damaged block
        // and face 2 to a later one, and both end as placeholders.
        EXPECT_EQ(Lines("ERREUR: "), std::vector<std::string>{c.fatal});
        ExpectFaceFilled(1, 0x4440);
        ExpectFaceFilled(2, 0x9990);
    }
}

// A picture the codec refuses leaves its face the placeholder; the file is named once, at the first.
TEST_F(TolW512Test, DamagedPicturesAreToldOnceAndLeaveThePlaceholder) {
    Codec_RegisterBuiltIn();
    std::vector<Bytes> blocks;
    for (std::size_t i = 0; i < kTolW512_BlockFaces.size(); ++i) {
        const int face = kTolW512_BlockFaces[i];
        Bytes picture = HnmTool::EncodeKeyFrame(Solid(kFaceColours[static_cast<std::size_t>(face)]), 90);
        // The picture is changed before it is packed, so the lengths of chunk and block stay right
        // and the blocks behind it are still found.
        if (i < 2)
            picture[7] = 0x7F; // the first stream's offset far past the frame's end
        blocks.push_back(HnmTool::MakeBlock({{HnmTool::ChunkTag("IV"), picture}}));
    }
    Write("ab0017.hnm", PanoramaOf(blocks));
    // The first load names only the block at offset 64, though the second block is damaged too.
    // The second load is silent, but its faces must come out the same, so the memory of the damage
    // affects only the report.
    for (int load = 0; load < 2; ++load) {
        output_.clear();
        EXPECT_TRUE(TolW512_Load(pointers_, "AB0017.HNM"));
        ExpectFaceFilled(static_cast<std::size_t>(kTolW512_BlockFaces[0]), 0x4440);
        ExpectFaceFilled(static_cast<std::size_t>(kTolW512_BlockFaces[1]), 0x5550);
        // The third block is whole, and its colour proves that two refused pictures do not stop
        // the decoding of the rest.
        ExpectFaceColour(static_cast<std::size_t>(kTolW512_BlockFaces[2]),
                         kFaceColours[static_cast<std::size_t>(kTolW512_BlockFaces[2])]);
        if (load == 0) {
            EXPECT_EQ(Lines("erreur: "),
                      std::vector<std::string>{"TolW512:decomp_frame(AB0017.HNM, block at "
                                               "offset 64): image endommagée : frame header "
                                               "damaged (-2)"});
        } else {
            EXPECT_TRUE(Lines("erreur: ").empty());
        }
    }
    EXPECT_TRUE(Lines("ERREUR: ").empty());
}

TEST_F(TolW512Test, TgaNamesOfTheFaces) {
    struct Case {
        const char* path;
        const char* code;
        const char* name;
    };
    for (const Case& c : {Case{"ab0012.xxx", "ft", "abft0012.tga"}, Case{"ab0012.hnm", "lf", "ablf0012.tga"},
                          Case{"warp\\cd0400.hnm", "up", "warp\\cdup0400.tga"},
                          Case{"0012.xxx", "dn", "dn0012.tga"}, Case{"12.x", "rt", "rt12.x.tga"}}) {
        EXPECT_EQ(TolWarp_FaceTgaName(c.path, c.code), c.name) << c.path;
    }
}

// A raw 16-bit TGA (5-5-5), top row first.
std::string Tga555(int width, int height, const std::vector<std::uint16_t>& pixels) {
    // Starts from an 18-byte TGA header of zeros and sets only what a plain picture needs: type 2
    // for uncompressed true colour, width and height with the low byte first, 16 bits a pixel, and
    // the descriptor bit that puts the first row at the top. Without that bit the rows would count
    // from the bottom.
    std::string bytes(18, '\0');
    bytes[2] = 2;
    bytes[12] = static_cast<char>(width);
    bytes[13] = static_cast<char>(width >> 8);
    bytes[14] = static_cast<char>(height);
    bytes[15] = static_cast<char>(height >> 8);
    bytes[16] = 16;
    bytes[17] = 0x20;
    // Pixels are stored low byte first, like the sizes in the header.
    for (std::uint16_t p : pixels) {
        bytes += static_cast<char>(p & 0xff);
        bytes += static_cast<char>(p >> 8);
    }
    return bytes;
}

TEST_F(TolW512Test, WithoutAPanoramaTheTgaFacesAreRead) {
    // Top row red, green, blue; bottom row white, black, red. No two neighbours are equal, so the
    // samples below can tell the source pixels apart.
    testing_files::WriteFile(folder_.Path() / "abft0012.tga",
                             Tga555(3, 2, {0x7c00, 0x03e0, 0x001f, 0x7fff, 0, 0x7c00}));
    testing_files::WriteFile(folder_.Path() / "ablf0012.tga", Tga555(1, 1, {0x03e0}));
    testing_files::WriteFile(folder_.Path() / "abup0012.tga", std::string("not a picture"));
    EXPECT_TRUE(TolWarp_LoadFaces("AB0012.XXX"));
    // Pictures of another size than the face are named and scaled to it, so the whole face is theirs.
    EXPECT_EQ(Peek(0, 0, 0), 0xf800);
    // Scaling takes the source pixel at x * 3 / 512: 200 falls in column 1 and 400 in column 2.
    // Row 300 gives 300 * 2 / 512, the second row.
    EXPECT_EQ(Peek(0, 200, 0), 0x07c0);
    EXPECT_EQ(Peek(0, 400, 0), 0x001f);
    EXPECT_EQ(Peek(0, 0, 300), 0xffc0 | 0x1f);
    EXPECT_EQ(Peek(0, 511, 511), 0xf800);
    // A single pixel has to cover the whole face, so both corners carry it.
    EXPECT_EQ(Peek(4, 0, 0), 0x07c0);
    EXPECT_EQ(Peek(4, 511, 511), 0x07c0);
    EXPECT_THAT(output_, testing::HasSubstr("ABft0012.tga: face of 3 x 2, the view's faces are 512 x 512: "
                                            "drawn scaled"));
    EXPECT_THAT(output_, testing::HasSubstr("ABlf0012.tga: face of 1 x 1, the view's faces are 512 x 512"));
    // The faces the set lacks are named, each once.
    for (const char* missing : {"ABbk0012.tga", "ABdn0012.tga", "ABrt0012.tga"})
        EXPECT_THAT(output_, testing::HasSubstr(std::string("TolWarp_LoadFaces(") + missing + ") : missing"));
    // The file for this face exists, so it is not among the missing ones above, yet the face shows
    // its placeholder just like face 1, which has no file.
    ExpectFaceFilled(2, 0x9990); // a damaged picture leaves the face alone
    ExpectFaceFilled(1, 0x4440);
}

// A face whose picture is past any face (a sparse file of 2 GB whose run-length header says 65535 x 65535)
// is named with its file, its size and the bound, before it is read; the face is left alone.
TEST_F(TolW512Test, AFacePictureTooLargeIsNamedWithItsFile) {
    std::string header(18, '\0');
    // Type 10 is run-length true colour, where the file's size says little about the picture's.
    // All four size bytes at 0xff make 65535 x 65535.
    header[2] = 10;
    header[12] = header[13] = header[14] = header[15] = static_cast<char>(0xff);
    header[16] = 24;
    const std::filesystem::path file = folder_.Path() / "abft0019.tga";
    testing_files::WriteFile(file, header);
    // Growing the file after the header is written leaves a hole instead of data, where the file
    // system allows it, so the 2 GB take almost no disk space.
    std::filesystem::resize_file(file, std::uintmax_t{1} << 31);
    // True although the only picture is refused; with no panorama and no TGA file at all the
    // answer is false.
    EXPECT_TRUE(TolWarp_LoadFaces("AB0019.XXX"));
    EXPECT_THAT(output_, testing::HasSubstr("warning: " +
                                            platform::TooLargeWarning("ABft0019.tga", std::uint64_t{1} << 31,
                                                                      platform::bounds::kPanoramaFace)));
}

// Checks the walk on blocks built in memory, without a file or a codec. IV and IX both count as
// pictures, the last one wins, and the result points at the payload behind the chunk's header.
TEST(TolW512_FindImageChunk, TheLastPictureChunkOfTheBlock) {
    struct Case {
        const char* what;
        std::vector<HnmTool::Chunk> chunks;
        const char* expected; // payload text, null for none
    };
    // Copies the characters without the closing zero, so a payload is exactly as long as its text.
    const auto text = [](const char* s) { return Bytes(s, s + std::strlen(s)); };
    // The five bytes of abcde make the next chunk begin after padding, and a walk that stepped by
    // the bare length would miss it. The payload xy is padded with zeros, which is why four bytes
    // are compared by length and not as a C string.
    const Case cases[] = {
        {"one picture", {{HnmTool::ChunkTag("IV"), text("pict")}}, "pict"},
        {"the last of two",
         {{HnmTool::ChunkTag("IV"), text("one!")},
          {HnmTool::ChunkTag("SD"), text("soun")},
          {HnmTool::ChunkTag("IX"), text("two!")}},
         "two!"},
        {"padded payloads step on",
         {{HnmTool::ChunkTag("AL"), text("abcde")}, {HnmTool::ChunkTag("IX"), text("xy")}},
         "xy\0\0"},
        {"no picture", {{HnmTool::ChunkTag("SD"), text("soun")}}, nullptr},
    };
    for (const Case& c : cases) {
        const Bytes block = HnmTool::MakeBlock(c.chunks);
        const std::uint8_t* found = TolW512_FindImageChunk(block.data(), block.size());
        if (c.expected == nullptr) {
            EXPECT_EQ(found, nullptr) << c.what;
        } else {
            ASSERT_NE(found, nullptr) << c.what;
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(found), 4), std::string(c.expected, 4))
                << c.what;
        }
    }
    // A chunk that claims fewer than 8 bytes ends the walk instead of standing still.
    Bytes damaged = HnmTool::MakeBlock(
        {{HnmTool::ChunkTag("IV"), text("pict")}, {HnmTool::ChunkTag("IX"), text("late")}});
    // The block's head takes 4 bytes and the first chunk 8 for its header and 4 for pict, so the
    // second chunk's length lies at 16. It now claims 3, the walk stops there, and the picture
    // found before it is still returned.
    damaged[16] = 3;
    damaged[17] = damaged[18] = damaged[19] = 0;
    const std::uint8_t* found = TolW512_FindImageChunk(damaged.data(), damaged.size());
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(found), 4), "pict");
}

} // namespace

namespace {

// A panorama at 1.5 GB, 2 GB, 4 GB and 4 GB + 1, sparse: named once with its size and its kind's bound
// before anything is read, and the faces take their placeholders as for a missing one.
TEST_F(TolW512Test, AHugePanoramaIsNamedOnceAndGivesThePlaceholders) {
    // Starts the measurement here, so memory used by earlier tests does not count toward the bound
    // at the end.
    peak_memory::ResetPeak();
    for (const std::uint64_t size : peak_memory::kHugeSizes) {
        // The last four digits of the size give each file its own name, which matters because the
        // warning is given once for each name. With 4 GB as 4294967296, that size gives HU7296.HNM
        // and one byte more HU7297.HNM.
        const std::string name = "HU" + std::to_string(size % 10000) + ".HNM";
        Write(name, {});
        std::filesystem::resize_file(folder_.Path() / name, size);
        output_.clear();
        // Loaded twice while the whole output must be one warning line, so the second load has to
        // stay silent. Both answer false, as for a missing file.
        EXPECT_FALSE(TolW512_Load(pointers_, name));
        EXPECT_FALSE(TolW512_Load(pointers_, name));
        ExpectFaceFilled(0, 0x6660);
        EXPECT_EQ(output_, "warning: " +
                               platform::TooLargeWarning(name, size, platform::bounds::kPanoramaFile) + "\n");
        // Removed within the loop, so that the files do not add up where the file system gives
        // them real space.
        std::filesystem::remove(folder_.Path() / name);
    }
    // The smallest file is 1.5 GB, so a peak below 256 MB shows that none of them was read whole
    // into memory.
    EXPECT_LT(peak_memory::PeakBytes(), 256 * peak_memory::kMegabyte);
}

} // namespace
