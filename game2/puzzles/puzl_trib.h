// The tribute puzzle (slot 0): goods worth 100, 20 and 1 are carried from a stock into three heaps, each
// showing its value in vigesimal symbols and decimal digits, until the heaps are worth 442, 221 and 221.
// Solved, it sets "TributOk". The state is kept between visits.
#pragma once

#include "game2/puzzles/puzl_base.h"

#include <array>
#include <cstdint>
#include <vector>

class PuzlTrib : public PuzlBase {
public:
    static constexpr std::int32_t kStateSize = 220;
    static constexpr std::int32_t kHeaps = 3;
    // Kinds of goods.
    enum Kind : std::int32_t { Hundreds = 0, Twenties = 1, Units = 2 };
    static constexpr std::array<std::int32_t, 3> kCounts = {7, 9, 5};
    static constexpr std::array<std::int32_t, 3> kValues = {100, 20, 1};
    // Held codes beside the twenties' piece numbers 0-8.
    static constexpr std::int32_t kHeldHundreds = 9;
    static constexpr std::int32_t kHeldUnits = 10;
    // Zones of ZoneAt beside the heaps 0-2.
    static constexpr std::int32_t kZoneStock = 3;

    struct State {
        std::array<std::array<std::int32_t, kHeaps>, 3> heaps{}; // by kind, then heap
        std::array<std::int32_t, 3> counts{};                    // pieces of each kind
        std::array<std::uint8_t, 7> hundredsStock{};
        std::array<std::uint8_t, 9> twentiesStock{};
        std::array<std::uint8_t, 5> unitsStock{};
        std::array<std::array<std::int32_t, 9>, kHeaps> heapTwenties{}; // in the order laid down
        std::array<std::int32_t, 9> stockTwenties{};                    // the piece in each spot
        std::int32_t held = -1;
    };
    // A heap row: the first good's x, the natural step, the right limit and y.
    struct Row {
        std::int32_t x0, step, limit, y;
    };
    static const std::array<std::array<Row, 3>, kHeaps> kRows; // by heap, then kind
    struct Point {
        std::int32_t x, y;
    };
    static const std::array<Point, kHeaps> kValueAnchors;
    static const std::array<Point, kHeaps> kLabelAnchors;

    // A good under the cursor: its kind (-1 none) and, in a heap, the heap; in the stock, the spot.
    struct Item {
        std::int32_t kind = -1;
        std::int32_t where = -1;
        std::int32_t piece = -1; // the twenties piece's number
        bool inStock = false;
    };

    PuzlTrib();
    ~PuzlTrib() override;

    bool Enter(const std::uint8_t* block) override;
    bool Run(std::int32_t x, std::int32_t y, std::int32_t buttons) override;
    void Leave() override;
    std::int32_t GetStateSize() const override { return kStateSize; }
    void SaveState(std::uint8_t* destination) const override;
    void LoadState(const std::uint8_t* source) override;
    // Takes only a block in which every good lies exactly once and every count fits its lists.
    bool CheckState(const std::uint8_t* block, std::size_t length) const override;

    // 0-2 a heap, 3 the stock, -1 outside the frame.
    static std::int32_t ZoneAt(std::int32_t x, std::int32_t y);
    Item ItemAt(std::int32_t x, std::int32_t y) const;
    // The free spot of the kind nearest to the point; -1 when none is free.
    std::int32_t NearestFreeSpot(std::int32_t kind, std::int32_t x, std::int32_t y) const;
    // The step between the goods of a row of n.
    static std::int32_t RowStep(const Row& row, std::int32_t n);
    // Where a stock spot's good is drawn.
    static Point StockPosition(std::int32_t kind, std::int32_t spot);
    std::int32_t HeapValue(std::int32_t heap) const;
    // What a heap's value shows at its anchor: the decimal digits (digit banks) and the vigesimal
    // symbols (number banks 2, 1 and 0), in drawing order.
    struct Glyph {
        bool digit;
        std::int32_t bank;
        std::int32_t x, y;
        bool operator==(const Glyph&) const = default;
    };
    static std::vector<Glyph> ValueGlyphs(std::int32_t value, const Point& anchor);

    State& GetState() { return state_; }
    const State& GetState() const { return state_; }
    bool IsSolved() const { return solved_; }

private:
    void SetStartingState();
    std::uint8_t& StockSpot(std::int32_t kind, std::int32_t spot);
    std::uint8_t StockSpot(std::int32_t kind, std::int32_t spot) const;
    void HeapAction(std::int32_t heap, const Item& item);
    void StockAction(const Item& item, std::int32_t x, std::int32_t y);
    void Draw(std::int32_t x, std::int32_t y);
    void DrawValue(std::int32_t value, const Point& anchor);
    void Play(const char* sound);
    void UnloadAll();
    SprBank& GoodsBank(std::int32_t code) { return goods_[static_cast<std::size_t>(code)]; }

    State state_;
    std::array<SprBank, 3> numbers_;
    std::array<SprBank, 11> goods_;
    std::array<SprBank, 10> digits_;
    std::uint8_t previousButton_ = 1;
    bool solved_ = false;
    std::uint32_t solveTime_ = 0;
};
