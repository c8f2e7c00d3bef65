/*
 * Turns the raw bytes of a movie's header and chunk heads into values, and result codes into
 * sentences. MovieCheckHeader fills a MovieHeaderInfo as far as its checks get and returns the
 * code of the first that fails; MovieDescribeCode runs it again to recover those values for its
 * wording. The header's paddedChunks then decides how MoviePayloadOf sizes a chunk whose head
 * MovieChunkHead::Read took apart. No state is kept between calls, and the callers must supply a
 * full 64-byte header or 8-byte chunk head.
 */
#include "game2/movie/movie_header.h"

#include "game2/movie/movie_codes.h"

#include <cstring>

namespace {

std::uint32_t Dword(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// The cast to a signed 16-bit type keeps the sign: bytes FF FF give -1, not 65535.
int Int16(const std::uint8_t* p) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | p[1] << 8));
}

} // namespace

// Shifting by 4 leaves bits 5 and 6 worth 2 and 4, so the rate is a multiple of 11025. For 0xC0
// the shift gives 12, the mask 4, hence 44100 Hz, and bit 7 makes it 2 channels. 0x80 has no rate
// bits and ends with rate 0 and 0 channels.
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
    // Values of an earlier movie must not survive: a refusal returns early, and the fields not yet
    // reached keep their defaults.
    info = MovieHeaderInfo{};
    if (std::memcmp(header, "HNM6", 4) == 0)
        info.kind = 6;
    else if (std::memcmp(header, "UBB2", 4) == 0)
        info.kind = 5;
    else
        return kMovieNotHnm6;
    // Tested before the width is read, so a movie refused here still shows width 0 in info.
    if (Dword(header + 28) == 0)
        return kMovieNoUnits;
    info.width = Int16(header + 8);
    info.height = Int16(header + 10);
    info.depth = header[7];
    // A UBB2 movie goes through its own width and depth checks first, so it can be refused with
    // those codes; one that passes them gets the same code as an unknown magic, and only info.kind
    // tells the two apart.
    if (info.kind == 5) {
        if (info.width != 320 && info.width != 500 && info.width != 640)
            return kMovieBadWidth;
        if (info.depth != 8)
            return kMovieBadDepth;
        return kMovieNotHnm6; // only HNM6 movies play
    }
    if (!MovieWidthPlays(info.width))
        return kMovieBadWidth;
    if (info.depth != kMovieDepths[0] && info.depth != kMovieDepths[1])
        return kMovieBadDepth;
    info.dataSize = Dword(header + 12);
    info.frameCount = Dword(header + 16);
    info.audio = MovieAudioOf(header[6]);
    info.paddedChunks = std::memcmp(header + 20, "V B3", 4) == 0;
    return kMovieOk;
}

std::string MovieDescribeCode(int code, const std::uint8_t* header) {
    MovieHeaderInfo info;
    // The result is ignored on purpose: only the fields filled before a refusal matter. Without a
    // header info keeps kind 0, and the wordings that need header values are passed over.
    if (header != nullptr)
        MovieCheckHeader(header, info);
    const bool ubb2 = info.kind == 5;
    switch (code) {
    case kMovieOk:
        return "it plays";
    case kMovieNoUnits:
        return "its header's dword at offset 28 is 0";
    case kMovieBadChunk:
        return "a chunk's tag is not AL, BB, IV or IX";
    case kMovieNotHnm6:
        if (ubb2)
            return "it is a UBB2 movie, and only HNM6 movies play";
        return "it is no HNM6 movie: its first bytes are not \"HNM6\"";
    case kMovieNoMemory:
        return "there is not memory enough to play it";
    case kMovieNoSurfaceRoom:
        return "there is no room for its frames' surfaces";
    case kMovieNoFile:
        return "there is no file";
    case kMovieEndOfData:
        return "its data ends early";
    case kMovieBadDepth:
        // MoviePlayer::Start returns this same code for an unsuitable display depth. An HNM6
        // header whose own depth is 15 or 16 therefore points to the display.
        if (info.kind == 6 && info.depth != kMovieDepths[0] && info.depth != kMovieDepths[1])
            return "its pictures are of " + std::to_string(info.depth) +
                   " bits a pixel, and the player takes " + std::to_string(kMovieDepths[0]) + " or " +
                   std::to_string(kMovieDepths[1]);
        return "the display's colour depth is not 15, 16 or 24 bits";
    case kMovieBadWidth:
        if (ubb2)
            return "its frames are " + std::to_string(info.width) +
                   " pixels wide, and a UBB2 movie's are 320, 500 or 640";
        if (header != nullptr)
            return "its frames are " + std::to_string(info.width) + " pixels wide, and the player takes " +
                   std::to_string(kMovieWidths[0]) + " or " + std::to_string(kMovieWidths[1]);
        return "its frames' width is not one the player takes";
    case kMovieNoRing:
        return "a ring was used before it was made";
    case kMovieStopped:
        return "it was stopped";
    case kMovieThreadFailed:
        return "a thread to play it could not be started";
    case kMovieEventFailed:
        return "an event to play it could not be made";
    case kMovieDirectDrawFailed:
        return "the display failed";
    case kMovieNoWindow:
        return "there is no window to show it in";
    case kMovieDirectSoundFailed:
        return "the sound device failed";
    case kMovieNoSoundBuffer:
        return "there is no sound buffer for it";
    case kMovieBadPriority:
        return "its reader's priority cannot be set";
    case kMovieSoundFailed:
        return "its sound cannot be decoded";
    case kMovieNoWindowSize:
        return "its window has no size";
    case kMovieNoInstance:
        return "the program's instance is not known";
    case kMovieNoClass:
        return "its window's class cannot be registered";
    case kMovieNoDirectDraw:
        return "there is no display object";
    case kMovieNoParameters:
        return "it was given no play parameters";
    case kMovieBadWindowIndex:
    case kMovieWindowLongFailed:
        return "the player cannot be kept in its window";
    case kMovieNoDirectSound:
        return "there is no sound device for its sound";
    case -19:
        return "there is no video codec for its width";
    case -21:
        return "the video codec lacks an entry point";
    case -46:
        return "the video codec cannot be started for it";
    default:
        return "the video codec refused it (code " + std::to_string(code) + ")";
    }
}

// A data size equal to the file's size is no damage: 5000 in a file of 5000 bytes gives an empty
// string, 5001 gives the sentence. A header without the HNM6 magic is not judged.
std::string MovieDescribeDamage(const std::uint8_t* header, std::uint64_t fileSize) {
    if (std::memcmp(header, "HNM6", 4) != 0 || Dword(header + 12) <= fileSize)
        return {};
    return "its header gives a data size of " + std::to_string(Dword(header + 12)) +
           " bytes at offset 12, and it holds " + std::to_string(fileSize);
}

MovieChunkHead MovieChunkHead::Read(const std::uint8_t* bytes) {
    MovieChunkHead head;
    head.size = Dword(bytes);
    // The low byte comes first, so the letters A (0x41) and L (0x4C) in the file make 0x4C41,
    // which is kMovieTagAL.
    head.tag = static_cast<std::uint16_t>(bytes[4] | bytes[5] << 8);
    head.flags = bytes[6];
    head.padding = static_cast<std::int8_t>(bytes[7]);
    return head;
}

MoviePayloadSize MoviePayloadOf(const MovieChunkHead& head, bool paddedChunks) {
    MoviePayloadSize out;
    // A stated size below the head's own 8 bytes counts as an empty payload; subtracting
    // regardless would wrap to a huge number.
    const std::uint32_t payload = head.size >= MovieChunkHead::kSize ? head.size - MovieChunkHead::kSize : 0;
    if (paddedChunks) {
        out.read = payload;
        // With size 108 and padding 3, read is 100 and data 97. A negative padding counts as 0,
        // and one above the payload leaves no data, while read stays the full payload so the next
        // chunk is still found.
        const auto padding = static_cast<std::uint32_t>(head.padding < 0 ? 0 : head.padding);
        out.data = padding <= payload ? payload - padding : 0;
    } else {
        // Without stated padding, size 109 gives a payload of 101: 104 bytes are read from the
        // file and 101 of them are data.
        out.read = payload > 0xFFFFFFFCu ? payload : (payload + 3) & ~3u;
        out.data = payload;
    }
    return out;
}
