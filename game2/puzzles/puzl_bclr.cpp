/*
 * Moves numbered pieces between the shield, the big, side and green places, a counted pile and the
 * hand, all held in one State where -1 marks an empty spot. Enter loads the pictures and then the
 * state; each Run serves the script's hints, draws, and turns a fresh left press into a move
 * through HitTest and Act, with CursorFor showing beforehand what a press would do. Once
 * IsComplete finds every place matching kPlaces, Run takes no more moves and waits to close.
 * SaveState and LoadState carry the State, hand included, through a fixed block.
 */
#include "game2/puzzles/puzl_bclr.h"

#include "game2/puzzles/puzzle_slots.h"
#include "game2/script/le_bytes.h"

#include <cstdio>
#include <strings.h>

// The position serves both for drawing the piece and, on the shield, as the middle of its pick
// box. Entries 0 to 26 index State::shield, 27 to 29 State::big. No place wants a plain piece (5)
// or black (0), and only the middle big place wants the special piece (6).
const std::array<PuzlBclr::Place, PuzlBclr::kShieldPlaces + PuzlBclr::kBigPlaces> PuzlBclr::kPlaces = {{
    {191, 84, 3},  {190, 104, 3}, {188, 132, 1}, {189, 148, 1}, {202, 176, 4}, {203, 200, 4},
    {214, 161, 1}, {214, 175, 1}, {216, 190, 1}, {218, 212, 4}, {218, 235, 4}, {232, 211, 4},
    {231, 236, 4}, {294, 155, 1}, {295, 171, 1}, {308, 144, 3}, {308, 160, 3}, {308, 179, 3},
    {310, 197, 1}, {323, 134, 1}, {323, 144, 1}, {323, 161, 1}, {323, 178, 1}, {323, 195, 1},
    {335, 145, 4}, {336, 162, 4}, {336, 181, 4}, {180, 280, 2}, {200, 305, 6}, {225, 305, 4},
}};

namespace {

// The pot variables by colour number.
constexpr std::array<const char*, PuzlBclr::kPots> kPotVariables = {
    "PutTheBlackOnYou", "PutTheDBlueOnYou", "PutTheCBlueOnYou", "PutTheYellowOnYou", "PutTheRedOnYou"};

// The colour objects in the order they are tried, with their pots.
struct ColourObject {
    const char* name;
    std::int32_t pot;
};
constexpr std::array<ColourObject, 5> kColourObjects = {{
    {"COLO_ROUGE", 4},
    {"COLO_NOIR", 0},
    {"COLO_JAUNE", 3},
    {"COLO_BLEU_FONCE", 1},
    {"COLO_BLEU_CLAIR", 2},
}};

// Equal to kCursorNone, so where a held piece is refused no cursor shows, just the piece itself.
constexpr std::int32_t kRefused = 18;
// The counter values that trigger the first and second hint; Run then moves the counter on to 6 or
// 8.
constexpr std::int32_t kHintAsked = 5;
constexpr std::int32_t kSecondHintAsked = 7;
constexpr std::int32_t kMaxPile = 64;

// Block offsets.
constexpr std::size_t kShieldAt = 8;
// The 27 shield entries of four bytes start at 8 and end here: 8 + 108 = 116. The last field, at
// 152, closes the block at 156, which must equal kStateSize.
constexpr std::size_t kBigAt = 116;
constexpr std::size_t kHeldKindAt = 128;
constexpr std::size_t kHeldPieceAt = 132;
constexpr std::size_t kSideAt = 136;
constexpr std::size_t kGreenAt = 144;
constexpr std::size_t kPileAt = 148;
constexpr std::size_t kHintAt = 152;

// The squares are taken in 64 bits so they cannot overflow. The rim is outside: for radius 36, a
// point exactly 36 away gives 1296 < 1296, which is false.
bool InCircle(std::int32_t x, std::int32_t y, std::int32_t cx, std::int32_t cy, std::int32_t r) {
    const std::int64_t dx = x - cx, dy = y - cy;
    return dx * dx + dy * dy < std::int64_t(r) * r;
}

bool InPotArea(std::int32_t x, std::int32_t y) {
    return 475 < x && x < 555 && 252 < y && y < 428;
}

bool InRange(std::int32_t v, std::int32_t low, std::int32_t high) {
    return v >= low && v <= high;
}

// Copies without any range check and reads the full kStateSize bytes. CheckState therefore reads
// into a scratch State and judges that, leaving the live one alone.
void ReadState(const std::uint8_t* p, PuzlBclr::State& s) {
    for (std::size_t i = 0; i < s.pots.size(); ++i)
        s.pots[i] = p[i];
    for (std::size_t i = 0; i < s.shield.size(); ++i)
        s.shield[i] = GetLe32(p + kShieldAt + 4 * i);
    for (std::size_t i = 0; i < s.big.size(); ++i)
        s.big[i] = GetLe32(p + kBigAt + 4 * i);
    s.heldKind = GetLe32(p + kHeldKindAt);
    s.heldPiece = GetLe32(p + kHeldPieceAt);
    s.side[0] = GetLe32(p + kSideAt);
    s.side[1] = GetLe32(p + kSideAt + 4);
    s.green = GetLe32(p + kGreenAt);
    s.pile = GetLe32(p + kPileAt);
    s.hintStep = GetLe32(p + kHintAt);
}

} // namespace

PuzlBclr::PuzlBclr() {
    SetStartingState();
}

PuzlBclr::~PuzlBclr() {
    // Leave runs again on destruction and calls the host, so a host given to Init has to outlive
    // the puzzle.
    PuzlBclr::Leave();
}

// The pile of 27 matches the number of shield places. Two plain big pieces and the special one
// make three, as many as the big places need once the plain pair is painted.
void PuzlBclr::SetStartingState() {
    state_ = State{};
    state_.shield.fill(-1);
    state_.big.fill(-1);
    state_.heldKind = HeldNothing;
    state_.heldPiece = -1;
    state_.side = {kPlain, kPlain};
    state_.green = kSpecial;
    state_.pile = 27;
    state_.hintStep = 0;
}

// ---- the block

void PuzlBclr::SaveState(std::uint8_t* p) const {
    // Offsets 5 to 7 belong to no field; clearing the block first gives them a fixed value, so
    // equal states produce equal blocks.
    for (std::size_t i = 0; i < kStateSize; ++i)
        p[i] = 0;
    for (std::size_t i = 0; i < state_.pots.size(); ++i)
        p[i] = state_.pots[i];
    for (std::size_t i = 0; i < state_.shield.size(); ++i)
        PutLe32(p + kShieldAt + 4 * i, state_.shield[i]);
    for (std::size_t i = 0; i < state_.big.size(); ++i)
        PutLe32(p + kBigAt + 4 * i, state_.big[i]);
    PutLe32(p + kHeldKindAt, state_.heldKind);
    PutLe32(p + kHeldPieceAt, state_.heldPiece);
    PutLe32(p + kSideAt, state_.side[0]);
    PutLe32(p + kSideAt + 4, state_.side[1]);
    PutLe32(p + kGreenAt, state_.green);
    PutLe32(p + kPileAt, state_.pile);
    PutLe32(p + kHintAt, state_.hintStep);
}

void PuzlBclr::LoadState(const std::uint8_t* source) {
    if (source == nullptr) {
        SetStartingState();
        // On a first visit the pots follow the script's variables; later the block's own bytes
        // count. TakeColour sets both, which keeps them in step.
        for (std::size_t pot = 0; pot < kPotVariables.size(); ++pot)
            state_.pots[pot] = GetVariable(kPotVariables[pot]) != 0 ? 1 : 0;
        return;
    }
    ReadState(source, state_);
}

bool PuzlBclr::CheckState(const std::uint8_t* block, std::size_t length) const {
    if (!PuzlBase::CheckState(block, length) || block == nullptr)
        return false;
    State s;
    ReadState(block, s);
    // Piece numbers index the sprite banks unchecked when drawn. Small pieces have six banks, so 5
    // is the highest allowed here; big ones have seven, so the next loop accepts 6 as well.
    for (const std::int32_t piece : s.shield)
        if (!InRange(piece, -1, kPlain))
            return false;
    for (const std::int32_t piece : {s.big[0], s.big[1], s.big[2], s.side[0], s.side[1], s.green})
        if (!InRange(piece, -1, kSpecial))
            return false;
    // An empty hand must carry piece -1, and an unknown kind is refused, since DrawHeld and Act
    // rely on kind and piece agreeing.
    const bool held = s.heldKind == HeldNothing ? s.heldPiece == -1
                      : s.heldKind == HeldSmall ? InRange(s.heldPiece, 0, kPlain)
                      : s.heldKind == HeldBig   ? InRange(s.heldPiece, 0, kSpecial)
                                                : false;
    return held && InRange(s.pile, 0, kMaxPile);
}

// ---- opening and closing

bool PuzlBclr::Enter(const std::uint8_t* block) {
    const MbString folder = PuzzleFolder("PuzlBclr");
    if (PuzzleHost* host = GetHost())
        host->PlayMusic("bouclier", true, true, true, -1);
    Load(folder.JoinPath("bg.jpg").GetText());
    SetCursor(0);
    char name[400];
    // Builds names such as smallp3.spr. The number in the name is the piece or pot number, so a
    // bank's index can be taken straight from the State.
    auto load = [&](SprBank& bank, const char* base, std::int32_t n) {
        std::snprintf(name, sizeof(name), "%s%d.spr", folder.JoinPath(base).GetText(), static_cast<int>(n));
        return bank.Load(name);
    };
    for (std::size_t n = 0; n < small_.size(); ++n)
        if (!load(small_[n], "smallp", static_cast<std::int32_t>(n)))
            return false;
    for (std::size_t n = 0; n < bigBanks_.size(); ++n)
        if (!load(bigBanks_[n], "bigp", static_cast<std::int32_t>(n)))
            return false;
    for (std::size_t n = 0; n < potBanks_.size(); ++n)
        if (!load(potBanks_[n], "pal", static_cast<std::int32_t>(n)))
            return false;
    // Each of these three spots has its own picture for each of the seven big pieces, placep00.spr
    // to placep26.spr; set 2 is the green place.
    const std::array<const char*, 3> sides = {"placep0", "placep1", "placep2"};
    for (std::size_t set = 0; set < sideBanks_.size(); ++set)
        for (std::size_t n = 0; n < sideBanks_[set].size(); ++n)
            if (!load(sideBanks_[set][n], sides[set], static_cast<std::int32_t>(n)))
                return false;
    std::snprintf(name, sizeof(name), "%s.spr", folder.JoinPath("bouclier").GetText());
    if (!shieldBank_.Load(name))
        return false;
    LoadState(block);
    // Counts the button as already down, so a click still held from opening the puzzle has to be
    // released before a press registers.
    previousButton_ = 1;
    // The block holds no solved flag; a finished shield loaded from it is recognised again by the
    // next Run, which plays the win sound anew.
    solved_ = false;
    return true;
}

void PuzlBclr::UnloadAll() {
    for (SprBank& bank : small_)
        bank.Unload();
    for (SprBank& bank : bigBanks_)
        bank.Unload();
    for (SprBank& bank : potBanks_)
        bank.Unload();
    for (auto& set : sideBanks_)
        for (SprBank& bank : set)
            bank.Unload();
    shieldBank_.Unload();
    // This one releases the inherited picture that Enter loaded from bg.jpg.
    Unload();
}

void PuzlBclr::Leave() {
    if (PuzzleHost* host = GetHost())
        host->ClearMusic(true);
    SetCursor(0);
    UnloadAll();
}

// ---- the rules

std::int32_t PuzlBclr::PotAt(std::int32_t y) {
    // Bands of 35 lines: y 300 is pot 1, y 400 is pot 4. Any y gives some pot, so the answer means
    // something only inside InPotArea, which HitTest checks before reporting ZonePots.
    return y < 288 ? 0 : y < 323 ? 1 : y < 358 ? 2 : y < 393 ? 3 : 4;
}

std::int32_t PuzlBclr::BigPlaceAt(std::int32_t x) {
    // The result is 0 to 2 for any x, which lets CursorFor index the big places before it has
    // looked at the zone.
    return x < 180 ? 0 : x < 212 ? 1 : 2;
}

// The order of the tests decides overlaps. Point (200, 230) lies in both the shield circle and the
// big rectangle and counts as shield; (20, 100) is within the outer margin but belongs to the
// green zone's side arm. An unavailable pot is no zone at all.
std::int32_t PuzlBclr::HitTest(std::int32_t x, std::int32_t y) const {
    if (InCircle(x, y, 247, 140, 115))
        return ZoneShield;
    if (143 < x && x < 235 && 217 < y && y < 350)
        return ZoneBig;
    if (InPotArea(x, y) && state_.pots[static_cast<std::size_t>(PotAt(y))] != 0)
        return ZonePots;
    if (InCircle(x, y, 428, 33, 36))
        return ZonePile;
    if (InCircle(x, y, 565, 150, 50))
        return ZoneSide;
    if (InCircle(x, y, 28, 33, 50) || (15 < x && x < 60 && y < 195) || (25 < y && y < 60 && x < 175))
        return ZoneGreen;
    if (x < 26 || x > 614 || y < 26 || y > 454)
        return ZoneOutside;
    return ZoneNone;
}

// The pick box reaches 4 to each side and 9 up and down, so neighbours can overlap. At (323, 139)
// both place 19 and place 20 match; the lower number wins, but once 19 is filled a search for an
// empty place finds 20.
std::int32_t PuzlBclr::ShieldPlaceAt(std::int32_t x, std::int32_t y, bool occupied) const {
    for (std::int32_t n = 0; n < kShieldPlaces; ++n) {
        const Place& place = kPlaces[static_cast<std::size_t>(n)];
        const std::int32_t dx = place.x - x, dy = place.y - y;
        if (dx > -5 && dx < 5 && dy > -10 && dy < 10 &&
            (state_.shield[static_cast<std::size_t>(n)] >= 0) == occupied)
            return n;
    }
    return -1;
}

// Has to agree with Act: the hand where a press would take or paint a piece, the arrow where it
// would put one down or there is nothing to take, and kRefused where the held piece has no use. A
// change to the rules in one belongs in the other too.
std::int32_t PuzlBclr::CursorFor(std::int32_t zone, std::int32_t x, std::int32_t y) const {
    const State& s = state_;
    const bool sideOccupied = s.side[0] >= 0 || s.side[1] >= 0;
    const bool sideEmpty = s.side[0] < 0 || s.side[1] < 0;
    const bool bigOccupied = s.big[static_cast<std::size_t>(BigPlaceAt(x))] >= 0;
    if (zone == ZoneOutside)
        return kCursorLeave;
    if (s.heldKind == HeldNothing) {
        switch (zone) {
        case ZoneGreen:
            return s.green >= 0 ? kCursorHand : kCursorArrow;
        case ZoneShield:
            return ShieldPlaceAt(x, y, true) >= 0 ? kCursorHand : kCursorArrow;
        case ZoneBig:
            return bigOccupied ? kCursorHand : kCursorArrow;
        case ZoneSide:
            return sideOccupied ? kCursorHand : kCursorArrow;
        case ZonePile:
            return s.pile > 0 ? kCursorHand : kCursorArrow;
        default:
            return kCursorArrow;
        }
    }
    if (s.heldKind == HeldSmall) {
        switch (zone) {
        case ZoneShield:
            return ShieldPlaceAt(x, y, false) >= 0 ? kCursorArrow : kRefused;
        case ZonePile:
            // The pile is a mere count of plain pieces, so a painted one could not keep its colour
            // there.
            return s.heldPiece == kPlain ? kCursorArrow : kRefused;
        case ZonePots:
            return kCursorHand;
        default:
            return kRefused;
        }
    }
    switch (zone) {
    case ZoneGreen:
        return s.green < 0 ? kCursorArrow : kRefused;
    case ZoneBig:
        return bigOccupied ? kRefused : kCursorArrow;
    case ZoneSide:
        return sideEmpty ? kCursorArrow : kRefused;
    case ZonePots:
        return s.heldPiece == kSpecial ? kRefused : kCursorHand;
    default:
        return kRefused;
    }
}

bool PuzlBclr::IsComplete() const {
    for (std::size_t n = 0; n < kPlaces.size(); ++n) {
        // Places past the 27th read the big pieces: n = 28 compares big[1] with 6. An empty place
        // holds -1, which no entry wants, so it fails the comparison as well.
        const std::int32_t piece = n < kShieldPlaces ? state_.shield[n] : state_.big[n - kShieldPlaces];
        if (piece != kPlaces[n].wanted)
            return false;
    }
    return true;
}

void PuzlBclr::Hint(std::int32_t step) {
    State& s = state_;
    // Limits how many changes one hint makes. The stages below run in order, mistakes first and
    // gaps after, and the method returns as soon as the budget is used up.
    std::int32_t budget = step == 0 ? 15 : 10;
    // A hint uses only colours whose pot is available. The range test also keeps the special
    // piece, 6, from being used as a pot index.
    auto available = [&s](std::int32_t colour) {
        return colour >= 0 && colour < kPots && s.pots[static_cast<std::size_t>(colour)] != 0;
    };
    // The first, second side place and the green place.
    const std::array<std::int32_t*, 3> sides = {&s.side[0], &s.side[1], &s.green};

    // 1. Wrong pieces on the shield.
    for (std::size_t n = 0; n < kShieldPlaces; ++n) {
        const std::int32_t wanted = kPlaces[n].wanted;
        if (s.shield[n] >= 0 && s.shield[n] != wanted && available(wanted)) {
            // The wrong piece is replaced where it lies, so neither the pile nor the hand changes.
            s.shield[n] = wanted;
            if (--budget == 0)
                return;
        }
    }
    // 2. Wrong big pieces; the special piece is fetched from where it lies.
    for (std::size_t n = 0; n < kBigPlaces; ++n) {
        const std::int32_t wanted = kPlaces[kShieldPlaces + n].wanted;
        const std::int32_t had = s.big[n];
        if (had < 0 || had == wanted || !(available(wanted) || wanted == kSpecial))
            continue;
        s.big[n] = wanted;
        if (wanted == kSpecial) {
            std::int32_t* where = nullptr;
            for (std::size_t m = 0; m < kBigPlaces && where == nullptr; ++m)
                if (m != n && s.big[m] == kSpecial)
                    where = &s.big[m];
            for (std::int32_t* side : sides)
                if (where == nullptr && *side == kSpecial)
                    where = side;
            // Completes a swap. With 4 in big place 1 and the special piece on the green place,
            // big place 1 becomes 6 and the green place receives the 4.
            if (where != nullptr)
                *where = had;
        }
        if (--budget == 0)
            return;
    }
    // 3. Big place 0 filled, a side place's plain piece taken for it.
    if (s.big[0] < 0 && available(kPlaces[kShieldPlaces].wanted)) {
        for (std::int32_t* side : sides) {
            // Painted pieces qualify as well as plain ones; the special piece is passed over
            // because big place 1 needs it. If no spot offers a piece, big place 0 stays empty.
            if (*side >= 0 && *side != kSpecial) {
                *side = -1;
                s.big[0] = kPlaces[kShieldPlaces].wanted;
                if (--budget == 0)
                    return;
                break;
            }
        }
    }
    // 4. Empty shield places, their pieces from the pile or else the hand.
    for (std::size_t n = 0; n < kShieldPlaces; ++n) {
        const std::int32_t wanted = kPlaces[n].wanted;
        if (s.shield[n] >= 0 || !available(wanted))
            continue;
        s.shield[n] = wanted;
        if (s.pile > 0) {
            --s.pile;
        } else {
            s.heldKind = HeldNothing;
            s.heldPiece = -1;
        }
        if (--budget == 0)
            return;
    }
    // 5. The special piece into big place 1.
    if (s.big[1] != kSpecial) {
        // Clears the special piece's old spot before it is placed again. Stage 2 has already
        // replaced any other piece in big place 1, so that place is empty by now and nothing is
        // overwritten.
        bool taken = false;
        for (std::int32_t* side : sides)
            if (!taken && *side == kSpecial) {
                *side = -1;
                taken = true;
            }
        if (!taken)
            for (std::int32_t& big : s.big)
                if (big == kSpecial)
                    big = -1;
        s.big[1] = kSpecial;
        if (--budget == 0)
            return;
    }
    // 6. Big place 2 filled, a side place emptied for it.
    if (s.big[2] < 0 && available(kPlaces[kShieldPlaces + 2].wanted)) {
        for (std::int32_t* side : sides)
            if (*side >= 0) {
                *side = -1;
                break;
            }
        s.big[2] = kPlaces[kShieldPlaces + 2].wanted;
    }
    // 7. The hint never finishes the shield.
    s.shield[0] = -1;
    ++s.pile;
}

// ---- a frame

void PuzlBclr::Play(const char* sound) {
    if (PuzzleHost* host = GetHost())
        host->PlaySound(PuzzleFolder("PuzlBclr").JoinPath(sound).GetText());
}

void PuzlBclr::Draw() {
    if (GetDisplay() == nullptr)
        return;
    DrawBackground();
    for (std::size_t pot = 0; pot < potBanks_.size(); ++pot)
        if (state_.pots[pot] != 0)
            DrawSprite(potBanks_[pot], 320, 240, 0);
    const std::array<std::int32_t, 3> sides = {state_.side[0], state_.side[1], state_.green};
    for (std::size_t set = 0; set < sides.size(); ++set)
        if (sides[set] >= 0)
            DrawSprite(sideBanks_[set][static_cast<std::size_t>(sides[set])], 320, 240, 0);
    for (std::size_t n = 0; n < kBigPlaces; ++n)
        if (state_.big[n] >= 0) {
            const Place& place = kPlaces[kShieldPlaces + n];
            DrawSprite(bigBanks_[static_cast<std::size_t>(state_.big[n])], place.x, place.y, 0);
        }
    // Drawn after the big pieces, so it covers them where they meet, and before the small pieces,
    // which would otherwise vanish beneath it.
    DrawSprite(shieldBank_, 320, 240, 0);
    for (std::size_t n = 0; n < kShieldPlaces; ++n)
        if (state_.shield[n] >= 0)
            DrawSprite(small_[static_cast<std::size_t>(state_.shield[n])], kPlaces[n].x, kPlaces[n].y, 0);
}

// Run calls this after Draw so that the held piece lies over the scene. The piece number is used
// as an index directly, so a kind other than HeldNothing needs a valid piece.
void PuzlBclr::DrawHeld(std::int32_t x, std::int32_t y) {
    if (state_.heldKind == HeldSmall)
        DrawSprite(small_[static_cast<std::size_t>(state_.heldPiece)], x, y, 0);
    else if (state_.heldKind == HeldBig)
        DrawSprite(bigBanks_[static_cast<std::size_t>(state_.heldPiece)], x, y, 0);
}

void PuzlBclr::TakeColour(const char* object, std::int32_t x, std::int32_t y, bool press) {
    PuzzleHost* host = GetHost();
    if (host != nullptr)
        SetObjectCursor(1, host->SelectedObjectId());
    // Without a press on the pots only the cursor changes. A press anywhere in the area will do,
    // because the object's name and not the position chooses the pot.
    if (!press || !InPotArea(x, y))
        return;
    for (const ColourObject& colour : kColourObjects) {
        const char* variable = kPotVariables[static_cast<std::size_t>(colour.pot)];
        // A pot that is already filled is passed over, so its colour object stays selected and is
        // not used up.
        if (GetVariable(variable) != 0 || strcasecmp(object, colour.name) != 0)
            continue;
        SetVariable(variable, 1);
        state_.pots[static_cast<std::size_t>(colour.pot)] = 1;
        if (host != nullptr)
            host->RemoveSelectedObject();
        return;
    }
}

void PuzlBclr::Act(std::int32_t zone, std::int32_t x, std::int32_t y) {
    State& s = state_;
    switch (zone) {
    case ZoneGreen:
        // As in the other zones, the move goes one way only: a full hand puts down into an empty
        // place, an empty hand takes from an occupied one, and anything else leaves the state as
        // it is.
        if (s.heldKind == HeldBig && s.green < 0) {
            Play("sound\\dp_green.wav");
            s.green = s.heldPiece;
            s.heldKind = HeldNothing;
            s.heldPiece = -1;
        } else if (s.heldKind == HeldNothing && s.green >= 0) {
            Play("sound\\dg_green.wav");
            s.heldKind = HeldBig;
            s.heldPiece = s.green;
            s.green = -1;
        }
        break;
    case ZoneSide:
        if (s.heldKind == HeldBig) {
            Play("sound\\dp_white.wav");
            // Putting down tries the second side place first, while taking tries the first one
            // first. With both empty, a piece lands in side[1]; with both full, side[0] is the one
            // picked up.
            for (std::int32_t* side : {&s.side[1], &s.side[0]})
                if (*side < 0) {
                    *side = s.heldPiece;
                    s.heldKind = HeldNothing;
                    s.heldPiece = -1;
                    break;
                }
        } else if (s.heldKind == HeldNothing) {
            Play("sound\\dg_white.wav");
            for (std::int32_t* side : {&s.side[0], &s.side[1]})
                if (*side >= 0) {
                    s.heldKind = HeldBig;
                    s.heldPiece = *side;
                    *side = -1;
                    break;
                }
        }
        break;
    case ZonePile:
        // A painted small piece matches neither branch, so the press does nothing and the piece
        // must go to the shield or be repainted.
        if (s.heldKind == HeldSmall && s.heldPiece == kPlain) {
            Play("sound\\dp_small.wav");
            s.heldKind = HeldNothing;
            s.heldPiece = -1;
            ++s.pile;
        } else if (s.heldKind == HeldNothing && s.pile > 0) {
            Play("sound\\dg_small.wav");
            s.heldKind = HeldSmall;
            s.heldPiece = kPlain;
            --s.pile;
        }
        break;
    case ZoneBig: {
        // A reference into the state, so the assignments below change the place itself; x alone
        // tells which of the three it is.
        std::int32_t& place = s.big[static_cast<std::size_t>(BigPlaceAt(x))];
        if (s.heldKind == HeldBig && place < 0) {
            Play("sound\\dp_big.wav");
            place = s.heldPiece;
            s.heldKind = HeldNothing;
            s.heldPiece = -1;
        } else if (s.heldKind == HeldNothing && place >= 0) {
            Play("sound\\dg_big.wav");
            s.heldKind = HeldBig;
            s.heldPiece = place;
            place = -1;
        }
        break;
    }
    case ZoneShield:
        if (s.heldKind == HeldNothing) {
            // An empty hand looks for an occupied place; with a small piece held, the same search
            // below asks for an empty one. A big piece matches neither branch.
            const std::int32_t n = ShieldPlaceAt(x, y, true);
            if (n >= 0) {
                Play("sound\\dg_boucl.wav");
                s.heldKind = HeldSmall;
                s.heldPiece = s.shield[static_cast<std::size_t>(n)];
                s.shield[static_cast<std::size_t>(n)] = -1;
            }
        } else if (s.heldKind == HeldSmall) {
            const std::int32_t n = ShieldPlaceAt(x, y, false);
            if (n >= 0) {
                Play("sound\\dp_boucl.wav");
                s.shield[static_cast<std::size_t>(n)] = s.heldPiece;
                s.heldKind = HeldNothing;
                s.heldPiece = -1;
            }
        }
        break;
    case ZonePots: {
        const std::int32_t pot = PotAt(y);
        // Painting just renumbers the held piece: a plain 5 dipped at y 400 becomes 4. Painted
        // pieces can be dipped again, but the special one takes no colour.
        if (s.heldKind != HeldNothing && s.heldPiece != kSpecial &&
            s.pots[static_cast<std::size_t>(pot)] != 0) {
            Play("sound\\palette.wav");
            s.heldPiece = pot;
        }
        break;
    }
    default:
        break;
    }
}

bool PuzlBclr::Run(std::int32_t x, std::int32_t y, std::int32_t buttons) {
    // 1. The hints the script asks for: the counter's steps run in order on its updated value.
    std::int32_t asked = GetVariable("AideBouclier");
    if (asked == -1) {
        asked = 0;
        SetVariable("AideBouclier", asked);
    }
    if (asked == 0 || asked == 2) {
        ++asked;
        SetVariable("AideBouclier", asked);
    }
    // The kept hintStep lets each hint run once and in order, across visits too: a counter of 7
    // does nothing while the first hint is still due.
    if ((state_.hintStep == 0 && asked == kHintAsked) ||
        (state_.hintStep == 1 && asked == kSecondHintAsked)) {
        Hint(state_.hintStep);
        ++state_.hintStep;
        SetVariable("AideBouclier", asked + 1);
    }
    // 2. Drawing.
    Draw();
    // 3. A fresh press.
    const bool press = (buttons & 1) != 0 && previousButton_ == 0;
    previousButton_ = static_cast<std::uint8_t>(buttons & 1);
    // 4. Solved.
    PuzzleHost* host = GetHost();
    // A move made by Act at the end of one frame is tested here in the next, after Draw, so the
    // finished shield is on the screen before the win sound starts.
    if (!solved_ && IsComplete()) {
        solved_ = true;
        Play("sound\\win.wav");
        SetVariable("BouclierOk", 1);
        solveTime_ = host != nullptr ? host->GameTime() : 0;
    }
    if (!solved_) {
        DrawHeld(x, y);
        const char* object = host != nullptr ? host->SelectedObject() : nullptr;
        // A selected colour object takes over the frame: pieces cannot be moved and a press at the
        // edge does not close the puzzle until the object is used or deselected.
        if (object != nullptr && strncasecmp(object, "COLO_", 5) == 0) {
            TakeColour(object, x, y, press);
            return true;
        }
        const std::int32_t zone = HitTest(x, y);
        SetCursor(CursorFor(zone, x, y));
        if (press) {
            // Leaving with a piece in the hand loses nothing, since the hand is part of the saved
            // block.
            if (zone == ZoneOutside)
                return false;
            Act(zone, x, y);
        }
        return true;
    }
    // 6. Solved: open while the win sound plays and two seconds after.
    if (host == nullptr)
        return false;
    // The path must be built just as Play builds it, because the host is asked about the sound by
    // that name.
    if (host->IsSoundPlaying(PuzzleFolder("PuzlBclr").JoinPath("sound\\win.wav").GetText()))
        return true;
    // The time counts from the moment the win was noticed and the sound requested. A sound of 1500
    // ms therefore leaves the puzzle open for about 2000 ms in all.
    return host->GameTime() - solveTime_ <= 2000;
}
