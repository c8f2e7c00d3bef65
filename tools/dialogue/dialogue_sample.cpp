/*
 * Computes a sample dialogue instead of storing recordings: a description as text, body frames
 * drawn pixel by pixel, and voices summed from sines and noise. The description is parsed once,
 * and the result feeds both the three text files and one voice per reply, whose file name is the
 * key that starts the reply's lines in those files. The body videos do not depend on the
 * description. A failure leaves as an exception, and files written before it stay on disk.
 */
#include "tools/dialogue/dialogue_sample.h"

#include "tools/hnm/hnm_alpha.h"
#include "tools/hnm/hnm_writer.h"

#include <algorithm>
#include <cmath>
#include <fstream>

namespace DialogueTool {

namespace {

namespace HnmTool = Velkgen::HnmTool;

constexpr double kPi = 3.14159265358979323846;

// The games' own 15-bit generator, so the sample is the same on every machine.
class Random {
public:
    explicit Random(unsigned seed) : seed_(seed) {}
    int Next() {
        seed_ = seed_ * 214013u + 2531011u;
        return static_cast<int>((seed_ >> 16) & 0x7fff);
    }
    // Both ends can come out: a draw of 0 gives low, 32767 gives high. A call uses up one draw, so
    // adding or moving one shifts the values that follow.
    double Between(double low, double high) { return low + (high - low) * Next() / 32767.0; }

private:
    unsigned seed_;
};

} // namespace

void BodyPicture(int sway, const std::uint8_t (&cloth)[3], HnmTool::RgbPicture& picture,
                 HnmTool::GreyPicture& alpha) {
    picture = HnmTool::RgbPicture(640, 480);
    alpha = HnmTool::GreyPicture(640, 480);
    const double cx = 320 + sway, headY = 150, headR = 58, torsoTop = 215;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            // head and torso measure in pixels how far a point lies inside each shape, negative
            // outside: the head's centre gives 58, a point 60 pixels from it gives -2. The larger
            // of the two joins the shapes into one silhouette.
            const double head = headR - std::hypot(x - cx, y - headY);
            const double half = y < torsoTop ? 0 : 95 + (y - torsoTop) * 0.35;
            // Above row 215 the torso gets a value no head distance can fall to, so the head wins
            // there.
            const double torso = y < torsoTop ? -1e9 : std::min(half - std::abs(x - cx), y - torsoTop + 4.0);
            const double inside = std::max(head, torso);
            // The edge ramp is six pixels wide: -3 gives 0, 0 gives 0.5 and is stored as 128, 3
            // gives 255.
            const double a = std::clamp((inside + 3.0) / 6.0, 0.0, 1.0);
            alpha.value[static_cast<std::size_t>(y) * 640 + x] = static_cast<std::uint8_t>(a * 255 + 0.5);
            std::uint8_t* rgb = picture.At(x, y);
            // Brightness is 1 on the body's axis and stays between 0.5 and 1, as fold stays
            // between 0.8 and 1, so no product overflows its byte.
            const double shade = 0.75 + 0.25 * std::cos((x - cx) / 90.0);
            if (head >= torso) {
                rgb[0] = static_cast<std::uint8_t>(225 * shade);
                rgb[1] = static_cast<std::uint8_t>(180 * shade);
                rgb[2] = static_cast<std::uint8_t>(150 * shade);
            } else {
                const double fold = 0.9 + 0.1 * std::sin((x - cx) / 7.0 + y / 23.0);
                for (int c = 0; c < 3; ++c)
                    rgb[c] = static_cast<std::uint8_t>(cloth[c] * shade * fold);
            }
        }
}

namespace {

HnmTool::Bytes BodyVideo(const std::uint8_t (&cloth)[3]) {
    std::vector<HnmTool::RgbPicture> pictures(kSampleBodyFrames);
    std::vector<HnmTool::GreyPicture> alphas(kSampleBodyFrames);
    // With 4 frames the sways are 0, 2, 4, 2, so a repeat from the last frame to the first also
    // moves by 2 pixels.
    for (int k = 0; k < kSampleBodyFrames; ++k)
        BodyPicture(k < kSampleBodyFrames / 2 ? k * 2 : (kSampleBodyFrames - k) * 2, cloth,
                    pictures[static_cast<std::size_t>(k)], alphas[static_cast<std::size_t>(k)]);
    return HnmTool::MakeBodyVideo(pictures, alphas, 75);
}

void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw Error(path.string() + ": cannot write");
}

} // namespace

const char* SampleDescriptionText() {
    // The closing line end matters: other descriptions are appended straight to this text, and
    // without it their first statement would join the last subtitle.
    return R"(# The first world's dialogue: the hero meets Mara on the frozen river's bank.
perso H1
  idtext H1
  smooth 0.45
  offset 0.22
  focal 1 70 50
end
perso Mara
  idtext MARA
  focal 1 60
end
reply 1 1 H1 stand1 camera1 humeur1 | Bonjour ! Où suis-je donc arrivé ? Je marche depuis l'aube le long du fleuve et rien ici ne me rappelle mon pays.
reply 1 2 Mara stand1 camera2 humeur2 | Vous êtes à Tolvaren, près du fleuve gelé. Soyez le bienvenu.
reply 1 3 H1 voixoff humeur3 | Ça alors… Je croyais rêver, mais l'hiver est bien réel.
)";
}

apc_tool::PcmSound SpeechLikeVoice(unsigned seed, double seconds) {
    constexpr int kRate = 22050;
    apc_tool::PcmSound sound;
    sound.rate = kRate;
    sound.channels = 1;
    sound.samples.assign(static_cast<std::size_t>(seconds * kRate), 0);
    Random random(seed);
    const std::size_t total = sound.samples.size();
    std::size_t at = static_cast<std::size_t>(0.15 * kRate);
    int syllable = 0;
    // A pause may carry at past the end; the inner loops test it as well, so the last syllable is
    // cut short there.
    while (at < total) {
        // A hissing onset now and then, as a consonant.
        if (random.Next() % 3 == 0) {
            const auto hiss = static_cast<std::size_t>(random.Between(0.03, 0.07) * kRate);
            for (std::size_t i = 0; i < hiss && at < total; ++i, ++at)
                sound.samples[at] = static_cast<std::int16_t>((random.Next() - 16384) / 6);
        }
        // The vowel: a gliding fundamental with falling harmonics under a rising and falling envelope.
        const auto length = static_cast<std::size_t>(random.Between(0.12, 0.24) * kRate);
        const double f0 = random.Between(120, 210), glide = random.Between(-30, 30);
        double phase = 0;
        for (std::size_t i = 0; i < length && at < total; ++i, ++at) {
            const double u = static_cast<double>(i) / static_cast<double>(length);
            // Adding up the phase sample by sample keeps the wave continuous while the pitch
            // glides.
            phase += 2 * kPi * (f0 + glide * u) / kRate;
            double v = 0;
            for (int h = 1; h <= 6; ++h)
                v += std::sin(phase * h) / h;
            const double envelope = std::sin(kPi * u);
            // The weights 1, 1/2 down to 1/6 add up to 2.45, so the peak stays below 19600 and the
            // clamp acts only if the gain is raised.
            sound.samples[at] = static_cast<std::int16_t>(std::clamp(8000 * envelope * v, -32000.0, 32000.0));
        }
        // The pause: short within a word, longer between words.
        at += static_cast<std::size_t>(
            (++syllable % 3 == 0 ? random.Between(0.15, 0.3) : random.Between(0.03, 0.08)) * kRate);
    }
    return sound;
}

void WriteDialogueWithVoices(std::string_view descriptionText, const std::filesystem::path& installRoot,
                             const std::filesystem::path& discRoot) {
    Description description;
    std::string error;
    if (!ParseDescription(descriptionText, &description, &error))
        throw Error("sample dialogue description: " + error);
    WriteDialogueFiles(description, (installRoot / "loc").string(), (installRoot / "scenar").string());

    const std::filesystem::path voices = discRoot / "datas_t2" / "apc" / "dial";
    for (const Reply& reply : description.replies) {
        std::vector<std::uint8_t> apc;
        // Length counts UTF-8 bytes in whole tens: a subtitle of 64 bytes gives 1.2 + 0.25 * 6 =
        // 2.7 seconds.
        const double seconds = 1.2 + 0.25 * static_cast<double>(reply.text.size() / 10);
        // The seed comes from the reply number alone, so replies of the same number in different
        // dialogues begin with the same syllables.
        apc_tool::PcmSound voice = SpeechLikeVoice(static_cast<unsigned>(reply.reply) * 7919u, seconds);
        // A reply marked voiceless is silent as long as its words would be heard: its subtitle shows that
        // long (or until a click), and the game finds the voice it opens for every reply.
        if (reply.voiceless)
            std::fill(voice.samples.begin(), voice.samples.end(), std::int16_t{0});
        if (!apc_tool::EncodeApc(voice, &apc, &error))
            throw Error("sample voice: " + error);
        WriteBytes(voices / (ReplyKey(reply.dialogue, reply.reply) + ".apc"), apc);
    }
}

void WriteFirstWorldDialogue(const std::filesystem::path& installRoot, const std::filesystem::path& discRoot,
                             std::string_view otherDialogues) {
    WriteDialogueWithVoices(std::string(SampleDescriptionText()) + std::string(otherDialogues), installRoot,
                            discRoot);

    const std::filesystem::path videos = discRoot / "datas_t2" / "hnm" / "dial";
    static const std::uint8_t kHeroCloth[3] = {60, 90, 160}, kMaraCloth[3] = {150, 50, 60};
    WriteBytes(videos / "H1s1c1.hnm", BodyVideo(kHeroCloth));
    WriteBytes(videos / "Mas1c1.hnm", BodyVideo(kMaraCloth));
    WriteBytes(videos / "Mas1c2.hnm", BodyVideo(kMaraCloth));
}

} // namespace DialogueTool
