// The canoe's recording host with what the spider web's drawing adds: the opacity mode, the panoramic
// camera, and a draw log that tells for each draw the depth surface in force, whether it held nothing
// (cleared), the opacity mode and the camera.
#pragma once

#include "game1/puzzles/pz_araig.h"
#include "tests/game1/pirogue/pz_pirogue_fake.h"
#include "tools/araig/araig_toile.h"
#include "tools/araig/araig_web.h"

#include <string>

namespace pz_testing {

inline constexpr const char* kToilePath = "3d\\pz_araig\\toile.vue";

class AraigDrawFake : public PirogFake {
public:
    bool opacity = false;
    bool inspectDepth = true; // whether each draw tells if the depth surface was clear
    Velkgen::Camera warpCamera;
    Velkgen::Camera* camera3d = nullptr;

    AraigDrawFake() { warpCamera.SetCenter({320.0f, 240.0f}); }

    void SetWeb(const std::string& text) { files[kToilePath].assign(text.begin(), text.end()); }

    void SetOpacityMode(bool on) override {
        opacity = on;
        log.push_back(std::string("opacity ") + (on ? "1" : "0"));
    }
    Velkgen::Camera* UseWarpCamera() override {
        camera3d = &warpCamera;
        return camera3d;
    }
    Velkgen::Camera* UseCamera(int index) override {
        camera3d = PirogFake::UseCamera(index);
        return camera3d;
    }
    void DrawDatabase(Velkgen::DataBaseInstance& instance) override {
        if (instance.valid == 0)
            faults.push_back("draw of " + Name(instance) + " not loaded");
        draws.push_back(Name(instance) + " zbuf=" + DepthName(depthTest) +
                        (depthTest != nullptr && depthTest->IsLocked() ? " locked" : "") +
                        (depthTest != nullptr && inspectDepth && Cleared(*depthTest) ? " clear" : "") +
                        " opacity=" + (opacity ? "1" : "0") +
                        (camera3d == &warpCamera ? " warp"
                         : camera3d == nullptr   ? " -"
                                                 : " other"));
    }
    // Every value of the depth surface marked, as the last frame's draws would leave it.
    void Scribble() {
        Velkgen::SurfaceLock lock(depth[0], Velkgen::kSurfaceLockWrite);
        for (std::uint32_t y = 0; y < depth[0].height; ++y)
            for (std::uint32_t x = 0; x < depth[0].width; ++x)
                reinterpret_cast<std::uint32_t*>(depth[0].Row(y))[x] = 0x1234u + x;
    }

private:
    static bool Cleared(const Velkgen::CSystemMemorySurface& surface) {
        if (surface.pixels == nullptr)
            return false;
        for (std::uint32_t y = 0; y < surface.height; ++y)
            for (std::uint32_t x = 0; x < surface.width; ++x)
                if (reinterpret_cast<const std::uint32_t*>(surface.Row(y))[x] != 0)
                    return false;
        return true;
    }
};

} // namespace pz_testing
