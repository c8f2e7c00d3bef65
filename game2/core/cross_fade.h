// A full-screen picture blended into another over a short time: each step moves a quarter of the pixels
// (one of every 2 x 2 block) a twentieth further toward the target, through a table of 5-bit channel
// blends; the last step copies the target.
#pragma once

#include <array>
#include <cstdint>

namespace Velkgen {
class CSurface;
}

class CrossFade {
public:
    static constexpr std::int32_t kSteps = 20;
    static constexpr std::int32_t kTableSize = kSteps * 32 * 32;

    CrossFade();

    // Duration -1 fades by calls (twenty steps); another duration times the fade in milliseconds of the
    // platform's monotonic clock; one of 0 or below finishes at the first step.
    void Start(Velkgen::CSurface* target, std::int32_t duration);
    // One step on the surface (the target's size, pitch and format); false after the final step, which
    // copies the target into it.
    bool Step(Velkgen::CSurface& surface);

    // The blend of a (the current value) toward b (the target's) at step k.
    std::uint8_t Blend(std::int32_t k, std::int32_t a, std::int32_t b) const {
        return table_[static_cast<std::size_t>((a * 32 + b) * kSteps + k)];
    }
    const std::array<std::uint8_t, kTableSize>& Table() const { return table_; }
    // The right shift that brings a channel's top five bits to bits 0-4: red, green, blue.
    const std::array<std::int32_t, 3>& FiveBitShifts() const { return fiveBitShift_; }
    std::int16_t Phase() const { return phase_; }

    // A step's 32 x 32 channel blends as the sum of one table of the current value and one of the
    // target's: Blend(k, a, b) = (first(a) + second(b)) >> 5, each sum kept in bytes as its high part
    // (>> 5) and its low part (& 31): high(a) + high(b), plus one when the low parts reach 32. Found for
    // every step when the table is built and checked against all 1,024 pairs; a step without one
    // (exact false) blends through the table alone.
    struct SplitBlend {
        std::array<std::uint8_t, 32> firstHigh{}, firstLow{}, secondHigh{}, secondLow{};
        bool exact = false;
    };
    const SplitBlend& Split(std::int32_t k) const { return split_[static_cast<std::size_t>(k)]; }

private:
    void BuildTable();
    void SplitStep(std::int32_t k);
    // The step number the next step draws.
    std::int32_t NextStepNumber();

    std::array<std::uint8_t, kTableSize> table_{};
    std::array<SplitBlend, kSteps> split_{};
    Velkgen::CSurface* target_ = nullptr;
    std::int32_t duration_ = -1;
    std::uint32_t startTime_ = 0;
    std::int32_t stepCounter_ = 0;
    std::int32_t pixelCount_ = 0;
    std::int32_t width_ = 0, height_ = 0, pitch_ = 0;
    std::array<std::int32_t, 3> missingBits_{};
    std::array<std::int32_t, 3> shift_{};
    std::array<std::int32_t, 3> fiveBitShift_{};
    std::int16_t phase_ = 0;
};
