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
#include "game2/core/legend_file.h"
#include "game2/core/mb_string.h"
#include "game2/scenes/spr_bank.h"
#include "game2/scenes/spw_layer.h"

#include <string>

#include <array>
#include <cstdint>
#include <set>

class Game;
class SceneFile;
struct vue;
struct zclic;
struct objet_spw;
struct animation;

// The angle constants, held as doubles rounded through single precision.
inline constexpr double kViewPi = static_cast<float>(3.14159265358979323846);
inline constexpr double kViewTwoPi = static_cast<float>(2.0 * 3.14159265358979323846);
inline constexpr double kViewHalfPi = static_cast<float>(3.14159265358979323846 / 2.0);
inline constexpr double kViewEighthPi = static_cast<float>(3.14159265358979323846 / 8.0);
// The field of view of the camera: 76 degrees.
inline constexpr double kViewFieldOfView = 1.3264502684275309;
// Zones of a view that can be clicked and have a legend.
inline constexpr int kViewZoneFlags = 64;
// The view's block of a save file.
inline constexpr std::int32_t kViewSaveSize = 45021;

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
    // Mutable: the cameras turn to a face for every question asked of them.
    mutable Velkgen::CubeFaceCameras faceCameras{512};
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

class WarpView : public WarpViewBase, public HoverLegendView {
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

    // ---- what lies under the cursor, clicks, and the move the script leaves to do
    // Sets MOUSE_OVER; true when it changed.
    bool OnMouseOver(std::int32_t x, std::int32_t y);
    // Sets MOUSE_CLICK and WARP_TO for what was clicked.
    void OnMouseClick(std::int32_t x, std::int32_t y);
    // After the script: the move WARP_TO or MOUSE_CLICK still asks for; both cleared.
    void ProcessWarpTo();
    // The slot of the animation under the cursor, -1 when none; above: the point lies at or above its
    // centre.
    std::int32_t FindSpwAt(std::int32_t x, std::int32_t y, bool* above);
    void ClickZone(zclic* zone);
    void WarpToZone(zclic* zone);
    void LinkToScene(zclic* zone);
    // The game's cursor for what lies under it.
    void UpdateCursor();
    // The click and legend switches of a character or object animation, a zone name or a zone number.
    bool EnableClick(const char* name, bool on);
    bool EnableLegend(const char* name, bool on);
    bool SetZoneClick(zclic* zone, bool on);
    bool SetZoneLegend(zclic* zone, bool on);
    // The flag of the first zone with that number; false when none.
    bool IsZoneClickEnabled(std::int32_t number) const;
    bool IsZoneLegendEnabled(std::int32_t number) const;
    // The zone's position in the list while it has flags; -1 past the 64th or outside the list.
    std::int32_t ZoneFlagIndex(const zclic* zone) const;
    // Sets a zone's entry in one of the flag tables; false without a zone.
    bool SetZoneFlag(std::array<std::uint8_t, kViewZoneFlags>& flags, const zclic* zone, bool on) const;
    // Turns toward the zone's centre, the first zone of that number, or the animation or zone of that name.
    void TurnToZone(const zclic* zone);
    void TurnToZoneNumber(std::int32_t number);
    void TurnToTarget(const char* name);
    // The picture drawn centred over the panorama: "Data\Spr\<name>.spr".
    bool LoadOverlay(const char* name);
    void UnloadOverlay();
    void ClearSpwTargets();
    void ClearTargets();

    // The hover legend's view of the targets.
    bool GetLegendAnimation(MbString& definitionName, std::int32_t& x, std::int32_t& y) const override;
    bool GetLegendZone(std::int32_t& type, MbString& name, std::int32_t& x, std::int32_t& y) const override;

    // ---- the animations, by their definition's name (ignoring case)
    bool RemoveSpw(std::int32_t index) override;
    bool ReloadSpw(std::int32_t index) override;
    std::unique_ptr<SpwAnim> NewSpw() override;
    // The view's animation of a slot; null for an empty one.
    ViewSpwAnim* GetViewSpw(std::int32_t index) const;
    // The slot of the first loaded animation of that definition, -1 when none.
    std::int32_t FindSpw(const char* name) const;
    objet_spw* FindSpwDef(const char* name) const;
    // The definition's entry for the view: number 0 or less the lowest number, else the last of that number.
    static animation* FindAnimation(objet_spw* definition, std::int32_t number, std::int32_t viewId);
    // The slot shown, or -1.
    std::int32_t ShowSpw(const char* name, std::int32_t number, std::int32_t flags, bool replace, bool front);
    std::int32_t ShowSpwAt(const char* name, std::int32_t number, std::int32_t flags, bool replace,
                           std::int32_t position);
    // The slot removed, or -1.
    std::int32_t HideSpw(const char* name);
    // The slot it was queued on, or -1.
    std::int32_t QueueSpw(const char* name, std::int32_t number, std::int32_t flags, std::int32_t frame);
    bool SetSpwClick(const char* name, bool on);
    bool SetSpwLegend(const char* name, bool on);
    // The current view's id, 0 when none.
    std::int32_t CurrentViewId() const;
    // Names what a script or a dialogue asks for (an animation, a click zone, a view) that the scene file
    // does not give, with the scene file, once: the asker names only itself.
    void TellSceneLacks(const std::string& what);

    // ---- the save block
    static std::int32_t GetSaveSize() { return kViewSaveSize; }
    // Writes the 45021 bytes.
    void SaveState(std::uint8_t* block) const;
    // False, with a warning naming the field and its offset and nothing changed, for a block refused.
    bool LoadState(const std::uint8_t* block, std::size_t length);
    // The saved animations, in order, each shown at the end of the layer; one that cannot be found or
    // loaded any more is skipped with a warning.
    void RestoreAnimations(const std::uint8_t* records, std::int32_t count);
    // The save whose block is being read (its path as the game opened it), named by the warnings of a
    // block or animation refused; empty when none.
    std::string stateFile;
    // The same checks alone: null when the block is sound, else the refused field's name and its offset.
    static const char* CheckState(const std::uint8_t* block, std::size_t length, std::int32_t& offset);
    // Whether the install holds the scene file and the view a sound block names: empty when it does, else
    // the reason ("scene file not found: ...", "view N not found in ..."). A block CheckState refuses is
    // left to LoadState.
    static std::string CheckPlace(const std::uint8_t* block, std::size_t length);

    Game* game = nullptr;
    SceneFile* scene = nullptr;
    MbString panoramaPath;
    NextView nextView;
    zclic* zoneList = nullptr;
    std::array<std::uint8_t, kViewZoneFlags> clickFlags{};
    std::array<std::uint8_t, kViewZoneFlags> legendFlags{};
    float arrivalAlpha = 0, arrivalBeta = 0;
    zclic* hoverZone = nullptr;
    vue* targetView = nullptr;
    zclic* legendZone = nullptr;
    ViewSpwAnim* hoverAnimation = nullptr;
    ViewSpwAnim* legendAnimation = nullptr;
    SprBank overlay;

private:
    // The view and scene file whose panorama is being loaded, for the report of a panorama in none of its
    // forms: the name comes from the scene file.
    std::string panoramaNamedBy_;
    // The animations, click zones and views asked for that the scene file does not give, each named once
    // ("file\nwhat").
    std::set<std::string> toldLacks_;
    // An animation asked for by name and number that the scene file does not give for the view; named
    // says whether the scene file names the animation at all.
    void TellNoAnimation(const char* name, std::int32_t number, bool named);
    // The click zone a switch's name stands for (by its definition or its number), named with the scene
    // file when the view lacks it; spw is set for the name of an animation.
    zclic* SwitchZone(const char* name, bool& spw);
    // Readies the faces for a load: the layer emptied, the pointers set.
    void BeginLoad();
    // Makes the face: width x height in the display's format, with that pitch.
    Velkgen::CSurface& MakeFace(int face, std::uint32_t width, std::uint32_t height, std::int32_t pitch);
    // Each face of the set that could not be read: a warning names its file (none for a null name: a
    // file of all six has told its faces), and unless the face of the view before fits, it is made black
    // at the size of the faces read, so that none is drawn without pixels.
    void BlankUnreadFaces(const char* name, const bool read[6], std::int32_t size, bool upDownPitchOnly);
    // The faces read are made one square size, the width most of them have (the first in face order on a
    // tie), since the drawer reads every face as the cube's size square; each of another size is named
    // with its size and scaled to it. The size; 0 when none was read. The name is the set's first face, or
    // the one file of all six.
    std::int32_t FitReadFaces(const char* name, bool sixFiles, const bool read[6], bool upDownPitchOnly);
    bool Rgb565() const;
};
