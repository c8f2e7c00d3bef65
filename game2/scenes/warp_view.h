// The second game's panorama view: a cube of six faces seen from its centre through a camera the player
// turns, with the angles' wrap, limits and inertia, the automatic turn before each move, entering the
// views of the scene file, and the loaders that find and decode the six faces. The class chain is
// SpwLayer -> WarpViewBase -> WarpView -> GameView.
#pragma once

#include "engine/3d/camera.h"
#include "engine/3d/pixel_format.h"
#include "engine/3d/surface.h"
#include "engine/pipeline/cube_face_cameras.h"
#include "engine/pipeline/warp_rasterizer.h"
#include "engine/scene/warp_cube.h"
#include "game2/core/mb_string.h"
#include "game2/scenes/spw_layer.h"

#include <array>
#include <cstdint>

class Game;
class SceneFile;
struct vue;
struct zclic;

// The angle constants, held as doubles rounded through single precision.
inline constexpr double kViewPi = static_cast<float>(3.14159265358979323846);
inline constexpr double kViewTwoPi = static_cast<float>(2.0 * 3.14159265358979323846);
inline constexpr double kViewHalfPi = static_cast<float>(3.14159265358979323846 / 2.0);
inline constexpr double kViewEighthPi = static_cast<float>(3.14159265358979323846 / 8.0);
// The field of view of the camera: 76 degrees.
inline constexpr double kViewFieldOfView = 1.3264502684275309;
// Zones of a view that can be clicked and have a legend.
inline constexpr int kViewZoneFlags = 64;

// alpha = atan2(x, z), beta = -atan2(y, sqrt(x x + z z)).
void VectorToAngles(double x, double y, double z, double& alpha, double& beta);

class WarpViewBase : public SpwLayer {
public:
    struct AutoMove {
        bool active = false;
        float targetAlpha = 0, targetBeta = 0;
        float deltaAlpha = 0, deltaBeta = 0;
        float decelerationStart = 0;
        float progress = 0;
        float speed = 0;
        float acceleration = 0;
        float total = 0;
        float endDistance = 0;
    };

    WarpViewBase();
    ~WarpViewBase() override;

    std::array<Velkgen::CSurface*, 6> facePointers{};
    Velkgen::CubeFaceCameras faceCameras{512};
    Velkgen::Camera camera;
    std::array<Velkgen::CSystemMemorySurface, 6> faces;
    Velkgen::CTWarpRasterizer renderer;
    CWarpCube cube{512, nullptr};
    double alpha = 0, beta = 0, gamma = 0;
    double betaMin = -kViewHalfPi, betaMax = kViewHalfPi;
    double alphaSpeed = 0, betaSpeed = 0, gammaSpeed = 0;
    std::int32_t alphaTime = 0, betaTime = 0, gammaTime = 0;
    double zoom = 1.0;
    MbString panoramaSetName;
    bool freezeAnimations = false;
    AutoMove autoMove;
    // The display's 16-bit format, which the faces take: 5-6-5 until the game says otherwise.
    Velkgen::CPixelFormat faceFormat = Velkgen::CPixelFormat().SetNamed(Velkgen::kFormatR5G6B5);
};

class WarpView : public WarpViewBase {
public:
    struct NextView {
        std::int32_t id = 0;
        float alpha = 0, beta = 0;
    };

    WarpView() = default;
    ~WarpView() override;

    bool InitCamera(std::int32_t width, std::int32_t height);
    void SetAlpha(double value);
    void SetBeta(double value);
    void SetGamma(double value);
    void SetBetaMin(double value);
    void SetBetaMax(double value);
    double TurnAlpha(double delta, bool inertia);
    double TurnBeta(double delta, bool inertia);
    double TurnGamma(double delta, bool inertia);

    bool GotoView(std::int32_t viewId, float a, float b);
    bool ReloadView();
    bool EnterView(vue* view, float a, float b);

    void StartTurnTo(float a, float b);
    void StartAutoMove(float targetAlpha, float targetBeta);
    void ResumeAutoMove();
    bool UpdateAutoMove();
    void EndAutoMove();
    void FinishAutoMove();

    void Draw(Velkgen::CSurface* surface);
    void UpdateCamera(Velkgen::CSurface& target);
    // The point (0, 0, 10) turned by alpha about y, then by beta about x.
    Velkgen::Vec3 AnglesToDirection(double a, double b) const;
    void AnglesToScreen(double a, double b, std::int32_t& x, std::int32_t& y) const;
    void Unload() override;

    // The picture loaders: the six faces from whichever source exists.
    bool LoadPanorama(const MbString& path);
    bool LoadHnmPanorama(const char* name);
    bool LoadJp6Panorama(const char* name);
    bool LoadJpgPanorama(const char* name);
    bool LoadTgaPanorama(const char* name);
    bool MakePlaceholderPanorama();

    Game* game = nullptr;
    SceneFile* scene = nullptr;
    MbString panoramaPath;
    NextView nextView;
    zclic* zoneList = nullptr;
    std::array<std::uint8_t, kViewZoneFlags> clickFlags{};
    std::array<std::uint8_t, kViewZoneFlags> legendFlags{};
    zclic* hoverZone = nullptr;
    zclic* legendZone = nullptr;
    std::int32_t clickedSpw = -1;
    std::int32_t legendSpw = -1;

private:
    // Readies the faces for a load: the layer emptied, the pointers set.
    void BeginLoad();
    // Makes the face: width x height in the display's format, with that pitch.
    Velkgen::CSurface& MakeFace(int face, std::uint32_t width, std::uint32_t height, std::int32_t pitch);
    bool Rgb565() const;
};
