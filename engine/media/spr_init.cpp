// The entries that start the library for this program, apart so that writers can use the encoder
// without being a program.
#include "engine/media/spr.h"
#include "engine/media/spr_internal.h"

#include <algorithm>
#include <bit>

namespace Velkgen {

namespace {

// Counts how many low bits of an 8-bit component a channel cannot hold: 0xF800 has five bits set,
// so the loss is 3. Masks wider than eight bits count as eight, which keeps the result from going
// below 0, and an empty mask gives 8.
std::uint8_t Loss(std::uint32_t mask) {
    return static_cast<std::uint8_t>(8 - std::min(8, std::popcount(mask)));
}
// An empty mask is answered with 0 here because countr_zero would give 32 for it.
std::uint8_t Shift(std::uint32_t mask) {
    return static_cast<std::uint8_t>(mask == 0 ? 0 : std::countr_zero(mask));
}
// The initialiser is positional, each channel's shift before its loss. Masks 0xF800, 0x07E0 and
// 0x001F give 11, 3, 5, 2, 0, 3 after the mode.
SprFormatDescriptor DescriptorOf(std::uint8_t mode, std::uint32_t red, std::uint32_t green,
                                 std::uint32_t blue) {
    return {mode, Shift(red), Loss(red), Shift(green), Loss(green), Shift(blue), Loss(blue)};
}

} // namespace

int Spr_Init(int version, const SprFormatDescriptor& format, const SprAllocator* allocator) {
    return Spr_InitForProgram(kThisProgram, version, format, allocator);
}

int Spr_InitFromPixelFormat(int version, const SprDirectDrawPixelFormat& format,
                            const SprAllocator* allocator) {
    return Spr_InitFromPixelFormatForProgram(kThisProgram, version, format, allocator);
}

int Spr_InitFromPixelFormatForProgram(Program program, int version, const SprDirectDrawPixelFormat& format,
                                      const SprAllocator* allocator) {
    // The flags must equal plain RGB exactly, so a format with a further flag set is refused too.
    if (format.flags != kSprDDPF_RGB)
        return SprKeepInitResult(kSprBadParameters);
    std::uint8_t mode = kSprModeRgb555;
    // The depth is tested first, since a green mask of 0xFF00 in a deeper format also covers bit
    // 15. At 16 bits or fewer, that bit tells 565 (0xFFFF in all) from 555 (0x7FFF).
    if (format.rgbBitCount > 16)
        mode = kSprModeTrueColour;
    else if (((format.redMask | format.greenMask | format.blueMask) & 0x8000) != 0)
        mode = kSprModeRgb565;
    return Spr_InitForProgram(
        program, version, DescriptorOf(mode, format.redMask, format.greenMask, format.blueMask), allocator);
}

int Spr_InitFromMasks(int version, const std::uint32_t masks[3], const SprAllocator* allocator) {
    // The array runs from blue to red, the reverse of DescriptorOf's parameters.
    const std::uint32_t blue = masks[0], green = masks[1], red = masks[2];
    // The masks must fill the low bits of the pixel without a gap or an overlap: only then do they
    // describe a picture.
    const std::uint32_t all = blue | green | red;
    // Counts the ones from bit 0 up to the first gap; a gap makes this smaller than the popcount
    // of all. 0xFF00FF gives 8 against 16.
    const int bits = std::countr_one(all);
    // A bit shared by two masks is counted twice in the sum but once in the union.
    const bool disjoint =
        std::popcount(blue) + std::popcount(green) + std::popcount(red) == std::popcount(all);
    if (!disjoint || bits != std::popcount(all) || (bits != 15 && bits != 16 && bits != 24 && bits != 32))
        return SprKeepInitResult(kSprBadParameters);
    const std::uint8_t mode = bits == 16 ? kSprModeRgb565 : bits == 15 ? kSprModeRgb555 : kSprModeTrueColour;
    return Spr_Init(version, DescriptorOf(mode, red, green, blue), allocator);
}

} // namespace Velkgen
