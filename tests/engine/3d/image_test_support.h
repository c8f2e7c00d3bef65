// Shared helpers of the image tests: surfaces in named formats, random pictures, a temporary folder, and
// running ImageMagick's convert.
#pragma once

#include "engine/3d/surface.h"
#include "tests/platform/temp_folder.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace Velkgen::ImageTest {

inline CPixelFormat Named(std::uint32_t id) {
    return CPixelFormat().SetNamed(id);
}

// SDL's format with the same bits and masks; SDL_PIXELFORMAT_UNKNOWN for formats without colour channels
// and the few SDL lacks.
inline Uint32 SdlTwin(const CPixelFormat& f) {
    if (!f.Has(kPixelRgb))
        return SDL_PIXELFORMAT_UNKNOWN;
    return SDL_MasksToPixelFormatEnum(int(f.bitsPerPixel), f.redMask, f.greenMask, f.blueMask, f.alphaMask);
}

// A memory surface with every byte of its rows (and the slack in front) set to `fill`.
inline void CreateFilled(CSystemMemorySurface& s, std::uint32_t w, std::uint32_t h, std::uint32_t formatId,
                         std::int32_t pitch = 0, std::uint8_t fill = 0) {
    s.Create(w, h, Named(formatId), pitch);
    for (std::uint32_t y = 0; y < h; ++y)
        std::memset(s.Row(y), fill, std::size_t(std::abs(s.pitch)) * s.BytesPerPixel());
}

inline std::uint32_t LoadPixel(const CSurface& s, std::uint32_t x, std::uint32_t y) {
    const std::uint32_t bytes = s.BytesPerPixel();
    const std::uint8_t* p = s.Row(y) + std::size_t(x) * bytes;
    std::uint32_t v = 0;
    for (std::uint32_t i = 0; i < bytes; ++i)
        v |= std::uint32_t(p[i]) << (8 * i);
    return v;
}

inline void StorePixel(CSurface& s, std::uint32_t x, std::uint32_t y, std::uint32_t v) {
    const std::uint32_t bytes = s.BytesPerPixel();
    std::uint8_t* p = s.Row(y) + std::size_t(x) * bytes;
    for (std::uint32_t i = 0; i < bytes; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Random bytes in every row (only the pixels of the width).
inline void FillRandom(CSurface& s, std::uint32_t seed) {
    std::mt19937 random(seed);
    for (std::uint32_t y = 0; y < s.height; ++y) {
        std::uint8_t* row = s.Row(y);
        for (std::size_t i = 0; i < std::size_t(s.width) * s.BytesPerPixel(); ++i)
            row[i] = static_cast<std::uint8_t>(random());
    }
}

// A folder under the system's temporary folder, removed with everything in it.
using testing_files::TempFolder;

inline std::string ConvertProgram() {
    return VELKGEN_IMAGEMAGICK_CONVERT;
}

// Runs ImageMagick's convert with the arguments (each quoted) and returns its standard output; an empty
// result with `ok` false when it failed.
inline std::vector<std::uint8_t> RunConvert(const std::vector<std::string>& arguments, bool& ok) {
    std::string command;
    const auto quote = [&command](const std::string& word) {
        command.append(1, '\'');
        command.append(word);
        command.append("' ");
    };
    quote(ConvertProgram());
    for (const auto& a : arguments)
        quote(a);
    command.append("2>/dev/null");
    std::vector<std::uint8_t> out;
    FILE* pipe = popen(command.c_str(), "r");
    ok = pipe != nullptr;
    if (!pipe)
        return out;
    std::uint8_t buffer[65536];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.insert(out.end(), buffer, buffer + got);
    ok = pclose(pipe) == 0;
    return out;
}

inline bool HaveImageMagick() {
    return !ConvertProgram().empty() && ConvertProgram().find("NOTFOUND") == std::string::npos &&
           std::filesystem::exists(ConvertProgram());
}

inline void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Folder for pictures a person looks at after the run.
inline std::filesystem::path TestOutputFolder() {
    const auto folder = std::filesystem::current_path() / "test_output";
    std::filesystem::create_directories(folder);
    return folder;
}

} // namespace Velkgen::ImageTest
