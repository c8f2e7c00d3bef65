/*
 * Moves the game modules' state into and out of a save payload through one table of writer and
 * reader pairs, indexed like the block sizes. Writing zeroes the payload, then runs each writer at
 * its block's offset. Loading takes two steps: the check looks at the raw bytes without changing
 * game state, and only after it may the readers overwrite that state, as the read loop tests
 * nothing itself. The load list takes a shorter path, copying the first five blocks into variables
 * of its own.
 */
#include "game1/menus/tol_savegame_blocks.h"

#include "engine/base/report.h"
#include "engine/media/spr_format.h"
#include "engine/media/tol_spw.h"
#include "game1/dialogue/tol_dial_save.h"
#include "game1/puzzles/pz_saved.h"
#include "game1/scene/defname.h"
#include "game1/scene/interp.h"
#include "game1/scene/inventaire.h"
#include "game1/scene/tol_wam.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <span>

TolSaveHeader TolSaveGame_Header;
TolSaveListHeader TolSaveGame_ListHeader;

namespace {

using Velkgen::SprReadInt32;
using Velkgen::SprWriteInt32;

// Each function gets only the address of its block's first byte. No size is passed, so it must
// keep to the size in the table; the asserts below tie the owners' constants to it.
struct Block {
    void (*write)(std::uint8_t* out);
    void (*read)(const std::uint8_t* in);
};

void WriteTime(std::uint8_t* out, const SYSTEMTIME& t) {
    // The day of the week comes before the day, and ReadTime must list the members in this same
    // order. Eight words of 2 bytes fill the 16-byte time block.
    const std::uint16_t fields[8] = {t.wYear, t.wMonth,  t.wDayOfWeek, t.wDay,
                                     t.wHour, t.wMinute, t.wSecond,    t.wMilliseconds};
    for (std::uint16_t field : fields) {
        Velkgen::SprWriteWord(out, field);
        out += 2;
    }
}

SYSTEMTIME ReadTime(const std::uint8_t* in) {
    SYSTEMTIME t;
    std::uint16_t* fields[8] = {&t.wYear, &t.wMonth,  &t.wDayOfWeek, &t.wDay,
                                &t.wHour, &t.wMinute, &t.wSecond,    &t.wMilliseconds};
    for (std::uint16_t* field : fields) {
        *field = Velkgen::SprReadWord(in);
        in += 2;
    }
    return t;
}

void WriteFloat(std::uint8_t* out, float value) {
    // The bit pattern is stored, not a converted number, so a value comes back exactly: 1.0f is
    // 0x3F800000 and is written as 00 00 80 3F.
    SprWriteInt32(out, std::bit_cast<std::int32_t>(value));
}
float ReadFloat(const std::uint8_t* in) {
    return std::bit_cast<float>(SprReadInt32(in));
}

template <PzBlock B> constexpr Block Puzzle() {
    return {[](std::uint8_t* out) { pz_WriteBlock(B, out); },
            [](const std::uint8_t* in) { pz_ReadBlock(B, in); }};
}

TolSaveHeader& H() {
    return TolSaveGame_Header;
}

// The owners' writers and readers, in payload order.
const Block TolSaveGame_Blocks[kTolSaveGameBlockCount] = {
    {[](std::uint8_t* out) { std::memcpy(out, H().sceneName, kTolSaveSceneFieldSize); },
     [](const std::uint8_t* in) { std::memcpy(H().sceneName, in, kTolSaveSceneFieldSize); }},
    {Interp_WriteChapterBlock, Interp_ReadChapterBlock},
    {[](std::uint8_t* out) { SprWriteInt32(out, H().vueId); },
     [](const std::uint8_t* in) { H().vueId = SprReadInt32(in); }},
    {[](std::uint8_t* out) { WriteTime(out, H().saveTime); },
     [](const std::uint8_t* in) { H().saveTime = ReadTime(in); }},
    {[](std::uint8_t* out) { SprWriteInt32(out, H().thumbnail); },
     [](const std::uint8_t* in) { H().thumbnail = SprReadInt32(in); }},
    {Interp_WriteVariablesBlock, Interp_ReadVariablesBlock},
    {Interp_WriteFlagsBlock, Interp_ReadFlagsBlock},
    {Inventaire_WriteSlotsBlock, Inventaire_ReadSlotsBlock},
    {Inventaire_WriteCountBlock, Inventaire_ReadCountBlock},
    {[](std::uint8_t* out) { WriteFloat(out, H().yaw); },
     [](const std::uint8_t* in) { H().yaw = ReadFloat(in); }},
    {[](std::uint8_t* out) { WriteFloat(out, H().pitch); },
     [](const std::uint8_t* in) { H().pitch = ReadFloat(in); }},
    {[](std::uint8_t* out) { SprWriteInt32(out, H().music); },
     [](const std::uint8_t* in) { H().music = SprReadInt32(in); }},
    {Interp_WriteMusikScriptBlock, Interp_ReadMusikScriptBlock},
    {Inventaire_WriteBatonBlock, Inventaire_ReadBatonBlock},
    Puzzle<PzBlock::BatonFrame>(),
    Puzzle<PzBlock::BatonHeight>(),
    Puzzle<PzBlock::BatonStep>(),
    // The view animations' list is taken with its count, the block after it.
    {Velkgen::TolSpw_WriteStateBlock, [](const std::uint8_t*) {}},
    {Velkgen::TolSpw_WriteStateCount,
     [](const std::uint8_t* in) {
         // The list ends right where the count begins: block 18 starts at 18997, and 18997 - 12288
         // = 6709 is the start of block 17. The two blocks must stay adjacent, and the pointer
         // must lie inside a whole payload.
         Velkgen::TolSpw_ReadStateBlocks(in - Velkgen::kTolSpwStateBlockSize, in);
     }},
    {[](std::uint8_t* out) { SprWriteInt32(out, H().cursor); },
     [](const std::uint8_t* in) { H().cursor = SprReadInt32(in); }},
    Puzzle<PzBlock::Maya1State>(),
    Puzzle<PzBlock::Maya1Cells>(),
    Puzzle<PzBlock::Maya2State>(),
    Puzzle<PzBlock::Maya2Cells>(),
    Puzzle<PzBlock::Maya3State>(),
    Puzzle<PzBlock::Maya3Cells>(),
    Puzzle<PzBlock::Mode>(),
    Puzzle<PzBlock::Araig>(),
    Puzzle<PzBlock::TortueA>(),
    Puzzle<PzBlock::TortueB>(),
    Puzzle<PzBlock::Crane>(),
    Puzzle<PzBlock::Ogham>(),
    Puzzle<PzBlock::Croix>(),
    {[](std::uint8_t* out) {
         // A span of fixed extent needs a count equal to that extent, so the literal 1 holds only
         // while kTolDialRunningBlockSize is 1; the assert on kSaveBlockDialRunning below ties it
         // to the table.
         TolDial_WriteRunningBlock(std::span<std::uint8_t, kTolDialRunningBlockSize>(out, 1));
     },
     [](const std::uint8_t* in) {
         TolDial_ReadRunningBlock(std::span<const std::uint8_t, kTolDialRunningBlockSize>(in, 1));
     }},
    {[](std::uint8_t* out) {
         TolDial_WriteSujetListBlock(
             std::span<std::uint8_t, kTolDialSujetListBlockSize>(out, kTolDialSujetListBlockSize));
     },
     [](const std::uint8_t* in) {
         TolDial_ReadSujetListBlock(
             std::span<const std::uint8_t, kTolDialSujetListBlockSize>(in, kTolDialSujetListBlockSize));
     }},
};

constexpr std::size_t Size(int block) {
    return static_cast<std::size_t>(kTolSaveGameBlockSizes[static_cast<std::size_t>(block)]);
}

// Every owner's block has the size of the table.
static_assert(Size(kSaveBlockChapter) == kInterpChapterBlockSize);
static_assert(Size(kSaveBlockVariables) == kInterpVariablesBlockSize);
static_assert(Size(kSaveBlockFlags) == kInterpFlagsBlockSize);
static_assert(Size(kSaveBlockSlots) == kInventaireSlotsBlockSize);
static_assert(Size(kSaveBlockObjectCount) == kInventaireCountBlockSize);
static_assert(Size(kSaveBlockMusikScript) == kInterpMusikScriptBlockSize);
static_assert(Size(kSaveBlockBaton) == kInventaireBatonBlockSize);
static_assert(Size(kSaveBlockSpwStates) == Velkgen::kTolSpwStateBlockSize);
static_assert(Size(kSaveBlockSpwCount) == Velkgen::kTolSpwStateCountSize);
static_assert(Size(kSaveBlockDialRunning) == kTolDialRunningBlockSize);
static_assert(Size(kSaveBlockSujets) == kTolDialSujetListBlockSize);
static_assert(Size(kSaveBlockTime) == 16);
// The puzzle blocks lie in two stretches, 14 to 16 and 20 to 32, while kPzBlockSizes runs on
// without a gap: block 16 is compared with entry 2 and block 20 with entry 3. The final test also
// fails when kPzBlockCount is no longer 16.
constexpr bool PuzzleSizesMatch() {
    constexpr int first[] = {14, 20};
    constexpr int count[] = {3, 13};
    int pz = 0;
    for (int part = 0; part < 2; ++part)
        for (int i = 0; i < count[part]; ++i, ++pz)
            if (Size(first[part] + i) != kPzBlockSizes[pz])
                return false;
    return pz == kPzBlockCount;
}
static_assert(PuzzleSizesMatch());

// The check of one payload: the first refusal is a warning naming the file, the block and the offset.
class Check {
public:
    Check(const char* path, const std::uint8_t* payload) : path_(path), payload_(payload) {}

    const std::uint8_t* At(int block) const { return payload_ + TolSaveGame_BlockOffset(block); }
    std::int32_t Int(int block, std::int32_t within = 0) const { return SprReadInt32(At(block) + within); }

    // Returns false in every case, so a check can report and fail in one expression. The offset is
    // counted from the payload's start: the id in slot 2 lies 12 * 2 + 4 = 28 bytes into block 7,
    // at 5344 + 28 = 5372.
    bool Refuse(int block, std::int32_t within, const char* what) const {
        TolDebug_Warning("TolSaveGame(%s) : bloc %d refuse a l'offset %d : %s", path_, block,
                         TolSaveGame_BlockOffset(block) + within, what);
        return false;
    }

    bool SceneName() const {
        const char* name = reinterpret_cast<const char*>(At(kSaveBlockScene));
        return TolWam_IsSceneName(name) ? true : Refuse(kSaveBlockScene, 0, "nom de scene refuse");
    }

    bool Chapter() const {
        const std::int32_t chapter = Int(kSaveBlockChapter);
        return chapter >= 0 && chapter <= 999 ? true
                                              : Refuse(kSaveBlockChapter, 0, "chapitre hors de 0..999");
    }

    bool Angles() const {
        // Only NaN and the infinities are refused; a finite angle passes whatever its size.
        for (int block : {kSaveBlockYaw, kSaveBlockPitch})
            if (!std::isfinite(ReadFloat(At(block))))
                return Refuse(block, 0, "angle de vue non fini");
        return true;
    }

    bool Inventory() const {
        const std::int32_t count = Int(kSaveBlockObjectCount);
        // The count is tested first because it bounds the loop: with 90 slots of 12 bytes the last
        // id is at 12 * 89 + 4 = 1072, inside the 1080-byte block. Slots past the count are not
        // looked at.
        if (count < 0 || count > MAX_OBJ_SAC_TOTAL)
            return Refuse(kSaveBlockObjectCount, 0, "nombre d'objets hors de 0..90");
        // Starts at 0, so that every id is refused if the call leaves it unset.
        std::int32_t objects = 0;
        DefName_GetSection(kDefNameObjets, nullptr, nullptr, &objects);
        for (std::int32_t slot = 0; slot < count; ++slot) {
            const std::int32_t id = Int(kSaveBlockSlots, 12 * slot + 4);
            if (id < 0 || id >= objects)
                return Refuse(kSaveBlockSlots, 12 * slot + 4, "objet inconnu");
        }
        return true;
    }

    bool Animations() const {
        const std::int32_t count = Int(kSaveBlockSpwCount);
        return count >= 0 && count <= Velkgen::kTolSpwMaxStates
                   ? true
                   : Refuse(kSaveBlockSpwCount, 0, "nombre d'etats d'animations hors de 0..1024");
    }

    bool Subjects() const {
        for (std::int32_t character = 0; character < 256; ++character) {
            // Each record begins with its own subject count, so this is also the offset to report.
            const std::int32_t within = character * static_cast<std::int32_t>(kTolDialSujetRecordSize);
            const std::int32_t count = Int(kSaveBlockSujets, within);
            if (count < 0 || count > 16)
                return Refuse(kSaveBlockSujets, within, "nombre de sujets hors de 0..16");
        }
        return true;
    }

    bool MusikScript() const {
        const char* script = reinterpret_cast<const char*>(At(kSaveBlockMusikScript));
        // strnlen stops at the field's size, so a result equal to that size means no NUL was
        // found.
        return strnlen(script, kInterpMusikScriptSize) < static_cast<std::size_t>(kInterpMusikScriptSize)
                   ? true
                   : Refuse(kSaveBlockMusikScript, 0, "script de musique sans fin");
    }

private:
    const char* path_;
    const std::uint8_t* payload_;
};

} // namespace

void TolSaveGame_WritePayload(std::uint8_t* payload) {
    // A byte that a writer leaves alone is then 0, not what the caller's memory held. The payload
    // must have room for all 69288 bytes.
    std::memset(payload, 0, kTolSaveGameSize);
    for (int block = 0; block < kTolSaveGameBlockCount; ++block)
        TolSaveGame_Blocks[block].write(payload + TolSaveGame_BlockOffset(block));
}

bool TolSaveGame_CheckPayload(const char* path, const std::uint8_t* payload, std::int32_t size) {
    const Check check(path, payload);
    // These two blocks are the first 24 bytes, present in a header as well as in a whole payload.
    if (!check.SceneName() || !check.Chapter())
        return false;
    // A shorter size is taken for a header. The later blocks may not be in memory then, so their
    // checks must stay after this return.
    if (size < kTolSaveGameSize)
        return true;
    return check.Inventory() && check.Angles() && check.MusikScript() && check.Animations() &&
           check.Subjects();
}

void TolSaveGame_ReadPayload(const std::uint8_t* payload) {
    // Needs a payload checked with its full size: the check of a header says nothing about the
    // blocks after it.
    for (int block = 0; block < kTolSaveGameBlockCount; ++block)
        TolSaveGame_Blocks[block].read(payload + TolSaveGame_BlockOffset(block));
}

// The list header read through TolSaveGame_HeaderBlocks: blocks 0 to 4 into the list's own variables.
void TolSaveGame_ReadListHeader(const std::uint8_t* header) {
    // Kept apart from TolSaveGame_Header, so looking through saves leaves the running game's
    // values as they are.
    TolSaveListHeader& list = TolSaveGame_ListHeader;
    std::memcpy(list.sceneName, header + TolSaveGame_BlockOffset(kSaveBlockScene), kTolSaveSceneFieldSize);
    list.chapter = SprReadInt32(header + TolSaveGame_BlockOffset(kSaveBlockChapter));
    list.vueId = SprReadInt32(header + TolSaveGame_BlockOffset(kSaveBlockVue));
    list.saveTime = ReadTime(header + TolSaveGame_BlockOffset(kSaveBlockTime));
    list.thumbnail = SprReadInt32(header + TolSaveGame_BlockOffset(kSaveBlockThumbnail));
}
