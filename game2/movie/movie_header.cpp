#include "game2/movie/movie_header.h"

#include "game2/movie/movie_codes.h"

#include <cstring>

namespace {

std::uint32_t Dword(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

int Int16(const std::uint8_t* p) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | p[1] << 8));
}

} // namespace

MovieAudioFormat MovieAudioOf(std::uint8_t byte) {
    MovieAudioFormat audio;
    audio.byte = byte;
    if (byte == 0)
        return audio;
    // A byte without rate bits names no rate: no sound, as byte 0.
    audio.rate = ((byte >> 4) & 6) * 11025;
    audio.channels = audio.rate > 0 ? (byte >> 7) + 1 : 0;
    return audio;
}

int MovieCheckHeader(const std::uint8_t* header, MovieHeaderInfo& info) {
    info = MovieHeaderInfo{};
    if (std::memcmp(header, "HNM6", 4) == 0)
        info.kind = 6;
    else if (std::memcmp(header, "UBB2", 4) == 0)
        info.kind = 5;
    else
        return kMovieNotHnm6;
    if (Dword(header + 28) == 0)
        return kMovieNoUnits;
    info.width = Int16(header + 8);
    info.height = Int16(header + 10);
    info.depth = header[7];
    if (info.kind == 5) {
        if (info.width != 320 && info.width != 500 && info.width != 640)
            return kMovieBadWidth;
        if (info.depth != 8)
            return kMovieBadDepth;
        return kMovieNotHnm6; // only HNM6 movies play
    }
    if (info.width != 512 && info.width != 640)
        return kMovieBadWidth;
    if (info.depth != 15 && info.depth != 16)
        return kMovieBadDepth;
    info.dataSize = Dword(header + 12);
    info.frameCount = Dword(header + 16);
    info.audio = MovieAudioOf(header[6]);
    info.paddedChunks = std::memcmp(header + 20, "V B3", 4) == 0;
    return kMovieOk;
}

std::string MovieDescribeDamage(const std::uint8_t* header, std::uint64_t fileSize) {
    if (std::memcmp(header, "HNM6", 4) != 0 || Dword(header + 12) <= fileSize)
        return {};
    return "its header gives a data size of " + std::to_string(Dword(header + 12)) +
           " bytes at offset 12, and it holds " + std::to_string(fileSize);
}

MovieChunkHead MovieChunkHead::Read(const std::uint8_t* bytes) {
    MovieChunkHead head;
    head.size = Dword(bytes);
    head.tag = static_cast<std::uint16_t>(bytes[4] | bytes[5] << 8);
    head.flags = bytes[6];
    head.padding = static_cast<std::int8_t>(bytes[7]);
    return head;
}

MoviePayloadSize MoviePayloadOf(const MovieChunkHead& head, bool paddedChunks) {
    MoviePayloadSize out;
    const std::uint32_t payload = head.size >= MovieChunkHead::kSize ? head.size - MovieChunkHead::kSize : 0;
    if (paddedChunks) {
        out.read = payload;
        const auto padding = static_cast<std::uint32_t>(head.padding < 0 ? 0 : head.padding);
        out.data = padding <= payload ? payload - padding : 0;
    } else {
        out.read = payload > 0xFFFFFFFCu ? payload : (payload + 3) & ~3u;
        out.data = payload;
    }
    return out;
}
