/*
 * Turns the samples of a voice into mouth shape values for a given moment of it. On construction
 * the voice is cut into blocks, and each is reduced to a loudness sum and a histogram of the
 * distances between sign changes, where short distances mean high frequencies. GetValues weighs
 * the blocks around the requested time, picks and blends rows of the character's matrix, then
 * eases from the values it gave last. It keeps state between calls, so one object serves one voice
 * and one listener, asked in order of time.
 */
#include "game1/dialogue/dlg_lipsync.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace {

// Inclusive upper bounds in samples: a run of 2 is class 0, 3 or 4 class 1, 15 to 50 class 4, 51
// to 80 class 5. RunClassOf relies on the bound of class 5 lying below 128.
constexpr std::uint32_t kRunBounds[kLipSyncRunClasses] = {2, 4, 8, 14, 50, 80, 100002, 100003};
// Binomial weights, adding up to 64 here and 4096 below. GetValues divides by these sums, so
// weights and divisors must change together.
constexpr std::int64_t kEnergyWeights[7] = {1, 6, 15, 20, 15, 6, 1};
constexpr std::int64_t kShareWeights[13] = {1, 12, 66, 220, 495, 792, 924, 792, 495, 220, 66, 12, 1};

float Power8(float x) {
    const float x2 = x * x, x4 = x2 * x2;
    return x4 * x4;
}

// The classes of the short runs, looked up; longer runs are class 6 up to the last bounds.
struct ShortRunClasses {
    std::uint8_t of[128];
    constexpr ShortRunClasses() : of() {
        for (std::uint32_t run = 0; run < 128; ++run) {
            int k = 0;
            while (kRunBounds[k] < run)
                ++k;
            of[run] = static_cast<std::uint8_t>(k);
        }
    }
};
constexpr ShortRunClasses kShortRuns;

int RunClassOf(std::uint32_t run) {
    if (run < 128)
        return kShortRuns.of[run];
    return run <= kRunBounds[6] ? 6 : 7;
}

} // namespace

// The plain search, which gives the same class as RunClassOf for every length; runs beyond the
// last bound also fall in the last class.
int dlg_LipSync_RunClass(std::uint32_t run) {
    for (int k = 0; k < kLipSyncRunClasses; ++k)
        if (kRunBounds[k] >= run)
            return k;
    return kLipSyncRunClasses - 1;
}

// The matrix is kept by pointer and read at each GetValues call, so it must outlive the object.
// Unusable input returns before the tables are filled, and GetValues then leaves its output
// untouched.
dlg_LipSync::dlg_LipSync(std::uint32_t outputs, const float* matrix, const std::int16_t* samples,
                         std::uint32_t sampleCount, float smooth)
    : matrix_(matrix), samples_(samples), outputs_(outputs), sampleCount_(sampleCount), smooth_(smooth) {
    if (samples == nullptr || matrix == nullptr || sampleCount == 0 || outputs <= 1)
        return;
    blocks_ = static_cast<std::int32_t>(sampleCount / kLipSyncBlock + 2 * kLipSyncPadding);
    // The factor is 1 / 22050, so 22050 samples last one second.
    duration_ = static_cast<float>(sampleCount) * 0.000045351473f;
    energy_.assign(static_cast<std::size_t>(blocks_), 0);
    histogram_.assign(static_cast<std::size_t>(blocks_), {});
    previous_.assign(outputs, 0.0f);
    mixed_.assign(outputs, 0.0f);
    if (sampleCount < kLipSyncBlock)
        return;
    Analyse();
}

// The sign gathering reads four samples as one word, low sample first.
static_assert(std::endian::native == std::endian::little);

void dlg_LipSync::Analyse() {
    // A crossing is a sample whose sign differs from the last one's; before the first sample the sign
    // counts as negative, so a voice that starts at 0 or above crosses at once. A run is the distance
    // from the last crossing (from the voice's start before the first).
    bool lastNegative = true;
    std::uint64_t lastCrossing = 0;
    // Samples after the last full block are not analysed.
    const std::uint32_t fullBlocks = sampleCount_ / kLipSyncBlock;
    for (std::uint32_t b = 0; b < fullBlocks; ++b) {
        const std::int16_t* block = samples_ + static_cast<std::size_t>(b) * kLipSyncBlock;
        std::int32_t sum = 0;
        // The sample is widened to int before the negation, so -32768 counts as 32768 without
        // overflow.
        for (int i = 0; i < kLipSyncBlock; ++i)
            sum += block[i] < 0 ? -block[i] : block[i];
        // Counted wide: every crossing of a block may fall in one class.
        std::int32_t counts[kLipSyncRunClasses] = {};
        std::int32_t crossings = 0;
        for (int word = 0; word < kLipSyncBlock / 64; ++word) {
            // The signs of 64 samples as bits, then the crossings among them, visited one by one.
            const std::int16_t* samples = block + word * 64;
            std::uint64_t negative = 0;
            for (int i = 0; i < 64; i += 4) {
                // The sign bits of four samples gathered side by side by one multiplication.
                std::uint64_t four;
                std::memcpy(&four, samples + i, sizeof four);
                // The mask leaves sign bits at 0, 16, 32 and 48, and the factor has bits 0, 15, 30
                // and 45. Their products land in order at bits 45 to 48, and no two fall on the
                // same bit, so no carry spoils them. Samples 0 and 2 negative give 5.
                four = (four >> 15 & 0x0001000100010001u) * 0x0000200040008001u;
                negative |= (four >> 45 & 0xf) << i;
            }
            // Shifting by one sets each sign beside the one before it, with the previous word's
            // last sign filling bit 0. Signs 0110 after a positive sample become 1100, and the
            // difference 1010 marks samples 1 and 3.
            std::uint64_t changes = negative ^ (negative << 1 | static_cast<std::uint64_t>(lastNegative));
            lastNegative = (negative >> 63) != 0;
            const std::uint64_t base =
                (static_cast<std::uint64_t>(b) * kLipSyncBlock) + static_cast<std::uint64_t>(word) * 64;
            while (changes != 0) {
                const std::uint64_t at = base + static_cast<std::uint64_t>(__builtin_ctzll(changes));
                // Positions count from the start of the voice, so a run may span several blocks;
                // it is counted in the block where it ends.
                const std::uint64_t run = at - lastCrossing;
                ++counts[RunClassOf(run > 0xffffffffu ? 0xffffffffu : static_cast<std::uint32_t>(run))];
                ++crossings;
                lastCrossing = at;
                changes &= changes - 1;
            }
        }
        auto& shares = histogram_[kLipSyncPadding + b];
        // Shares are in 256ths: 3 crossings of 4 give 192, and all of them would give 256, capped
        // to fit a byte. A block without crossings keeps zeros.
        if (crossings > 0)
            for (int k = 0; k < kLipSyncRunClasses; ++k)
                shares[k] = static_cast<std::uint8_t>(std::min(counts[k] * 256 / crossings, 255));
        energy_[kLipSyncPadding + b] = sum;
        maxEnergy_ = std::max(maxEnergy_, sum);
    }
}

// Blocks outside the table read as 0, so the smoothing windows may reach past either end.
std::int32_t dlg_LipSync::GetEnergy(std::int64_t block) const {
    return block >= 0 && block < blocks_ ? energy_[static_cast<std::size_t>(block)] : 0;
}

std::uint8_t dlg_LipSync::GetShare(std::int64_t block, int runClass) const {
    return block >= 0 && block < blocks_ ? histogram_[static_cast<std::size_t>(block)][runClass] : 0;
}

void dlg_LipSync::GetValues(float* out, float t) {
    if (samples_ == nullptr || matrix_ == nullptr || sampleCount_ == 0 || energy_.empty() ||
        histogram_.empty() || outputs_ <= 1)
        return;
    // Elapsed time in fifteenths of a second, so 0.1 s gives 1.5. The floor keeps it positive when
    // the same or an earlier time is asked.
    const float d = std::max((t - lastTime_) * 15.0f, 0.001f);
    const float p = t / duration_;
    // Outside the voice the row is copied without easing, and previous_ keeps the last values
    // computed inside it.
    if (p < 0.0f || p > 1.0f) {
        std::copy(Row(kLipSyncRowOutside), Row(kLipSyncRowOutside) + outputs_, out);
        lastTime_ = t;
        return;
    }
    std::int64_t k = kLipSyncPadding + static_cast<std::int64_t>(
                                           std::floor(static_cast<float>(sampleCount_) * p / kLipSyncBlock));
    k = std::max<std::int64_t>(k, kLipSyncPadding);
    k = std::min<std::int64_t>(k, blocks_ - 2 * kLipSyncPadding);

    auto smoothedEnergy = [&](std::int64_t c) {
        std::int64_t sum = 0;
        for (int i = 0; i < 7; ++i)
            sum += kEnergyWeights[i] * GetEnergy(c - 3 + i);
        return static_cast<float>(sum / 64);
    };
    const float maxEnergy = static_cast<float>(maxEnergy_);
    // The eighth power makes this a measure of quiet: at a tenth of the loudest block it is 0.43,
    // at half only 0.004. f1 is the same measure three blocks ahead.
    const float f0 = Power8(1.0f - smoothedEnergy(k) / maxEnergy);
    const float f1 = Power8(1.0f - smoothedEnergy(k + 3) / maxEnergy);

    float h0[kLipSyncRunClasses], h1[kLipSyncRunClasses];
    auto smoothedShares = [&](std::int64_t c, float* h) {
        for (int j = 0; j < kLipSyncRunClasses; ++j) {
            std::int64_t sum = 0;
            for (int i = 0; i < 13; ++i)
                sum += kShareWeights[i] * GetShare(c - 6 + i, j);
            h[j] = std::min(static_cast<float>(sum) / 4096.0f, 255.0f);
        }
    };
    smoothedShares(k, h0);
    smoothedShares(k + 3, h1);

    const float r = std::pow(2.0f / 3.0f, d);
    for (int j = 1; j <= 4; ++j) {
        const float now = h0[j];
        h0[j] = r * h0[j] + (1.0f - r) * history_[j - 1];
        // The raw share is kept, not the blended one, so the memory reaches back a single call.
        history_[j - 1] = now;
    }

    const float a0 = 0.7f * h0[0] / 256.0f, b0 = 0.5f * (h0[1] + h0[2] + h0[3] + h0[4]) / 256.0f;
    const float c0 = 1.2f * h0[5] / 256.0f, d0 = 1.6f * (h0[6] + h0[7]) / 256.0f;
    const float a1 = 0.7f * h1[0] / 256.0f, b1 = 0.5f * (h1[1] + h1[2] + h1[3] + h1[4]) / 256.0f;
    const float c1 = 1.2f * h1[5] / 256.0f, d1 = 1.6f * (h1[6] + h1[7]) / 256.0f;

    const float past = static_cast<float>(GetEnergy(k)) + static_cast<float>(GetEnergy(k + 1)) +
                       static_cast<float>(GetEnergy(k + 2));
    const float future = static_cast<float>(GetEnergy(k + 4)) + static_cast<float>(GetEnergy(k + 5)) +
                         static_cast<float>(GetEnergy(k + 6));
    const float ratio = past + future > 0.0f ? past / (past + future) : 0.0f;
    // High when it is quiet now, louder soon, and most energy lies ahead. With f0 = 0.9, f1 = 0.1,
    // past 1 and future 3, the ratio is 0.25 and the onset 0.76.
    const float onset = f0 * (1.0f - f1) * (1.0f - ratio * ratio);

    // Rows 1 to 4 of the matrix go with run classes 1 to 4; a tie keeps the lower row.
    int base = 1;
    for (int j = 2; j <= 4; ++j)
        if (h0[j] > h0[base])
            base = j;
    std::vector<float>& mixed = mixed_;
    std::copy(Row(base), Row(base) + outputs_, mixed.begin());
    auto mix = [&](float w, const float* row) {
        for (std::uint32_t i = 0; i < outputs_; ++i)
            mixed[i] = w * row[i] + (1.0f - w) * mixed[i];
    };
    if (a0 > b0 && a0 > c0 && a0 > d0) {
        mix(h0[0] / 256.0f, Row(kLipSyncRowHiss));
    } else if ((c0 > b0 && c0 > d0) || (d0 > b0 && d0 > c0)) {
        // One of the two scores strictly beats b0, which is never negative, so the sum is above
        // zero. This replaces the base row instead of mixing with it.
        const float w = c0 / (c0 + d0);
        for (std::uint32_t i = 0; i < outputs_; ++i)
            mixed[i] = w * Row(kLipSyncRowLow)[i] + (1.0f - w) * Row(kLipSyncRowLowest)[i];
    }
    // Mixed in after the sound's own shape, so that quiet pulls any shape towards the silence row.
    mix(f0, Row(kLipSyncRowSilence));
    if (0.5f * a1 < b1 && b1 > c1 && b1 > d1 && a1 > 0.2f * b1)
        mix(onset, Row(kLipSyncRowAboutToSpeak));

    // Raising to the elapsed time makes the easing independent of the call rate: smooth = 1 keeps
    // 0.5 of the old values after one fifteenth of a second and 0.25 after two. With smooth = 0
    // the new values apply at once.
    const float a = std::pow(smooth_ / (smooth_ + 1.0f), d);
    for (std::uint32_t i = 0; i < outputs_; ++i) {
        out[i] = a * previous_[i] + (1.0f - a) * mixed[i];
        previous_[i] = out[i];
    }
    lastTime_ = t;
}
