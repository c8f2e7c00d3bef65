// WAV files for the sound library: a walk over the RIFF chunks of the file ("WAVE" form, "fmt " then
// "data"), and the four callbacks that deliver its PCM to SoundLibrary::LoadSample and to streams.
//
// Only what the mixer plays is accepted: PCM (format tag 1, or the extensible form with the PCM
// sub-format), 8 or 16 bits, 1 or 2 channels, a rate above 0, and data that lies inside the file.
#pragma once

#include "platform/file.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The first 18 bytes of the fmt chunk: the PCM format and its extra-size field.
struct WavFormat {
    std::uint16_t formatTag = 0;
    std::uint16_t channels = 0;
    std::uint32_t samplesPerSec = 0;
    std::uint32_t avgBytesPerSec = 0;
    std::uint16_t blockAlign = 0;
    std::uint16_t bitsPerSample = 0;
    std::uint16_t extraSize = 0;
};

inline constexpr std::uint16_t kWavFormatPcm = 1;
inline constexpr std::uint16_t kWavFormatExtensible = 0xFFFE;

// One open WAV file, the user data of the callbacks.
struct WavState {
    platform::File file;
    std::uint32_t riffSize = 0;
    std::uint32_t fmtSize = 0;
    std::uint32_t dataSize = 0;
    std::int64_t dataStart = 0;
    WavFormat format;
    std::string error; // why the last open failed: the file, the chunk and its byte offset
};

// Reads bytes of the file at an offset; false when they are not all there.
using WavReadAt = bool (*)(void* source, std::int64_t offset, void* destination, std::size_t bytes);

// Walks the chunks of a file of that size: fills the state's sizes, format and data start, or gives
// false with the reason in its error.
bool WalkWav(WavReadAt readAt, void* source, std::int64_t fileSize, const std::string& name, WavState* state);
// The same over the bytes of a whole file.
bool ParseWavHeader(const std::uint8_t* bytes, std::size_t size, const std::string& name, WavState* state);

// The callbacks (user data: a WavState). Open leaves the file at the start of the data.
bool WavOpen(const char* name, std::int32_t* dataBytes, std::int32_t* rate, std::int32_t* bits,
             std::int32_t* channels, void* user);
bool WavRead(void* buffer, std::int32_t bytes, void* user);
std::int32_t WavSeek(std::int32_t offset, std::int32_t origin, void* user);
bool WavClose(void* user);
