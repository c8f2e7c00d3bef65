// The lip-sync analyser: reads a whole voice once, block by block, for its loudness and the lengths of
// the runs between zero crossings, and then gives for any moment of the voice the weights of the mouth
// shapes, mixed from the rows of the speaker's matrix and smoothed over time.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

inline constexpr int kLipSyncBlock = 256;       // samples a block
inline constexpr int kLipSyncPadding = 8;       // empty blocks before and after the voice
inline constexpr int kLipSyncRunClasses = 8;    // classes of run lengths
inline constexpr float kLipSyncRate = 22050.0f; // the voice is taken as this many samples a second

// The row of the matrix that each situation selects.
enum : int {
    kLipSyncRowHiss = 0,
    kLipSyncRowLow = 5,
    kLipSyncRowLowest = 6,
    kLipSyncRowOutside = 7,
    kLipSyncRowAboutToSpeak = 8,
    kLipSyncRowSilence = 9,
};

// The run-length class of a run of that many samples.
int dlg_LipSync_RunClass(std::uint32_t run);

class dlg_LipSync {
public:
    // matrix: 10 rows of outputs weights. The voice is analysed here; without samples or matrix, with no
    // samples or with fewer than two outputs the analyser answers nothing.
    dlg_LipSync(std::uint32_t outputs, const float* matrix, const std::int16_t* samples,
                std::uint32_t sampleCount, float smooth);

    // The weights for time t (seconds) of the voice; out is left as it is when the analyser answers nothing.
    void GetValues(float* out, float t);

    // What the analysis found for a block (from 0 = the first padding block); 0 outside the arrays.
    std::int32_t GetEnergy(std::int64_t block) const;
    std::uint8_t GetShare(std::int64_t block, int runClass) const;
    std::int32_t GetBlockCount() const { return blocks_; }
    std::int32_t GetMaxEnergy() const { return maxEnergy_; }

private:
    const float* Row(int row) const { return matrix_ + static_cast<std::size_t>(row) * outputs_; }
    void Analyse();

    const float* matrix_;
    const std::int16_t* samples_;
    std::vector<std::int32_t> energy_;
    std::vector<std::array<std::uint8_t, kLipSyncRunClasses>> histogram_;
    std::vector<float> previous_;
    std::vector<float> mixed_; // the output before its smoothing
    std::uint32_t outputs_;
    std::uint32_t sampleCount_;
    std::int32_t blocks_ = 0;
    float duration_ = 0;
    float smooth_;
    float lastTime_ = 100.0f;
    float history_[4] = {0, 0, 0, 0};
    std::int32_t maxEnergy_ = 1;
};
