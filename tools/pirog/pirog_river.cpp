#include "tools/pirog/pirog_river.h"

#include <cmath>
#include <cstdio>

namespace Velkgen::Tools {

namespace {

constexpr float kColumnStep = 99.16676f;
constexpr float kRowStep = -99.16639f;
constexpr float kHalf = 49.58f;
constexpr float kSpacing = 9.0f;

// The ring from position 8 back to it.
constexpr int kRing[9] = {8, 7, 6, 3, 0, 1, 2, 5, 8};

struct Stone {
    int tile;
    const char* name;
};
// The stones by the tile they lie on, each on the middle point of its tile's piece.
constexpr Stone kStones[] = {{7, "W8A019"}, {3, "W4A040"}, {6, "W7A062"}, {5, "W6A123"},
                             {2, "W3A131"}, {1, "W2A157"}, {0, "W1A175"}};

// Animation letters some points carry: g1 then back, h1 then back, g1 by the G-H pair.
char Letter(int tile, int index) {
    if (tile == 3 && (index == 2 || index == 3))
        return 'B';
    if (tile == 2 && index == 2)
        return 'D';
    if (tile == 1 && index == 2)
        return 'G';
    if (tile == 1 && index == 3)
        return 'H';
    return 'A';
}

// The middle of the edge of a position towards a neighbour, pulled in by inset.
std::array<float, 3> EdgeTowards(int from, int to, float inset) {
    const std::array<float, 3> c = PirogCentre(from);
    const int dc = to % 3 - from % 3, dr = to / 3 - from / 3;
    const float reach = kHalf - inset;
    return {c[0] + static_cast<float>(dc) * reach, c[1] - static_cast<float>(dr) * reach, c[2]};
}

// Points from a to b every kSpacing or less, a included, b excluded.
void Segment(const std::array<float, 3>& a, const std::array<float, 3>& b,
             std::vector<std::array<float, 3>>& out) {
    const float dx = b[0] - a[0], dy = b[1] - a[1];
    const int steps = std::max(1, static_cast<int>(std::ceil(std::sqrt(dx * dx + dy * dy) / kSpacing)));
    for (int i = 0; i < steps; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(steps);
        out.push_back({a[0] + dx * t, a[1] + dy * t, a[2]});
    }
}

} // namespace

std::array<float, 3> PirogCentre(int position) {
    static constexpr float kX[3] = {51.34665f, 150.51341f, 249.68018f};
    static constexpr float kY[3] = {-54.819263f, -153.98566f, -253.15204f};
    const float x = position == 7 ? 151.39505f : kX[position % 3];
    return {x, kY[position / 3], -26.409489f};
}

const std::array<int, 9>& PirogSolvedTiles() {
    static const std::array<int, 9> tiles = {5, 2, 1, 6, 4, 0, 3, 7, 8};
    return tiles;
}

std::vector<RiverPoint> PirogSampleRiver() {
    std::vector<RiverPoint> points;
    int number = 1;
    // One piece: its points laid at the solved position, then moved to the tile's home position.
    const auto piece = [&](int position, const std::vector<std::array<float, 3>>& path, bool source,
                           bool mouth) {
        const int tile = PirogSolvedTiles()[static_cast<std::size_t>(position)];
        const float dx = static_cast<float>(tile % 3 - position % 3) * kColumnStep;
        const float dy = static_cast<float>(tile / 3 - position / 3) * kRowStep;
        const char digit = static_cast<char>('1' + tile);
        const std::size_t middle = path.size() / 2;
        for (std::size_t i = 0; i < path.size(); ++i) {
            char name[16];
            if (i == 0 && source)
                std::snprintf(name, sizeof name, "X9E1");
            else if (i == 0)
                std::snprintf(name, sizeof name, "X%cE%d", digit, number);
            else if (i + 1 == path.size())
                std::snprintf(name, sizeof name, "X%cS%d", digit, number);
            else if (mouth && i + 3 == path.size())
                std::snprintf(name, sizeof name, "W9A279");
            else
                std::snprintf(name, sizeof name, "W%c%c%d", digit, Letter(tile, static_cast<int>(i)), number);
            std::string text = name;
            if (!source && !mouth && i == middle)
                for (const Stone& stone : kStones)
                    if (stone.tile == tile)
                        text = stone.name;
            points.push_back({text, path[i][0] + dx, path[i][1] + dy, path[i][2]});
            ++number;
        }
    };
    // Tile 8: from its centre out towards position 7.
    {
        std::vector<std::array<float, 3>> path;
        Segment(PirogCentre(8), EdgeTowards(8, 7, 0.5f), path);
        path.push_back(EdgeTowards(8, 7, 0.5f));
        piece(8, path, true, false);
    }
    // Round the ring: in from the previous position's edge, through the centre, out to the next one's.
    for (int i = 1; i + 1 < 9; ++i) {
        const int position = kRing[i];
        std::vector<std::array<float, 3>> path;
        Segment(EdgeTowards(position, kRing[i - 1], 0.5f), PirogCentre(position), path);
        Segment(PirogCentre(position), EdgeTowards(position, kRing[i + 1], 0.5f), path);
        path.push_back(EdgeTowards(position, kRing[i + 1], 0.5f));
        piece(position, path, false, false);
    }
    // Back on tile 8: in from position 5 to the mouth, short of the source.
    {
        std::vector<std::array<float, 3>> path;
        const std::array<float, 3> c = PirogCentre(8);
        Segment(EdgeTowards(8, 5, 0.5f), {c[0] + 8.0f, c[1] + 8.0f, c[2]}, path);
        path.push_back({c[0] + 8.0f, c[1] + 8.0f, c[2]});
        piece(8, path, false, true);
    }
    return points;
}

std::string PirogRiverText(const std::vector<RiverPoint>& points) {
    std::string text;
    char line[160];
    for (const RiverPoint& point : points) {
        std::snprintf(line, sizeof line, "$Mesh:%s Point [%.6f, %.6f, %.6f]\r\n", point.name.c_str(),
                      static_cast<double>(point.x), static_cast<double>(point.y),
                      static_cast<double>(point.z));
        text += line;
    }
    return text;
}

} // namespace Velkgen::Tools
