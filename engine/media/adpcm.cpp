/*
 * Decodes APC data, a header followed by 4-bit ADPCM codes, into 16-bit samples. A whole buffer
 * goes through Adpcm_GetPcmSize and then Adpcm_DecodeBuffer; piecewise decoding goes through
 * Adpcm_OpenStream and repeated Adpcm_DecodeStream calls, with the position kept in StreamDatas,
 * which can be stored as bytes and loaded again. These decoding calls return an error until
 * Adpcm_Init has accepted the version. Each code changes the predictor and step index that the
 * next one starts from, so codes must be decoded in order, from the start or from a kept state.
 */
#include "engine/media/adpcm.h"

#include "engine/media/little_endian.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kMaxIndex = kAdpcmMaxStepIndex;

// The difference and the next index of every code at every step index, worked out once.
struct CodeTables {
    std::int32_t diff[89][16];
    std::uint8_t nextIndex[89][16];
};

// Runs at compile time, so the tables are ready without Adpcm_Init. A step limit above 88 would
// index outside the arrays and fail to compile.
constexpr CodeTables MakeCodeTables() {
    CodeTables t{};
    for (int i = 0; i <= kMaxIndex; ++i) {
        for (unsigned c = 0; c < 16; ++c) {
            t.diff[i][c] = Adpcm_CodeDifference(kAdpcmStepTable[i], c);
            t.nextIndex[i][c] = static_cast<std::uint8_t>(Adpcm_NextStepIndex(i, c));
        }
    }
    return t;
}

constexpr CodeTables kCodes = MakeCodeTables();

// A text's position is its error code, so the order here must follow the codes.
const char* const kErrorTexts[kAdpcmErrorCount] = {
    "The request completed successfully.",
    "Wrong Adpcm library version.",
    "You must call Adpcm_Init() first.",
    "PcmSize parameter must be even (Pcm samples are 16 bits).",
    "PcmSize parameter must not be 0.",
    "PcmSize parameter must not be NULL.",
    "AdpcmBuf parameter must not be NULL.",
    "Frequency parameter must not be NULL.",
    "AdpcmSize parameter must not be 0.",
    "AdpcmSize parameter must not be NULL.",
    "AdpcmBuf parameter must not be NULL.",
    "fStereo parameter must not be NULL.",
    "StreamDatas parameter must not be NULL.",
    "File is not a valid APC file.",
    "Invalid APC file version.",
    "Unknown ErrorCode parameter",
    "szOutStr parameter must not be NULL.",
};

// Nothing sets this back to 0: a later Adpcm_Init with a wrong version returns an error but leaves
// the library usable.
int g_initialised = 0;

// One channel of the decoder. The predictor is kept as the 32-bit sum of the differences, unclamped, so
// that stored stream states stay what they always were; only the output sample saturates, so a predictor
// beyond the 16-bit range gives the loudest sample instead of wrapping to the other end.
struct Channel {
    std::int32_t predictor;
    std::int32_t index;

    std::int16_t Decode(unsigned code) {
        // Added as unsigned, so that an overflow wraps instead of being undefined. The index must
        // already be in range, as it picks the table row unchecked.
        predictor = static_cast<std::int32_t>(static_cast<std::uint32_t>(predictor) +
                                              static_cast<std::uint32_t>(kCodes.diff[index][code]));
        index = kCodes.nextIndex[index][code];
        // With a predictor of 32760 and a difference of 50, 32810 is kept and 32767 returned; a
        // following difference of -50 gives 32760 again.
        return static_cast<std::int16_t>(predictor > 32767 ? 32767
                                                           : (predictor < -32768 ? -32768 : predictor));
    }
};

void Write32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}

// Low byte first on any machine, and with no alignment needed: -2 is written as FE FF.
void StoreSample(std::uint8_t* out, std::int16_t s) {
    const auto v = static_cast<std::uint16_t>(s);
    out[0] = static_cast<std::uint8_t>(v);
    out[1] = static_cast<std::uint8_t>(v >> 8);
}

// The header check shared by Adpcm_GetPcmSize and Adpcm_OpenStream: signature, then version.
int CheckHeader(const std::uint8_t* bytes, std::size_t size) {
    // The size is tested first, so that a short buffer is never read past its end.
    if (size < kApcHeaderSize || std::memcmp(bytes, kApcSignature, 8) != 0)
        return ADPCM_ERR_NOT_APC;
    char version[5];
    // Gives "1.20": four characters and the terminator fill the array, and the four characters are
    // compared.
    std::snprintf(version, sizeof version, "%1d.%02d", 1, 20);
    if (std::memcmp(bytes + 8, version, 4) != 0)
        return ADPCM_ERR_APC_VERSION;
    return ADPCM_OK;
}

// Sample frames the data behind the header holds.
std::uint64_t DataFrames(std::size_t size, bool stereo) {
    if (size <= kApcHeaderSize)
        return 0;
    const std::uint64_t bytes = size - kApcHeaderSize;
    // A byte holds two codes, one frame in stereo but two in mono: 100 bytes are 100 stereo or 200
    // mono frames.
    return stereo ? bytes : bytes * 2;
}

} // namespace

// Reads bytes 12 to 31 with no check of size or signature; the caller must have a full header in
// memory.
Adpcm_Header Adpcm_ReadHeader(const std::uint8_t* bytes) {
    Adpcm_Header h;
    h.samples = ReadLittleEndian32(bytes + 12);
    h.rate = ReadLittleEndian32(bytes + 16);
    h.predictor[0] = static_cast<std::int32_t>(ReadLittleEndian32(bytes + 20));
    h.predictor[1] = static_cast<std::int32_t>(ReadLittleEndian32(bytes + 24));
    h.flags = ReadLittleEndian32(bytes + 28);
    return h;
}

void Adpcm_WriteHeader(const Adpcm_Header& header, std::uint8_t* bytes) {
    std::memcpy(bytes, kApcSignature, 8);
    std::memcpy(bytes + 8, kApcVersion, 4);
    Write32(bytes + 12, header.samples);
    Write32(bytes + 16, header.rate);
    Write32(bytes + 20, static_cast<std::uint32_t>(header.predictor[0]));
    Write32(bytes + 24, static_cast<std::uint32_t>(header.predictor[1]));
    Write32(bytes + 28, header.flags);
}

int Adpcm_VersionOf(Velkgen::Program program) {
    return program == Velkgen::Program::Nelom ? 170 : 180;
}

int Adpcm_Init(int version) {
    // The match must be exact; a higher number is refused as well.
    if (version != Adpcm_VersionOf())
        return ADPCM_ERR_VERSION;
    g_initialised = 1;
    return ADPCM_OK;
}

int Adpcm_GetPcmSize(const void* AdpcmBuf, std::size_t AdpcmSize, int* PcmSize, int* Frequency,
                     int* fStereo) {
    if (!g_initialised)
        return ADPCM_ERR_NOT_INITIALISED;
    if (AdpcmBuf == nullptr)
        return ADPCM_ERR_ADPCMBUF_NULL;
    if (PcmSize == nullptr)
        return ADPCM_ERR_PCMSIZE_NULL;
    if (Frequency == nullptr)
        return ADPCM_ERR_FREQUENCY_NULL;
    if (fStereo == nullptr)
        return ADPCM_ERR_FSTEREO_NULL;
    const auto* bytes = static_cast<const std::uint8_t*>(AdpcmBuf);
    // The three outputs are written after this last check, so on an error they keep their old
    // values.
    if (const int r = CheckHeader(bytes, AdpcmSize); r != ADPCM_OK)
        return r;
    const Adpcm_Header h = Adpcm_ReadHeader(bytes);
    const bool stereo = (h.flags & kApcFlagStereo) != 0;
    const std::uint64_t frameBytes = stereo ? 4 : 2;
    // The smallest of what the header claims, what the data holds and what fits an int. A mono
    // header claiming 1000 samples over 400 data bytes gives 800 frames, so 1600 bytes.
    const std::uint64_t frames = std::min(
        {static_cast<std::uint64_t>(h.samples), DataFrames(AdpcmSize, stereo), INT_MAX / frameBytes});
    *fStereo = stereo ? 1 : 0;
    *PcmSize = static_cast<int>(frames * frameBytes);
    *Frequency = static_cast<int>(h.rate);
    return ADPCM_OK;
}

int Adpcm_DecodeBuffer(const void* AdpcmBuf, std::size_t AdpcmSize, void* Pcm, std::size_t PcmSize) {
    if (!g_initialised)
        return ADPCM_ERR_NOT_INITIALISED;
    // Counts as nothing to decode: the result is ADPCM_OK with no sample written. Signature and
    // version are not looked at in this function; Adpcm_GetPcmSize does that.
    if (AdpcmBuf == nullptr || Pcm == nullptr || AdpcmSize < kApcHeaderSize)
        return ADPCM_OK;
    const auto* bytes = static_cast<const std::uint8_t*>(AdpcmBuf);
    const Adpcm_Header h = Adpcm_ReadHeader(bytes);
    const bool stereo = (h.flags & kApcFlagStereo) != 0;
    const std::uint64_t frameBytes = stereo ? 4 : 2;
    // As in Adpcm_GetPcmSize, but with the room in the output as third limit. Leftover bytes
    // smaller than a frame stay unwritten: 10 bytes take two stereo frames.
    const std::uint64_t frames = std::min(
        {static_cast<std::uint64_t>(h.samples), DataFrames(AdpcmSize, stereo), PcmSize / frameBytes});
    const std::uint8_t* data = bytes + kApcHeaderSize;
    auto* out = static_cast<std::uint8_t*>(Pcm);
    // The start predictor comes from the header, the step index is 0, the same state that a newly
    // opened stream has.
    Channel left{h.predictor[0], 0};
    if (stereo) {
        Channel right{h.predictor[1], 0};
        for (std::uint64_t i = 0; i < frames; ++i) {
            const unsigned byte = data[i];
            StoreSample(out, left.Decode(byte >> 4));
            StoreSample(out + 2, right.Decode(byte & 15));
            out += 4;
        }
        return ADPCM_OK;
    }
    // The output may overwrite the data behind it (callers decode in place, the data at the end of the
    // buffer), so each byte is read before its two samples are written.
    const std::uint64_t pairs = frames / 2;
    for (std::uint64_t i = 0; i < pairs; ++i) {
        const unsigned byte = data[i];
        StoreSample(out, left.Decode(byte >> 4));
        StoreSample(out + 2, left.Decode(byte & 15));
        // Four bytes out for one in. With n data bytes at the end of a 4n-byte buffer, byte i lies
        // at 3n + i and its samples end at 4i + 4, which never passes the next unread byte: for n
        // = 4, byte 2 lies at 14 and its samples end at 12.
        out += 4;
    }
    // An odd last sample sits in the high nibble of one more byte, whose low nibble is ignored:
    // five frames are two pairs and the high half of data[2].
    if (frames % 2 != 0)
        StoreSample(out, left.Decode(data[pairs] >> 4));
    return ADPCM_OK;
}

int Adpcm_OpenStream(const void* AdpcmBuf, std::size_t AdpcmSize, StreamDatas* datas) {
    if (!g_initialised)
        return ADPCM_ERR_NOT_INITIALISED;
    if (AdpcmBuf == nullptr)
        return ADPCM_ERR_ADPCMBUF_NULL;
    if (datas == nullptr)
        return ADPCM_ERR_STREAMDATAS_NULL;
    const auto* bytes = static_cast<const std::uint8_t*>(AdpcmBuf);
    if (const int r = CheckHeader(bytes, AdpcmSize); r != ADPCM_OK)
        return r;
    const Adpcm_Header h = Adpcm_ReadHeader(bytes);
    // The header count is unsigned but the stream fields are signed; a larger count is cut to
    // INT_MAX so it cannot turn negative.
    const std::int32_t samples = static_cast<std::int32_t>(std::min<std::uint32_t>(h.samples, INT_MAX));
    *datas = StreamDatas{};
    datas->stereo = static_cast<std::int32_t>(h.flags & kApcFlagStereo);
    // The stream points into the caller's buffer and copies nothing, so the buffer must stay in
    // place as long as the stream is used.
    datas->next = bytes + kApcHeaderSize;
    datas->end = bytes + AdpcmSize;
    datas->phase = 0;
    datas->rate = static_cast<std::int32_t>(h.rate);
    datas->total = samples;
    datas->remaining = samples;
    datas->predictor[0] = h.predictor[0];
    datas->predictor[1] = h.predictor[1];
    // Decoding goes by stepIndex; step is the matching table value, kept up to date beside it.
    datas->step[0] = datas->step[1] = kAdpcmStepTable[0];
    return ADPCM_OK;
}

int Adpcm_DecodeStream(std::int16_t** cursor, StreamDatas* datas, int count, int* shortfall) {
    if (!g_initialised)
        return ADPCM_ERR_NOT_INITIALISED;
    if (cursor == nullptr || *cursor == nullptr)
        return ADPCM_ERR_PCMSIZE_ZERO;
    if (datas == nullptr || datas->next == nullptr)
        return ADPCM_ERR_ADPCMBUF_NULL;
    const bool stereo = datas->stereo != 0;
    // Counted in frames, so stereo writes 2n samples and moves the cursor by as many. A negative
    // count or remainder gives 0.
    std::int64_t n = std::max(0, std::min(count, datas->remaining));
    // No further than the data in memory.
    const std::int64_t bytes = datas->end > datas->next ? datas->end - datas->next : 0;
    // In mono with phase set, the low nibble of savedByte is still to come although next has moved
    // past that byte: three unread bytes then give seven samples.
    const std::int64_t available = stereo ? bytes : bytes * 2 + (datas->phase != 0 ? 1 : 0);
    n = std::min(n, available);

    // Adpcm_LoadStreamDatas takes the stored indexes as they are, so they are limited here before
    // they pick a table row.
    Channel left{datas->predictor[0], std::clamp(datas->stepIndex[0], 0, kMaxIndex)};
    Channel right{datas->predictor[1], std::clamp(datas->stepIndex[1], 0, kMaxIndex)};
    const std::uint8_t* next = datas->next;
    unsigned saved = datas->savedByte;
    int phase = datas->phase != 0 ? 1 : 0;
    std::int16_t* out = *cursor;
    if (stereo) {
        // A stereo frame is one whole byte: left in the high nibble, right in the low one.
        for (std::int64_t i = 0; i < n; ++i) {
            saved = *next++;
            *out++ = left.Decode(saved >> 4);
            *out++ = right.Decode(saved & 15);
        }
        phase = 0;
    } else {
        for (std::int64_t i = 0; i < n; ++i) {
            // Phase 1 means a low nibble is waiting. Three samples from phase 0 take high, low,
            // high and end at phase 1, so the next call starts with the low nibble of the saved
            // byte and reads no new one.
            phase ^= 1;
            if (phase) {
                saved = *next++;
                *out++ = left.Decode(saved >> 4);
            } else {
                *out++ = left.Decode(saved & 15);
            }
        }
    }

    datas->next = next;
    datas->phase = phase;
    datas->savedByte = static_cast<std::uint8_t>(saved);
    // Falls by what was really decoded. When the data ends before the header's count, it stays
    // above 0 while later calls give nothing more.
    datas->remaining -= static_cast<std::int32_t>(n);
    datas->predictor[0] = left.predictor;
    datas->predictor[1] = right.predictor;
    datas->stepIndex[0] = left.index;
    datas->stepIndex[1] = right.index;
    datas->step[0] = kAdpcmStepTable[left.index];
    datas->step[1] = kAdpcmStepTable[right.index];
    *cursor = out;
    // What was asked for but not delivered: 100 frames wanted with 60 left gives 40. The result is
    // still ADPCM_OK, so this is how a caller notices the end.
    if (shortfall != nullptr)
        *shortfall = count > 0 ? count - static_cast<int>(n) : 0;
    return ADPCM_OK;
}

int Adpcm_GetErrorText(int ErrorCode, char* szOutStr) {
    if (!g_initialised)
        return ADPCM_ERR_NOT_INITIALISED;
    if (ErrorCode < 0 || ErrorCode >= kAdpcmErrorCount)
        return ADPCM_ERR_UNKNOWN_CODE;
    if (szOutStr == nullptr)
        return ADPCM_ERR_OUTSTR_NULL;
    // The caller's buffer must have room for kAdpcmErrorTextSize characters; a longer text would
    // be cut there.
    std::snprintf(szOutStr, kAdpcmErrorTextSize, "Adpcm Error : %s", kErrorTexts[ErrorCode]);
    return ADPCM_OK;
}

// Returns the first damage found, or an empty string for none. It needs a full header in memory
// but not Adpcm_Init, and it changes nothing: the decoder itself accepts such files and limits
// itself to the data present.
std::string Adpcm_DescribeDamage(const std::uint8_t* header, std::uint64_t fileSize) {
    const Adpcm_Header h = Adpcm_ReadHeader(header);
    const bool stereo = (h.flags & kApcFlagStereo) != 0;
    char text[128];
    if ((h.flags & ~kApcFlagStereo) != 0) {
        std::snprintf(text, sizeof text, "flags 0x%X hold bits other than stereo", h.flags);
        return text;
    }
    // The second start value is not used in mono, so it is not judged there.
    for (int c = 0; c < (stereo ? 2 : 1); ++c)
        if (h.predictor[c] < INT16_MIN || h.predictor[c] > INT16_MAX) {
            std::snprintf(text, sizeof text, "start value %d of channel %d outside 16 bits", h.predictor[c],
                          c);
            return text;
        }
    if (h.rate < kApcLowestRate || h.rate > kApcHighestRate) {
        std::snprintf(text, sizeof text, "rate %u Hz outside %u to %u", h.rate, kApcLowestRate,
                      kApcHighestRate);
        return text;
    }
    // Mono rounds up to whole bytes: five samples need three. The test below lets one extra byte
    // pass, so a file with three or four data bytes is accepted and one with five is not.
    const std::uint64_t needed = stereo ? h.samples : (std::uint64_t{h.samples} + 1) / 2;
    const std::uint64_t held = fileSize > kApcHeaderSize ? fileSize - kApcHeaderSize : 0;
    if (held < needed || held > needed + 1) {
        std::snprintf(text, sizeof text, "%u samples need %llu bytes of data, the file holds %llu", h.samples,
                      static_cast<unsigned long long>(needed), static_cast<unsigned long long>(held));
        return text;
    }
    return {};
}

// Writes a fixed little-endian layout. The read pointer becomes an offset from base, since an
// address would mean nothing in another run; the end pointer is not stored and must be given again
// on loading.
void Adpcm_StoreStreamDatas(const StreamDatas& datas, const std::uint8_t* base, std::uint8_t* bytes) {
    std::memset(bytes, 0, kStreamDatasSize);
    const std::ptrdiff_t offset = base != nullptr && datas.next != nullptr ? datas.next - base : 0;
    Write32(bytes + 0, static_cast<std::uint32_t>(datas.stereo));
    Write32(bytes + 4, static_cast<std::uint32_t>(offset));
    Write32(bytes + 8, static_cast<std::uint32_t>(datas.phase));
    Write32(bytes + 12, static_cast<std::uint32_t>(datas.rate));
    Write32(bytes + 16, static_cast<std::uint32_t>(datas.total));
    Write32(bytes + 20, static_cast<std::uint32_t>(datas.remaining));
    // Three pairs fill bytes 24 to 47: predictors, then step indexes, then steps. Bytes 48 and 49
    // stay zero from the memset.
    for (int c = 0; c < 2; ++c) {
        Write32(bytes + 24 + 4 * c, static_cast<std::uint32_t>(datas.predictor[c]));
        Write32(bytes + 32 + 4 * c, static_cast<std::uint32_t>(datas.stepIndex[c]));
        Write32(bytes + 40 + 4 * c, static_cast<std::uint32_t>(datas.step[c]));
    }
    bytes[50] = datas.savedByte;
}

void Adpcm_LoadStreamDatas(const std::uint8_t* bytes, const std::uint8_t* base, const std::uint8_t* end,
                           StreamDatas* datas) {
    *datas = StreamDatas{};
    const std::uint32_t offset = ReadLittleEndian32(bytes + 4);
    const std::size_t size = base != nullptr && end > base ? static_cast<std::size_t>(end - base) : 0;
    datas->stereo = static_cast<std::int32_t>(ReadLittleEndian32(bytes + 0));
    // An offset past the data is cut to its end, so next never lies beyond end. With a null base,
    // next is null and Adpcm_DecodeStream refuses the stream, though the other fields are still
    // loaded.
    datas->next = base != nullptr ? base + std::min<std::size_t>(offset, size) : nullptr;
    datas->end = base != nullptr ? base + size : nullptr;
    datas->phase = static_cast<std::int32_t>(ReadLittleEndian32(bytes + 8));
    datas->rate = static_cast<std::int32_t>(ReadLittleEndian32(bytes + 12));
    datas->total = static_cast<std::int32_t>(ReadLittleEndian32(bytes + 16));
    datas->remaining = static_cast<std::int32_t>(ReadLittleEndian32(bytes + 20));
    for (int c = 0; c < 2; ++c) {
        datas->predictor[c] = static_cast<std::int32_t>(ReadLittleEndian32(bytes + 24 + 4 * c));
        datas->stepIndex[c] = static_cast<std::int32_t>(ReadLittleEndian32(bytes + 32 + 4 * c));
        datas->step[c] = static_cast<std::int32_t>(ReadLittleEndian32(bytes + 40 + 4 * c));
    }
    datas->savedByte = bytes[50];
}
