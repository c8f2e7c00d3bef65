#include "tools/world2/world2_dialogue.h"

#include "engine/scene/wam_records.h"
#include "tools/apc/apc_writer.h"
#include "tools/apc/wav_writer.h"
#include "tools/spw/spw_writer.h"
#include "tools/world2/world2.h"
#include "tools/world2/world2_views.h"

#include <cmath>
#include <fstream>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace Velkgen::World2 {

namespace {

constexpr int kCourtView = 20;
constexpr int kFaceSize = 512;
// The guard stands in the middle of the front face.
constexpr int kGuardLeft = 216, kGuardTop = 156, kGuardWidth = 80, kGuardHeight = 200;
constexpr int kFrames = 4;

// The guard: a robed body and a head; talking, his mouth opens wider frame by frame.
SpwTool::RgbaPicture Guard(int frame, bool talking) {
    SpwTool::RgbaPicture picture(kGuardWidth, kGuardHeight);
    for (int y = 0; y < kGuardHeight; ++y)
        for (int x = 0; x < kGuardWidth; ++x) {
            std::uint8_t* p = picture.At(x, y);
            const int hx = x - kGuardWidth / 2, hy = y - 30;
            const bool head = hx * hx + hy * hy < 22 * 22;
            const bool body = y >= 50 && std::abs(hx) < 18 + (y - 50) / 8;
            const bool mouth = head && talking && std::abs(hx) < 8 && hy > 6 && hy < 8 + 2 * frame;
            // The idle guard breathes: his robe's colour moves a little.
            const int breath = talking ? 0 : frame * 6;
            if (mouth) {
                p[0] = 60, p[1] = 10, p[2] = 10;
            } else if (head) {
                p[0] = 220, p[1] = 170, p[2] = 130;
            } else if (body) {
                p[0] = static_cast<std::uint8_t>(40 + breath), p[1] = 70, p[2] = 150;
            }
            p[3] = head || body ? 255 : 0;
        }
    return picture;
}

void WriteGuard(const fs::path& spw) {
    fs::create_directories(spw);
    for (const bool talking : {false, true}) {
        std::vector<SpwTool::SpwFrame> frames(kFrames);
        for (int i = 0; i < kFrames; ++i) {
            SpwTool::SpwFacePicture& face = frames[static_cast<std::size_t>(i)].faces[0];
            face.present = true;
            face.picture = Guard(i, talking);
            face.left = kGuardLeft;
            face.top = kGuardTop;
        }
        // The talking bank carries each frame's rectangles in its trailer.
        SpwTool::SpwOptions options;
        options.trailer = talking;
        const std::string name = SpwTool::SpwFileName2("GU", talking ? 'T' : 'A', talking ? 2 : 1, kCourtView,
                                                       kCourtView, false, false);
        SpwTool::WriteSpw((spw / name).string(), frames, options);
    }
}

// Dark flagstones under a pale sky: the flags reach up to where the replies' band begins, so that the
// replies not pointed at (a mid grey the game gives them) read on the band's shade of them.
void WriteCourtFaces(const fs::path& warp) {
    constexpr const char* kCodes[6] = {"ft", "bk", "up", "dn", "lf", "rt"};
    fs::create_directories(warp);
    for (int face = 0; face < 6; ++face) {
        std::vector<std::uint8_t> rgb(static_cast<std::size_t>(kFaceSize) * kFaceSize * 3);
        for (int y = 0; y < kFaceSize; ++y)
            for (int x = 0; x < kFaceSize; ++x) {
                std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * kFaceSize + x) * 3];
                const bool ground = face == 3 || (face != 2 && y > kFaceSize * 9 / 16);
                const bool joint = ground && (x % 64 == 0 || y % 48 == 0);
                const int shade = ground ? (joint ? 40 : 70) : 170 + y * 60 / kFaceSize;
                p[0] = static_cast<std::uint8_t>(shade);
                p[1] = static_cast<std::uint8_t>(ground ? shade - 10 : shade + 10);
                p[2] = static_cast<std::uint8_t>(ground ? shade - 30 : 240);
            }
        const std::vector<std::uint8_t> jpeg = EncodeJpeg(rgb, kFaceSize, kFaceSize, 90);
        const fs::path path = warp / (std::string("CT") + kCodes[face] + "0020.jpg");
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
        if (!out)
            throw std::runtime_error("cannot write " + path.string());
    }
}

// A voice: a hum rising and falling like speech, as an APC file (the guard's) or a WAV file (the hero's):
// the player takes either.
void WriteVoice(const fs::path& path, double seconds, double pitch) {
    apc_tool::PcmSound sound;
    sound.rate = 22050;
    sound.channels = 1;
    const std::size_t frames = static_cast<std::size_t>(22050 * seconds);
    sound.samples.resize(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / 22050;
        const double syllables = 0.5 + 0.5 * std::sin(2 * std::numbers::pi * 4 * t);
        const double f = pitch * (1 + 0.1 * std::sin(2 * std::numbers::pi * 1.5 * t));
        sound.samples[i] =
            static_cast<std::int16_t>(6000 * syllables * std::sin(2 * std::numbers::pi * f * t));
    }
    std::string error;
    std::vector<std::uint8_t> bytes;
    if (path.extension() == ".apc") {
        if (!apc_tool::EncodeApc(sound, &bytes, &error))
            throw std::runtime_error("cannot encode " + path.string() + ": " + error);
    } else {
        bytes = apc_tool::WriteWav(sound);
    }
    if (!apc_tool::WriteWholeFile(path.string(), bytes, &error))
        throw std::runtime_error("cannot write " + path.string() + ": " + error);
}

} // namespace

void WriteDialogueWorld(const fs::path& data) {
    WriteCourtFaces(data / "Warp");
    WriteGuard(data / "Spw");
    fs::create_directories(data / "Dialog");
    // GU022 has no voice: its subtitle stays five seconds.
    WriteVoice(data / "Dialog" / "GU020.apc", 1.5, 140);
    WriteVoice(data / "Dialog" / "GU021.apc", 2.0, 130);
    WriteVoice(data / "Dialog" / "HR029.wav", 1.2, 200);
}

} // namespace Velkgen::World2
