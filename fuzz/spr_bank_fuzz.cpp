// Any bytes as a bank file, read by the sprite library's loader through memory callbacks on a screen of
// either 16-bit format, then every query, drawing mode and conversion of the built-in blitter on it.
#include "engine/media/spr.h"
#include "platform/simd.h"
#include "plugins/blitter/blitter.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using namespace Velkgen;

struct Input {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0, position = 0;
};
// Global because the callbacks are plain functions. It has to be filled before the loader is
// called, and it borrows the fuzzer's bytes.
Input g_input;

SprFileHandle Open(const char*) {
    g_input.position = 0;
    return &g_input;
}
// Gives fewer bytes than asked near the end and 0 at the end. The position never passes the size,
// so the subtraction cannot wrap.
std::size_t Read(SprFileHandle, void* buffer, std::size_t capacity) {
    const std::size_t n = std::min(capacity, g_input.size - g_input.position);
    if (n != 0)
        std::memcpy(buffer, g_input.data + g_input.position, n);
    g_input.position += n;
    return n;
}
void Close(SprFileHandle) {}

// A fixed answer, so the processor reported to the library does not vary with the machine.
SprProcessorProbe Pentium() {
    SprProcessorProbe probe;
    probe.family = 5;
    return probe;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The initialiser runs once per process, on the first input, so the blitter and the probe are
    // in place before the library is first started below.
    static const bool registered = [] {
        Blitter_RegisterBuiltIn();
        Spr_SetProcessorSource(&Pentium);
        return true;
    }();
    (void)registered;
    if (size < 1)
        return 0;
    // The first byte picks the screen format and the loader; the rest is the file.
    const bool rgb565 = (data[0] & 1) != 0, animations = (data[0] & 2) != 0;
    // Started again for each input because the format may change: a first byte of 3 gives 565 and
    // Spw_Load, while 0 gives 555 and Spr_Load.
    if (Spr_InitForProgram(Program::Nelom, kSprVersionNelom, rgb565 ? kSprRgb565 : kSprRgb555, nullptr) != 0)
        return 0;
    Spr_SetFileCallbacks(&Open, &Read, &Close);
    g_input = {data + 1, size - 1, 0};
    // The bank lives inside this buffer, so the buffer must outlast every use of it. It is 9 bytes
    // larger than the file, which is size - 1 bytes long.
    std::vector<std::uint8_t> buffer(size + 8);
    SprBankData* bank = SprBank_From(buffer.data());
    const int loaded =
        animations ? Spw_Load("fuzz", bank, buffer.size()) : Spr_Load("fuzz", bank, buffer.size());
    if (loaded != 0)
        return 0;

    // Every drawing at each vector level the processor runs: the vector paths must draw what the portable
    // code draws, pixel for pixel.
    auto drawAll = [&](std::vector<std::uint16_t>& screen) {
        // The pitch is in bytes: 64 pixels of two bytes make 128. The clip edges are the last
        // column and row of the 64 by 48 screen.
        SprDest dest;
        dest.pixels = screen.data();
        dest.pitch = 64 * 2;
        dest.clipRight = 63;
        dest.clipBottom = 47;
        const int count = std::min(Spr_GetNb(bank), 8);
        // Goes one step beyond each end: when Spr_GetNb gives 3, n runs from -1 to 3. The cap of 8
        // bounds the work for a bank that claims many.
        for (int n = -1; n <= count; ++n) {
            std::int32_t pair[2];
            Spr_Gett(bank, n, pair);
            Spr_Getoff(bank, n, pair);
            for (const std::int32_t x : {-20, 5, kSprStoredPosition}) {
                Spr_Aff(bank, &dest, x, 3, n);
                Spr_AffTrs(bank, &dest, x, -4, n, 9);
                Spr_Ecl(bank, &dest, x, 40, n, 5, 0, 31);
                Spr_Omb(bank, &dest, x, 7, n, 31, 16, 0);
                Spr_Getz(bank, x, 3, n, 6, 6);
            }
            Spr_Collision(bank, 0, 0, n, bank, 3, 3, 0);
            for (int face = 0; face < 6; ++face)
                Spw_Aff(bank, &dest, n, face);
            Spw_Collision(bank, n, bank, 0);
        }
    };
    // The forced level outlives this call, so the earlier one is kept and put back after the
    // comparison.
    const platform::VectorLevel previous = platform::ActiveVectorLevel();
    // Both screens start from the same pattern, so pixels left alone compare equal and a stray
    // write by one path shows up.
    std::vector<std::uint16_t> portable(64 * 48, 0x5A5A);
    platform::ForceVectorLevel(platform::VectorLevel::None);
    drawAll(portable);
    for (const auto level : {platform::VectorLevel::Sse2, platform::VectorLevel::Avx2}) {
        // Forcing a level above the highest supported one could run instructions the processor
        // lacks. The test relies on the levels being in rising order.
        if (level > platform::HighestVectorLevel())
            continue;
        std::vector<std::uint16_t> screen(64 * 48, 0x5A5A);
        platform::ForceVectorLevel(level);
        drawAll(screen);
        if (screen != portable)
            __builtin_trap();
    }
    platform::ForceVectorLevel(previous);
    // Palette changes and conversions wait until here because they work on the bank itself, and
    // the comparison needs every level to draw from the same one.
    std::vector<std::uint16_t> screen(64 * 48);
    SprDest dest;
    dest.pixels = screen.data();
    dest.pitch = 64 * 2;
    dest.clipRight = 63;
    dest.clipBottom = 47;
    std::uint8_t palette[512];
    // The array starts uninitialised, so the calls that read it run only when the save reports
    // success.
    if (Spr_SavPal(bank, palette)) {
        Spr_OmbrePal(bank, 12, palette);
        Spr_Repal(bank, palette, 300, 31, 2, 7);
        Spr_RestoPal(bank, palette);
    }
    Spr_Modoff(bank, 0, -7, 9);
    Spr_Conv32_64(bank);
    Spr_Aff(bank, &dest, kSprStoredPosition, 0, 0);
    return 0;
}
