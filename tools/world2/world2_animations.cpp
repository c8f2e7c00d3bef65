#include "tools/world2/world2_animations.h"

#include "engine/scene/wam_records.h"
#include "tools/command_line/command_line.h"
#include "tools/input_bounds.h"
#include "tools/spw/spw_writer.h"
#include "tools/world2/world2.h"
#include "tools/world2/world2_files.h"
#include "tools/world2/world2_picture_files.h"
#include "tools/world2/world2_views.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace Velkgen::World2 {

namespace {

using SpwTool::RgbaPicture;
using SpwTool::SpwFrame;

constexpr int kFace = 512;
constexpr int kFront = 0, kRight = 5;

void WriteFile(const fs::path& path, const std::vector<std::uint8_t>& bytes, bool append = false) {
    std::ofstream out(path, std::ios::binary | (append ? std::ios::app : std::ios::trunc));
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

// The yard: paving below, walls of sandy stone around, the sky above; the way back to the temple is
// a dark gate in the back wall.
std::vector<std::uint8_t> CourtFace(int face) {
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(kFace) * kFace * 3);
    for (int y = 0; y < kFace; ++y) {
        for (int x = 0; x < kFace; ++x) {
            std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * kFace + x) * 3];
            int r, g, b;
            if (face == 2) { // up: the sky, lighter towards the middle
                const int d = (std::abs(x - kFace / 2) + std::abs(y - kFace / 2)) / 4;
                r = 150 - d / 2, g = 190 - d / 2, b = 235 - d / 4;
            } else if (face == 3) { // down: square flags
                const bool joint = x % 64 < 3 || y % 64 < 3;
                const int tone = ((x / 64) * 7 + (y / 64) * 3) % 5 * 6;
                r = joint ? 70 : 140 + tone, g = joint ? 64 : 128 + tone, b = joint ? 55 : 110 + tone;
            } else { // walls: courses of blocks, darker at the foot
                const int row = y / 40;
                const bool joint = y % 40 < 2 || (x + (row % 2) * 48) % 96 < 2;
                const int shade = 200 - y / 6;
                r = joint ? 90 : shade, g = joint ? 80 : shade * 170 / 200,
                b = joint ? 60 : shade * 120 / 200;
                const bool gate = face == 1 && std::abs(x - kFace / 2) < 80 && y > 160;
                if (gate)
                    r = 40, g = 32, b = 28;
            }
            p[0] = static_cast<std::uint8_t>(r);
            p[1] = static_cast<std::uint8_t>(g);
            p[2] = static_cast<std::uint8_t>(b);
        }
    }
    return rgb;
}

void WriteCourtFaces(const fs::path& warp) {
    constexpr const char* kCodes[6] = {"ft", "bk", "up", "dn", "lf", "rt"};
    for (int face = 0; face < 6; ++face)
        WriteFile(warp / (std::string("YD") + kCodes[face] + "0021.jpg"),
                  EncodeJpeg(CourtFace(face), kFace, kFace, 90));
}

void Fill(RgbaPicture& picture, int left, int top, int right, int bottom, int r, int g, int b) {
    for (int y = std::max(top, 0); y < std::min(bottom, picture.height); ++y)
        for (int x = std::max(left, 0); x < std::min(right, picture.width); ++x) {
            std::uint8_t* p = picture.At(x, y);
            p[0] = static_cast<std::uint8_t>(r);
            p[1] = static_cast<std::uint8_t>(g);
            p[2] = static_cast<std::uint8_t>(b);
            p[3] = 255;
        }
}

// The guard: a head, a red tunic as wide as the picture, and two legs; the head sinks by drop pixels
// (the bow), the legs stand apart by stride (the walk), the spear rises by lift; talking, his mouth is
// open by mouth pixels.
RgbaPicture Guard(int drop, int stride, int lift, int mouth = 0) {
    const int w = kGuardStanding.right - kGuardStanding.left, h = kGuardStanding.bottom - kGuardStanding.top;
    RgbaPicture picture(w, h);
    const int cx = w / 2, cy = 20 + drop;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= 16 * 16)
                Fill(picture, x, y, x + 1, y + 1, 225, 180, 140);
    Fill(picture, cx - 6, cy + 6, cx + 6, cy + 6 + mouth, 70, 15, 15);
    Fill(picture, 6, 38 + drop, w - 6, 46 + drop, 60, 60, 70);         // shoulders
    Fill(picture, 0, 46 + drop, w, h - 70, 160, 30, 35);               // tunic
    Fill(picture, 0, 110 + drop / 2, w, 118 + drop / 2, 200, 170, 40); // belt
    Fill(picture, cx - 14 - stride, h - 70, cx - 4 - stride, h, 50, 40, 35);
    Fill(picture, cx + 4 + stride, h - 70, cx + 14 + stride, h, 50, 40, 35);
    Fill(picture, w - 8, 4 + lift, w - 4, h - 40 + lift, 120, 120, 130); // the spear
    return picture;
}

SpwFrame OnFace(int face, RgbaPicture picture, int left, int top) {
    SpwFrame frame;
    SpwTool::SpwFacePicture& at = frame.faces[static_cast<std::size_t>(face)];
    at.present = true;
    at.picture = std::move(picture);
    at.left = left;
    at.top = top;
    return frame;
}

// The ring on the flags, a glint on its rim in the second frame.
RgbaPicture Ring(bool glint) {
    const int size = kRingRect.right - kRingRect.left, c = size / 2;
    RgbaPicture picture(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const int d = (x - c) * (x - c) + (y - c) * (y - c);
            if (d <= c * c && d >= (c - 7) * (c - 7))
                Fill(picture, x, y, x + 1, y + 1, 230, 190, 50);
        }
    if (glint)
        Fill(picture, c + 6, 3, c + 12, 9, 255, 255, 240);
    return picture;
}

// The flame: a tongue height pixels high standing across the edge of the front face and the right face,
// half on each.
SpwFrame Fire(int height) {
    constexpr int top = 200, foot = 300;
    RgbaPicture whole(2 * kFireWidth, foot - top);
    for (int y = foot - top - height; y < foot - top; ++y) {
        const int rise = foot - top - y;
        const int half = kFireWidth * (height - rise) / height + 2;
        const int red = 255, green = 90 + 150 * rise / height;
        Fill(whole, kFireWidth - half, y, kFireWidth + half, y + 1, red, green, 30);
    }
    RgbaPicture left(kFireWidth, foot - top), right(kFireWidth, foot - top);
    for (int y = 0; y < foot - top; ++y)
        for (int x = 0; x < kFireWidth; ++x) {
            std::copy_n(whole.At(x, y), 4, left.At(x, y));
            std::copy_n(whole.At(x + kFireWidth, y), 4, right.At(x, y));
        }
    SpwFrame frame = OnFace(kFront, std::move(left), kFace - kFireWidth, top);
    frame.faces[kRight] = OnFace(kRight, std::move(right), 0, top).faces[kRight];
    return frame;
}

void WriteBanks(const fs::path& spw) {
    using SpwTool::SpwFileName2;
    SpwTool::SpwOptions withTrailer;
    withTrailer.trailer = true;
    const auto write = [&](const std::string& name, const std::vector<std::uint8_t>& bytes) {
        WriteFile(spw / name, bytes);
    };

    // The guard arrives from the temple (view 1), walking in from the left.
    std::vector<SpwFrame> arrival;
    for (int i = 0; i < kGuardArrivalFrames; ++i)
        arrival.push_back(OnFace(kFront, Guard(0, i % 2 == 0 ? 6 : -2, 0),
                                 kGuardStanding.left - (kGuardArrivalFrames - 1 - i) * 22,
                                 kGuardStanding.top));
    write(SpwFileName2("Gu", 'A', 2, kCourtView, 1, false, false), SpwTool::BuildSpw(arrival, withTrailer));
    std::vector<SpwFrame> bow, standing;
    for (int i = 0; i < kGuardBowFrames; ++i)
        bow.push_back(OnFace(kFront,
                             Guard(8 * (i == 1   ? 2
                                        : i == 2 ? 1
                                                 : 0),
                                   0, 0),
                             kGuardStanding.left, kGuardStanding.top));
    write(SpwFileName2("Gu", 'S', 3, kCourtView, kCourtView, false, false),
          SpwTool::BuildSpw(bow, withTrailer));
    for (int i = 0; i < kGuardStandingFrames; ++i)
        standing.push_back(OnFace(kFront, Guard(0, 0, 4 * i), kGuardStanding.left, kGuardStanding.top));
    write(SpwFileName2("Gu", 'A', 1, kCourtView, kCourtView, false, false),
          SpwTool::BuildSpw(standing, withTrailer));
    // Talking, his mouth opens and closes; the spear stays down.
    std::vector<SpwFrame> talking;
    for (int i = 0; i < kGuardTalkingFrames; ++i)
        talking.push_back(OnFace(kFront,
                                 Guard(0, 0, 0,
                                       i == 0   ? 1
                                       : i == 2 ? 6
                                                : 3),
                                 kGuardStanding.left, kGuardStanding.top));
    write(SpwFileName2("Gu", 'T', kGuardTalking, kCourtView, kCourtView, false, false),
          SpwTool::BuildSpw(talking, withTrailer));

    // The ring, packed.
    std::vector<SpwFrame> ring;
    for (int i = 0; i < kRingFrames; ++i)
        ring.push_back(OnFace(kFront, Ring(i == 1), kRingRect.left, kRingRect.top));
    write(SpwFileName2("Ri", 'A', 1, kCourtView, kCourtView, false, true),
          SpwTool::PackSpw(SpwTool::BuildSpw(ring, {})));

    // The flame, under a name of the 3-digit form.
    std::vector<SpwFrame> fire;
    for (int i = 0; i < kFireFrames; ++i)
        fire.push_back(Fire(50 + 16 * i));
    write(SpwFileName2("Fi", 'A', 1, kCourtView, kCourtView, true, false), SpwTool::BuildSpw(fire, {}));
}

} // namespace

namespace {

// Whether the file is a JPEG, by its first bytes, whatever its name.
bool IsJpeg(const fs::path& file) {
    try {
        return Tools::ReadBoundedStart(file, Tools::input_bounds::kPicture, 3) == "\xFF\xD8\xFF";
    } catch (const std::runtime_error&) {
        return false; // the picture's read names why it cannot be taken
    }
}

} // namespace

std::vector<std::uint8_t> AnimationFromFiles(const std::vector<fs::path>& frames, int face, int left,
                                             int top) {
    std::vector<SpwFrame> bank;
    for (const fs::path& file : frames) {
        // Named, and never opened, when no file stands there: a pipe would wait for a writer.
        if (const std::string fault = Tools::InputFileFault(file); !fault.empty())
            throw std::runtime_error("the frame " + file.string() + " cannot be taken: " + fault);
        // A frame's clear parts are the key colour exactly; a JPEG's loss moves it to colours beside it
        // (255 0 254, 252 1 252), which the game draws: the figure would stand in a box of them.
        if (IsJpeg(file))
            throw std::runtime_error(
                "the frame " + file.string() +
                " is a JPEG: its loss turns the clear colour 255 0 255 into colours near "
                "it, which the game draws round the figure; save the frame as PNG or TGA, "
                "its clear parts 255 0 255");
        HnmTool::RgbPicture picture;
        try {
            picture = ReadPictureFile(file, kFace);
        } catch (const std::runtime_error& e) {
            throw std::runtime_error("the frame " + file.string() + " cannot be taken: " + e.what());
        }
        if (left + picture.width > kFace || top + picture.height > kFace)
            throw std::runtime_error("the frame " + file.string() + " is " + std::to_string(picture.width) +
                                     " x " + std::to_string(picture.height) + ", and placed at " +
                                     std::to_string(left) + " " + std::to_string(top) +
                                     " it passes the face's edge (" + std::to_string(kFace) + " x " +
                                     std::to_string(kFace) + ")");
        RgbaPicture figure(picture.width, picture.height);
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x) {
                const std::uint8_t* from = picture.At(x, y);
                std::uint8_t* to = figure.At(x, y);
                std::copy_n(from, 3, to);
                to[3] = std::equal(from, from + 3, kClearColour) ? 0 : 255;
            }
        bank.push_back(OnFace(face, std::move(figure), left, top));
    }
    SpwTool::SpwOptions withTrailer;
    withTrailer.trailer = true;
    return SpwTool::BuildSpw(bank, withTrailer);
}

void WriteAnimations(const fs::path& descriptions, const fs::path& game, const fs::path& warp,
                     const fs::path& spw) {
    fs::create_directories(warp);
    fs::create_directories(spw);
    WriteCourtFaces(warp);
    WriteBanks(spw);
    AppendScript(game / "Nelom.scp", descriptions / "Yard.scp", "\n");
}

} // namespace Velkgen::World2
