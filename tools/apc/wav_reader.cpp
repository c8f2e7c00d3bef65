/*
 * Reads sound files into a PcmSound and holds the whole-file reading and writing that the tools
 * share. ReadWavFile loads the bytes and hands them to ParseWav, which walks the RIFF chunks from
 * byte 12, remembers the fmt chunk and converts the samples at the first data chunk. ReadRawFile
 * skips the parsing and takes its format from the caller. Failures return false with a message in
 * error, and ParseWav leaves the sound untouched until its checks have passed.
 */
#include "tools/apc/apc_writer.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace apc_tool {

namespace {

// Each byte is widened before its shift, as a top byte of 0x80 or more shifted by 24 would not fit
// an int.
std::uint32_t Read32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint16_t Read16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

constexpr std::uint16_t kWavFormatPcm = 1;
constexpr std::uint16_t kWavFormatExtensible = 0xFFFE;
constexpr const char* kTakes = " (it takes PCM: format 1, or format 65534 of sub-format 1)";

// Returns false so that a check can report and leave in one statement.
bool Fail(std::string* error, const std::string& name, const char* chunk, std::size_t offset,
          const std::string& what) {
    *error = name + ": " + chunk + " at byte " + std::to_string(offset) + ": " + what;
    return false;
}

} // namespace

bool ParseWav(const std::uint8_t* data, std::size_t size, const std::string& name, PcmSound* sound,
              std::string* error) {
    // The size is tested first, so the comparisons stay inside the data. The RIFF length in bytes
    // 4 to 7 is not consulted; the chunks are bounded by the real size.
    if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
        return Fail(error, name, "RIFF header", 0, "not a RIFF WAVE file");
    bool haveFormat = false;
    std::uint16_t channels = 0;
    std::uint16_t bits = 0;
    std::uint32_t rate = 0;
    std::size_t pos = 12;
    // Needs a whole chunk header; fewer than 8 bytes left over end the walk.
    while (pos + 8 <= size) {
        const std::uint8_t* chunk = data + pos;
        const std::uint32_t length = Read32(chunk + 4);
        const std::size_t body = pos + 8;
        const std::string id(reinterpret_cast<const char*>(chunk), 4);
        // The loop has shown that body is not past size, so the subtraction can't wrap, while body
        // + length could where size_t is 32 bits.
        if (length > size - body)
            return Fail(error, name, ("\"" + id + "\" chunk").c_str(), pos,
                        "length " + std::to_string(length) + " runs past the end of the file");
        if (id == "fmt ") {
            if (length < 16)
                return Fail(error, name, "\"fmt \" chunk", pos, "shorter than 16 bytes");
            const std::uint16_t tag = Read16(data + body);
            // Offsets in the fmt body: tag 0, channels 2, rate 4, bits 14. The byte rate at 8 and
            // the block size at 12 are skipped, as frameBytes is worked out from channels and
            // bits.
            channels = Read16(data + body + 2);
            rate = Read32(data + body + 4);
            bits = Read16(data + body + 14);
            if (tag != kWavFormatPcm && tag != kWavFormatExtensible)
                return Fail(error, name, "\"fmt \" chunk", pos,
                            "format " + std::to_string(tag) + " is not PCM" + kTakes);
            // 40 bytes are the 16 plain ones, 2 for the extension's length and its 22. The GUID
            // lies at 24, after the valid bits and the channel mask.
            if (tag == kWavFormatExtensible) {
                // The extension names the samples' format by a GUID whose first two bytes are the plain
                // format's tag.
                if (length < 40 || Read16(data + body + 16) < 22)
                    return Fail(error, name, "\"fmt \" chunk", pos,
                                "format 65534 without its 22 bytes of extension" + std::string(kTakes));
                const std::uint8_t* subFormat = data + body + 24;
                if (std::memcmp(subFormat, kWavPcmSubFormat, sizeof kWavPcmSubFormat) != 0)
                    return Fail(error, name, "\"fmt \" chunk", pos,
                                "format 65534 of sub-format " + std::to_string(Read16(subFormat)) +
                                    " is not PCM" + kTakes);
            }
            // Also keeps frameBytes below from being 0, which would divide by zero.
            if ((channels != 1 && channels != 2) || (bits != 8 && bits != 16))
                return Fail(error, name, "\"fmt \" chunk", pos,
                            std::to_string(channels) + (channels == 1 ? " channel" : " channels") + " of " +
                                std::to_string(bits) + " bits: only mono or stereo of 8 or 16 bits");
            // A later fmt chunk before the data replaces these values.
            haveFormat = true;
        } else if (id == "data") {
            if (!haveFormat)
                return Fail(error, name, "\"data\" chunk", pos, "comes before the \"fmt \" chunk");
            sound->rate = rate;
            sound->channels = channels;
            sound->bits = bits;
            const std::size_t frameBytes = static_cast<std::size_t>(channels) * (bits / 8);
            // Dividing first drops an incomplete last frame: 10 bytes of 16-bit stereo are 2 whole
            // frames, so 4 samples.
            const std::size_t count = length / frameBytes * channels;
            sound->samples.resize(count);
            const std::uint8_t* in = data + body;
            // 8-bit samples are unsigned around 128: 0 becomes -32768, 128 becomes 0 and 255
            // becomes 32512. 16-bit samples are taken as they stand.
            for (std::size_t i = 0; i < count; ++i)
                sound->samples[i] = bits == 8 ? static_cast<std::int16_t>((in[i] - 128) * 256)
                                              : static_cast<std::int16_t>(Read16(in + 2 * i));
            // The first data chunk ends the reading; chunks after it are not looked at.
            return true;
        }
        // Chunks start on even bytes, so a length of 5 moves on by 6. If the last pad byte is
        // absent, pos passes size by one and the loop ends.
        pos = body + length + (length & 1);
    }
    // The offset named is where the walk stopped.
    return Fail(error, name, "\"data\" chunk", pos, "missing");
}

bool ReadWholeFile(const std::string& path, const Velkgen::Tools::InputBound& bound,
                   std::vector<std::uint8_t>* bytes, std::string* error) {
    // A file past the bound keeps the message of its exception; other runtime errors are reported
    // as a file that can't be opened.
    try {
        *bytes = Velkgen::Tools::ReadBoundedFile<std::vector<std::uint8_t>>(path, bound);
        return true;
    } catch (const Velkgen::Tools::InputTooLarge& e) {
        *error = e.what();
    } catch (const std::runtime_error&) {
        *error = path + ": cannot be opened";
    }
    return false;
}

bool WriteWholeFile(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string* error) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        *error = path + ": cannot be created";
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Closed even after a short write. Its result counts too, since buffered bytes may reach the
    // disk, and fail, only at the close.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed)
        *error = path + ": cannot be written";
    return written && closed;
}

// ParseWav runs only if the file was read, and the path serves as the name in its messages.
bool ReadWavFile(const std::string& path, PcmSound* sound, std::string* error) {
    std::vector<std::uint8_t> bytes;
    return ReadWholeFile(path, Velkgen::Tools::input_bounds::kWavSound, &bytes, error) &&
           ParseWav(bytes.data(), bytes.size(), path, sound, error);
}

// The rate and channel count are stored unchecked, so the caller must pass sensible ones.
bool ReadRawFile(const std::string& path, std::uint32_t rate, int channels, PcmSound* sound,
                 std::string* error) {
    std::vector<std::uint8_t> bytes;
    if (!ReadWholeFile(path, Velkgen::Tools::input_bounds::kRawSamples, &bytes, error))
        return false;
    sound->rate = rate;
    sound->channels = channels;
    // An odd last byte is dropped: 5 bytes give 2 samples.
    sound->samples.resize(bytes.size() / 2);
    for (std::size_t i = 0; i < sound->samples.size(); ++i)
        sound->samples[i] = static_cast<std::int16_t>(Read16(bytes.data() + 2 * i));
    return true;
}

} // namespace apc_tool
