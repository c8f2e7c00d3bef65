// Shared by the tests of the view's faces and cube: six 512 x 512 face surfaces in the screen format, a
// folder of files, and fatal reports and warnings written down instead of ending the program.
#pragma once

#include "engine/3d/pixel_format.h"
#include "engine/3d/surface.h"
#include "engine/base/report.h"
#include "engine/media/codec_binding.h"
#include "game1/scene/tol_warp_faces.h"
#include "platform/debug_sink.h"
#include "tests/platform/temp_folder.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

class WarpFacesTest : public testing::Test {
protected:
    void SetUp() override {
        working_.emplace(folder_.Path());
        TolFatalHooks hooks;
        hooks.quit = [](int) {};
        previousHooks_ = TolDebug_SetFatalHooks(hooks);
        previousSink_ = platform::SetDebugSink([this](std::string_view text) { output_ += text; });
        for (std::size_t i = 0; i < faces_.size(); ++i) {
            faces_[i].Create(kTolWarpFaceSize, kTolWarpFaceSize,
                             Velkgen::CPixelFormat().SetNamed(Velkgen::kFormatR5G6B5));
            pointers_[i] = &faces_[i];
            Fill(i, 0x0001);
            TolWarp_FaceSurfaces[i] = &faces_[i];
        }
    }
    void TearDown() override {
        for (auto& surface : TolWarp_FaceSurfaces)
            surface = nullptr;
        TolW512_End();
        platform::SetDebugSink(previousSink_);
        TolDebug_SetFatalHooks(previousHooks_);
        working_.reset();
    }

    void Fill(std::size_t face, std::uint16_t colour) {
        Velkgen::SurfaceLock lock(faces_[face], Velkgen::kSurfaceLockWrite);
        for (std::uint32_t y = 0; y < kTolWarpFaceSize; ++y)
            for (std::uint32_t x = 0; x < kTolWarpFaceSize; ++x)
                Texel(face, x, y) = colour;
    }
    // The face must be locked.
    std::uint16_t& Texel(std::size_t face, std::uint32_t x, std::uint32_t y) {
        return reinterpret_cast<std::uint16_t*>(faces_[face].Row(y))[x];
    }
    std::uint16_t Peek(std::size_t face, std::uint32_t x, std::uint32_t y) {
        Velkgen::SurfaceLock lock(faces_[face], Velkgen::kSurfaceLockRead);
        return Texel(face, x, y);
    }

    // The lines of the debug output since the last call that start with the prefix, prefix removed.
    std::vector<std::string> Lines(const std::string& prefix) {
        std::vector<std::string> lines;
        std::istringstream in(output_);
        for (std::string line; std::getline(in, line);)
            if (line.rfind(prefix, 0) == 0)
                lines.push_back(line.substr(prefix.size()));
        return lines;
    }

    testing_files::TempFolder folder_;
    std::optional<testing_files::WorkingFolder> working_;
    std::array<Velkgen::CSystemMemorySurface, kTolWarpFaceCount> faces_;
    Velkgen::CSurface* pointers_[kTolWarpFaceCount] = {};
    std::string output_;
    TolFatalHooks previousHooks_;
    platform::DebugSink previousSink_;
};
