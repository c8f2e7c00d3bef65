// Writes the panorama's JPEG faces and ".jp6" files (the magic "JPEG6   ", the six stream sizes at
// offset 16, the six streams back to back from offset 48, in face order ft, bk, up, dn, lf, rt), and
// the damaged forms that the readers must survive.
#pragma once

#include "tools/hnm/picture.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Velkgen::Jp6Tool {

using Bytes = std::vector<std::uint8_t>;

inline constexpr int kFaces = 6;
inline constexpr std::size_t kHeaderSize = 48;
inline constexpr std::size_t kSizesOffset = 16;

struct JpegOptions {
    int quality = 90;       // 1 to 100
    bool subsampled = true; // 4:2:0 chroma; false keeps every chroma sample (4:4:4)
    bool progressive = false;
    int restartRows = 0; // a restart marker every that many rows of blocks (0: none)
    bool grey = false;   // one component: what the game refuses
};

// A baseline or progressive JPEG of the picture; throws std::runtime_error for an empty picture.
Bytes EncodeJpeg(const HnmTool::RgbPicture& picture, const JpegOptions& options = {});

// The ".jp6" container of six JPEG streams in face order.
Bytes EncodeJp6(const std::array<Bytes, kFaces>& streams);

// Ways to damage a ".jp6" file: the magic changed; a stream size larger than the file holds; the
// stream's second half cut away (its size says so, the file stays consistent); bytes of its
// entropy-coded data overwritten; its start of image replaced, so that it is no JPEG; its size 0.
enum class Damage { WrongMagic, SizePastFile, CutShort, CorruptData, NotJpeg, EmptyStream };
inline constexpr std::array<const char*, 6> kDamageNames = {"magic",   "size",    "cut",
                                                            "corrupt", "notjpeg", "empty"};
// The damage of that name; false when there is none.
bool DamageByName(const std::string& name, Damage& damage);

// The file with that damage in the stream of the given face (0 to 5); throws std::runtime_error when
// the file is not a well-formed ".jp6".
Bytes Damaged(const Bytes& jp6, Damage damage, int face);

// The six stream sizes and where each stream starts; throws std::runtime_error when the file is too
// short or its sizes run past its end.
struct Jp6Layout {
    std::array<std::uint32_t, kFaces> sizes{};
    std::array<std::size_t, kFaces> offsets{};
};
Jp6Layout ReadLayout(const Bytes& jp6);

void WriteFile(const std::string& path, const Bytes& bytes);
Bytes ReadFile(const std::string& path);

} // namespace Velkgen::Jp6Tool
