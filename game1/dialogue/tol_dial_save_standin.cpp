// Stand-in for the dialogue glue's saved state: the running flag and the 256 subject lists, kept as
// values until the dialogue glue keeps them itself.
#include "game1/dialogue/tol_dial_save.h"

#include "engine/media/spr_format.h"

#include <cstring>

namespace {

constexpr int kSubjects = 16;
constexpr int kCharacters = 256;

// With these defaults a list block written before any read is all zeros.
struct Subject {
    std::int32_t number = 0;
    std::int32_t id = 0;
    bool enabled = false;
};
struct SubjectList {
    std::int32_t count = 0;
    Subject subjects[kSubjects];
};

bool g_running = false;
// Only reading a block changes these lists, so a write gives back what was last read, with the
// enabled bytes reduced to 0 or 1.
SubjectList g_lists[kCharacters];

} // namespace

void TolDial_WriteRunningBlock(std::span<std::uint8_t, kTolDialRunningBlockSize> out) {
    out[0] = g_running ? 1 : 0;
}

void TolDial_ReadRunningBlock(std::span<const std::uint8_t, kTolDialRunningBlockSize> in) {
    g_running = in[0] != 0;
}

void TolDial_WriteSujetListBlock(std::span<std::uint8_t, kTolDialSujetListBlockSize> out) {
    // The loop below does not set the three padding bytes after each enabled byte; this makes them
    // 0.
    std::memset(out.data(), 0, out.size());
    std::uint8_t* p = out.data();
    for (const SubjectList& list : g_lists) {
        Velkgen::SprWriteInt32(p, list.count);
        for (int i = 0; i < kSubjects; ++i) {
            // Subject 15 begins at 4 + 12 x 15 = 184 and ends at 196, exactly the record size.
            std::uint8_t* s = p + 4 + 12 * i;
            Velkgen::SprWriteInt32(s, list.subjects[i].number);
            Velkgen::SprWriteInt32(s + 4, list.subjects[i].id);
            s[8] = list.subjects[i].enabled ? 1 : 0;
        }
        // Records are full size whatever their count, which keeps character c at c x 196.
        p += kTolDialSujetRecordSize;
    }
}

void TolDial_ReadSujetListBlock(std::span<const std::uint8_t, kTolDialSujetListBlockSize> in) {
    const std::uint8_t* p = in.data();
    for (SubjectList& list : g_lists) {
        list.count = Velkgen::SprReadInt32(p);
        // All sixteen entries are read, so those past the count also survive a round trip.
        for (int i = 0; i < kSubjects; ++i) {
            const std::uint8_t* s = p + 4 + 12 * i;
            list.subjects[i] = Subject{Velkgen::SprReadInt32(s), Velkgen::SprReadInt32(s + 4), s[8] != 0};
        }
        p += kTolDialSujetRecordSize;
    }
}
