// The lip-sync analyser on voices that sox makes: the run-length classes of pure tones, the rows each
// situation selects, the smoothing, and short voices.
#include "game1/dialogue/dlg_lipsync.h"
#include "game1/dialogue/dlg_perso_info.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Seconds of a sine at the frequency, half of full scale, 22050 Hz mono, from sox (without dither).
std::vector<std::int16_t> SoxTone(int frequency, double seconds) {
    const std::string command = "sox -D -n -r 22050 -c 1 -b 16 -e signed-integer -t raw - synth " +
                                std::to_string(seconds) + " sine " + std::to_string(frequency) + " vol 0.5";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    std::vector<std::int16_t> samples;
    if (pipe == nullptr)
        return samples;
    std::int16_t buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 2, 4096, pipe)) > 0;)
        samples.insert(samples.end(), buffer, buffer + n);
    ::pclose(pipe);
    return samples;
}

// The identity: output i is the weight of row i, so the mixing shows directly.
struct Identity {
    float rows[10][10] = {};
    Identity() {
        for (int i = 0; i < 10; ++i)
            rows[i][i] = 1;
    }
};
const Identity kIdentity;

TEST(DialogueLipSync, ToneClasses) {
    const int frequencies[] = {8000, 3000, 1500, 1000, 400, 170, 100};
    for (int expected = 0; expected < 7; ++expected) {
        SCOPED_TRACE(std::to_string(frequencies[expected]) + " Hz");
        const std::vector<std::int16_t> tone = SoxTone(frequencies[expected], 1.0);
        ASSERT_EQ(tone.size(), 22050u) << "sox made no tone (is sox installed?)";
        dlg_LipSync sync(10, &kIdentity.rows[0][0], tone.data(), static_cast<std::uint32_t>(tone.size()),
                         0.45f);
        // A block in the middle: every crossing in the tone's class, its share saturated.
        for (int c = 0; c < kLipSyncRunClasses; ++c)
            EXPECT_EQ(sync.GetShare(8 + 40, c), c == expected ? 255 : 0) << "class " << c;
        // The steady tone settles on the row its class selects, away from the voice's ends.
        std::vector<float> out(10, 0.0f);
        for (int i = 0; i < 12; ++i)
            sync.GetValues(out.data(), 0.1f + i / 15.0f);
        const int row = expected == 0 ? kLipSyncRowHiss : expected;
        for (int i = 0; i < 10; ++i)
            EXPECT_NEAR(out[i], i == row ? 1.0f : 0.0f, 0.02f) << "row " << i;
    }
}

TEST(DialogueLipSync, StepsAndRowsOfTheDefaultMatrix) {
    // The default matrix's rows all differ: the tone of each class gives the row of its class.
    const dlg_PersoInfo info;
    for (int r = 0; r < 10; ++r)
        for (int s = r + 1; s < 10; ++s)
            EXPECT_FALSE(std::equal(info.matrix[r], info.matrix[r] + 7, info.matrix[s])) << r << " " << s;
    const std::vector<std::int16_t> tone = SoxTone(400, 1.0);
    dlg_LipSync sync(7, &info.matrix[0][0], tone.data(), static_cast<std::uint32_t>(tone.size()), 0.45f);
    float out[7] = {};
    // The first query comes from lastTime 100: d is 0.001 and the output keeps almost all of the zeros.
    sync.GetValues(out, 0.1f);
    const float a = std::pow(0.45f / 1.45f, 0.001f);
    for (int i = 0; i < 7; ++i)
        EXPECT_NEAR(out[i], (1 - a) * info.matrix[4][i], 1e-4f) << i;
    for (int i = 1; i < 12; ++i)
        sync.GetValues(out, 0.1f + i / 15.0f);
    for (int i = 0; i < 7; ++i)
        EXPECT_NEAR(out[i], info.matrix[4][i], 0.02f) << i;
}

TEST(DialogueLipSync, SilenceOutsideAndShortVoices) {
    const std::vector<std::int16_t> silence(22050, 0);
    dlg_LipSync sync(10, &kIdentity.rows[0][0], silence.data(), 22050, 0.0f);
    std::vector<float> out(10, 0.0f);
    sync.GetValues(out.data(), 0.5f);
    for (int i = 0; i < 10; ++i)
        EXPECT_FLOAT_EQ(out[i], i == kLipSyncRowSilence ? 1.0f : 0.0f) << i;
    // The first sample counts as a crossing: the first block holds it, saturated.
    EXPECT_EQ(sync.GetShare(8, 0), 255);
    EXPECT_EQ(sync.GetShare(9, 0), 0);
    // Outside the voice: row 7 at once, without smoothing.
    dlg_LipSync smoothing(10, &kIdentity.rows[0][0], silence.data(), 22050, 0.45f);
    for (const float t : {-0.01f, 1.2f}) {
        smoothing.GetValues(out.data(), t);
        for (int i = 0; i < 10; ++i)
            EXPECT_FLOAT_EQ(out[i], i == kLipSyncRowOutside ? 1.0f : 0.0f) << t << " " << i;
    }

    // Short voices read nothing outside their arrays (the sanitizer watches), and none analyses
    // a partial block.
    for (const std::uint32_t count : {1u, 255u, 256u, 1535u, 1536u, 2047u}) {
        SCOPED_TRACE(count);
        const std::vector<std::int16_t> loud = [&] {
            std::vector<std::int16_t> v(count);
            for (std::uint32_t i = 0; i < count; ++i)
                v[i] = static_cast<std::int16_t>((i / 5) % 2 ? 9000 : -9000);
            return v;
        }();
        dlg_LipSync shortVoice(10, &kIdentity.rows[0][0], loud.data(), count, 0.45f);
        EXPECT_EQ(shortVoice.GetBlockCount(), static_cast<std::int32_t>(count / 256 + 16));
        for (int i = 0; i <= 10; ++i) {
            std::vector<float> values(10, -1.0f);
            shortVoice.GetValues(values.data(), static_cast<float>(count) / 22050.0f * i / 10.0f);
            for (float v : values)
                EXPECT_TRUE(v >= 0.0f && v <= 1.0f);
        }
    }
    // No samples: nothing is answered.
    dlg_LipSync none(10, &kIdentity.rows[0][0], silence.data(), 0, 0.45f);
    std::vector<float> untouched(10, -2.0f);
    none.GetValues(untouched.data(), 0.0f);
    EXPECT_EQ(untouched, std::vector<float>(10, -2.0f));
}

// A voice of silence, then a hissing voiced sound: blocks of 8000 Hz and 1000 Hz in turn.
std::vector<std::int16_t> SilenceThenSpeech() {
    std::vector<std::int16_t> voice(22050, 0);
    const std::vector<std::int16_t> hiss = SoxTone(8000, 1.0), voiced = SoxTone(1000, 1.0);
    for (std::size_t i = 0; i < 22050 && i < hiss.size() && i < voiced.size(); ++i)
        voice.push_back((i / 256) % 2 ? hiss[i] : voiced[i]);
    return voice;
}

TEST(DialogueLipSync, AboutToSpeakWeighsInJustBeforeATone) {
    const std::vector<std::int16_t> voice = SilenceThenSpeech();
    ASSERT_EQ(voice.size(), 44100u) << "sox made no tone (is sox installed?)";
    auto rowEight = [&](float t) {
        dlg_LipSync sync(10, &kIdentity.rows[0][0], voice.data(), 44100, 0.0f);
        std::vector<float> out(10, 0.0f);
        sync.GetValues(out.data(), t);
        return out[kLipSyncRowAboutToSpeak];
    };
    const float start = 1.0f, block = 256.0f / 22050.0f;
    // Just before the speech begins: quiet now, loud soon, the energy ahead.
    EXPECT_GT(rowEight(start - 2.5f * block), 0.5f);
    // Deep in the silence, and within the speech: not at all.
    EXPECT_EQ(rowEight(0.5f), 0.0f);
    EXPECT_LT(rowEight(start + 0.5f), 0.01f);
    // The same moment before a tone that follows another tone: not quiet now.
    std::vector<std::int16_t> toneThenSpeech = voice;
    const std::vector<std::int16_t> low = SoxTone(400, 1.0);
    std::copy(low.begin(), low.end(), toneThenSpeech.begin());
    dlg_LipSync sync(10, &kIdentity.rows[0][0], toneThenSpeech.data(), 44100, 0.0f);
    std::vector<float> out(10, 0.0f);
    sync.GetValues(out.data(), start - 2.5f * block);
    EXPECT_LT(out[kLipSyncRowAboutToSpeak], 0.01f);
}

TEST(DialogueLipSync, RunClasses) {
    const struct {
        std::uint32_t run;
        int runClass;
    } cases[] = {{0, 0},  {1, 0},  {2, 0},      {3, 1},      {4, 1},      {5, 2},
                 {8, 2},  {9, 3},  {14, 3},     {15, 4},     {50, 4},     {51, 5},
                 {80, 5}, {81, 6}, {100002, 6}, {100003, 7}, {100004, 7}, {4000000000u, 7}};
    for (const auto& c : cases)
        EXPECT_EQ(dlg_LipSync_RunClass(c.run), c.runClass) << c.run;
}

} // namespace

namespace {

// The analysis as the voice is walked sample by sample: per block the energy and the shares of the run
// classes.
void ReferenceAnalysis(const std::vector<std::int16_t>& v, std::vector<std::int32_t>& energy,
                       std::vector<std::array<int, 8>>& shares) {
    bool nonNegative = false;
    std::uint32_t run = 0;
    for (std::size_t b = 0; b < v.size() / 256; ++b) {
        std::array<int, 8> counts{};
        int sum = 0, crossings = 0;
        for (std::size_t i = b * 256; i < b * 256 + 256; ++i) {
            const int s = v[i];
            sum += std::abs(s);
            if ((s < 0 && nonNegative) || (s >= 0 && !nonNegative)) {
                ++counts[static_cast<std::size_t>(dlg_LipSync_RunClass(run))];
                ++crossings;
                nonNegative = s >= 0;
                run = 0;
            }
            ++run;
        }
        std::array<int, 8> share{};
        for (int k = 0; k < 8 && crossings > 0; ++k)
            share[static_cast<std::size_t>(k)] =
                std::min(counts[static_cast<std::size_t>(k)] * 256 / crossings, 255);
        energy.push_back(sum);
        shares.push_back(share);
    }
}

TEST(DialogueLipSync, TheAnalysisAgreesWithASampleBySampleWalk) {
    std::vector<std::int16_t> voice;
    std::uint32_t seed = 5;
    auto next = [&seed] {
        seed = seed * 214013u + 2531011u;
        return static_cast<int>((seed >> 16) & 0x7fff);
    };
    // Noise, zeros, slow and fast squares, long runs across blocks, and a part that never changes sign.
    for (int i = 0; i < 3000; ++i)
        voice.push_back(static_cast<std::int16_t>(next() - 16384));
    voice.insert(voice.end(), 700, 0);
    for (int i = 0; i < 5000; ++i)
        voice.push_back(static_cast<std::int16_t>((i / (1 + i / 700)) % 2 ? 3000 : -3000));
    voice.insert(voice.end(), 900, -1);
    voice.insert(voice.end(), 1300, 7);
    for (int i = 0; i < 2000; ++i)
        voice.push_back(static_cast<std::int16_t>(next() % 3 - 1));
    std::vector<std::int32_t> energy;
    std::vector<std::array<int, 8>> shares;
    ReferenceAnalysis(voice, energy, shares);
    const float matrix[10][7] = {};
    dlg_LipSync sync(7, &matrix[0][0], voice.data(), static_cast<std::uint32_t>(voice.size()), 0.45f);
    for (std::size_t b = 0; b < energy.size(); ++b) {
        ASSERT_EQ(sync.GetEnergy(static_cast<std::int64_t>(b) + 8), energy[b]) << b;
        for (int k = 0; k < 8; ++k)
            ASSERT_EQ(sync.GetShare(static_cast<std::int64_t>(b) + 8, k),
                      shares[b][static_cast<std::size_t>(k)])
                << b << " class " << k;
    }
}

} // namespace
