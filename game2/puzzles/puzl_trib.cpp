/*
 * Runs a carry-and-drop puzzle whose rules all work on one State record: how many goods lie in
 * each heap, which stock spots are filled and what the hand holds. Each frame Run draws, tests the
 * heap values, then turns the cursor position into a zone and an item and, on a fresh press,
 * passes them to HeapAction or StockAction. Those two move one good at a time between heap or
 * stock and the hand, so the number of goods stays constant. ReadState and SaveState must agree on
 * the byte layout of the saved block, and CheckState tests such a block without touching the live
 * state. Enter loads the pictures and the state before the first Run, and Leave releases the
 * pictures.
 */
#include "game2/puzzles/puzl_trib.h"

#include "game2/puzzles/puzzle_slots.h"
#include "game2/script/le_bytes.h"

#include <cstdio>

// When a row is full, RowStep squeezes its step so that the last good starts no further right than
// the limit.
const std::array<std::array<PuzlTrib::Row, 3>, PuzlTrib::kHeaps> PuzlTrib::kRows = {{
    {{{220, 45, 425, 210}, {225, 58, 420, 250}, {215, 50, 420, 290}}},
    {{{220, 45, 295, 350}, {225, 58, 290, 390}, {215, 50, 295, 430}}},
    {{{350, 45, 425, 350}, {355, 58, 420, 390}, {350, 50, 420, 430}}},
}};

const std::array<PuzlTrib::Point, PuzlTrib::kHeaps> PuzlTrib::kValueAnchors = {
    {{30, 200}, {30, 340}, {495, 340}}};
const std::array<PuzlTrib::Point, PuzlTrib::kHeaps> PuzlTrib::kLabelAnchors = {
    {{320, 245}, {252, 385}, {387, 385}}};

namespace {

constexpr std::int32_t kHolding = 18;
constexpr std::int32_t kFirstLabel = 70;
// The goods total 700 + 180 + 5 = 885 and the targets 884. The targets leave 2, 1 and 1 over
// multiples of 20, so four units are needed, along with all the hundreds and twenties; one unit
// stays out of the heaps.
constexpr std::array<std::int32_t, PuzlTrib::kHeaps> kSolution = {442, 221, 221};

// Block offsets.
constexpr std::size_t kKindStride = 16;
// Each kind takes 16 bytes: three heap counts of 4 bytes, then the number of pieces at offset 12.
// The three kinds fill bytes 0-47.
constexpr std::size_t kCountAt = 12;
constexpr std::size_t kHundredsStockAt = 48;
constexpr std::size_t kTwentiesStockAt = 55;
constexpr std::size_t kUnitsStockAt = 64;
// The units' spots end at byte 68, so bytes 69-71 are unused and the 4-byte lists start aligned.
// Three lists of nine entries take 108 bytes, up to 180.
constexpr std::size_t kHeapListsAt = 72;
constexpr std::size_t kStockPiecesAt = 180;
constexpr std::size_t kHeldAt = 216;

// The sounds by kind, laying down and taking.
constexpr std::array<const char*, 3> kLaySounds = {"sound\\dp_jag.wav", "sound\\dp_coton.wav",
                                                   "sound\\dp_shell.wav"};
constexpr std::array<const char*, 3> kTakeSounds = {"sound\\dg_jag.wav", "sound\\dg_coton.wav",
                                                    "sound\\dg_shell.wav"};

// Codes 0-8 are twenties pieces, 9 is a hundred and 10 a unit. An empty hand (-1) would also come
// out as Twenties, so callers test held first.
std::int32_t KindOfCode(std::int32_t code) {
    return code == PuzlTrib::kHeldHundreds ? PuzlTrib::Hundreds
           : code == PuzlTrib::kHeldUnits  ? PuzlTrib::Units
                                           : PuzlTrib::Twenties;
}

// Copies without checking anything, so the block must hold the full 220 bytes. The order of fields
// mirrors SaveState; change both together.
void ReadState(const std::uint8_t* p, PuzlTrib::State& s) {
    for (std::size_t kind = 0; kind < 3; ++kind) {
        for (std::size_t heap = 0; heap < PuzlTrib::kHeaps; ++heap)
            s.heaps[kind][heap] = GetLe32(p + kKindStride * kind + 4 * heap);
        s.counts[kind] = GetLe32(p + kKindStride * kind + kCountAt);
    }
    for (std::size_t i = 0; i < s.hundredsStock.size(); ++i)
        s.hundredsStock[i] = p[kHundredsStockAt + i];
    for (std::size_t i = 0; i < s.twentiesStock.size(); ++i)
        s.twentiesStock[i] = p[kTwentiesStockAt + i];
    for (std::size_t i = 0; i < s.unitsStock.size(); ++i)
        s.unitsStock[i] = p[kUnitsStockAt + i];
    // All nine entries of each list are read, although only the first ones, up to the heap's
    // twenties count, have meaning.
    for (std::size_t heap = 0; heap < PuzlTrib::kHeaps; ++heap)
        for (std::size_t i = 0; i < 9; ++i)
            s.heapTwenties[heap][i] = GetLe32(p + kHeapListsAt + 36 * heap + 4 * i);
    for (std::size_t i = 0; i < 9; ++i)
        s.stockTwenties[i] = GetLe32(p + kStockPiecesAt + 4 * i);
    s.held = GetLe32(p + kHeldAt);
}

} // namespace

PuzlTrib::PuzlTrib() {
    SetStartingState();
}

PuzlTrib::~PuzlTrib() {
    PuzlTrib::Leave();
}

// Everything begins in the stock, with twenties piece i in spot i and an empty hand. This keeps
// the rule CheckState tests, that each good lies in exactly one place.
void PuzlTrib::SetStartingState() {
    state_ = State{};
    state_.counts = kCounts;
    state_.hundredsStock.fill(1);
    state_.twentiesStock.fill(1);
    state_.unitsStock.fill(1);
    for (std::size_t i = 0; i < state_.stockTwenties.size(); ++i)
        state_.stockTwenties[i] = static_cast<std::int32_t>(i);
    state_.held = -1;
}

// ---- the block

void PuzlTrib::SaveState(std::uint8_t* p) const {
    // Clearing first gives the unused bytes 69-71 a fixed value, so equal states give equal
    // blocks.
    for (std::size_t i = 0; i < kStateSize; ++i)
        p[i] = 0;
    for (std::size_t kind = 0; kind < 3; ++kind) {
        for (std::size_t heap = 0; heap < kHeaps; ++heap)
            PutLe32(p + kKindStride * kind + 4 * heap, state_.heaps[kind][heap]);
        PutLe32(p + kKindStride * kind + kCountAt, state_.counts[kind]);
    }
    for (std::size_t i = 0; i < state_.hundredsStock.size(); ++i)
        p[kHundredsStockAt + i] = state_.hundredsStock[i];
    for (std::size_t i = 0; i < state_.twentiesStock.size(); ++i)
        p[kTwentiesStockAt + i] = state_.twentiesStock[i];
    for (std::size_t i = 0; i < state_.unitsStock.size(); ++i)
        p[kUnitsStockAt + i] = state_.unitsStock[i];
    for (std::size_t heap = 0; heap < kHeaps; ++heap)
        for (std::size_t i = 0; i < 9; ++i)
            PutLe32(p + kHeapListsAt + 36 * heap + 4 * i, state_.heapTwenties[heap][i]);
    for (std::size_t i = 0; i < 9; ++i)
        PutLe32(p + kStockPiecesAt + 4 * i, state_.stockTwenties[i]);
    PutLe32(p + kHeldAt, state_.held);
}

// A null source means a fresh puzzle. A given block is taken as it is; its contents are tested
// only by CheckState.
void PuzlTrib::LoadState(const std::uint8_t* source) {
    if (source == nullptr)
        SetStartingState();
    else
        ReadState(source, state_);
}

bool PuzlTrib::CheckState(const std::uint8_t* block, std::size_t length) const {
    if (!PuzlBase::CheckState(block, length) || block == nullptr)
        return false;
    // The block is read into a local State, so a refused block leaves the game in progress
    // untouched.
    State s;
    ReadState(block, s);
    if (s.counts != kCounts || s.held < -1 || s.held > kHeldUnits)
        return false;
    // Each good lies exactly once: in a heap, in its stock spot or in the hand.
    std::array<std::int32_t, 3> found = {0, 0, 0};
    // Twenties are told apart by piece number, so they are tallied per piece rather than as a sum.
    // A total of nine would not reveal one piece listed twice and another missing.
    std::array<std::int32_t, 9> twenties{};
    for (std::size_t kind = 0; kind < 3; ++kind)
        for (std::size_t heap = 0; heap < kHeaps; ++heap) {
            const std::int32_t n = s.heaps[kind][heap];
            // This bound must come before the lists are read below: a count above 9 would index
            // past the end of heapTwenties.
            if (n < 0 || n > kCounts[kind])
                return false;
            found[kind] += n;
        }
    auto seeTwenty = [&twenties](std::int32_t piece) {
        if (piece < 0 || piece > 8)
            return false;
        ++twenties[static_cast<std::size_t>(piece)];
        return true;
    };
    for (std::size_t heap = 0; heap < kHeaps; ++heap)
        for (std::int32_t i = 0; i < s.heaps[Twenties][heap]; ++i)
            if (!seeTwenty(s.heapTwenties[heap][static_cast<std::size_t>(i)]))
                return false;
    for (const std::uint8_t filled : s.hundredsStock)
        found[Hundreds] += filled != 0 ? 1 : 0;
    for (const std::uint8_t filled : s.unitsStock)
        found[Units] += filled != 0 ? 1 : 0;
    for (std::size_t i = 0; i < s.twentiesStock.size(); ++i)
        if (s.twentiesStock[i] != 0 && !seeTwenty(s.stockTwenties[i]))
            return false;
    // The range test above leaves only 0-8 for the last branch, so seeTwenty cannot refuse the
    // number here.
    if (s.held == kHeldHundreds)
        ++found[Hundreds];
    else if (s.held == kHeldUnits)
        ++found[Units];
    else if (s.held >= 0)
        seeTwenty(s.held);
    for (const std::int32_t n : twenties)
        if (n != 1)
            return false;
    return found[Hundreds] == kCounts[Hundreds] && found[Units] == kCounts[Units];
}

// ---- opening and closing

bool PuzlTrib::Enter(const std::uint8_t* block) {
    const MbString folder = PuzzleFolder("PuzlTrib");
    if (PuzzleHost* host = GetHost())
        host->PlayMusic("puzztrib", true, true, true, -1);
    Load(folder.JoinPath("bg1.jpg").GetText());
    SetCursor(0);
    char name[400];
    // Numbers the files from 0 by position in the array, for example num0.spr to num2.spr. The
    // first bank that fails stops the loading and makes Enter return false before the state is
    // read.
    auto load = [&](auto& banks, const char* base) {
        for (std::size_t n = 0; n < banks.size(); ++n) {
            std::snprintf(name, sizeof(name), "%s%d.spr", folder.JoinPath(base).GetText(),
                          static_cast<int>(n));
            if (!banks[n].Load(name))
                return false;
        }
        return true;
    };
    if (!load(numbers_, "num") || !load(goods_, "piece") || !load(digits_, "dig"))
        return false;
    LoadState(block);
    // Counting the button as already down means that a press still held on entry does nothing
    // until it is released and pressed again.
    previousButton_ = 1;
    // The solved flag is not part of the block. A restored state whose heaps already have the
    // target values therefore wins again on the first Run.
    solved_ = false;
    return true;
}

void PuzlTrib::UnloadAll() {
    for (SprBank& bank : numbers_)
        bank.Unload();
    for (SprBank& bank : goods_)
        bank.Unload();
    for (SprBank& bank : digits_)
        bank.Unload();
    Unload();
}

// The destructor calls this too, so it also runs for a puzzle that was never entered, whose Enter
// failed halfway or that was already left. The steps must bear repeating.
void PuzlTrib::Leave() {
    if (PuzzleHost* host = GetHost())
        host->ClearMusic(true);
    SetCursor(0);
    UnloadAll();
}

// ---- the rules

std::int32_t PuzlTrib::ZoneAt(std::int32_t x, std::int32_t y) {
    // The heaps' square lies inside the stock's frame, so it has to be tested first. Heap 0 takes
    // the full width above y 315; below that, x 320 divides heap 1 from heap 2, so (319, 400) is
    // heap 1 and (320, 400) heap 2.
    if (185 <= x && x < 455 && 175 <= y && y < 455)
        return y < 315 ? 0 : x >= 320 ? 2 : 1;
    if (x >= 25 && x <= 615 && y >= 25 && y <= 455)
        return kZoneStock;
    return -1;
}

std::int32_t PuzlTrib::RowStep(const Row& row, std::int32_t n) {
    // Seven hundreds in heap 0 would reach 220 + 6 * 45 = 490, past 425, so the step becomes 205 /
    // 6 = 34 and the last one starts at 424. Testing n > 1 first also avoids dividing by zero.
    if (n > 1 && row.x0 + (n - 1) * row.step > row.limit)
        return (row.limit - row.x0) / (n - 1);
    return row.step;
}

PuzlTrib::Point PuzlTrib::StockPosition(std::int32_t kind, std::int32_t spot) {
    // Spots 0-5 form two rows of three and spot 6 stands alone on the right. The remainders by 9
    // shift each good a little, always by the same amount: spot 4 lands at 261 + 50 + 7 = 318 and
    // 49 + 75 + 8 = 132.
    if (kind == Hundreds) {
        if (spot == 6)
            return {415, 82};
        return {261 + 50 * (spot % 3) + (4 * spot % 9), 49 + 75 * (spot / 3) + (2 * spot % 9)};
    }
    if (kind == Twenties)
        return {42 + 63 * (spot % 3), 32 + 42 * (spot / 3)};
    // Doubling the spot puts the five units on the even cells of a three by three grid, the
    // corners and the centre. ItemAt halves the cell to get back.
    const std::int32_t i = 2 * spot;
    return {496 + 50 * (i % 3) + (4 * i % 9), 31 + 47 * (i / 3) + (4 * i % 9)};
}

std::uint8_t& PuzlTrib::StockSpot(std::int32_t kind, std::int32_t spot) {
    const auto i = static_cast<std::size_t>(spot);
    return kind == Hundreds   ? state_.hundredsStock[i]
           : kind == Twenties ? state_.twentiesStock[i]
                              : state_.unitsStock[i];
}

// Borrows the choice of array from the other overload. The value is returned as a copy, so the
// cast never leads to a write.
std::uint8_t PuzlTrib::StockSpot(std::int32_t kind, std::int32_t spot) const {
    return const_cast<PuzlTrib*>(this)->StockSpot(kind, spot);
}

PuzlTrib::Item PuzlTrib::ItemAt(std::int32_t x, std::int32_t y) const {
    Item item;
    const std::int32_t zone = ZoneAt(x, y);
    if (zone >= 0 && zone < kHeaps) {
        // The three rows are bands of y: in heap 0 hundreds lie above 220, twenties from 220 to
        // 269 and units from 270 down. The lower heaps use the same bands 140 further down.
        const std::int32_t top = zone == 0 ? 220 : 360;
        const std::int32_t kind = y < top ? Hundreds : y < top + 50 ? Twenties : Units;
        const std::int32_t n = state_.heaps[static_cast<std::size_t>(kind)][static_cast<std::size_t>(zone)];
        const Row& row = kRows[static_cast<std::size_t>(zone)][static_cast<std::size_t>(kind)];
        // Picking uses the natural step even where the row is drawn squeezed.
        if (n > 0 && 2 * x < 2 * row.x0 + (2 * n - 1) * row.step) {
            // The test reaches half a step past the last good's x, doubled to stay in whole
            // numbers. With two hundreds in heap 0, 2 * x must be below 440 + 3 * 45 = 575, so x
            // goes up to 287. Wherever in that stretch the cursor is, the item is the last one
            // laid.
            item.kind = kind;
            item.where = zone;
            if (kind == Twenties)
                item.piece =
                    state_.heapTwenties[static_cast<std::size_t>(zone)][static_cast<std::size_t>(n - 1)];
        }
        return item;
    }
    // Outside the frame nothing can be picked, even where the cell ranges below reach slightly
    // beyond it, as at y 10 to 24.
    if (zone != kZoneStock)
        return item;
    std::int32_t kind = -1, spot = -1;
    if (235 <= x && x < 440 && 10 <= y && y < 150) {
        // Four columns of 51.25 pixels by two rows of 70, scaled up to keep whole numbers. The
        // point (300, 100) gives column 260 / 205 = 1 and row 180 / 140 = 1, so cell 5, which is
        // spot 4. Both cells of the last column belong to the lone spot 6, hence the renumbering
        // of the second row.
        const std::int32_t cell = (4 * x - 940) / 205 + 4 * ((2 * y - 20) / 140);
        kind = Hundreds;
        spot = cell == 3 || cell == 7 ? 6 : cell >= 4 ? cell - 1 : cell;
    } else if (14 < x && x < 200 && 9 < y && y < 135) {
        kind = Twenties;
        // Three by three cells, about 61.7 by 41.7 pixels: (100, 60) gives row 150 / 125 = 1 and
        // column 255 / 185 = 1, so spot 4.
        spot = 3 * ((3 * y - 30) / 125) + (3 * x - 45) / 185;
    } else if (474 < x && x <= 624 && 9 < y && y < 155) {
        // Only even cells hold a unit. At y 20, x 600 gives cell 2 and so spot 1, while x 550
        // gives cell 1 and finds nothing.
        const std::int32_t cell = 3 * ((3 * y - 30) / 145) + (3 * x - 1425) / 150;
        if (cell % 2 != 0)
            return item;
        kind = Units;
        spot = cell / 2;
    }
    // The sign tests come first because kind and spot are used as indexes right after them.
    if (kind < 0 || spot < 0 || spot >= state_.counts[static_cast<std::size_t>(kind)] ||
        spot >= kCounts[static_cast<std::size_t>(kind)] || StockSpot(kind, spot) == 0)
        return item;
    item.kind = kind;
    item.where = spot;
    item.inStock = true;
    if (kind == Twenties)
        item.piece = state_.stockTwenties[static_cast<std::size_t>(spot)];
    return item;
}

// Compares squared distances, which order the spots as true distances would. On a tie the lower
// spot wins, since only a strictly smaller distance replaces the best.
std::int32_t PuzlTrib::NearestFreeSpot(std::int32_t kind, std::int32_t x, std::int32_t y) const {
    std::int32_t best = -1;
    std::int64_t bestDistance = 0;
    for (std::int32_t spot = 0; spot < kCounts[static_cast<std::size_t>(kind)]; ++spot) {
        if (StockSpot(kind, spot) != 0)
            continue;
        Point p;
        if (kind == Hundreds) {
            // Skips cell 3 of the four-column grid, so spots 3-5 start the second row and spot 6
            // becomes cell 7, at (415, 120). These points leave out the small shifts of
            // StockPosition.
            const std::int32_t g = spot < 3 ? spot : spot + 1;
            p = {265 + 50 * (g % 4), 45 + 75 * (g / 4)};
        } else if (kind == Twenties) {
            p = StockPosition(Twenties, spot);
        } else {
            p = {500 + 50 * (2 * spot % 3), 35 + 47 * (2 * spot / 3)};
        }
        const std::int64_t dx = x - p.x, dy = y - p.y;
        const std::int64_t distance = dx * dx + dy * dy;
        if (best < 0 || distance < bestDistance) {
            best = spot;
            bestDistance = distance;
        }
    }
    return best;
}

std::int32_t PuzlTrib::HeapValue(std::int32_t heap) const {
    const auto h = static_cast<std::size_t>(heap);
    return 100 * state_.heaps[Hundreds][h] + 20 * state_.heaps[Twenties][h] + state_.heaps[Units][h];
}

// ---- actions

void PuzlTrib::Play(const char* sound) {
    if (PuzzleHost* host = GetHost())
        host->PlaySound(PuzzleFolder("PuzlTrib").JoinPath(sound).GetText());
}

// With a good in hand the press lays it down and the item under the cursor is ignored; with an
// empty hand it takes the item, if there is one. The item must come from ItemAt on the current
// state, as its piece is the last of the heap's list.
void PuzlTrib::HeapAction(std::int32_t heap, const Item& item) {
    const auto h = static_cast<std::size_t>(heap);
    if (state_.held >= 0) {
        const std::int32_t kind = KindOfCode(state_.held);
        Play(kLaySounds[static_cast<std::size_t>(kind)]);
        std::int32_t& count = state_.heaps[static_cast<std::size_t>(kind)][h];
        // The old count is the index of the first free entry, so the list is written before the
        // count grows. With only nine distinct pieces the list cannot overflow.
        if (kind == Twenties)
            state_.heapTwenties[h][static_cast<std::size_t>(count)] = state_.held;
        ++count;
        state_.held = -1;
        return;
    }
    if (item.kind < 0)
        return;
    Play(kTakeSounds[static_cast<std::size_t>(item.kind)]);
    // Lowering the count is enough to remove a twenties piece: its list entry stays behind, but
    // lies beyond the count and is overwritten by the next one laid.
    --state_.heaps[static_cast<std::size_t>(item.kind)][h];
    state_.held = item.kind == Hundreds ? kHeldHundreds : item.kind == Units ? kHeldUnits : item.piece;
}

// A held good may be dropped anywhere in the stock zone and goes to the nearest free spot of its
// own kind, not necessarily the one it came from.
void PuzlTrib::StockAction(const Item& item, std::int32_t x, std::int32_t y) {
    if (state_.held < 0) {
        if (!item.inStock)
            return;
        Play(kTakeSounds[static_cast<std::size_t>(item.kind)]);
        StockSpot(item.kind, item.where) = 0;
        state_.held = item.kind == Hundreds ? kHeldHundreds : item.kind == Units ? kHeldUnits : item.piece;
        return;
    }
    const std::int32_t kind = KindOfCode(state_.held);
    // A held good has left its kind's stock, so a consistent state always has a free spot for it.
    const std::int32_t spot = NearestFreeSpot(kind, x, y);
    if (spot < 0)
        return;
    Play(kLaySounds[static_cast<std::size_t>(kind)]);
    StockSpot(kind, spot) = 1;
    // A twenties piece may return to another spot, so the spot must record which piece it now
    // holds for drawing and picking.
    if (kind == Twenties)
        state_.stockTwenties[static_cast<std::size_t>(spot)] = state_.held;
    state_.held = -1;
}

// ---- drawing

std::vector<PuzlTrib::Glyph> PuzlTrib::ValueGlyphs(std::int32_t value, const Point& anchor) {
    std::vector<Glyph> glyphs;
    // Decimal digits from the hundreds down, leading zeros left out.
    for (std::int32_t k = 0, power = 100; k < 3; ++k, power /= 10)
        if (value >= power)
            glyphs.push_back({true, value / power % 10, anchor.x + 40 + 12 * k, anchor.y + 80});
    // Four-hundreds, twenties and units symbols on a grid of ten columns, slightly jittered.
    const std::array<std::int32_t, 3> symbols = {value / 400, value % 400 / 20, value % 20};
    // The position runs on across the three kinds, so the symbols follow each other without gaps
    // and start a new line after every ten.
    std::int32_t t = 0;
    for (std::int32_t kind = 0; kind < 3; ++kind)
        for (std::int32_t i = 0; i < symbols[static_cast<std::size_t>(kind)]; ++i, ++t) {
            const std::int32_t c = t % 10, d = t / 10, j = (7 * c + d) % 3;
            glyphs.push_back({false, 2 - kind, anchor.x - 1 + 12 * c + j, anchor.y - 1 + 25 * d + j});
        }
    return glyphs;
}

void PuzlTrib::DrawValue(std::int32_t value, const Point& anchor) {
    for (const Glyph& g : ValueGlyphs(value, anchor))
        DrawSprite(g.digit ? digits_[static_cast<std::size_t>(g.bank)]
                           : numbers_[static_cast<std::size_t>(g.bank)],
                   g.x, g.y, 0);
}

// Later sprites cover earlier ones, so the held good comes last to stay above everything. Within a
// heap the goods go from left to right, which leaves the last one, the one that can be taken, on
// top.
void PuzlTrib::Draw(std::int32_t x, std::int32_t y) {
    if (GetDisplay() == nullptr)
        return;
    DrawBackground();
    for (std::int32_t kind = Hundreds; kind <= Units; ++kind)
        for (std::int32_t spot = 0; spot < kCounts[static_cast<std::size_t>(kind)]; ++spot) {
            if (StockSpot(kind, spot) == 0)
                continue;
            const Point p = StockPosition(kind, spot);
            // Each twenties piece has its own picture, found by its number, while all hundreds
            // share bank 9 and all units bank 10.
            const std::int32_t code = kind == Hundreds ? kHeldHundreds
                                      : kind == Units  ? kHeldUnits
                                                       : state_.stockTwenties[static_cast<std::size_t>(spot)];
            DrawSprite(GoodsBank(code), p.x, p.y, 0);
        }
    for (std::size_t heap = 0; heap < kHeaps; ++heap)
        for (std::int32_t kind = Hundreds; kind <= Units; ++kind) {
            const Row& row = kRows[heap][static_cast<std::size_t>(kind)];
            const std::int32_t n = state_.heaps[static_cast<std::size_t>(kind)][heap];
            const std::int32_t step = RowStep(row, n);
            for (std::int32_t i = 0; i < n; ++i) {
                const std::int32_t code = kind == Hundreds ? kHeldHundreds
                                          : kind == Units
                                              ? kHeldUnits
                                              : state_.heapTwenties[heap][static_cast<std::size_t>(i)];
                DrawSprite(GoodsBank(code), row.x0 + i * step, row.y, 0);
            }
        }
    for (std::int32_t heap = 0; heap < kHeaps; ++heap)
        DrawValue(HeapValue(heap), kValueAnchors[static_cast<std::size_t>(heap)]);
    if (state_.held >= 0)
        DrawSprite(GoodsBank(state_.held), x, y, 0);
}

// ---- a frame

bool PuzlTrib::Run(std::int32_t x, std::int32_t y, std::int32_t buttons) {
    // Drawing first means that a press shows its effect in the next frame. The winning good is
    // thus seen in its heap before the win is noticed.
    Draw(x, y);
    // Only the change from up to down counts, so holding the button does not take and lay a good
    // in turn on every frame.
    const bool press = (buttons & 1) != 0 && previousButton_ == 0;
    previousButton_ = static_cast<std::uint8_t>(buttons & 1);
    PuzzleHost* host = GetHost();
    if (!solved_) {
        // Only the heaps count, not the hand: lifting a surplus unit off a heap can win while that
        // unit is still held.
        if (HeapValue(0) == kSolution[0] && HeapValue(1) == kSolution[1] && HeapValue(2) == kSolution[2]) {
            Play("sound\\win.wav");
            SetVariable("TributOk", 1);
            solved_ = true;
            solveTime_ = host != nullptr ? host->GameTime() : 0;
            return true;
        }
        const std::int32_t zone = ZoneAt(x, y);
        const Item item = ItemAt(x, y);
        if (zone < 0) {
            SetCursor(kCursorLeave);
        } else if (state_.held >= 0) {
            SetCursor(kHolding);
        } else if (item.kind >= 0) {
            SetCursor(kCursorHand);
        } else {
            SetCursor(kCursorArrow);
            // A heap's label appears only with an empty hand and no good under the cursor; heap 2
            // uses message 72.
            if (zone < kHeaps) {
                const Point& anchor = kLabelAnchors[static_cast<std::size_t>(zone)];
                DrawLabel(kFirstLabel + zone, anchor.x, anchor.y, false);
            }
        }
        if (press) {
            // A press outside the frame returns false even with a good in hand; the held code
            // stays in the state and is saved with it.
            if (zone < 0)
                return false;
            if (zone < kHeaps)
                HeapAction(zone, item);
            else
                StockAction(item, x, y);
        }
        return true;
    }
    // Once solved, input is ignored. Run keeps returning true while the winning sound plays and
    // until the game time is more than 2000 past the moment of solving, so the final picture stays
    // up even if the sound is short.
    if (host == nullptr)
        return false;
    if (host->IsSoundPlaying(PuzzleFolder("PuzlTrib").JoinPath("sound\\win.wav").GetText()))
        return true;
    return host->GameTime() - solveTime_ <= 2000;
}
