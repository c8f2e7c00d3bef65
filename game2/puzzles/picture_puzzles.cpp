/*
 * Runs three picture screens that follow the cursor. Enter loads the pictures, each Run call
 * redraws the screen and tests the cursor, and Leave releases what was loaded. Run returns true
 * while the screen stays open and false once it is finished. The district map finishes by sending
 * the player to a scene, the labelled pictures by a press at the edge. Without a host the pictures
 * still work, but there is no music and no scene change.
 */
#include "game2/puzzles/picture_puzzles.h"

#include "game2/core/game.h"

#include <cstdio>

// A district's place in the table is its zone number, which also picks its sprite file, so the
// order must match CZone0.spr to CZone4.spr. Diagonal bounds make a tilted rectangle: the point
// 270, 280 gives x - y = -10 and x + y = 550, which lies in zone 0.
const std::array<District, 5> kDistricts = {{
    {true, -41, 24, 515, 580, "acces_quartier", 239, 259, 54, 263, 320, "quartier", -2.93f},
    {false, 107, 165, 261, 301, "acces_chapultepec", 95, 254, 53, 140, 320, "chapu", -0.9076f},
    {true, 85, 154, 427, 485, "acces_marche", 258, 137, 51, 290, 215, "marche", -3.002f},
    {false, 82, 211, 415, 473, "acces_village", 84, 396, 50, 145, 400, "village", -1.2566f},
    {true, 28, 140, 508, 626, "acces_place", 264, 185, 52, 325, 290, "place", -2.3562f},
}};

const std::array<LabelledSpot, 8> kBloodSpots = {{
    {467, 581, 338, 446, 75},
    {341, 394, 309, 395, 76},
    {327, 416, 404, 454, 77},
    {220, 292, 335, 440, 78},
    {104, 161, 315, 418, 79},
    {450, 605, 134, 301, 80},
    {310, 415, 161, 302, 81},
    {92, 172, 240, 288, 82},
}};

const std::array<LabelledSpot, 4> kTzompantSpots = {{
    {35, 139, 204, 272, 85},
    {142, 382, 175, 290, 86},
    {497, 600, 179, 296, 87},
    {268, 414, 339, 431, 88},
}};

namespace {

constexpr std::int32_t kHandCursor = 9;
constexpr std::int32_t kLeaveCursor = 15;

// Both ends are excluded, unlike the rectangles of the labelled pictures: for the bounds -41 and
// 24, the value 24 is already outside.
bool Inside(std::int32_t v, std::int32_t low, std::int32_t high) {
    return low < v && v < high;
}

} // namespace

// ---- the district map

DistrictMap::~DistrictMap() {
    DistrictMap::Leave();
}

std::int32_t DistrictMap::HitTest(std::int32_t x, std::int32_t y) {
    for (std::size_t zone = 0; zone < kDistricts.size(); ++zone) {
        const District& d = kDistricts[zone];
        const std::int32_t first = d.diagonal ? x - y : x;
        const std::int32_t second = d.diagonal ? x + y : y;
        if (Inside(first, d.firstMin, d.firstMax) && Inside(second, d.secondMin, d.secondMax))
            return static_cast<std::int32_t>(zone);
    }
    return -1;
}

bool DistrictMap::Enter(const std::uint8_t*) {
    if (PuzzleHost* host = GetHost()) {
        host->PlayMusic("Conque24", false, true, true, -1);
        host->PlayAmbient("Cpcp_01", false, -1);
    }
    Load(FolderSpr.JoinPath("Cbg.jpg").GetText());
    hovered_ = false;
    hoveredZone_ = -1;
    const MbString base = FolderSpr.JoinPath("CZone");
    for (std::size_t zone = 0; zone < zones_.size(); ++zone) {
        char name[300];
        std::snprintf(name, sizeof(name), "%s%d.spr", base.GetText(), static_cast<int>(zone));
        // One missing bank fails the whole screen; the background and the banks already loaded are
        // released first.
        if (!zones_[zone].Load(name)) {
            UnloadAll();
            return false;
        }
    }
    return true;
}

void DistrictMap::DrawMap(std::int32_t x, std::int32_t y) {
    DrawBackground();
    const std::int32_t zone = HitTest(x, y);
    if (zone < 0)
        return;
    const District& d = kDistricts[static_cast<std::size_t>(zone)];
    // A district whose variable is zero gets no picture, no label and no hover, so it cannot be
    // clicked either.
    if (GetVariable(d.variable) == 0)
        return;
    DrawSprite(zones_[static_cast<std::size_t>(zone)], d.imageX, d.imageY, 0);
    DrawLabel(d.message, d.labelX, d.labelY, true);
    hoveredZone_ = zone;
    hovered_ = true;
}

bool DistrictMap::Run(std::int32_t x, std::int32_t y, std::int32_t buttons) {
    DrawMap(x, y);
    SetCursor(hovered_ ? kHandCursor : 0);
    // The hover is cleared only after the cursor has been chosen from it. Past this point hovered_
    // is true only if the button is down and this same call found an enterable district, so
    // hoveredZone_ is a valid index below.
    if ((buttons & 1) == 0) {
        hovered_ = false;
        hoveredZone_ = -1;
    }
    if (!hovered_)
        return true;
    // The left button held over an enterable district takes the player there.
    const District& d = kDistricts[static_cast<std::size_t>(hoveredZone_)];
    char path[300];
    std::snprintf(path, sizeof(path), "%s\\%s.wa2", FolderGame.GetText(), d.scene);
    if (PuzzleHost* host = GetHost())
        host->GotoScene(path, 1, d.angle, 0.0f);
    return false;
}

void DistrictMap::UnloadAll() {
    for (SprBank& bank : zones_)
        bank.Unload();
    Unload();
}

void DistrictMap::Leave() {
    if (PuzzleHost* host = GetHost())
        host->ClearMusic(true);
    UnloadAll();
}

// ---- the labelled pictures

std::int32_t LabelledPicture::SpotAt(std::int32_t x, std::int32_t y) const {
    for (std::int32_t i = 0; i < count_; ++i) {
        const LabelledSpot& spot = spots_[i];
        if (x >= spot.x0 && x <= spot.x1 && y >= spot.y0 && y <= spot.y1)
            return i;
    }
    return -1;
}

void LabelledPicture::Open(const char* picture) {
    // The button still held from the click that opened the picture is not a press.
    previousButton_ = 1;
    Load(FolderSpr.JoinPath(picture).GetText());
}

bool LabelledPicture::Run(std::int32_t x, std::int32_t y, std::int32_t buttons) {
    DrawBackground();
    const std::int32_t spot = SpotAt(x, y);
    if (spot >= 0) {
        const LabelledSpot& s = spots_[spot];
        // The label is placed at the middle of the spot, 10 pixels lower: the first blood spot
        // gives 524 across and 392 + 10 = 402 down.
        DrawLabel(s.message, (s.x0 + s.x1) >> 1, ((s.y0 + s.y1) >> 1) + 10, false);
    }
    std::int32_t cursor = 0;
    if (x < 25 || x > 615 || y < 25 || y > 455) {
        cursor = kLeaveCursor;
        // Only a change from up to down counts. A press begun inside the picture and dragged to
        // the edge does not close it, as the previous call already saw the button down.
        if (previousButton_ == 0 && (buttons & 1) != 0)
            return false;
    }
    // Stored after the test above, which needs the state from the call before.
    previousButton_ = static_cast<std::uint8_t>(buttons & 1);
    SetCursor(cursor);
    return true;
}

BloodPicture::~BloodPicture() {
    BloodPicture::Leave();
}

bool BloodPicture::Enter(const std::uint8_t*) {
    Open("pSang.jpg");
    return true;
}

// This picture starts no music, so unlike the other two screens it leaves the host's music alone.
void BloodPicture::Leave() {
    Unload();
}

TzompantPuzzle::~TzompantPuzzle() {
    TzompantPuzzle::Leave();
}

bool TzompantPuzzle::Enter(const std::uint8_t*) {
    if (PuzzleHost* host = GetHost())
        host->PlayMusic("tzompant", true, true, true, -1);
    Open("pTzomp.jpg");
    return true;
}

void TzompantPuzzle::Leave() {
    if (PuzzleHost* host = GetHost())
        host->ClearMusic(true);
    Unload();
}
