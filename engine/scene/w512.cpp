/*
 * Loads a view's six faces from one panorama file, taking its blocks in file order and giving each
 * surface either the decoded picture or a flat colour. TolW512_Load opens the file and binds the
 * codec if needed; decomp_frame then reads a block from wherever the file stands, finds its image
 * chunk and decodes it. The handle, the current chunk and the colour are shared by these
 * functions, so two loads must not overlap. The codec binding outlasts the load, until
 * TolW512_End.
 */
#include "engine/scene/w512.h"

#include "engine/3d/pixel_format.h"
#include "engine/base/file.h"
#include "engine/base/report.h"
#include "engine/media/codec_binding.h"
#include "engine/media/hnm.h"
#include "engine/media/hnm6_decoder.h"
#include "engine/media/tol_muzik.h"

#include <cstring>

void (*TolWarp_RefillMusic)() = nullptr;

namespace {

TolFileHandle w512File = nullptr;
// Set after any attempt to bind, even a failed one, so TolW512_End unloads in both cases.
int w512CodecBound = 0;
std::uint16_t w512Placeholder = kTolW512_FirstPlaceholder;
// Points into the block last parsed. For decomp_frame that is UbbBlockBuffer, which the next
// load_frame fills again.
const std::uint8_t* w512ImageChunk = nullptr;
std::uint32_t w512ImageChunkSize = 0;

constexpr std::uint32_t kFacePixels = kTolWarpFaceSize * kTolWarpFaceSize;

// The codec writes 512 rows of 512 16-bit pixels, at the size it was started for, into rows of any pitch.
bool FitsTheCodec(const Velkgen::CSurface& face) {
    // The codec's own size is tested besides the face's, since a movie may have left it bound for
    // another picture size.
    return face.width == kTolWarpFaceSize && face.height == kTolWarpFaceSize &&
           face.pitch >= static_cast<std::int32_t>(kTolWarpFaceSize) && face.format.bitsPerPixel == 16 &&
           Velkgen::HnmPI_Codec.width == kTolWarpFaceSize && Velkgen::HnmPI_Codec.height == kTolWarpFaceSize;
}

void RefillMusic() {
    TolWarp_Refill();
}

const W512LoaderRules kFirstGameW512Rules = {RefillMusic, nullptr, platform::FileNames::Data, true};

void FillLocked(Velkgen::CSurface& face, std::uint16_t colour) {
    if (face.pixels == nullptr || face.format.bitsPerPixel != 16 || face.height == 0)
        return;
    // One row filled, then copied down.
    auto* first = reinterpret_cast<std::uint16_t*>(face.Row(0));
    std::fill(first, first + face.width, colour);
    for (std::uint32_t y = 1; y < face.height; ++y)
        std::memcpy(face.Row(y), first, face.width * sizeof(std::uint16_t));
}

// A panorama file's header holds six faces of 512 x 512 and the file's size: one that says otherwise is
// named once, and the faces are read as far as they go.
void TellHeaderDenied(const Velkgen::TolHnm_Header& header, std::uint32_t fileSize, const std::string& name) {
    char text[128] = {};
    // The tests run from the plainest mismatch to the general one, and the first that fails gives
    // the text.
    if (header.Width() != kTolWarpFaceSize || header.Height() != kTolWarpFaceSize)
        std::snprintf(text, sizeof text, "faces de %u x %u", header.Width(), header.Height());
    else if (header.FrameCount() != kTolWarpFaceCount)
        std::snprintf(text, sizeof text, "%u faces", header.FrameCount());
    else if (const std::string denied = Velkgen::TolHnm_HeaderDenied(header, fileSize); !denied.empty())
        std::snprintf(text, sizeof text, "%s", denied.c_str());
    if (text[0] != '\0' && TolDebug_FirstDamageOf(name))
        TolDebug_Warning("TolW512_Load(%s) : en-tête endommagé : %s", name.c_str(), text);
}

} // namespace

// The pointer is read at each call, so a hook set during a load takes effect at the next refill.
// The hook must not call this function itself, or the two would recurse without end.
void TolWarp_Refill() {
    if (TolWarp_RefillMusic != nullptr)
        TolWarp_RefillMusic();
    else
        TolMuzik_Refill();
}

std::uint16_t TolW512_PlaceholderColor() {
    return w512Placeholder;
}

// Pointer and size are stored together because the decoder takes both; whoever sets one must set
// the other.
const std::uint8_t* TolW512_FindImageChunk(const std::uint8_t* block, std::size_t available) {
    const Velkgen::TolHnm_Chunk image = Velkgen::TolHnm_ParseBlock(block, available).image;
    w512ImageChunk = image.data;
    w512ImageChunkSize = image.size;
    return w512ImageChunk;
}

void TolW512_FillPlaceholder(Velkgen::CSurface* face) {
    if (face != nullptr) {
        Velkgen::SurfaceLock lock(*face, Velkgen::kSurfaceLockReadWrite);
        FillLocked(*face, w512Placeholder);
    }
    // Raised for a null face too, so a face's colour depends on its place in the block order
    // alone: 0x4440, 0x5550, 0x6660 and so on up to 0x9990 for the sixth.
    w512Placeholder = static_cast<std::uint16_t>(w512Placeholder + kTolW512_PlaceholderStep);
}

int load_frame() {
    return Velkgen::Ubb_ReadBlock(w512File, "TolW512:load_frame()");
}

void decomp_frame(Velkgen::CSurface* face) {
    // Taken before the read moves the file on, so that the reports place the start of the block.
    const std::int64_t at = TolFile_Tell(w512File);
    const int read = load_frame();
    // Done for every block, even with a null face, so that the chunk of the block before is not
    // taken for this one's.
    TolW512_FindImageChunk(Velkgen::UbbBlockBuffer.data, Velkgen::UbbBlockBuffer.bytes);
    if (face != nullptr) {
        Velkgen::SurfaceLock lock(*face, Velkgen::kSurfaceLockReadWrite);
        bool decoded = false;
        if (read != 0) {
            if (w512ImageChunk == nullptr) {
                TolDebug_Fatal("%s:adr_block_cpt=NULL",
                               Velkgen::UbbBlockWhere("TolW512:decomp_frame()", w512File, at).c_str());
            } else if (FitsTheCodec(*face)) {
                // Without a bound codec this answers an error and calls nothing.
                const int result = Velkgen::HnmPI_DecodeFrame(w512ImageChunk, w512ImageChunkSize,
                                                              face->pixels, face->pixels, face->pitch);
                decoded = result == Velkgen::kHnmPI_Ok;
                // The codec saw damage in the picture: the face keeps its placeholder, and the file is
                // named once.
                if (!decoded && result != Velkgen::kHnmPI_NotBound &&
                    TolDebug_FirstDamageOf(TolFile_GetName(w512File)))
                    TolDebug_Warning("%s: image endommagée : %s (%d)",
                                     Velkgen::UbbBlockWhere("TolW512:decomp_frame()", w512File, at).c_str(),
                                     Velkgen::Hnm6ResultText(result), result);
            }
        } else {
            // The number tells which block was empty: the first prints 1110 (0x4440 - 0x3330), the
            // second 2220. Unlike damage in a picture, this is reported each time.
            TolDebug_Warning("%s:frame hnm vide :%X",
                             Velkgen::UbbBlockWhere("TolW512:decomp_frame()", w512File, at).c_str(),
                             static_cast<unsigned>(w512Placeholder - 0x3330));
        }
        // Every way to fail ends here with the lock still held. TolW512_FillPlaceholder would lock
        // the face a second time and raise the colour twice.
        if (!decoded)
            FillLocked(*face, w512Placeholder);
    }
    w512Placeholder = static_cast<std::uint16_t>(w512Placeholder + kTolW512_PlaceholderStep);
}

const W512LoaderRules& TolW512_FirstGameRules() {
    return kFirstGameW512Rules;
}

bool TolW512_Load(Velkgen::CSurface* const faces[kTolWarpFaceCount], std::string_view path) {
    return TolW512_Load(faces, path, kFirstGameW512Rules);
}

bool TolW512_Load(Velkgen::CSurface* const faces[kTolWarpFaceCount], std::string_view path,
                  const W512LoaderRules& rules) {
    w512File = TolFile_Open(path, kTolFileRead, rules.names);
    // Each load starts the colours again, so the same file gives the same placeholders each time.
    w512Placeholder = kTolW512_FirstPlaceholder;
    if (w512File != nullptr && !TolFile_WithinLimit(w512File, platform::bounds::kPanoramaFile)) {
        // A file over the limit is closed and then handled below like one that did not open.
        TolFile_Close(w512File);
        w512File = nullptr;
    }
    if (w512File == nullptr) {
        // Walks the faces in block order, so each gets the colour it would have had from an
        // unreadable block: the front face, third in the file, gets 0x6660.
        for (int face : kTolW512_BlockFaces)
            TolW512_FillPlaceholder(faces[face]);
        return false;
    }
    Velkgen::TolHnm_Header header;
    // The read leaves the file just past the header, where the first block begins.
    TolFile_Read(w512File, header.bytes.data(), Velkgen::TolHnm_Header::kSize);
    const std::uint32_t fileSize = TolFile_GetSize(w512File);
    const std::string name = TolFile_GetName(w512File);
    if (rules.tellsDenied)
        TellHeaderDenied(header, fileSize, name);
    // The binding itself says whether it fits: a movie may have unloaded or rebound the codec.
    const Velkgen::CSurface* first = faces[0];
    // The front face decides the depth for all six. A null front face, or one in another format
    // than R5G6B5, asks for 15 bits.
    const bool rgb565 =
        first != nullptr && first->format == Velkgen::CPixelFormat().SetNamed(Velkgen::kFormatR5G6B5);
    const int depth = rgb565 ? 16 : 15;
    if (!Velkgen::HnmPI_Fits(header, depth)) {
        const int result = Velkgen::HnmPI_Load(header, depth, 1);
        w512CodecBound = 1;
        // A codec that is already bound is no failure. After a real one the load goes on: the
        // blocks are still read, and the faces the codec cannot fill keep their placeholders.
        if (result != Velkgen::kHnmPI_Ok && result != Velkgen::kHnmPI_AlreadyBound &&
            rules.bindFailed != nullptr)
            rules.bindFailed(result);
    }
    w512ImageChunk = nullptr;
    for (int face : kTolW512_BlockFaces) {
        // Runs before each face and once more after the last, so the music waits for one block at
        // most between two refills.
        if (rules.refill != nullptr)
            rules.refill();
        decomp_frame(faces[face]);
    }
    if (rules.refill != nullptr)
        rules.refill();
    // Blocks that end elsewhere than at the file's end have lengths the file denies.
    if (const std::int64_t end = TolFile_Tell(w512File);
        rules.tellsDenied && end != static_cast<std::int64_t>(fileSize) && TolDebug_FirstDamageOf(name))
        TolDebug_Warning("TolW512_Load(%s) : blocs endommagés : les six blocs finissent à l'offset %lld, le "
                         "fichier a %u octets",
                         name.c_str(), static_cast<long long>(end), fileSize);
    TolFile_Close(w512File);
    w512File = nullptr;
    // True says that the file was opened and its blocks gone through, not that any face was
    // decoded.
    return true;
}

void TolW512_End() {
    if (w512CodecBound != 0) {
        Velkgen::HnmPI_Unload();
        w512CodecBound = 0;
    }
}
