/*
 * Turns the scenes that the builders of views compose into the files of the built world. SceneText
 * appends description lines, which WriteSceneFile builds into a scene file and reads back as views
 * with their zones. Those views then go to WriteViewPanoramas, which paints the zones onto the
 * faces, so scenes come before panoramas. Animations and tones are written separately and tie in
 * only by file name. Box places clickable zones and pictures alike, which keeps a sprite over the
 * zone it belongs to.
 */
#include "tools/world1/world1_views.h"

#include "tools/apc/apc_writer.h"
#include "tools/command_line/command_line.h"
#include "tools/scene/wam_description.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <sstream>
#include <stdexcept>

namespace Velkgen::World1 {

namespace fs = std::filesystem;
using SprTool::RgbaPicture;

namespace {

// Index of the front face: the one painted at full brightness and the one FrontFrame puts its
// pictures on.
constexpr int kFront = 0;

} // namespace

// Maps the face's -1 to 1 onto 0 to kFaceSize, so 0 lands on the middle pixel column.
int Box::PixelX() const {
    return static_cast<int>(std::lround((X() + 1) / 2 * kFaceSize));
}

int Box::PixelY() const {
    return static_cast<int>(std::lround((Y() + 1) / 2 * kFaceSize));
}

Box Around(double x, double y, double halfWidth, double halfHeight) {
    return {x - halfWidth, y - halfHeight, x + halfWidth, y + halfHeight};
}

void SceneText::View(const std::string& name, int id) {
    Line("vue " + name + " " + std::to_string(id) + " 0 0 0");
}

// Belongs to the view begun last, so call it after View.
void SceneText::Zone(int type, int id, const std::string& name, const Box& b) {
    Line("zclic " + std::to_string(type) + " " + std::to_string(id) + " " + name);
    const auto point = [&](double x, double y) {
        std::ostringstream p;
        // The stream's six significant digits drop the rounding noise of computed positions.
        p << "point " << x << " " << y << " 1";
        Line(p.str());
    };
    // The corners go round the outline in turn; swapping two neighbours would make the sides
    // cross.
    point(b.left, b.top);
    point(b.right, b.top);
    point(b.right, b.bottom);
    point(b.left, b.bottom);
}

// One id serves both lines: the destination and the click zone that leads to it must name the same
// view.
void SceneText::Onward(int to) {
    Line("destination - " + std::to_string(to) + " 0 0 999 999 1.570796 0");
    Zone(1, to, "suite", kOnward);
}

// The prefix must be the one given to WriteAnimation, since it starts the animation's file name.
void SceneText::Object(const std::string& prefix, const std::string& name, int kind) {
    Line("objet60 anim_" + prefix + " " + prefix + " 0 " + name + " " + std::to_string(kind));
}

// Follows its Object line. Number and view must match those given to WriteAnimation: number 1,
// view 73, both flags set and click value 2 give "animation48 A 1 73 0 0 0 2 - 0 0 1 1".
void SceneText::Animation(int number, int view, bool shown, bool animated, int clickValue) {
    Line("animation48 A " + std::to_string(number) + " " + std::to_string(view) + " 0 0 0 " +
         std::to_string(clickValue) + " - 0 0 " + (shown ? "1" : "0") + " " + (animated ? "1" : "0"));
}

std::vector<SceneView> WriteSceneFile(const fs::path& outFolder, const WrittenDescription& scene) {
    const std::string& name = scene.file;
    const std::string& description = scene.text;
    const scene_tool::DescriptionResult built = scene_tool::BuildFromDescription(description);
    // A description that does not build throws here, before its scene file is written.
    if (!built.ok)
        throw DescriptionFaults(Tools::ReaderErrorReport(name, built.error));
    WriteBytes(outFolder / "install" / "wam" / name, built.bytes);
    std::vector<SceneView> views = ReadSceneViews(description);
    // Zones are tested on the views read back from the text, because these carry the line numbers
    // the report needs.
    for (const SceneView& view : views)
        for (const Zone& zone : view.zones)
            if (!InsideZone(zone, ZoneCentre(zone)))
                throw DescriptionFaults(Tools::LineReport(name, zone.line, "error",
                                                          "zone " + zone.name + " of view " + view.name +
                                                              " does not hold its own middle"));
    return views;
}

// The result refers into the given list, which must outlive it: keep the list in a variable rather
// than passing a temporary and holding on to the reference.
const WrittenDescription& Described(const WrittenDescriptions& descriptions, const std::string& file) {
    const auto found = std::find_if(descriptions.begin(), descriptions.end(),
                                    [&](const WrittenDescription& d) { return d.file == file; });
    if (found == descriptions.end())
        throw std::runtime_error("no builder of views describes " + file);
    return *found;
}

WrittenDescriptions DescriptionsWrittenByCode() {
    WrittenDescriptions all;
    // Each writer returns a fresh list that lives through its loop, so its descriptions can be
    // moved out.
    for (WrittenDescriptions (*writer)() :
         {PuzzleDescriptions, VariablePuzzleDescriptions, RandomPuzzleDescriptions, SpiderDescriptions})
        for (WrittenDescription& description : writer())
            all.push_back(std::move(description));
    return all;
}

void WriteViewPanoramas(const std::vector<SceneView>& views, const std::vector<ViewLook>& looks,
                        const fs::path& warp) {
    // Looks drive the work: one without a view of its name throws, while a view without a look
    // gets no panorama here. If several views share a name, the first one's zones are drawn.
    for (const ViewLook& look : looks) {
        const auto view =
            std::find_if(views.begin(), views.end(), [&](const SceneView& v) { return v.name == look.name; });
        if (view == views.end())
            throw std::runtime_error(std::string("no scene has the view ") + look.name);
        std::array<HnmTool::RgbPicture, 6> faces;
        for (int face = 0; face < 6; ++face) {
            // The side faces are darkened to tell them from the front; fractions are cut, so 150
            // becomes 112.
            const double shade = face == kFront ? 1.0 : 0.75;
            const Rgb colour = {static_cast<int>(look.colour.r * shade),
                                static_cast<int>(look.colour.g * shade),
                                static_cast<int>(look.colour.b * shade)};
            faces[static_cast<std::size_t>(face)] =
                PaintFace(face, colour, std::string(look.label) + " - " + kFaceCodes[face], view->zones);
        }
        WritePanorama(warp / look.name, faces);
    }
}

// Right and bottom are exclusive, and parts outside the picture are clipped. Pixels are replaced
// and made opaque, not blended.
void Fill(RgbaPicture& p, int left, int top, int right, int bottom, Rgb c) {
    for (int y = std::max(0, top); y < std::min(p.height, bottom); ++y)
        for (int x = std::max(0, left); x < std::min(p.width, right); ++x) {
            std::uint8_t* q = p.At(x, y);
            q[0] = static_cast<std::uint8_t>(c.r);
            q[1] = static_cast<std::uint8_t>(c.g);
            q[2] = static_cast<std::uint8_t>(c.b);
            q[3] = 255;
        }
}

SpwTool::SpwFrame FrontFrame(RgbaPicture picture, int left, int top) {
    return FaceFrame(kFront, std::move(picture), left, top);
}

SpwTool::SpwFrame FaceFrame(int face, RgbaPicture picture, int left, int top) {
    SpwTool::SpwFrame frame;
    SpwTool::SpwFacePicture& part = frame.faces[static_cast<std::size_t>(face)];
    part.present = true;
    part.picture = std::move(picture);
    part.left = left;
    part.top = top;
    return frame;
}

SpwTool::SpwFrame Centred(RgbaPicture picture, int x, int y) {
    // Worked out before the picture is moved away. A 60 by 24 picture centred on (450, 110) gets
    // left 420 and top 98.
    const int left = x - picture.width / 2, top = y - picture.height / 2;
    return FrontFrame(std::move(picture), left, top);
}

void WriteAnimation(const fs::path& spw, const std::string& prefix, int number, int view,
                    const std::vector<SpwTool::SpwFrame>& frames) {
    const fs::path path = spw / SpwTool::SpwFileName(prefix, 'A', number, view, 0);
    fs::create_directories(path.parent_path());
    SpwTool::WriteSpw(path.string(), frames, {});
}

void WriteTones(const fs::path& path, const std::vector<double>& tones) {
    apc_tool::PcmSound sound;
    sound.rate = 22050;
    sound.channels = 1;
    for (double hz : tones) {
        // An eighth of a second for each tone, cut to 2756 samples.
        const int count = 22050 / 8;
        for (int n = 0; n < count; ++n) {
            // Fades over the first and last 100 samples, reaching 0 at both ends, so that tones
            // join without a click though each starts its wave afresh.
            const double envelope = std::min({1.0, n / 100.0, (count - 1 - n) / 100.0});
            sound.samples.push_back(static_cast<std::int16_t>(
                std::lround(8000 * envelope * std::sin(2 * M_PI * hz * n / 22050))));
        }
    }
    std::vector<std::uint8_t> apc;
    std::string error;
    if (!apc_tool::EncodeApc(sound, &apc, &error))
        throw std::runtime_error(path.string() + ": " + error);
    WriteBytes(path, apc);
}

} // namespace Velkgen::World1
