#include "tools/world2/world2_movies.h"

#include "game2/movie/movie_header.h"
#include "tools/apc/apc_writer.h"
#include "tools/hnm/hnm6_encoder.h"
#include "tools/hnm/movie_writer.h"
#include "tools/world2/world2.h"
#include "tools/world2/world2_files.h"
#include "tools/world2/world2_picture_files.h"
#include "tools/world2/world2_sounds.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace Velkgen::World2 {

namespace {

namespace HnmTool = Velkgen::HnmTool;

constexpr std::uint32_t kRate = 22050;

void Write(const fs::path& path, const HnmTool::Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

void Fill(HnmTool::RgbPicture& p, int x0, int y0, int x1, int y1, std::uint8_t r, std::uint8_t g,
          std::uint8_t b) {
    for (int y = std::max(y0, 0); y < std::min(y1, p.height); ++y)
        for (int x = std::max(x0, 0); x < std::min(x1, p.width); ++x) {
            std::uint8_t* px = p.At(x, y);
            px[0] = r;
            px[1] = g;
            px[2] = b;
        }
}

// A seven-segment digit of the height h with its top-left corner at (x, y).
void Digit(HnmTool::RgbPicture& p, int digit, int x, int y, int h) {
    // Segments a-g as bits 0-6.
    constexpr int kSegments[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
    const int w = h / 2, t = h / 10;
    const int bits = kSegments[digit % 10];
    const struct {
        int x0, y0, x1, y1;
    } segment[7] = {{x, y, x + w, y + t},
                    {x + w - t, y, x + w, y + h / 2},
                    {x + w - t, y + h / 2, x + w, y + h},
                    {x, y + h - t, x + w, y + h},
                    {x, y + h / 2, x + t, y + h},
                    {x, y, x + t, y + h / 2},
                    {x, y + h / 2 - t / 2, x + w, y + h / 2 + t / 2}};
    for (int s = 0; s < 7; ++s)
        if ((bits >> s) & 1)
            Fill(p, segment[s].x0, segment[s].y0, segment[s].x1, segment[s].y1, 250, 250, 230);
}

// Frame n of a counter movie: a dark ground of the movie's blue, the frame's number in two digits, and in
// the middle a square whose red codes n; a bright bar at the bottom while the tone sounds.
HnmTool::RgbPicture CounterFrame(int n, std::uint8_t blue) {
    HnmTool::RgbPicture p(640, 480);
    Fill(p, 0, 0, 640, 480, 16, 20, blue);
    Digit(p, n / 10, 200, 80, 120);
    Digit(p, n % 10, 280, 80, 120);
    Fill(p, 288, 208, 352, 272, CounterRed(n), 128, blue);
    if (n % kToneEvery == 0)
        Fill(p, 0, 440, 640, 480, 240, 200, 40);
    return p;
}

// Stereo sound of the frames: a 660 Hz tone for the first frame of every kToneEvery, silence between.
// The player derives the movie's rate from the first sound chunk, which holds 32 frames of sound: a
// shorter movie's sound goes on in silence to the 32nd frame.
HnmTool::Bytes CounterSound(int frames) {
    apc_tool::PcmSound pcm;
    pcm.rate = kRate;
    pcm.channels = 2;
    const std::size_t perFrame = kRate / kMovieFps;
    pcm.samples.assign(perFrame * static_cast<std::size_t>(std::max(frames, 32)) * 2, 0);
    for (int f = 0; f < frames; f += kToneEvery)
        for (std::size_t i = 0; i < perFrame; ++i) {
            const auto v = static_cast<std::int16_t>(
                std::lround(12000 * std::sin(2 * 3.14159265358979 * 660 * i / kRate)));
            const std::size_t at = (static_cast<std::size_t>(f) * perFrame + i) * 2;
            pcm.samples[at] = v;
            pcm.samples[at + 1] = v;
        }
    HnmTool::Bytes apc;
    std::string error;
    if (!apc_tool::EncodeApc(pcm, &apc, &error))
        throw std::runtime_error(error);
    return apc;
}

// The player takes only some widths: narrower frames are set in the middle of the next width it takes,
// on black, so that they show as they would at their own width in the middle of the screen.
HnmTool::RgbPicture Playable(const HnmTool::RgbPicture& frame) {
    int width = frame.width;
    for (const int taken : kMovieWidths)
        if (taken >= frame.width) {
            width = taken;
            break;
        }
    if (width == frame.width)
        return frame;
    HnmTool::RgbPicture placed(width, frame.height);
    const int left = (width - frame.width) / 2 / 8 * 8;
    for (int y = 0; y < frame.height; ++y)
        std::copy_n(frame.At(0, y), static_cast<std::size_t>(frame.width) * 3, placed.At(left, y));
    return placed;
}

std::vector<HnmTool::RgbPicture> Playable(const std::vector<HnmTool::RgbPicture>& frames) {
    std::vector<HnmTool::RgbPicture> placed;
    for (const HnmTool::RgbPicture& frame : frames)
        placed.push_back(Playable(frame));
    return placed;
}

HnmTool::MovieFields SilentFields(const std::vector<HnmTool::RgbPicture>& frames) {
    HnmTool::MovieFields fields;
    fields.width = static_cast<std::uint16_t>(frames.front().width);
    fields.height = static_cast<std::uint16_t>(frames.front().height);
    return fields;
}

HnmTool::Bytes CounterMovie(int frames, std::uint8_t blue) {
    std::vector<HnmTool::RgbPicture> pictures;
    for (int n = 0; n < frames; ++n)
        pictures.push_back(CounterFrame(n, blue));
    return HnmTool::MakePictureMovie(pictures, CounterSound(frames), 2, kRate, 75, kMovieFps);
}

// A silent logo: rings of the colour growing frame by frame on black.
HnmTool::Bytes LogoMovie(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    std::vector<HnmTool::RgbPicture> pictures;
    for (int n = 0; n < kLogoFrames; ++n) {
        HnmTool::RgbPicture p(width, height);
        const int radius = height / 8 + n * height / 16;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const int dx = x - width / 2, dy = y - height / 2;
                const int d = static_cast<int>(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
                if (d <= radius && (d / 12) % 2 == 0) {
                    std::uint8_t* px = p.At(x, y);
                    px[0] = r;
                    px[1] = g;
                    px[2] = b;
                }
            }
        pictures.push_back(Playable(p));
    }
    return HnmTool::MakeSoundMovie(SilentFields(pictures), HnmTool::EncodeVideo(pictures, 75), {});
}

} // namespace

void WriteLogoMovie(const fs::path& path, int width, int height, const std::array<int, 3>& colour) {
    Write(path, LogoMovie(width, height, static_cast<std::uint8_t>(colour[0]),
                          static_cast<std::uint8_t>(colour[1]), static_cast<std::uint8_t>(colour[2])));
}

void WriteCounterMovie(const fs::path& path, int frames, int blue) {
    Write(path, CounterMovie(frames, static_cast<std::uint8_t>(blue)));
}

std::vector<std::uint8_t> MovieFromFiles(const std::vector<fs::path>& frames, int fps,
                                         const fs::path& sound) {
    std::vector<HnmTool::RgbPicture> pictures;
    for (const fs::path& frame : frames) {
        try {
            pictures.push_back(ReadPictureFile(frame, 640));
        } catch (const std::exception& e) {
            throw std::runtime_error("the frame " + frame.filename().string() +
                                     " cannot be taken: " + e.what());
        }
        const HnmTool::RgbPicture& first = pictures.front();
        if (pictures.back().width != first.width || pictures.back().height != first.height)
            throw std::runtime_error(
                "the frame " + frame.filename().string() + " is " + std::to_string(pictures.back().width) +
                " x " + std::to_string(pictures.back().height) + ", and " +
                frames.front().filename().string() + " " + std::to_string(first.width) + " x " +
                std::to_string(first.height) + ": a movie's frames are of one size");
    }
    const int width = pictures.front().width, height = pictures.front().height;
    const std::string size = std::to_string(width) + " x " + std::to_string(height);
    if (height > 480)
        throw std::runtime_error("the frames are " + size + ", higher than the 480 pixels of the screen");
    if (width % 8 != 0 || height % 8 != 0)
        throw std::runtime_error("the frames are " + size + ", and a movie's are made of 8 x 8 blocks");
    pictures = Playable(pictures);
    if (sound.empty())
        return HnmTool::MakeSoundMovie(SilentFields(pictures), HnmTool::EncodeVideo(pictures, 75), {});
    apc_tool::PcmSound pcm;
    try {
        pcm = ReadWav(sound);
    } catch (const std::exception& e) {
        throw std::runtime_error("the sound " + sound.filename().string() + " cannot be taken: " + e.what());
    }
    // The player derives the movie's rate from the first sound chunk, 32 frames of sound: a shorter sound
    // goes on in silence.
    const std::size_t least = static_cast<std::size_t>(pcm.rate) / static_cast<std::size_t>(fps) * 32 *
                              static_cast<std::size_t>(pcm.channels);
    if (pcm.samples.size() < least)
        pcm.samples.resize(least, 0);
    HnmTool::Bytes apc;
    std::string error;
    if (!apc_tool::EncodeApc(pcm, &apc, &error))
        throw std::runtime_error(error);
    try {
        return HnmTool::MakePictureMovie(pictures, apc, pcm.channels, pcm.rate, 75, fps);
    } catch (const std::invalid_argument& e) {
        throw std::runtime_error("the sound " + sound.filename().string() + " cannot be taken: " + e.what());
    }
}

void WriteMovieList(const fs::path& descriptions, const fs::path& fmv) {
    fs::create_directories(fmv);
    WriteFile(fmv / "Logo.lst", ToGameText(ReadFile(descriptions / "Logo.lst")));
}

} // namespace Velkgen::World2
