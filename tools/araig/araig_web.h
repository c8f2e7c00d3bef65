// The spider web of the sample world and of the tests: the views YU 198-265, four rings of sixteen cells
// around the centre 265, with the approach 198 and the two entrances 199 and 200 outside ring 1.
//
// Ring r (1 outermost .. 4 innermost) holds the cell views 201-216, 217-232, 233-248, 249-264; a cell's
// position i in its ring (view - 201, 218, 235 or 252, plus 16 when negative) puts it at the angle
// 2 pi i / 16 and the radius 100 (5 - r), a little lower towards the centre. Cells are linked along each
// ring and along the spokes of equal position, ring 4 to the centre, 213 to the entrance 199 and 215 to
// 200. Ring 2 is broken between 230 and 231, where the way in runs. The approach 198 leads to both
// entrances and out of the web to 314.
#pragma once

#include "engine/3d/vector.h"

#include <array>
#include <string>
#include <vector>

namespace araig_tool {

inline constexpr int kWebFirstCell = 201;
inline constexpr int kWebCentre = 265;
inline constexpr int kWebCells = 65; // 201..265
inline constexpr int kWebApproach = 198;
inline constexpr int kWebExit = 314;

// The cells' positions in the web file's axes (x, y horizontal, z vertical), views 201..265 in order.
using WebPositions = std::array<Velkgen::Vec3, kWebCells>;
WebPositions WebCellPositions();

// Where a view of the web lies, 198..265 and 314 (the approach, the entrances and the way out lie on the
// spoke of the way in, outside ring 1).
Velkgen::Vec3 WebViewPosition(int view);

// The destinations of a view 198..265 in the generated web, in the order the scene lists them.
std::vector<int> WebNeighbours(int view);

// The panorama name of a view: "yu0198.hnm".
std::string WebViewName(int view);

struct WebSceneOptions {
    std::string lieuName = "toile";
    int lieuId = 7;
    // Empty: 314 is a destination of this scene. Else the way out is a link to view 314 of that scene file.
    std::string exitScene;
};

// The views 198..265 as lines of a scene description (tools/scene/wam_description.h): each view, its
// destinations (no travel video, arriving in the direction of the move) and a navigation zone towards each.
std::string WebViewLines(const WebSceneOptions& options = {});
// A whole description: version, place, the links, the views and "end".
std::string WebSceneDescription(const WebSceneOptions& options = {});

} // namespace araig_tool
