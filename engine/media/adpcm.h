// The APC library: checks the header of an APC file and decodes its IMA ADPCM data (4 bits a sample,
// mono or stereo) into 16-bit PCM, a whole file at once or piece by piece through a saved stream state.
// Plain functions with integer result codes and a table of error texts.
#pragma once

#include "engine/framework/program.h"
#include "platform/audio.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

// Result codes; Adpcm_GetErrorText gives their texts (codes 3, 6, 8 and 9 have a text and no use).
enum {
    ADPCM_OK = 0,
    ADPCM_ERR_VERSION = 1,
    ADPCM_ERR_NOT_INITIALISED = 2,
    ADPCM_ERR_PCMSIZE_ZERO = 4,
    ADPCM_ERR_PCMSIZE_NULL = 5,
    ADPCM_ERR_FREQUENCY_NULL = 7,
    ADPCM_ERR_ADPCMBUF_NULL = 10,
    ADPCM_ERR_FSTEREO_NULL = 11,
    ADPCM_ERR_STREAMDATAS_NULL = 12,
    ADPCM_ERR_NOT_APC = 13,
    ADPCM_ERR_APC_VERSION = 14,
    ADPCM_ERR_UNKNOWN_CODE = 15,
    ADPCM_ERR_OUTSTR_NULL = 16,
};

inline constexpr int kAdpcmErrorCount = 17;
// Room an error text needs, terminator included.
inline constexpr std::size_t kAdpcmErrorTextSize = 72;

// The APC header: 32 bytes at the start of the file, the ADPCM data right behind it.
inline constexpr std::size_t kApcHeaderSize = 32;
inline constexpr char kApcSignature[8] = {'V', 'E', 'L', 'K', '_', 'A', 'P', 'C'};
inline constexpr char kApcVersion[4] = {'1', '.', '2', '0'};
inline constexpr std::uint32_t kApcFlagStereo = 1;

// The IMA ADPCM step and index tables.
inline constexpr std::array<std::int32_t, 89> kAdpcmStepTable = {
    7,    8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,   28,
    31,   34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,  118,
    130,  143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,  494,
    544,  598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878, 2066,
    2272, 2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845, 8630,
    9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
inline constexpr std::array<std::int32_t, 8> kAdpcmIndexTable = {-1, -1, -1, -1, 2, 4, 6, 8};
inline constexpr int kAdpcmMaxStepIndex = 88;

// The signed difference a 4-bit code adds to the predictor at a step: step / 8, plus the step, half and
// quarter of it for code bits 4, 2 and 1, negated by bit 8 (shifts, no multiplication).
constexpr std::int32_t Adpcm_CodeDifference(std::int32_t step, unsigned code) {
    std::int32_t d = step >> 3;
    if (code & 4)
        d += step;
    if (code & 2)
        d += step >> 1;
    if (code & 1)
        d += step >> 2;
    return (code & 8) ? -d : d;
}

// The step index after a code.
constexpr int Adpcm_NextStepIndex(int index, unsigned code) {
    const int next = index + kAdpcmIndexTable[code & 7];
    return next < 0 ? 0 : (next > kAdpcmMaxStepIndex ? kAdpcmMaxStepIndex : next);
}

struct Adpcm_Header {
    std::uint32_t samples = 0; // per channel
    std::uint32_t rate = 0;
    std::int32_t predictor[2] = {0, 0};
    std::uint32_t flags = 0;
};

// Reads the header fields (not checked) from 32 bytes, and writes a whole header with signature and
// version.
Adpcm_Header Adpcm_ReadHeader(const std::uint8_t* bytes);
void Adpcm_WriteHeader(const Adpcm_Header& header, std::uint8_t* bytes);

// The state of one stream. The stored form (Adpcm_StoreStreamDatas) is 52 bytes of fixed layout, kept
// in music mark files.
struct StreamDatas {
    std::int32_t stereo = 0;
    const std::uint8_t* next = nullptr; // next ADPCM byte to read
    const std::uint8_t* end = nullptr;  // end of the ADPCM bytes in memory; not stored
    std::int32_t phase = 0;             // 1: the next code is the low nibble of savedByte
    std::int32_t rate = 0;
    std::int32_t total = 0;     // samples per channel of the whole file
    std::int32_t remaining = 0; // samples per channel not yet decoded
    std::int32_t predictor[2] = {0, 0};
    std::int32_t stepIndex[2] = {0, 0};
    std::int32_t step[2] = {0, 0};
    std::uint8_t savedByte = 0;
};

inline constexpr std::size_t kStreamDatasSize = 52;

// The version Adpcm_Init expects: 180 in the first game, 170 in the second.
int Adpcm_VersionOf(Velkgen::Program program = Velkgen::kThisProgram);

int Adpcm_Init(int version);

// The size in bytes of the PCM the file gives, its rate and whether it is stereo. AdpcmSize is the number
// of bytes at AdpcmBuf; the PCM size covers the samples the header counts, as far as the data holds them.
int Adpcm_GetPcmSize(const void* AdpcmBuf, std::size_t AdpcmSize, int* PcmSize, int* Frequency, int* fStereo);

// Decodes the whole file into Pcm (PcmSize bytes): as many samples as the header counts and both the data
// and Pcm hold. The header is not checked; call Adpcm_GetPcmSize first.
int Adpcm_DecodeBuffer(const void* AdpcmBuf, std::size_t AdpcmSize, void* Pcm, std::size_t PcmSize);

// Starts a stream at the data behind the header. The state points into AdpcmBuf, which must stay in
// memory while the stream is read; the stream reads no further than AdpcmSize bytes from AdpcmBuf.
int Adpcm_OpenStream(const void* AdpcmBuf, std::size_t AdpcmSize, StreamDatas* datas);

// Decodes up to count samples per channel at *cursor and moves *cursor past them; shortfall gets how
// many of the count were not decoded (the stream, or the data in memory, ended).
int Adpcm_DecodeStream(std::int16_t** cursor, StreamDatas* datas, int count, int* shortfall);

// Writes "Adpcm Error : " and the code's text into szOutStr (kAdpcmErrorTextSize bytes).
int Adpcm_GetErrorText(int ErrorCode, char* szOutStr);

// The largest APC file a sound is decoded whole from: its header, the data of the most PCM one sound buffer
// holds, and the byte a mono file may carry past its last sample.
inline constexpr std::uint64_t kApcLargestWholeFile = kApcHeaderSize + (platform::kDsbSizeMax + 1) / 4 + 1;

// The bytes of ADPCM data behind the header that PCM of pcmSize bytes is decoded from: one a frame in
// stereo, one a pair of samples in mono.
constexpr std::uint64_t Adpcm_DataBytesFor(std::uint64_t pcmSize, bool stereo) {
    return stereo ? pcmSize / 4 : (pcmSize / 2 + 1) / 2;
}

// The lowest and highest rates a sound is played at.
inline constexpr std::uint32_t kApcLowestRate = 1000;
inline constexpr std::uint32_t kApcHighestRate = 192000;

// What an APC file whose header was accepted (Adpcm_GetPcmSize, Adpcm_OpenStream) shows of damage, as a text
// for a report; empty when nothing shows. header is the file's first 32 bytes, fileSize all its bytes.
// Seen: flags beyond the stereo bit, a start value outside 16 bits, a rate outside the playable ones, and
// data that lacks bytes the header's count of samples needs or holds more than one byte beyond them.
// Bits changed inside the ADPCM data cannot be seen: every 4-bit code is valid.
std::string Adpcm_DescribeDamage(const std::uint8_t* header, std::uint64_t fileSize);

// The 52-byte stored form of a stream state. The pointer field holds the offset of the next byte from
// base; a loaded state points at base plus that offset and reads no further than end (so the caller
// decides where the data lies, as the stored pointer only made sense for one address).
void Adpcm_StoreStreamDatas(const StreamDatas& datas, const std::uint8_t* base, std::uint8_t* bytes);
void Adpcm_LoadStreamDatas(const std::uint8_t* bytes, const std::uint8_t* base, const std::uint8_t* end,
                           StreamDatas* datas);
