// Three stateless puzzles that show one full-screen picture and react to the cursor: the district map,
// whose enterable districts light up, are named and take the player to their scene file; and two
// pictures whose spots are labelled, closed by a fresh press outside their frame.
#pragma once

#include "game2/puzzles/puzl_base.h"

#include <array>
#include <cstdint>

struct District {
    // d = x - y and s = x + y when diagonal, else x and y; all bounds exclusive.
    bool diagonal;
    std::int32_t firstMin, firstMax, secondMin, secondMax;
    const char* variable; // the user variable that allows entry
    std::int32_t imageX, imageY;
    std::int32_t message;
    std::int32_t labelX, labelY;
    const char* scene;
    float angle; // the camera's horizontal angle on arrival
};
extern const std::array<District, 5> kDistricts;

class DistrictMap : public StatelessPuzzle {
public:
    ~DistrictMap() override;
    // The district under the cursor, the first whose test holds; -1 when none.
    static std::int32_t HitTest(std::int32_t x, std::int32_t y);

    bool Enter(const std::uint8_t* block) override;
    bool Run(std::int32_t x, std::int32_t y, std::int32_t buttons) override;
    void Leave() override;

    bool IsHovered() const { return hovered_; }
    std::int32_t GetHoveredZone() const { return hoveredZone_; }
    const SprBank& ZoneBank(std::int32_t zone) const { return zones_[static_cast<std::size_t>(zone)]; }

private:
    void DrawMap(std::int32_t x, std::int32_t y);
    void UnloadAll();

    std::array<SprBank, 5> zones_;
    bool hovered_ = false;
    std::int32_t hoveredZone_ = -1;
};

// An inclusive rectangle and its label's message.
struct LabelledSpot {
    std::int32_t x0, x1, y0, y1;
    std::int32_t message;
};
extern const std::array<LabelledSpot, 8> kBloodSpots;
extern const std::array<LabelledSpot, 4> kTzompantSpots;

// A picture with labelled spots; a fresh press outside the frame 25-615 x 25-455 closes it.
class LabelledPicture : public StatelessPuzzle {
public:
    // The first spot holding the point; -1 when none.
    std::int32_t SpotAt(std::int32_t x, std::int32_t y) const;
    bool Run(std::int32_t x, std::int32_t y, std::int32_t buttons) override;
    bool PreviousButton() const { return previousButton_ != 0; }

protected:
    LabelledPicture(const LabelledSpot* spots, std::int32_t count) : spots_(spots), count_(count) {}
    // The previous-button byte set and the picture loaded from "Data\Spr".
    void Open(const char* picture);

private:
    const LabelledSpot* spots_;
    std::int32_t count_;
    std::uint8_t previousButton_ = 0;
};

class BloodPicture : public LabelledPicture {
public:
    BloodPicture() : LabelledPicture(kBloodSpots.data(), static_cast<std::int32_t>(kBloodSpots.size())) {}
    ~BloodPicture() override;
    bool Enter(const std::uint8_t* block) override;
    void Leave() override;
};

class TzompantPuzzle : public LabelledPicture {
public:
    TzompantPuzzle()
        : LabelledPicture(kTzompantSpots.data(), static_cast<std::int32_t>(kTzompantSpots.size())) {}
    ~TzompantPuzzle() override;
    bool Enter(const std::uint8_t* block) override;
    void Leave() override;
};
