// The six faces of a view read from its panorama file: an HNM file of six image blocks, decoded by the
// video codec; a face that cannot be read gets a placeholder colour.
//
// Face order: 0 ft (front, +z), 1 bk (back, -z), 2 up (-y), 3 dn (+y), 4 lf (-x), 5 rt (+x).
#pragma once

#include "engine/3d/surface.h"
#include "platform/file.h"

#include <array>
#include <cstdint>
#include <string_view>

inline constexpr int kTolWarpFaceCount = 6;
inline constexpr int kTolWarpFaceSize = 512;

// The two-letter face codes in face order.
inline constexpr std::array<const char*, kTolWarpFaceCount> kTolWarpFaceCodes = {"ft", "bk", "up",
                                                                                 "dn", "lf", "rt"};
// The faces of a panorama file in the order of its blocks (the codes in alphabetical order).
inline constexpr std::array<int, kTolWarpFaceCount> kTolW512_BlockFaces = {1, 3, 0, 4, 5, 2};

// The first placeholder colour of every file, and its step from face to face.
inline constexpr std::uint16_t kTolW512_FirstPlaceholder = 0x4440;
inline constexpr std::uint16_t kTolW512_PlaceholderStep = 0x1110;

// Tops up the music ring between the slow steps of a view change; the music module when unset.
extern void (*TolWarp_RefillMusic)();
// Keeps the music fed during a long load: through TolWarp_RefillMusic when set.
void TolWarp_Refill();

// What differs between the games that load panorama faces: the step that keeps the music fed between
// faces (none when null), what a codec that cannot be bound does (null: the faces stay placeholders), and
// how the file's name is found (the second game hands over the path its own file layer found, which on a
// data disc the player named is a path from the system's root).
struct W512LoaderRules {
    void (*refill)();
    void (*bindFailed)(int result);
    platform::FileNames names;
    // The header and the blocks are held against the file, and what it denies is named once.
    bool tellsDenied = false;
};

// The first game's rules: the music refilled through TolWarp_Refill, a failed binding ignored.
const W512LoaderRules& TolW512_FirstGameRules();

// Reads the six faces from the panorama file; false when it does not open (the faces are then the
// placeholder colours). The codec is bound when no binding fits the file's depth and size.
bool TolW512_Load(Velkgen::CSurface* const faces[kTolWarpFaceCount], std::string_view path);
bool TolW512_Load(Velkgen::CSurface* const faces[kTolWarpFaceCount], std::string_view path,
                  const W512LoaderRules& rules);
// Reads the next block of the open panorama file into the block buffer: the bytes read, 0 for none.
int load_frame();
// Reads the next block and decodes its picture into the face; a block that gives nothing, or a picture
// that cannot be decoded (no codec bound, a codec bound for another size, or a face not of 512 x 512
// 16-bit pixels), leaves the placeholder colour. The face's rows may be wider than its 512 pixels.
void decomp_frame(Velkgen::CSurface* face);
// The payload of the block's last image chunk, null when it has none; also kept as the current chunk.
const std::uint8_t* TolW512_FindImageChunk(const std::uint8_t* block, std::size_t available);
// Fills the whole face with the placeholder colour and raises the colour.
void TolW512_FillPlaceholder(Velkgen::CSurface* face);
// Unbinds the codec when the loader bound it.
void TolW512_End();
// The placeholder colour that the next face gets.
std::uint16_t TolW512_PlaceholderColor();
