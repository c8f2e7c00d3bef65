// The view's runtime: what lies under the cursor and what was clicked, the move the script leaves to do
// (a turn, then a move within the scene or to another scene file), the click and legend switches, turns
// toward named targets, the cursor and the overlay.
#include "engine/3d/float_math.h"
#include "engine/scene/wam.h"
#include "engine/scene/wam_records.h"
#include "engine/scene/z3d.h"
#include "game2/core/game.h"
#include "game2/core/legend_file.h"
#include "game2/core/trace.h"
#include "game2/scenes/warp_view.h"
#include "game2/script/scene_file.h"
#include "game2/script/script_vars.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

namespace {

// A destination's angle above this is not given.
constexpr float kAngleNotGiven = 998.0f;
// WarpToZone starts its turn angles at this value and later tests for it with ==, which works
// because 999 is exact in a float. It also lies above kAngleNotGiven.
constexpr float kNoTurn = 999.0f;

// Callers that still need the text after setting the variable copy it into a std::string first, as
// OnMouseOver and ProcessWarpTo do.
const char* GetStr(const char* name) {
    return SystemStrVars().GetValue(SystemStrVars().Find(name));
}

void SetStr(const char* name, const char* value) {
    SystemStrVars().SetValue(SystemStrVars().Find(name), value);
}

std::int32_t GetInt(const char* name) {
    return SystemIntVars().GetValue(SystemIntVars().Find(name));
}

void SetInt(const char* name, std::int32_t value) {
    SystemIntVars().SetValue(SystemIntVars().Find(name), value);
}

// The text of a zone as the script sees it: its name, or its number when it has none.
std::string ZoneText(const zclic* zone) {
    return zone->name[0] != '\0' ? std::string(zone->name) : std::to_string(zone->id);
}

// A view with no scene of its own works on the shared scene file, so the moves below need no null
// check on the file.
SceneFile& WarpViewScene(WarpView& view) {
    return view.scene != nullptr ? *view.scene : TheSceneFile();
}

} // namespace

// Zones are matched by address, not by number, so two zones with the same number keep separate
// flags. A null zone gives -1, since the loop ends before it could compare one. The position
// indexes both clickFlags and legendFlags, so a change in the order of the list would hand the
// flags to other zones.
std::int32_t WarpView::ZoneFlagIndex(const zclic* zone) const {
    std::int32_t i = 0;
    for (const zclic* z = zoneList; z != nullptr && i < kViewZoneFlags; z = z->next, ++i)
        if (z == zone)
            return i;
    return -1;
}

// These are plain pointers into the zone list and the layer's animations, so they have to be
// dropped before either is freed. LinkToScene and ClearSpwTargets rely on this order.
void WarpView::ClearTargets() {
    hoverZone = legendZone = nullptr;
    hoverAnimation = legendAnimation = nullptr;
}

void WarpView::ClearSpwTargets() {
    hoverAnimation = legendAnimation = nullptr;
    RemoveAllSpw();
}

std::int32_t WarpView::FindSpwAt(std::int32_t x, std::int32_t y, bool* above) {
    if (above != nullptr)
        *above = false;
    // The frame's world transform is updated before ToWorld uses it. The ray is the pixel
    // unprojected just in front of the eye and turned into world space, where the animations are
    // tested.
    camera.frame.UpdateWorld();
    const Velkgen::Vec3 ray = camera.frame.ToWorld(
        camera.Unproject(Velkgen::Vec3(static_cast<float>(x), static_cast<float>(y), 0.0001f)));
    std::int32_t found = -1;
    // Slots are drawn upward: the highest one hit lies on top.
    for (std::int32_t i = 0; i < GetSpwCount(); ++i) {
        const SpwAnim* anim = GetSpw(i);
        if (anim != nullptr && anim->IsLoaded() &&
            anim->HitTest(ray, faceCameras, anim->GetDrawFrame(), false))
            found = i;
    }
    if (found >= 0 && above != nullptr) {
        // The double cross product gives the part of -y that is perpendicular to the centre
        // direction n. For n = (0, 0, 1) it is (0, -1, 0), so a ray with y = -0.1 gives a dot
        // product of 0.1 and counts as above. A ray through the centre itself gives 0, which also
        // counts as above.
        Velkgen::Vec3 n = GetSpw(found)->GetPoint(0, faceCameras, false);
        const float length = std::sqrt(n.LengthSquared());
        if (length > 0)
            n.Scale(1.0f / length);
        // Up on the screen is -y in the world.
        const Velkgen::Vec3 up = Velkgen::Cross(n, Velkgen::Cross(n, Velkgen::Vec3(0, 1, 0)));
        *above = Velkgen::DotVec3(ray, up) >= 0.0f;
    }
    return found;
}

namespace {

// An animation without a definition is not an object, so it follows the stricter rule for
// characters: a hit at or above its centre, or something in the hand.
bool IsObject(const ViewSpwAnim* anim) {
    return anim->definition != nullptr && anim->definition->kind == kObjetSpwObject;
}

const char* DefinitionName(const ViewSpwAnim* anim) {
    return anim->definition != nullptr ? anim->definition->name : "";
}

} // namespace

// The targets are worked out afresh on each call, animations before zones, and are replaced even
// when the result is false. The result speaks only of the text in MOUSE_OVER, so a change of
// legend alone is not reported.
bool WarpView::OnMouseOver(std::int32_t x, std::int32_t y) {
    const std::string old = GetStr("MOUSE_OVER");
    std::string text;
    ClearTargets();
    bool above = false;
    // A point off the picture (the pointer gone off the window) is over nothing of the view.
    const bool onPicture = x >= 0 && y >= 0 && x < camera.Width() && y < camera.Height();
    ViewSpwAnim* anim = onPicture ? GetViewSpw(FindSpwAt(x, y, &above)) : nullptr;
    if (anim != nullptr) {
        // An animation that fails this test, such as a character hit below its centre while HAND
        // is empty, can still supply a legend. Only when it supplies neither are the zones behind
        // it searched.
        if (anim->clickEnabled && (IsObject(anim) || above || GetStr("HAND")[0] != '\0')) {
            hoverAnimation = anim;
            text = DefinitionName(anim);
        } else if (anim->legendEnabled && HasSpwLegend(MbString(DefinitionName(anim)))) {
            legendAnimation = anim;
        }
    }
    if (hoverAnimation == nullptr && legendAnimation == nullptr && onPicture) {
        // Unlike an animation, one zone can be both the click target and the legend target, since
        // the two flags are tested separately. A zone of type 6 is never a click target here but
        // can still show its legend.
        if (zclic* zone = z3d_find_zone_at(camera, zoneList, x, y)) {
            const std::int32_t i = ZoneFlagIndex(zone);
            // Zones past the 64th have no flags.
            if (i >= 0 && clickFlags[static_cast<std::size_t>(i)] != 0 && zone->type != 6) {
                text = ZoneText(zone);
                hoverZone = zone;
            }
            if (i >= 0 && legendFlags[static_cast<std::size_t>(i)] != 0 &&
                HasZoneLegend(MbString(zone->name)))
                legendZone = zone;
        }
    }
    // The variable keeps 31 characters: a longer name compares as it is stored.
    if (text.size() > static_cast<std::size_t>(kVarValueSize - 1))
        text.resize(static_cast<std::size_t>(kVarValueSize - 1));
    // The comparison ignores case, so a name that differs only in its capitals leaves the variable
    // as it was and reports no change.
    if (strcasecmp(text.c_str(), old.c_str()) == 0)
        return false;
    SetStr("MOUSE_OVER", text.c_str());
    return true;
}

void WarpView::OnMouseClick(std::int32_t x, std::int32_t y) {
    // With the debug window open, a click tells the point under the pointer as a scene description writes
    // a zone's corner: on the cube's faces, 10 units away.
    if (GetGameHooks().commands.debugWindowExists()) {
        const Velkgen::Vec3 v = z3d_direction_at(camera, x, y);
        // The direction is scaled so that its largest component becomes 10. For (0.25, -0.125,
        // 0.5) the largest is 0.5, and the line reads "point 5.0 -2.5 10.0". A zero direction
        // prints nothing, which avoids a division by zero.
        const float most = std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)});
        char line[96];
        if (most > 0.0f) {
            // One decimal, without a sign on a zero.
            const auto c = [most](float a) { return std::round(a * 100.0f / most) / 10.0f + 0.0f; };
            std::snprintf(line, sizeof line, "point %.1f %.1f %.1f", c(v.x), c(v.y), c(v.z));
            GetGameHooks().commands.debugOutput(line);
        }
    }
    // Both variables are emptied first, so a click that hits nothing leaves no earlier request for
    // ProcessWarpTo to carry out.
    SetStr("MOUSE_CLICK", "");
    SetInt("WARP_TO", 0);
    ClearTargets();
    bool above = false;
    ViewSpwAnim* anim = GetViewSpw(FindSpwAt(x, y, &above));
    if (anim != nullptr) {
        // The lower half of a character with an empty hand is not a click on it.
        if (anim->clickEnabled && (IsObject(anim) || above || GetStr("HAND")[0] != '\0')) {
            hoverAnimation = anim;
            SetStr("MOUSE_CLICK", DefinitionName(anim));
            SetInt("WARP_TO", 0);
            return;
        }
        if (anim->legendEnabled && HasSpwLegend(MbString(DefinitionName(anim))))
            legendAnimation = anim;
        // An animation that shows a legend takes the click for itself, and a zone behind it is not
        // clicked. One that offers neither click nor legend lets the click through to the zone.
        if (legendAnimation != nullptr)
            return;
    }
    zclic* zone = z3d_find_zone_at(camera, zoneList, x, y);
    // A null zone gives -1 here, so the lookup may come before the null check.
    const std::int32_t i = ZoneFlagIndex(zone);
    if (zone == nullptr || i < 0)
        return;
    if (clickFlags[static_cast<std::size_t>(i)] != 0 && zone->type != 6) {
        SetStr("MOUSE_CLICK", ZoneText(zone).c_str());
        // An unnamed zone 12 gives MOUSE_CLICK "12" and WARP_TO 12. A named zone gives its name
        // and WARP_TO 0, and ProcessWarpTo then finds it by that name.
        SetInt("WARP_TO", zone->name[0] != '\0' ? 0 : zone->id);
        hoverZone = zone;
    }
    if (legendFlags[static_cast<std::size_t>(i)] != 0 && HasZoneLegend(MbString(zone->name)))
        legendZone = zone;
}

// A positive WARP_TO wins over MOUSE_CLICK. Click text that starts with a positive number is not
// looked up as a name, so for an unnamed zone a script cancels the move by setting WARP_TO to 0
// alone. For a named zone it has to empty MOUSE_CLICK.
void WarpView::ProcessWarpTo() {
    const std::int32_t to = GetInt("WARP_TO");
    const std::string click = GetStr("MOUSE_CLICK");
    zclic* zone = nullptr;
    if (to > 0)
        zone = SceneFile::FindZone(zoneList, to);
    else if (!click.empty() && std::atoi(click.c_str()) <= 0)
        zone = SceneFile::FindZoneByName(zoneList, click.c_str());
    if (zone != nullptr)
        ClickZone(zone);
    SetStr("MOUSE_CLICK", "");
    SetInt("WARP_TO", 0);
}

void WarpView::ClickZone(zclic* zone) {
    Trace("ClickZone: type= %d, numero= %d, id_texte= '%s'\n", zone->type, zone->id, zone->name);
    // Types 1 and 2 empty the hand before the move, both in the script variable and through the
    // game's hook. Type 10 moves like type 1 but keeps what is held.
    if (GetStr("HAND")[0] != '\0' && (zone->type == 1 || zone->type == 2)) {
        SetStr("HAND", "");
        GetGameHooks().commands.dropHand();
    }
    if (zone->type == 1 || zone->type == 10)
        WarpToZone(zone);
    else if (zone->type == 2)
        LinkToScene(zone);
}

namespace {

// The view mode starts again (with WarpView::ReloadView) behind a cross-fade.
void RestartViewMode(Game* game) {
    if (game == nullptr)
        return;
    game->SetModeStarted(game->FindMode(ModeView), false);
    game->StartCrossFade();
}

} // namespace

void WarpView::WarpToZone(zclic* zone) {
    RestartViewMode(game);
    SceneFile& file = WarpViewScene(*this);
    // Only the first place of the scene file is searched, and a file without one gives no target
    // view and so no turn.
    lieu* place = file.GetRoot()->lieux.first;
    targetView = place != nullptr ? wam_cherche_vue_id(place, zone->id) : nullptr;
    bool turn = false;
    float turnAlpha = 0, turnBeta = 0;
    if (targetView != nullptr) {
        turn = true;
        float yaw = 0, pitch = 0;
        z3d_get_zone_angles(zone, &yaw, &pitch);
        // The turn angles stay at kNoTurn unless a destination of the current view leads to the
        // zone's view. The loop does not stop at a match, so with several destinations to the same
        // view the last one decides.
        turnAlpha = turnBeta = kNoTurn;
        const vue* current = file.currentView;
        for (const destination* d = current != nullptr ? current->destinations.first : nullptr; d != nullptr;
             d = d->next) {
            if (d->targetVueId != zone->id)
                continue;
            // With aimFlag set, all four angles are taken as they stand. Without it, an angle
            // above kAngleNotGiven is replaced below.
            if (d->aimFlag != 0) {
                turnAlpha = d->turnYaw;
                turnBeta = d->turnPitch;
                arrivalAlpha = d->arrivalYaw;
                arrivalBeta = d->arrivalPitch;
            } else {
                // The yaw alone decides for the pair: when it is not given, the pitch is replaced
                // too, and the turn goes to the zone's centre.
                if (d->turnYaw > kAngleNotGiven) {
                    turnAlpha = yaw;
                    turnBeta = pitch;
                } else {
                    turnAlpha = d->turnYaw;
                    turnBeta = d->turnPitch;
                }
                // Without an arrival angle the player enters the new view facing the way the turn
                // ended, so the heading carries over.
                if (d->arrivalYaw > kAngleNotGiven) {
                    arrivalAlpha = turnAlpha;
                    arrivalBeta = turnBeta;
                } else {
                    arrivalAlpha = d->arrivalYaw;
                    arrivalBeta = d->arrivalPitch;
                }
            }
        }
        // No destination supplied a turn, so the zone's centre serves both for the turn and for
        // the arrival.
        if (turnAlpha == kNoTurn) {
            turnAlpha = arrivalAlpha = yaw;
            turnBeta = arrivalBeta = pitch;
        }
    }
    const float halfPi = static_cast<float>(kViewHalfPi);
    // The scene file's angles become the view's as alpha = pi/2 - yaw and beta = -pitch: yaw 0 and
    // pitch 0.2 give alpha 1.571 and beta -0.2. The same conversion is used wherever a zone's
    // angles reach the view.
    nextView = {zone->id, halfPi - arrivalAlpha, -arrivalBeta};
    if (turn)
        StartTurnTo(halfPi - turnAlpha, -turnBeta);
}

void WarpView::LinkToScene(zclic* zone) {
    SceneFile& file = WarpViewScene(*this);
    lieu* place = file.GetRoot()->lieux.first;
    const vue* current = file.currentView;
    const lien* link = nullptr;
    // A link has to match both the current view and the zone's number, and the first such link is
    // taken. Without one the method returns before the view mode is restarted, so nothing happens.
    for (const lien* l = place != nullptr ? place->liens.first : nullptr; l != nullptr && link == nullptr;
         l = l->next)
        if (current != nullptr && l->fromVueId == current->id && l->targetVueId == zone->id)
            link = l;
    if (link == nullptr)
        return;
    RestartViewMode(game);
    // The new scene frees the records: take what is needed of them first.
    const std::string sceneName = link->scene;
    const std::int32_t to = link->targetVueId;
    float yaw = 0, pitch = 0;
    z3d_get_zone_angles(zone, &yaw, &pitch);
    // The members that point into the old scene are cleared before Open frees it. After Open, the
    // zone, place, current view and link held here must not be read either; only the copies above
    // remain valid.
    ClearTargets();
    zoneList = nullptr;
    targetView = nullptr;
    file.Open(MbString("Data\\Game").JoinPath(sceneName.c_str()).GetText());
    const float halfPi = static_cast<float>(kViewHalfPi);
    // A link uses no destination record, so the arrival heading is the same as the heading of the
    // turn.
    nextView = {to, halfPi - yaw, -pitch};
    StartTurnTo(halfPi - yaw, -pitch);
}

// The checks run in order of precedence: a held object while no overlay is shown, then an
// animation, then a zone. If none of them sets a shape, the cursor stays as it was, or at shape 18
// when an overlay is loaded.
void WarpView::UpdateCursor() {
    if (game == nullptr)
        return;
    GameCursor& cursor = game->cursor;
    const bool shown = overlay.IsLoaded();
    if (shown)
        cursor.Set(GameCursor::CursorKind, 18);
    // The click flag is read again here, since a script may have switched the zone off after the
    // pointer came over it. A null hoverZone gives -1.
    const std::int32_t i = ZoneFlagIndex(hoverZone);
    const bool zone =
        hoverZone != nullptr && hoverZone->id != 0 && i >= 0 && clickFlags[static_cast<std::size_t>(i)] != 0;
    const std::int32_t object = GetGameHooks().commands.handObject();
    const bool animation = hoverAnimation != nullptr && hoverAnimation->clickEnabled;
    // A held object is drawn normally over something it could be used on and dark over nothing.
    // Over zones of type 1 or 2 the cursor takes shape 9 instead.
    if (object >= 0 && !shown) {
        if (animation) {
            cursor.Set(GameCursor::ObjectKind, object);
        } else if (zone) {
            if (hoverZone->type == 1 || hoverZone->type == 2)
                cursor.Set(GameCursor::CursorKind, 9);
            else if (hoverZone->type > 0)
                cursor.Set(GameCursor::ObjectKind, object);
        } else {
            cursor.Set(GameCursor::DarkObjectKind, object);
        }
        return;
    }
    if (animation) {
        const std::int32_t kind =
            hoverAnimation->definition != nullptr ? hoverAnimation->definition->kind : 0;
        if (kind == kObjetSpwCharacter)
            cursor.Set(GameCursor::CursorKind, 11);
        else if (kind == kObjetSpwObject)
            cursor.Set(GameCursor::CursorKind, shown ? 17 : 10);
        return;
    }
    if (!zone)
        return;
    // Type 5 gives shape 12. Type 3 gives shape 10, or 17 while an overlay is shown.
    const std::int32_t t = hoverZone->type;
    if (t <= 0)
        return;
    if (t == 1 || t == 2 || t == 10)
        cursor.Set(GameCursor::CursorKind, 9);
    else if (t == 3 && shown)
        cursor.Set(GameCursor::CursorKind, 17);
    else
        // t + 7 without overflow: a type from a scene file may be anything, and the cursor refuses a
        // number past its shapes.
        cursor.Set(GameCursor::CursorKind, t > GameCursor::kShapes - 7 ? GameCursor::kShapes : t + 7);
}

// The result tells whether there was a zone, not whether a flag was stored: a zone past the 64th
// returns true and changes nothing.
bool WarpView::SetZoneFlag(std::array<std::uint8_t, kViewZoneFlags>& flags, const zclic* zone,
                           bool on) const {
    if (zone == nullptr)
        return false;
    if (const std::int32_t i = ZoneFlagIndex(zone); i >= 0)
        flags[static_cast<std::size_t>(i)] = on ? 1 : 0;
    return true;
}

bool WarpView::SetZoneClick(zclic* zone, bool on) {
    return SetZoneFlag(clickFlags, zone, on);
}

bool WarpView::SetZoneLegend(zclic* zone, bool on) {
    return SetZoneFlag(legendFlags, zone, on);
}

bool WarpView::IsZoneClickEnabled(std::int32_t number) const {
    const std::int32_t i = ZoneFlagIndex(SceneFile::FindZone(zoneList, number));
    return i >= 0 && clickFlags[static_cast<std::size_t>(i)] != 0;
}

bool WarpView::IsZoneLegendEnabled(std::int32_t number) const {
    const std::int32_t i = ZoneFlagIndex(SceneFile::FindZone(zoneList, number));
    return i >= 0 && legendFlags[static_cast<std::size_t>(i)] != 0;
}

// The definition table decides first. A character or object sets spw and returns null, a click
// zone is sought by name, and other text is read as a number. "12" seeks zone 12 and reports it
// when the view lacks it, while text that reads as 0 returns null without a report.
zclic* WarpView::SwitchZone(const char* name, bool& spw) {
    const std::int32_t category = Definitions().FindCategory(name);
    spw = category == DefTable::Characters || category == DefTable::Objects;
    if (spw)
        return nullptr;
    const std::int32_t number = std::atoi(name);
    if (category != DefTable::ClickZones && number == 0)
        return nullptr;
    zclic* zone = category == DefTable::ClickZones ? SceneFile::FindZoneByName(zoneList, name)
                                                   : SceneFile::FindZone(zoneList, number);
    // A changed byte in the zone's record: the script's box names only the script.
    if (zone == nullptr)
        TellSceneLacks("click zone \"" + std::string(name) + "\" is not given for view " +
                       std::to_string(CurrentViewId()));
    return zone;
}

bool WarpView::EnableClick(const char* name, bool on) {
    bool spw = false;
    zclic* zone = SwitchZone(name, spw);
    // A null zone makes SetZoneClick return false, so the caller learns that the name matched
    // nothing.
    return spw ? SetSpwClick(name, on) : SetZoneClick(zone, on);
}

bool WarpView::EnableLegend(const char* name, bool on) {
    bool spw = false;
    zclic* zone = SwitchZone(name, spw);
    return spw ? SetSpwLegend(name, on) : SetZoneLegend(zone, on);
}

void WarpView::TurnToZone(const zclic* zone) {
    if (zone == nullptr)
        return;
    float yaw = 0, pitch = 0;
    z3d_get_zone_angles(zone, &yaw, &pitch);
    StartTurnTo(static_cast<float>(kViewHalfPi) - yaw, -pitch);
}

void WarpView::TurnToZoneNumber(std::int32_t number) {
    TurnToZone(SceneFile::FindZone(zoneList, number));
}

// An animation takes precedence over a zone of the same name. If neither exists, TurnToZone
// receives null and the view does not turn.
void WarpView::TurnToTarget(const char* name) {
    SpwAnim* anim = GetViewSpw(FindSpw(name));
    if (anim == nullptr) {
        TurnToZone(SceneFile::FindZoneByName(zoneList, name));
        return;
    }
    // Centre and top are both brought to unit length, so that the blend below mixes directions and
    // not distances.
    Velkgen::Vec3 centre = anim->GetPoint(0, faceCameras, false);
    const float length = std::sqrt(centre.LengthSquared());
    if (length > 0)
        centre.Scale(1.0f / length);
    Velkgen::Vec3 aim = centre;
    const ViewSpwAnim* view = static_cast<const ViewSpwAnim*>(anim);
    if (view->definition != nullptr && view->definition->kind == kObjetSpwCharacter) {
        // Two thirds of the way up from the centre: the face of a character.
        Velkgen::Vec3 top = anim->GetTopPoint(0, faceCameras, false);
        const float topLength = std::sqrt(top.LengthSquared());
        if (topLength > 0)
            top.Scale(1.0f / topLength);
        // With the centre at (0, 0, 1) and the top at (0, -0.6, 0.8), the aim is (0, -0.4, 0.867),
        // and beta comes to about 0.43. The aim need not have unit length, since VectorToAngles
        // uses only ratios.
        aim = centre + (top - centre) * (2.0f / 3.0f);
    }
    double a = 0, b = 0;
    VectorToAngles(aim.x, aim.y, aim.z, a, b);
    StartTurnTo(static_cast<float>(a), static_cast<float>(b));
}

// While the overlay is loaded, UpdateCursor uses its other set of shapes and no longer shows the
// held object.
bool WarpView::LoadOverlay(const char* name) {
    return overlay.Load(MbString("Data\\Spr").JoinPath(MbString(name) + ".spr"));
}

void WarpView::UnloadOverlay() {
    overlay.Unload();
}

// The legend's position comes from the animation's centre, turned into angles and then into a
// screen point on each call, so it follows the camera. When the result is false the outputs are
// left untouched.
bool WarpView::GetLegendAnimation(MbString& definitionName, std::int32_t& x, std::int32_t& y) const {
    if (legendAnimation == nullptr || legendAnimation->definition == nullptr)
        return false;
    definitionName = MbString(legendAnimation->definition->name);
    const Velkgen::Vec3 centre = legendAnimation->GetPoint(0, faceCameras, false);
    double a = 0, b = 0;
    VectorToAngles(centre.x, centre.y, centre.z, a, b);
    AnglesToScreen(a, b, x, y);
    return true;
}

bool WarpView::GetLegendZone(std::int32_t& type, MbString& name, std::int32_t& x, std::int32_t& y) const {
    if (legendZone == nullptr)
        return false;
    float yaw = 0, pitch = 0;
    z3d_get_zone_angles(legendZone, &yaw, &pitch);
    // These are the angles that TurnToZone would turn to, here projected to the screen point of
    // the zone's centre.
    AnglesToScreen(kViewHalfPi - yaw, -pitch, x, y);
    type = legendZone->type;
    name = MbString(legendZone->name);
    return true;
}
