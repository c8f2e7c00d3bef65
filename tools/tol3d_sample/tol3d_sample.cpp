/*
 * Makes the sample 3D files from what is in the code alone: text descriptions are compiled into
 * databases, textures are computed pixel by pixel, and the floor's depths come from a formula set
 * by constants. WriteTol3DSample drives it all, going through WriteSampleHead and
 * WriteSampleHeadDatabase for the head. The folders are made along the way, so the order of the
 * calls matters: a file can be written only after its folder exists. Texture names in the
 * descriptions must match the file names given to WriteTgaFile.
 */
#include "tools/tol3d_sample/tol3d_sample.h"

#include "tools/db/db_description.h"
#include "tools/tga/tga_writer.h"
#include "tools/zbf/zbf_writer.h"

#include <cstdint>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace Velkgen::Tools {

namespace {

// Rotation keys are a frame, then a quaternion as x, y, z, w: 0.0871557 and 0.9961947 are the sine
// and cosine of 5 degrees, so the head turns 10 degrees about y by frame 15 and is back at frame
// 30. Only face.tga is named here; the two other eye textures are written beside it by
// WriteSampleHead.
constexpr const char* kHeadDescription =
    R"(# A talking head: the face node holds "-d"; the eyes' node holds "-" only, so faces skip it.
material skin
  texture face.tga
  colours FFFFFFFF FFFFFFFF FF202020 FF000000
  factor 1
mesh tete-mesh
  head 10 skin
mesh oeil-mesh
  sphere 1 4 6 skin
node tete
  position 0 0 0
node tet1-dd
  uses tete-mesh
  parent tete
node tet1-oeil
  uses oeil-mesh
  parent tet1-dd
  position 3 -2 -8
animation tete
  frames 30
  rotation 0 0 0 0 1
  rotation 15 0 0.0871557 0 0.9961947
  rotation 30 0 0 0 1
animation tet1-dd
  frames 30
  position 0 0 0 0
  position 30 0 0.5 0
animation morphing
  mouth_targets tet1-dd tete-mesh
camera face
  position 0 15 -150
  fov 0.7
  near 1
  far 1000
camera face2
  position 0 12 -120
  fov 0.7
  near 1
  far 1000
)";

// The material lost names a texture that WriteTol3DSample leaves unwritten on purpose, to have a
// case of a missing file. The bubble's last rotation key, 0.7071068 twice, is a quarter turn about
// y, while its position goes from -20 to -26 and back. The sign and the bubble hang from base; the
// stand has no parent.
constexpr const char* kPropDescription =
    R"(# A prop: paletted keyed, true-colour, translucent and missing textures.
material keyed
  texture keyed.tga
  colours FFFFFFFF FFFFFFFF FFFFFFFF FF000000
  flags 1
material wood
  texture wood.tga
  colours FFFFFFFF FFC08040 FFFFFFFF FF000000
material glass
  texture glass.tga
  colours FFFFFFFF FF80C0FF FFFFFFFF FF000000
  transparency 0.5
material lost
  texture missing.tga
  colours FFFFFFFF FFFFFFFF FFFFFFFF FF000000
mesh crate
  box 20 10 20 wood
mesh sign
  quad 16 8 keyed
  move 0 -12 0
mesh bubble
  sphere 4 6 8 glass
mesh stand
  box 4 4 4 lost
node base
  uses crate
node sign
  uses sign
  parent base
node bubble
  uses bubble
  parent base
  position 0 -20 0
node stand
  uses stand
  position 30 0 0
animation bubble
  frames 20
  position 0 0 -20 0
  position 10 0 -26 0
  position 20 0 -20 0
  rotation 0 0 0 0 1
  rotation 20 0 0.7071068 0 0.7071068
camera view
  position 0 -20 -80
  fov 0.9
  near 1
  far 2000
)";

void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

// A description that does not compile throws with the path and the compiler's message before the
// file is opened, so a file already there is kept.
void WriteDescription(const std::filesystem::path& path, const char* description) {
    const DbDescriptionResult db = BuildDbFromDescription(description);
    if (!db.ok)
        throw std::runtime_error(path.string() + ": " + db.error);
    WriteBytes(path, db.bytes);
}

// A 24-bit picture from a colour function (0xRRGGBB), stored bottom-up.
TgaPicture TrueColor(int width, int height, const std::function<std::uint32_t(int, int)>& colour) {
    TgaPicture p;
    p.imageType = 2;
    p.width = static_cast<std::uint16_t>(width);
    p.height = static_cast<std::uint16_t>(height);
    p.pixelDepth = 24;
    // Rows are made from the top, as TgaPicture wants them; topDown stays false, so EncodeTga
    // reverses them in the file.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint32_t c = colour(x, y);
            // Low byte first gives blue, green, red: 0xE0A080 is stored as 80 A0 E0.
            p.pixels.push_back(static_cast<std::uint8_t>(c));
            p.pixels.push_back(static_cast<std::uint8_t>(c >> 8));
            p.pixels.push_back(static_cast<std::uint8_t>(c >> 16));
        }
    return p;
}

// The face: skin, and two eyes open (1), half closed (0.5) or closed (0).
TgaPicture Face(float open) {
    return TrueColor(64, 64, [open](int x, int y) -> std::uint32_t {
        // The eyes are discs of radius 5 centred at (20, 24) and (44, 24). They do not overlap, so
        // the first disc that holds the pixel decides its colour.
        for (const int cx : {20, 44}) {
            // dy runs from -5 at the eye's top to 5 at its bottom, and the lid takes rows where dy
            // < 5 - 10 x open. Open at 1 the limit is -5 and no row is covered; at 0.5 it is 0,
            // with a dark edge on row -1 and skin above; at 0 it is 5, with the edge on row 4.
            const int dx = x - cx, dy = y - 24;
            if (dx * dx + dy * dy > 25)
                continue;
            // The lid covers the eye from its top down to the opening.
            if (static_cast<float>(dy) < 5.0f - 10.0f * open)
                return dy >= 4 - static_cast<int>(10.0f * open) ? 0x402010 : 0xE0A080;
            // What the lid leaves shows a dark pupil of radius 2 on near-white.
            return dx * dx + dy * dy <= 4 ? 0x202040 : 0xF0F0F0;
        }
        if (y == 48 && x >= 24 && x < 40)
            return 0x802020; // the mouth
        return 0xE0A080;
    });
}

// Paletted, 8-bit indices, a 256-entry 24-bit map; index 255 (the key) in the corners.
TgaPicture Keyed() {
    TgaPicture p;
    p.imageType = 1;
    p.colorMapType = 1;
    p.colorMapEntrySize = 24;
    p.pixelDepth = 8;
    p.width = 32;
    p.height = 32;
    p.topDown = true;
    // All 256 entries are filled so that the key index 255 has one too; its stored bytes are 0,
    // 127, 255.
    for (int i = 0; i < 256; ++i) {
        p.colorMap.push_back(static_cast<std::uint8_t>(255 - i)); // blue
        p.colorMap.push_back(static_cast<std::uint8_t>(i / 2));   // green
        p.colorMap.push_back(static_cast<std::uint8_t>(i));       // red
    }
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // Four blocks of 6 x 6 pixels: columns and rows 0 to 5 and 26 to 31.
            const bool corner = (x < 6 || x > 25) && (y < 6 || y > 25);
            // The remainder keeps the pattern within 0 to 199, so index 255 appears in the corners
            // alone. At x = 31, y = 10 the sum 247 becomes 47.
            p.pixels.push_back(static_cast<std::uint8_t>(corner ? 255 : (x * 7 + y * 3) % 200));
        }
    return p;
}

// 16-bit 5-5-5 pixels, a pale blue with a lighter diagonal.
TgaPicture Glass() {
    TgaPicture p;
    p.imageType = 2;
    p.pixelDepth = 16;
    p.width = 16;
    p.height = 16;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // Red 16, green 24 and blue 31 of 31 make 0x431F, stored as 1F 43; the diagonal has
            // all three at 31. The top bit is 0 in both.
            const std::uint16_t v = x == y ? 0x7FFF : (16 << 10 | 24 << 5 | 31);
            p.pixels.push_back(static_cast<std::uint8_t>(v));
            p.pixels.push_back(static_cast<std::uint8_t>(v >> 8));
        }
    return p;
}

} // namespace

// The folder is made first because opening an output stream does not create it; one that exists
// already is no error.
void WriteSampleHeadDatabase(const std::filesystem::path& folder3d, const std::string& dbName) {
    std::filesystem::create_directories(folder3d / "dial");
    WriteDescription(folder3d / "dial" / dbName, kHeadDescription);
}

void WriteSampleHead(const std::filesystem::path& folder3d, const std::string& dbName) {
    const std::filesystem::path dial = folder3d / "dial";
    // Goes first, since it makes the dial folder that the textures are written into.
    WriteSampleHeadDatabase(folder3d, dbName);
    WriteTgaFile((dial / "face.tga").string(), Face(1.0f));
    WriteTgaFile((dial / "faceyf.tga").string(), Face(0.0f));
    WriteTgaFile((dial / "faceymf.tga").string(), Face(0.5f));
}

void WriteTol3DSample(const std::filesystem::path& folder3d) {
    const std::filesystem::path prop = folder3d / "prop";
    std::filesystem::create_directories(prop);

    WriteSampleHead(folder3d, kSampleHeadDb);
    // Relies on WriteSampleHead having made the dial folder. Only a database is needed: both heads
    // use the textures already there.
    WriteDescription(folder3d / "dial" / kSampleSecondHeadDb, kHeadDescription);

    WriteDescription(prop / kSamplePropDb, kPropDescription);
    WriteTgaFile((prop / "keyed.tga").string(), Keyed());
    // Stripes three pixels wide that shift one column every four rows, for a slanted grain: in row
    // 0, x = 2 is light and x = 3 dark, while in row 4 x = 2 is dark already.
    TgaPicture wood = TrueColor(32, 32, [](int x, int y) -> std::uint32_t {
        return ((x + y / 4) / 3) % 2 != 0 ? 0xA06030 : 0xC08040;
    });
    // Changed after the drawing, as TrueColor sets type 2. The pixels stay as they are, because
    // their order does not depend on topDown. Three equal pixels of a stripe then take 4 bytes
    // instead of 9.
    wood.imageType = 10; // run-length, top row first
    wood.topDown = true;
    WriteTgaFile((prop / "wood.tga").string(), wood);
    WriteTgaFile((prop / "glass.tga").string(), Glass());

    // Lies directly in folder3d, which exists by now as the parent of prop and dial. The depths
    // are made with the same width and height that EncodeZbf is given; change them together.
    WriteZbfFile((folder3d / kSampleFloorZbf).string(),
                 EncodeZbf(kSampleFloorWidth, kSampleFloorHeight,
                           SlopedFloorDepths(kSampleFloorWidth, kSampleFloorHeight, kSampleFloorHorizon,
                                             kSampleFloorNearest)));
}

} // namespace Velkgen::Tools
