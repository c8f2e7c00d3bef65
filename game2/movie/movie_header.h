// What the movie player reads from a movie: the 64-byte header's checks and its audio description, and
// the heads of blocks and chunks with the size a chunk's payload takes in the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr std::size_t kMovieHeaderSize = 64;

// The widths of the movies the player takes: an HNM6 movie's frames are 512 or 640 pixels wide.
inline constexpr int kMovieWidths[] = {512, 640};
inline constexpr bool MovieWidthPlays(int width) {
    for (const int taken : kMovieWidths)
        if (width == taken)
            return true;
    return false;
}
// The colour depths it takes, in bits.
inline constexpr int kMovieDepths[] = {15, 16};

// The sound of a movie: none when the audio byte is 0 or names no rate.
struct MovieAudioFormat {
    std::uint8_t byte = 0; // header byte 6 as it stands
    int channels = 0;      // bit 7 + 1
    int rate = 0;          // bits 5 and 6: 22050, 44100 or 66150 Hz
    bool HasSound() const { return rate > 0; }
};
MovieAudioFormat MovieAudioOf(std::uint8_t byte);

struct MovieHeaderInfo {
    int kind = 0; // 6 for "HNM6", 5 for "UBB2"
    int width = 0, height = 0, depth = 0;
    std::uint32_t dataSize = 0;
    std::uint32_t frameCount = 0;
    MovieAudioFormat audio;
    bool paddedChunks = false; // "V B3" at offset 20: chunks state their padding
};

// The checks of opening, in order: the magic (-4), the dword at 28 (-2), width (-14) and depth (-13) of
// the kind, then only HNM6 plays (-4). 0 with the fields filled in.
int MovieCheckHeader(const std::uint8_t* header, MovieHeaderInfo& info);

// Why the player does not play a movie, in words: the code of an operation of the library, with the
// header's own values where a check of the header refused it (header may be null).
std::string MovieDescribeCode(int code, const std::uint8_t* header);

// What an HNM6 header says of the file that the file's own size belies: a data size past its end.
// Empty when nothing shows.
std::string MovieDescribeDamage(const std::uint8_t* header, std::uint64_t fileSize);

// A block's head is its whole length, these 4 bytes included; 0 ends the data.
inline constexpr std::size_t kMovieBlockHeadSize = 4;

// A chunk's head: size (these 8 bytes included), tag, a byte, and the padding count.
struct MovieChunkHead {
    static constexpr std::size_t kSize = 8;
    std::uint32_t size = 0;
    std::uint16_t tag = 0;
    std::uint8_t flags = 0;
    std::int8_t padding = 0;

    static MovieChunkHead Read(const std::uint8_t* bytes);
};

inline constexpr std::uint16_t kMovieTagAL = 0x4C41;
inline constexpr std::uint16_t kMovieTagBB = 0x4242;
inline constexpr std::uint16_t kMovieTagIV = 0x5649;
inline constexpr std::uint16_t kMovieTagIX = 0x5849;
inline bool MovieIsAudioTag(std::uint16_t tag) {
    return tag == kMovieTagAL || tag == kMovieTagBB;
}
inline bool MovieIsImageTag(std::uint16_t tag) {
    return tag == kMovieTagIV || tag == kMovieTagIX;
}

// The bytes a chunk's payload takes in the file, and the data among them: with stated padding, the
// stated size, of which the last padding bytes are not data; without, the stated size rounded up to 4
// bytes, all of the stated size data. A padding outside 0 to the payload gives no data past the payload.
struct MoviePayloadSize {
    std::uint32_t read = 0;
    std::uint32_t data = 0;
};
MoviePayloadSize MoviePayloadOf(const MovieChunkHead& head, bool paddedChunks);
