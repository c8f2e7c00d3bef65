/*
 * Loads a video codec library chosen by picture width, looks up its three entry points and passes
 * frames on to it. All state sits in the one global HnmPI_Codec: HnmPI_Load fills it,
 * HnmPI_DecodeFrame calls through it and HnmPI_Unload empties it. A load for the depth and size
 * already running keeps the codec, while another depth or size releases it first. After a failed
 * load nothing is bound.
 */
#include "engine/media/codec_binding.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace Velkgen {

HnmPI_CodecBinding HnmPI_Codec;

namespace {

// Forgets the entry points without calling cleanup, for a plug-in that did not start; module and
// bound are left to FreeModule.
void ClearEntries() {
    HnmPI_Codec.depth = 0;
    HnmPI_Codec.width = HnmPI_Codec.height = 0;
    HnmPI_Codec.decodeFrame = nullptr;
    HnmPI_Codec.init = nullptr;
    HnmPI_Codec.cleanup = nullptr;
}

void FreeModule() {
    platform::FreeLibrary(HnmPI_Codec.module);
    HnmPI_Codec.module = nullptr;
    HnmPI_Codec.bound = 0;
}

void Release() {
    HnmPI_Codec.depth = 0;
    HnmPI_Codec.width = HnmPI_Codec.height = 0;
    HnmPI_Codec.decodeFrame = nullptr;
    HnmPI_Codec.init = nullptr;
    // cleanup has to run before FreeModule, because its code lies in the library that is freed
    // there.
    if (HnmPI_Codec.cleanup != nullptr) {
        HnmPI_Codec.cleanup();
        HnmPI_Codec.cleanup = nullptr;
    }
    FreeModule();
}

// Tries the formats in order: width 640 asks for QD6_640x16.DLL and then for QD6_640.DLL. Null
// when neither loads.
platform::LibraryHandle LoadForWidth(int width) {
    for (const char* format : kHnmPI_LibraryFormats) {
        char name[32];
        std::snprintf(name, sizeof name, format, width);
        if (platform::LibraryHandle module = platform::LoadLibrary(name))
            return module;
    }
    return nullptr;
}

} // namespace

int HnmPI_Load(const TolHnm_Header& header, int depth, int /*init*/) {
    if (HnmPI_Codec.module != nullptr) {
        // The codec decodes at the size it was started for: another size starts it again.
        if (HnmPI_Fits(header, depth))
            return kHnmPI_AlreadyBound;
        Release();
    }
    const int width = header.Width();
    // A width outside the list fails with nothing bound, since an earlier codec has been released
    // by now.
    if (std::find(std::begin(kHnmPI_Widths), std::end(kHnmPI_Widths), width) == std::end(kHnmPI_Widths))
        return kHnmPI_BadWidth;
    HnmPI_Codec.module = LoadForWidth(width);
    if (HnmPI_Codec.module == nullptr)
        return kHnmPI_NoLibrary;

    // Each lookup runs only if the one before it succeeded, so the single test of cleanup below
    // covers all three.
    const platform::LibraryProc init = platform::GetProcAddress(HnmPI_Codec.module, kHnmPI_InitName);
    const platform::LibraryProc decode =
        init ? platform::GetProcAddress(HnmPI_Codec.module, kHnmPI_DecodeFrameName) : nullptr;
    const platform::LibraryProc cleanup =
        decode ? platform::GetProcAddress(HnmPI_Codec.module, kHnmPI_CleanupName) : nullptr;
    if (cleanup == nullptr) {
        ClearEntries();
        FreeModule();
        return kHnmPI_MissingExport;
    }
    HnmPI_Codec.init = platform::ProcAs<HNMPI_InitFunction>(init);
    HnmPI_Codec.decodeFrame = platform::ProcAs<HNMPI_DecodeFrameFunction>(decode);
    HnmPI_Codec.cleanup = platform::ProcAs<HNMPI_CleanupFunction>(cleanup);

    HnmPI_Codec.depth = depth;
    HnmPI_Codec.width = static_cast<std::int16_t>(width);
    // Both sizes are sign-extended from 16 bits here and in HnmPI_Fits alike, so that the stored
    // values compare equal there.
    const int height = static_cast<std::int16_t>(header.Height());
    HnmPI_Codec.height = height;
    HnmPI_Codec.bound =
        HnmPI_Codec.init(depth, height, static_cast<std::int16_t>(width), header.bytes.data());
    if (HnmPI_Codec.bound != 0)
        return kHnmPI_Ok;
    ClearEntries();
    FreeModule(); // without cleaning up: the plug-in did not start
    return kHnmPI_InitFailed;
}

bool HnmPI_Fits(const TolHnm_Header& header, int depth) {
    return HnmPI_Codec.module != nullptr && HnmPI_Codec.depth == depth &&
           HnmPI_Codec.width == static_cast<std::int16_t>(header.Width()) &&
           HnmPI_Codec.height == static_cast<std::int16_t>(header.Height());
}

int HnmPI_Unload() {
    if (HnmPI_Codec.module == nullptr)
        return kHnmPI_NotBound;
    Release();
    return kHnmPI_Ok;
}

int HnmPI_DecodeFrame(const std::uint8_t* payload, std::size_t payloadSize, const void* reference,
                      void* destination, int pitch) {
    if (HnmPI_Codec.bound == 0 || HnmPI_Codec.decodeFrame == nullptr)
        return kHnmPI_NotBound;
    return HnmPI_Codec.decodeFrame(payload, payloadSize, reference, destination, pitch);
}

} // namespace Velkgen
