/*
 * Turns points of a cube's faces into directions from its centre and back, reads views with their
 * clickable zones from a text, and tests directions against those zones. FaceDirection and
 * FacePoint are inverses and share one numbering of faces, 0 to 5, so a change to one must be
 * matched in the other. FaceOfPanorama uses FaceDirection to resample a panorama, while InsideZone
 * and ZoneCentre work on the points ReadSceneViews gathers.
 */
#include "tools/world1/world1.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <stdexcept>

namespace Velkgen::World1 {

Direction FaceDirection(int face, double u, double v) {
    const double a = 2 * u - 1, b = 2 * v - 1;
    switch (face) {
    case 0:
        return {a, b, 1};
    case 1:
        return {-a, b, -1};
    case 2:
        return {a, -1, b};
    case 3:
        return {a, 1, -b};
    case 4:
        return {-1, b, a};
    default:
        return {1, b, -a};
    }
}

// The largest component picks the face, and dividing by it brings the point onto the cube: (2, 1,
// 4) gives face 0, a = 0.5, b = 0.25, so u = 0.75 and v = 0.625. On ties z goes before x, and x
// before y. The direction must not be zero.
int FacePoint(const Direction& d, double* u, double* v) {
    const double ax = std::fabs(d.x), ay = std::fabs(d.y), az = std::fabs(d.z);
    int face = 0;
    double a = 0, b = 0;
    if (az >= ax && az >= ay) {
        face = d.z >= 0 ? 0 : 1;
        a = (face == 0 ? d.x : -d.x) / az;
        b = d.y / az;
    } else if (ax >= ay) {
        face = d.x >= 0 ? 5 : 4;
        a = (face == 4 ? d.z : -d.z) / ax;
        b = d.y / ax;
    } else {
        face = d.y >= 0 ? 3 : 2;
        a = d.x / ay;
        b = (face == 2 ? d.z : -d.z) / ay;
    }
    *u = (a + 1) / 2;
    *v = (b + 1) / 2;
    return face;
}

// Records nest by order alone: a zone joins the last view, a point the last zone of that view.
// Unknown records are passed over.
std::vector<SceneView> ReadSceneViews(const std::string& description) {
    std::vector<SceneView> views;
    std::istringstream lines(description);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        std::istringstream words(line);
        std::string record;
        if (!(words >> record) || record[0] == '#')
            continue;
        const auto bad = [&] {
            throw std::runtime_error("line " + std::to_string(number) + ": cannot read " + record);
        };
        if (record == "vue" || record == "vue28") {
            SceneView view;
            if (!(words >> view.name >> view.id))
                bad();
            views.push_back(view);
        } else if (record == "zclic" || record == "zclic8") {
            Zone zone;
            zone.line = number;
            if (!(words >> zone.type >> zone.id))
                bad();
            if (record == "zclic")
                words >> zone.name;
            if (views.empty())
                bad();
            views.back().zones.push_back(zone);
        } else if (record == "point") {
            Direction p;
            if (!(words >> p.x >> p.y >> p.z) || views.empty() || views.back().zones.empty())
                bad();
            views.back().zones.back().points.push_back(p);
        }
    }
    return views;
}

// The name must have at least eight characters: "GARD0093.abc" with code "X" gives
// "GARDX0093.tga".
std::string TgaFaceName(const std::string& view, const char* code) {
    const std::size_t cut = view.size() - 8;
    return view.substr(0, cut) + code + view.substr(cut, 4) + ".tga";
}

bool InsideZone(const Zone& zone, const Direction& d) {
    const std::size_t n = zone.points.size();
    // Without this, a zone of no points would pass the loop and hold every direction.
    if (n == 0)
        return false;
    for (std::size_t i = 0; i < n; ++i) {
        const Direction& p = zone.points[i];
        const Direction& q = zone.points[(i + 1) % n];
        const double cx = p.y * q.z - p.z * q.y;
        const double cy = p.z * q.x - p.x * q.z;
        const double cz = p.x * q.y - p.y * q.x;
        // The cross product is the normal of the plane through the centre and this edge, so the
        // points' winding decides which side is inside; a direction on the plane counts as inside.
        if (d.x * cx + d.y * cy + d.z * cz < 0)
            return false;
    }
    return true;
}

Direction ZoneCentre(const Zone& zone) {
    Direction c;
    for (const Direction& p : zone.points) {
        c.x += p.x;
        c.y += p.y;
        c.z += p.z;
    }
    // The sum is left undivided, as its direction is that of the mean.
    return c;
}

HnmTool::RgbPicture FaceOfPanorama(const HnmTool::RgbPicture& panorama, int face) {
    HnmTool::RgbPicture out(kFaceSize, kFaceSize);
    const int w = panorama.width, h = panorama.height;
    for (int y = 0; y < kFaceSize; ++y)
        for (int x = 0; x < kFaceSize; ++x) {
            const Direction d = FaceDirection(face, (x + 0.5) / kFaceSize, (y + 0.5) / kFaceSize);
            const double longitude = std::atan2(d.x, d.z);
            const double latitude = std::atan2(-d.y, std::hypot(d.x, d.z));
            // Pixel centres: the picture's pixel i spans i to i + 1.
            const double px = (longitude / (2 * M_PI) + 0.5) * w - 0.5;
            const double py = std::clamp((0.5 - latitude / M_PI) * h - 0.5, 0.0, h - 1.0);
            // At the left edge px can reach -0.5: floor gives x0 = -1 and fx = 0.5, blending the
            // last column with the first, where a plain cast would give 0.
            const int x0 = static_cast<int>(std::floor(px)), y0 = static_cast<int>(py);
            const double fx = px - x0, fy = py - y0;
            // Longitude goes round; latitude stops at the poles.
            const int left = (x0 % w + w) % w, right = (left + 1) % w, bottom = std::min(y0 + 1, h - 1);
            for (int c = 0; c < 3; ++c) {
                const double top = panorama.At(left, y0)[c] * (1 - fx) + panorama.At(right, y0)[c] * fx;
                const double low =
                    panorama.At(left, bottom)[c] * (1 - fx) + panorama.At(right, bottom)[c] * fx;
                out.At(x, y)[c] = static_cast<std::uint8_t>(std::lround(top * (1 - fy) + low * fy));
            }
        }
    return out;
}

} // namespace Velkgen::World1
