/*
 * Converts the live dialogue state to and from fixed-size byte blocks: the running flag through
 * its getter and setter, the subject lists straight from the global table. The two list functions
 * walk the same offsets, so a layout change must be made in both. Integers go through a pair of
 * little-endian helpers, which keeps the bytes independent of the host's byte order and struct
 * padding.
 */
#include "game1/dialogue/tol_dial_save.h"

#include "game1/dialogue/tol_dial.h"
#include "game1/dialogue/tol_dial_sujet.h"

namespace {

// Two 4-byte integers, the enabled byte and three padding bytes; 4 + 16 x 12 gives the 196-byte
// record.
constexpr std::size_t kSujetSize = 12;

void Put32(std::uint8_t* p, std::int32_t value) {
    const auto v = static_cast<std::uint32_t>(value);
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}

std::int32_t Get32(const std::uint8_t* p) {
    return static_cast<std::int32_t>(std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 |
                                     std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24);
}

} // namespace

void TolDial_WriteRunningBlock(std::span<std::uint8_t, kTolDialRunningBlockSize> out) {
    out[0] = TolDial_IsDialogueRunning() ? 1 : 0;
}

void TolDial_ReadRunningBlock(std::span<const std::uint8_t, kTolDialRunningBlockSize> in) {
    TolDial_SetDialogueRunning(in[0] != 0);
}

void TolDial_WriteSujetListBlock(std::span<std::uint8_t, kTolDialSujetListBlockSize> out) {
    for (int c = 0; c < kTolDialCharacters; ++c) {
        std::uint8_t* record = out.data() + static_cast<std::size_t>(c) * kTolDialSujetRecordSize;
        const TolDialSujetRecord& list = SujetList[c];
        Put32(record, list.count);
        for (int i = 0; i < kTolDialMaxSujets; ++i) {
            // Subject 3 of character 2 starts at 2 x 196 + 4 + 3 x 12 = 432.
            std::uint8_t* s = record + 4 + static_cast<std::size_t>(i) * kSujetSize;
            Put32(s, list.subjects[i].number);
            Put32(s + 4, list.subjects[i].id);
            s[8] = list.subjects[i].enabled;
            s[9] = s[10] = s[11] = 0;
        }
    }
}

void TolDial_ReadSujetListBlock(std::span<const std::uint8_t, kTolDialSujetListBlockSize> in) {
    for (int c = 0; c < kTolDialCharacters; ++c) {
        const std::uint8_t* record = in.data() + static_cast<std::size_t>(c) * kTolDialSujetRecordSize;
        TolDialSujetRecord& list = SujetList[c];
        // Stored as read, without clamping; the subject code clamps the count to 0-16 where it
        // uses it.
        list.count = Get32(record);
        for (int i = 0; i < kTolDialMaxSujets; ++i) {
            const std::uint8_t* s = record + 4 + static_cast<std::size_t>(i) * kSujetSize;
            list.subjects[i].number = Get32(s);
            list.subjects[i].id = Get32(s + 4);
            list.subjects[i].enabled = s[8] != 0 ? 1 : 0; // any non-zero byte is enabled
        }
    }
}
