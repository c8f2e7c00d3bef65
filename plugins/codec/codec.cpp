/*
 * Wraps one shared decoder in three plain functions and registers them as the exports of built-in
 * libraries. Each library name leads to the same decoder, so a new start or a cleanup through one
 * name affects the others.
 */
#include "plugins/codec/codec.h"

#include "engine/media/codec_binding.h"
#include "engine/media/hnm6_decoder.h"
#include "platform/library.h"

#include <cstdio>

namespace Velkgen {

namespace {

// The plug-in's own state, as a loaded library has.
Hnm6Decoder& Decoder() {
    static Hnm6Decoder* decoder = new Hnm6Decoder; // a plug-in outlives the program's static objects
    return *decoder;
}

// Height comes before width here but after it in Prepare, so the two are swapped on the way;
// success becomes 1 and failure 0.
int HNMPI_Init(int depth, int height, int width, const std::uint8_t* /*header*/) {
    return Decoder().Prepare(depth, width, height) ? 1 : 0;
}

int HNMPI_DecodeFrame(const std::uint8_t* payload, std::size_t payloadSize, const void* reference,
                      void* destination, int pitch) {
    return Decoder().DecodeFrame(payload, payloadSize, reference, destination, pitch);
}

void HNMPI_Cleanup() {
    Decoder().Reset();
}

} // namespace

void Codec_RegisterBuiltIn() {
    const std::vector<platform::LibraryExport> exports = {
        platform::ExportOf(kHnmPI_InitName, &HNMPI_Init),
        platform::ExportOf(kHnmPI_DecodeFrameName, &HNMPI_DecodeFrame),
        platform::ExportOf(kHnmPI_CleanupName, &HNMPI_Cleanup),
    };
    for (int width : kHnmPI_Widths)
        for (const char* format : kHnmPI_LibraryFormats) {
            // Holds 31 characters and the ending zero; snprintf cuts a longer name.
            char name[32];
            std::snprintf(name, sizeof name, format, width);
            platform::RegisterLibrary(name, exports);
        }
}

} // namespace Velkgen
