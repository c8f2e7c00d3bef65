/*
 * Generates the spider web as scene description text, by arithmetic on the view numbers. Ring and
 * Position split a cell's view into its ring and spoke, and Cell joins them again; the cells'
 * places and links rest on these three. WebSceneDescription wraps the lines of WebViewLines, which
 * takes each view's ways out from WebNeighbours and has ZoneToward aim a zone along each.
 */
#include "tools/araig/araig_web.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <sstream>
#include <stdexcept>

namespace araig_tool {

namespace {

// Rings count from 1, so entry 0 only fills the place. The lowest view of a ring is not always its
// position 0: ring 2 starts at 217, but its position 0 is 218 and 217 is its position 15.
constexpr int kRingFirst[5] = {0, 201, 217, 233, 249};
constexpr int kRingZero[5] = {0, 201, 218, 235, 252};
constexpr int kEntrance1 = 199;
constexpr int kEntrance2 = 200;
// The spokes of the way in: ring 2 is open between positions 12 and 13.
constexpr int kEntrance1Position = 12;
constexpr int kEntrance2Position = 14;
constexpr int kGapPosition = 13;

int Ring(int view) {
    if (view == kWebCentre)
        return 5;
    return (view - kWebFirstCell) / 16 + 1;
}

// Takes a ring cell only: the centre counts as ring 5, which has no entry in the table, so callers
// deal with it first. View 249 gives 249 - 252 = -3, thus position 13.
int Position(int view) {
    const int p = view - kRingZero[Ring(view)];
    return p < 0 ? p + 16 : p;
}

// The inverse of Position, for a position of any sign: -1 wraps to 15. In ring 2 that makes 218 +
// 15 = 233, which is past the ring's last view 232 and so becomes 217.
int Cell(int ring, int position) {
    const int p = (position % 16 + 16) % 16;
    const int view = kRingZero[ring] + p;
    return view >= kRingFirst[ring] + 16 ? view - 16 : view;
}

Velkgen::Vec3 OnSpoke(double position, double radius, double height) {
    const double angle = 2.0 * std::numbers::pi * position / 16.0;
    return {static_cast<float>(radius * std::cos(angle)), static_cast<float>(radius * std::sin(angle)),
            static_cast<float>(height)};
}

bool RingBroken(int a, int b) {
    return (a == 230 && b == 231) || (a == 231 && b == 230);
}

void Check(int view) {
    if (view < kWebApproach || view > kWebCentre)
        throw std::out_of_range("not a view of the web: " + std::to_string(view));
}

std::string PlainNumber(double v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

// A navigation zone level with the eye, towards the neighbour; its points go clockwise as the player sees
// them (x to the right, y downward, z ahead, in the engine's axes: the file's x, -z, y).
void ZoneToward(std::ostringstream& out, int kind, int from, int to) {
    const Velkgen::Vec3 a = WebViewPosition(from);
    const Velkgen::Vec3 b = WebViewPosition(to);
    // Only the horizontal direction counts, so a zone does not tilt with the web's sag. The two
    // views must differ in x or y, or the length divided by is zero.
    double dx = b.x - a.x;
    double dz = b.y - a.y;
    const double length = std::hypot(dx, dz);
    dx /= length;
    dz /= length;
    // Sixteen ways out of the centre lie 22.5 degrees apart: narrow enough zones keep them apart.
    constexpr double kHalfWidth = 0.1;
    constexpr double kTop = -0.2;
    constexpr double kBottom = 0.3;
    // The direction turned a quarter to the player's right: looking along z (0, 1) gives (1, 0),
    // which is x. At distance 1 a half width of 0.1 spans about 11.4 degrees in all, within the
    // 22.5 between two spokes.
    const double rx = dz;
    const double rz = -dx;
    out << "zclic " << kind << " " << to << " vers" << to << "\n";
    const auto point = [&](double side, double y) {
        out << "point " << PlainNumber(dx + side * rx) << " " << PlainNumber(y) << " "
            << PlainNumber(dz + side * rz) << "\n";
    };
    point(-kHalfWidth, kTop);
    point(kHalfWidth, kTop);
    point(kHalfWidth, kBottom);
    point(-kHalfWidth, kBottom);
}

} // namespace

WebPositions WebCellPositions() {
    WebPositions positions;
    for (int view = kWebFirstCell; view <= kWebCentre; ++view)
        positions[static_cast<std::size_t>(view - kWebFirstCell)] = WebViewPosition(view);
    return positions;
}

// The views outside the cells need fixed places, since the ring arithmetic holds from 201 on. View
// 230 is ring 2, position 12: radius 300, three quarters of a turn round, height -5.
Velkgen::Vec3 WebViewPosition(int view) {
    switch (view) {
    case kWebApproach:
        return OnSpoke(kGapPosition, 600.0, 10.0);
    case kEntrance1:
        return OnSpoke(kEntrance1Position, 500.0, 5.0);
    case kEntrance2:
        return OnSpoke(kEntrance2Position, 500.0, 5.0);
    case kWebExit:
        return OnSpoke(kGapPosition, 700.0, 10.0);
    default:
        break;
    }
    if (view < kWebFirstCell || view > kWebCentre)
        throw std::out_of_range("no position for the view " + std::to_string(view));
    const int ring = Ring(view);
    // The web sags a little towards the centre.
    const double height = -5.0 * (ring - 1);
    if (ring == 5)
        return {0.0f, 0.0f, static_cast<float>(height)};
    return OnSpoke(Position(view), 100.0 * (5 - ring), height);
}

std::vector<int> WebNeighbours(int view) {
    Check(view);
    switch (view) {
    case kWebApproach:
        return {kEntrance1, kEntrance2, kWebExit};
    case kEntrance1:
        return {kWebApproach, Cell(1, kEntrance1Position)};
    case kEntrance2:
        return {kWebApproach, Cell(1, kEntrance2Position)};
    case kWebCentre: {
        std::vector<int> all;
        for (int p = 0; p < 16; ++p)
            all.push_back(Cell(4, p));
        return all;
    }
    default:
        break;
    }
    // The order is the previous and next cell of the ring, the cell outward, the cell inward, then
    // an entrance. View 213 gives 212, 214, 230, 199; view 230 gives 229, 213, 247, as its way to
    // 231 is broken.
    const int ring = Ring(view);
    const int position = Position(view);
    std::vector<int> out;
    for (int along : {Cell(ring, position - 1), Cell(ring, position + 1)})
        if (!RingBroken(view, along))
            out.push_back(along);
    if (ring > 1)
        out.push_back(Cell(ring - 1, position));
    out.push_back(ring < 4 ? Cell(ring + 1, position) : kWebCentre);
    if (ring == 1 && position == kEntrance1Position)
        out.push_back(kEntrance1);
    if (ring == 1 && position == kEntrance2Position)
        out.push_back(kEntrance2);
    return out;
}

std::string WebViewName(int view) {
    char name[16];
    std::snprintf(name, sizeof name, "yu%04d.hnm", view);
    return name;
}

std::string WebViewLines(const WebSceneOptions& options) {
    std::ostringstream out;
    for (int view = kWebApproach; view <= kWebCentre; ++view) {
        out << "vue " << WebViewName(view) << " " << view << " 0 0 0\n";
        const std::vector<int> neighbours = WebNeighbours(view);
        for (int to : neighbours) {
            // A way out that is a link gets no destination line, but keeps a zone, of kind 2
            // instead of 1. The "lien" line it relies on comes from WebSceneDescription, so a
            // caller that uses these lines alone with an exit scene has to write it.
            const bool link = to == kWebExit && !options.exitScene.empty();
            if (!link)
                out << "destination - " << to << " 0 0 999 999 999 999\n";
        }
        for (int to : neighbours)
            ZoneToward(out, to == kWebExit && !options.exitScene.empty() ? 2 : 1, view, to);
    }
    return out.str();
}

std::string WebSceneDescription(const WebSceneOptions& options) {
    std::ostringstream out;
    out << "# " << options.lieuName << ": the spider web, written by its generator.\n";
    out << "version 2.08\n";
    out << "lieu " << options.lieuName << " " << options.lieuId << "\n";
    if (!options.exitScene.empty())
        out << "lien 0 " << kWebApproach << " " << kWebExit << " " << options.exitScene << "\n";
    out << WebViewLines(options);
    out << "end\n";
    return out.str();
}

} // namespace araig_tool
