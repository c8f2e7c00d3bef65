// What the builders of the sample world's puzzle views share: rectangles of the front face, the text of a
// scene description with its views, zones, ways on and view animations, pictures placed on the front face,
// the panoramas of a scene's views, view animation banks and sounds of tones.
#pragma once

#include "tools/spr/spr_writer.h"
#include "tools/spw/spw_writer.h"
#include "tools/world1/world1.h"
#include "tools/world1/world1_pictures.h"

#include <filesystem>
#include <string>
#include <vector>

namespace Velkgen::World1 {

// A rectangle of the front face in the scene's coordinates: x to the right, y downward, both -1..1.
struct Box {
    double left, top, right, bottom;

    double X() const { return (left + right) / 2; }
    double Y() const { return (top + bottom) / 2; }
    // The middle in face pixels.
    int PixelX() const;
    int PixelY() const;
};

Box Around(double x, double y, double halfWidth, double halfHeight);

// The text of a scene description (velk_wam).
class SceneText {
public:
    // The band above the puzzles that leads on to the next view.
    static constexpr Box kOnward = {-0.3, -0.7, 0.3, -0.45};

    void Line(const std::string& text) { text_ += text + "\n"; }

    void View(const std::string& name, int id);
    // A zone of the front face; its points go clockwise as the player sees them.
    void Zone(int type, int id, const std::string& name, const Box& b);
    // The way on through kOnward: the player arrives facing the front face, level.
    void Onward(int to);
    // A sprite set (kind 1 character, 2 object) and its animations: STATE NUMBER VIEW, shown from the
    // start or not, drawing its current frame (animated) or the frames its table lists; a click value of
    // 2 makes a character answer clicks with its subjects.
    void Object(const std::string& prefix, const std::string& name, int kind);
    void Animation(int number, int view, bool shown, bool animated, int clickValue = 0);

    const std::string& Text() const { return text_; }

private:
    std::string text_;
};

// Writes a scene file into install\wam from its description and gives its views, each zone checked to hold
// its own middle.
std::vector<SceneView> WriteSceneFile(const std::filesystem::path& outFolder,
                                      const WrittenDescription& scene);

// The description of that installed file among those a builder of views writes from.
const WrittenDescription& Described(const WrittenDescriptions& descriptions, const std::string& file);

// How a view's panorama looks: its front face in the colour, the others darker, each labelled.
struct ViewLook {
    const char* name;
    Rgb colour;
    const char* label;
};
void WriteViewPanoramas(const std::vector<SceneView>& views, const std::vector<ViewLook>& looks,
                        const std::filesystem::path& warp);

// Pictures of the view animations.
void Fill(SprTool::RgbaPicture& p, int left, int top, int right, int bottom, Rgb c);
// A picture of the front face with its top-left corner at (left, top), or centred on a face pixel.
SpwTool::SpwFrame FrontFrame(SprTool::RgbaPicture picture, int left, int top);
SpwTool::SpwFrame Centred(SprTool::RgbaPicture picture, int x, int y);
// The same on any face of the cube (kFaceCodes' numbers).
SpwTool::SpwFrame FaceFrame(int face, SprTool::RgbaPicture picture, int left, int top);
void WriteAnimation(const std::filesystem::path& spw, const std::string& prefix, int number, int view,
                    const std::vector<SpwTool::SpwFrame>& frames);

// A sound of tones of 1/8 s each.
void WriteTones(const std::filesystem::path& path, const std::vector<double>& tones);

} // namespace Velkgen::World1
