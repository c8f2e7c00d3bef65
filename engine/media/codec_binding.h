// The video-codec plug-in binding: the plug-in is picked by the picture width of an HNM header, its
// three entry points are looked up by name, and it is started for one colour depth and picture size.
#pragma once

#include "engine/media/hnm.h"
#include "platform/library.h"

#include <cstddef>
#include <cstdint>

namespace Velkgen {

// The plug-in's entry points. Init: non-zero on success; height and width are the header's, sign-extended.
// DecodeFrame: decodes an image chunk payload of payloadSize bytes into destination from the previous
// picture in reference, both with rows pitch pixels apart (16-bit pixels at depths 15 and 16, 3-byte
// r8g8b8 pixels at depth 24); 0 on success.
using HNMPI_InitFunction = int (*)(int depth, int height, int width, const std::uint8_t* header);
using HNMPI_DecodeFrameFunction = int (*)(const std::uint8_t* payload, std::size_t payloadSize,
                                          const void* reference, void* destination, int pitch);
using HNMPI_CleanupFunction = void (*)();

// Result codes (0 is success).
enum : int {
    kHnmPI_Ok = 0,
    kHnmPI_BadWidth = -14,
    kHnmPI_NoLibrary = -19,
    kHnmPI_AlreadyBound = -20,
    kHnmPI_MissingExport = -21,
    kHnmPI_NotBound = -22,
    kHnmPI_InitFailed = -46,
};

// The one binding of the program.
struct HnmPI_CodecBinding {
    platform::LibraryHandle module = nullptr;
    int bound = 0; // what HNMPI_Init returned
    int depth = 0;
    int width = 0, height = 0; // the header's size it was started for
    HNMPI_InitFunction init = nullptr;
    HNMPI_DecodeFrameFunction decodeFrame = nullptr;
    HNMPI_CleanupFunction cleanup = nullptr;
};
extern HnmPI_CodecBinding HnmPI_Codec;

// Whether the bound codec was started for that depth and the header's picture size.
bool HnmPI_Fits(const TolHnm_Header& header, int depth);

// Binds the plug-in for the header's width ("QD6_%dx16.DLL", then "QD6_%d.DLL") at a depth of 15, 16 or 24.
// A binding for the same depth and picture size is kept and answered with -20; another depth or size
// restarts the codec. init is 1 in every call; the plug-in is always started.
int HnmPI_Load(const TolHnm_Header& header, int depth, int init);

// Cleans up and frees the plug-in: 0, or -22 when nothing is bound.
int HnmPI_Unload();

// Decodes through the bound plug-in: its result, or -22 when nothing is bound (no null entry point is
// ever called).
int HnmPI_DecodeFrame(const std::uint8_t* payload, std::size_t payloadSize, const void* reference,
                      void* destination, int pitch);

// The entry point names and the library name formats.
inline constexpr const char* kHnmPI_InitName = "HNMPI_Init";
inline constexpr const char* kHnmPI_DecodeFrameName = "HNMPI_DecodeFrame";
inline constexpr const char* kHnmPI_CleanupName = "HNMPI_Cleanup";
inline constexpr const char* kHnmPI_LibraryFormats[2] = {"QD6_%dx16.DLL", "QD6_%d.DLL"};
inline constexpr int kHnmPI_Widths[4] = {512, 640, 800, 1024};

} // namespace Velkgen
