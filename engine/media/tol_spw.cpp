/*
 * Loads a view's animated sprite banks, steps them on the clock's tick and draws their frames on
 * the six cube faces, all through one static layer state. TolSpw_MainInit comes first, since
 * loading converts colours for the display format it sets; then each TolSpw_load appends an entry,
 * and TolSpw_AfterLoad turns links between animations into entry indices. TolSpw_GereAnims moves
 * the current frames, which TolSpw_AddZonesToRegion and TolSpw_DrawFrames read later. Entries go
 * at TolSpw_FreeAll, while the list of recorded states outlives them and decides whether a sprite
 * set runs when it is next loaded.
 */
#include "engine/media/tol_spw.h"

#include "engine/base/file.h"
#include "engine/base/frame_clock.h"
#include "engine/base/memory.h"
#include "engine/base/paths.h"
#include "engine/base/report.h"
#include "engine/framework/clock.h"
#include "engine/media/spw_directory.h"
#include "engine/media/tol_spr.h"
#include "engine/media/tol_spw_frame_tab.h"
#include "platform/random.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Velkgen {

namespace {

constexpr const char* kTag = "spw";
// Flag bit of a bank's directory that picks which of the two colour conversions AdoptBank runs.
constexpr std::uint32_t kPaletteForm = 0x40;
// A zone record must leave this many bytes before the data's end.
constexpr std::size_t kZoneReach = 16;

// Only entries[0..count) are in use, packed in load order; followUp values are indices into this
// array, so entries must not be moved once links are set. states is packed the same way up to
// stateCount.
struct LayerState {
    TolSpw_Entry entries[kTolSpwMaxVisibles];
    int count = 0;
    bool active = false;
    int cursorOver = kTolSpwOverNone;
    SpwStateRecord states[kTolSpwMaxStates];
    int stateCount = 0;
    TolSpwHooks hooks;
    std::map<const SpwBankData*, std::string> files; // where each loaded bank came from, for reports
    // The banks of the view's animations that did not load, by sprite set, until the next view's load.
    std::vector<std::pair<std::int32_t, std::string>> leftOut;
};

// A function-local static is built on first use, so the layer is ready whichever caller comes
// first.
LayerState& SpwLayer() {
    static LayerState state;
    return state;
}

// Without a hook the id is -1, and the per-frame exchange is also skipped wherever its own hook is
// null.
std::int32_t ChevalId() {
    return SpwLayer().hooks.chevalId != nullptr ? SpwLayer().hooks.chevalId() : -1;
}

std::int32_t CurrentView() {
    return SpwLayer().hooks.currentView != nullptr ? SpwLayer().hooks.currentView() : 0;
}

// " (wam\\name)": the scene file whose animations a report is about, when one is loaded.
std::string SceneShown() {
    return TolFile_ShownWam(SpwLayer().hooks.sceneName != nullptr ? SpwLayer().hooks.sceneName() : nullptr);
}

int Rand() {
    return platform::ProcessRandom().Next();
}

void ResetEntry(TolSpw_Entry& entry) {
    TolSpw_ResetEntry(entry);
}

// The end frame an animation record gives: its end value - 1, or the frame count for 0.
std::int32_t EndFrameOf(const TolSpwAnimationRecord& record, std::int32_t frameCount) {
    // The subtraction is done in 64 bits because an end value of INT32_MIN would overflow; the
    // result is held at INT32_MIN. An end value of 12 gives 11, and 0 in a bank of 20 frames gives
    // 20.
    if (record.endValue == 0)
        return frameCount;
    return static_cast<std::int32_t>(std::max<std::int64_t>(std::int64_t{record.endValue} - 1, INT32_MIN));
}

// A pause in ticks, kept to what the counter holds.
std::int32_t PauseTicks(std::int64_t ticks) {
    return static_cast<std::int32_t>(std::min<std::int64_t>(ticks, INT32_MAX));
}

// The frames an entry shows: its current frame while it runs animated, else those of its frame table.
template <class Visit> void ForEachShownFrame(const TolSpw_Entry& entry, Visit&& visit) {
    // A running animated entry may be at frame -1 during a pause; it is still visited, and
    // Get_ZoneSpw answers with blank zones, so nothing is drawn. An animated entry that is stopped
    // falls through to its frame table.
    if (entry.animated == 1 && entry.state == 1) {
        visit(entry.currentFrame);
        return;
    }
    // The first free slot ends the table, so used slots must stay contiguous; a skipped slot keeps
    // its place without showing a frame.
    for (const std::uint8_t slot : entry.frameTab) {
        if (slot == kTolSpwSlotFree)
            break;
        if (slot != kTolSpwSlotSkipped)
            visit(slot);
    }
}

// Edges are inclusive: a frame ending at column 10 and a clip starting at column 10 overlap by one
// column.
bool Overlap(const ClipRect& frame, const ClipRect& clip) {
    return !(clip.top > frame.bottom || clip.bottom < frame.top || clip.right < frame.left ||
             clip.left > frame.right);
}

// Valid only for rectangles that pass Overlap; for disjoint ones the edges come out inverted.
ClipRect Intersection(const ClipRect& a, const ClipRect& b) {
    return ClipRect(std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                    std::min(a.bottom, b.bottom));
}

// Gives the index where the next frame goes, or kTolSpwFrameTabSize when the table is full, so
// check before writing there.
int UsedSlots(const TolSpw_Entry& entry) {
    int used = 0;
    while (used < kTolSpwFrameTabSize && entry.frameTab[used] != kTolSpwSlotFree)
        ++used;
    return used;
}

// The frame is cut to a byte just as TolSpw_AddToFrameTab stores it, so both sides of the
// comparison match.
int FindSlot(const TolSpw_Entry& entry, std::int32_t frame) {
    const int used = UsedSlots(entry);
    for (int i = 0; i < used; ++i)
        if (entry.frameTab[i] == static_cast<std::uint8_t>(frame))
            return i;
    return -1;
}

// True when an entry with that id lists the frame.
bool InAnyFrameTab(std::int32_t id, std::int32_t frame) {
    return TolSpw_IsInFrameTab(SpwLayer().entries, SpwLayer().count, id, frame);
}

// A record is keyed by id and kind together. The first match wins, and null means that nothing was
// recorded for the pair.
SpwStateRecord* FindState(std::int32_t id, std::int32_t kind) {
    LayerState& state = SpwLayer();
    for (int i = 0; i < state.stateCount; ++i)
        if (state.states[i].id == id && state.states[i].kind == kind)
            return &state.states[i];
    return nullptr;
}

void WriteInt32(std::uint8_t* p, std::int32_t value) {
    SprWriteInt32(p, value);
}

} // namespace

// Returning the previous set lets a caller put it back afterwards.
TolSpwHooks TolSpw_SetHooks(const TolSpwHooks& hooks) {
    const TolSpwHooks previous = SpwLayer().hooks;
    SpwLayer().hooks = hooks;
    return previous;
}

// Start and end ------------------------------------------------------------------------------------------

void TolSpw_MainInit() {
    // The hooks must be set before this call, because the pixel format is asked for here. Entries
    // are reset without freeing their banks, so banks still loaded have to go through
    // TolSpw_FreeAll beforehand.
    LayerState& state = SpwLayer();
    const SprDirectDrawPixelFormat format = state.hooks.primaryPixelFormat != nullptr
                                                ? state.hooks.primaryPixelFormat()
                                                : TolSpr_PrimaryPixelFormat();
    // Bit 15 tells the two 16-bit layouts apart: the 565 masks F800, 07E0 and 001F together give
    // FFFF, while the 555 masks 7C00, 03E0 and 001F give 7FFF.
    TolSpw_SetDisplayFormat(((format.redMask | format.greenMask | format.blueMask) & 0x8000) != 0);
    TolSpw_BuildScaleDownTables();
    for (TolSpw_Entry& entry : state.entries)
        ResetEntry(entry);
    state.count = 0;
    // The milliseconds of the clock the game runs on (headless, the virtual one, so that a run repeats),
    // wrapping as a tick count does.
    const auto milliseconds = static_cast<std::uint64_t>(Velkgen::Win32Clock::Instance().Now() * 1000.0);
    platform::ProcessRandom().Seed(static_cast<std::uint32_t>(milliseconds));
}

void TolSpw_End() {
    TolSpw_FreeAll();
}

// Frees the banks and forgets the entries and the left-out list. Recorded states, hooks and the
// active flag stay, so a set switched off in one view is still off when a later view loads it.
void TolSpw_FreeAll() {
    LayerState& state = SpwLayer();
    for (int i = 0; i < state.count; ++i) {
        if (state.entries[i].data != nullptr)
            TolSpw_FreeFile(state.entries[i].data);
        ResetEntry(state.entries[i]);
    }
    state.count = 0;
    state.leftOut.clear();
}

int TolSpw_Count() {
    return SpwLayer().count;
}

// An index out of range is pulled to the nearest slot of the array. The bound is the capacity and
// not the count, so the entry returned may be an empty one.
TolSpw_Entry& TolSpw_GetEntry(int index) {
    return SpwLayer().entries[std::clamp(index, 0, kTolSpwMaxVisibles - 1)];
}

bool TolSpw_IsActive() {
    return SpwLayer().active;
}

// Loading ----------------------------------------------------------------------------------------------

namespace {

// Takes a whole file in a tracked block: the magic checked and replaced by the in-memory header, the
// directory checked, the colours converted for the display. Frees the block when it is refused.
std::size_t AdoptBank(const char* name, std::uint8_t* buffer, std::size_t size, SpwBankData** data) {
    // The size test comes first, because the comparison reads a full header and TolSpw_LoadBytes
    // passes on blocks that may be shorter.
    if (size < kSprBankHeaderSize || std::memcmp(buffer, "SPWVELK ", kSprBankHeaderSize) != 0) {
        mem_free(buffer, kTag);
        TolDebug_Warning("#### Fichier .SPW incorrect :%s (offset 0)", name);
        return 0;
    }
    // The magic is overwritten here, so the block no longer looks like a file. The size stored
    // leaves out the header.
    SprBank_SetHeader(buffer, static_cast<std::uint32_t>(size - kSprBankHeaderSize), kSprKindAnimations);
    SpwBankData* bank = SprBank_From(static_cast<void*>(buffer));
    SpwDirectory directory;
    std::size_t badOffset = kSprBankHeaderSize;
    bool good = directory.Open(bank, &badOffset);
    // A bank without a frame is no animation: its count, before the table, is the damaged field.
    if (good && directory.FrameCount() == 0) {
        badOffset = directory.FileOffset(directory.Table()) - 4;
        good = false;
    }
    // The frames' records follow the table, the first where it ends: a count too large reads a record's
    // first bytes as an offset, and a first offset elsewhere reads every face of that frame askew.
    const std::int64_t records = 4 * static_cast<std::int64_t>(directory.FrameCount());
    for (int frame = 0; good && frame < directory.FrameCount(); ++frame) {
        const std::uint8_t* entry = directory.Table() + 4 * static_cast<std::size_t>(frame);
        const std::int32_t offset = SprReadInt32(entry);
        if (offset < records || (frame == 0 && offset != records) ||
            offset > directory.End() - directory.Table()) {
            badOffset = directory.FileOffset(entry);
            good = false;
        }
    }
    if (!good) {
        mem_free(buffer, kTag);
        TolDebug_Warning("#### Fichier .SPW incorrect :%s (offset %zu)", name, badOffset);
        return 0;
    }
    // The colours are rewritten in place, once per load. A bank loaded under one display format is
    // therefore not usable under the other without loading it again.
    if (TolSpw_DisplayIsRgb565()) {
        if (directory.Flags() & kPaletteForm)
            TolSpw_ConvPal16(bank);
        else
            TolSpw_ConvFrames(bank);
    }
    // Registered only once the bank is accepted; TolSpw_FreeFile removes the name.
    SpwLayer().files[bank] = name;
    *data = bank;
    return size;
}

} // namespace

// On success the caller owns the bank and gives it back through TolSpw_FreeFile; the return value
// is the whole size, header included. On every failure the result is 0 and *data is null, with the
// file closed and no block left allocated.
std::size_t TolSpw_LoadFile(const char* path, SpwBankData** data) {
    *data = nullptr;
    TolFileHandle file = TolFile_Open(path, kTolFileRead);
    if (file == nullptr) {
        TolDebug_Warning("#### Fichier .SPW introuvable :%s", path);
        return 0;
    }
    // A bank past what the game reads whole is named, and the view goes without its animations.
    if (!TolFile_WithinLimit(file, platform::bounds::kAnimationBank)) {
        TolFile_Close(file);
        return 0;
    }
    const std::uint32_t size = TolFile_GetSize(file);
    if (size < kSprBankHeaderSize) {
        TolFile_Close(file);
        TolDebug_Warning("#### Fichier .SPW incorrect :%s (offset 0)", path);
        return 0;
    }
    auto* buffer = static_cast<std::uint8_t*>(mem_alloc(size, kTag));
    if (buffer == nullptr) {
        TolFile_Close(file);
        return 0;
    }
    const std::uint32_t read = TolFile_Read(file, buffer, size);
    TolFile_Close(file);
    // A short read is refused before anything is parsed, since the rest of the block was never
    // filled; the offset reported is the number of bytes that did arrive.
    if (read != size) {
        mem_free(buffer, kTag);
        TolDebug_Warning("#### Fichier .SPW incorrect :%s (offset %u)", path, read);
        return 0;
    }
    return AdoptBank(path, buffer, size, data);
}

// Works on its own copy, because AdoptBank rewrites the header and colours in place and frees the
// block on refusal. The caller keeps its bytes, and frees the bank with TolSpw_FreeFile.
std::size_t TolSpw_LoadBytes(const char* name, const std::uint8_t* bytes, std::size_t size,
                             SpwBankData** data) {
    *data = nullptr;
    if (size == 0) {
        TolDebug_Warning("#### Fichier .SPW incorrect :%s (offset 0)", name);
        return 0;
    }
    auto* buffer = static_cast<std::uint8_t*>(mem_alloc(size, kTag));
    if (buffer == nullptr)
        return 0;
    std::memcpy(buffer, bytes, size);
    return AdoptBank(name, buffer, size, data);
}

void TolSpw_FreeFile(SpwBankData* data) {
    if (data == nullptr)
        return;
    // The name is dropped before the memory goes: the allocator may hand the same address to
    // another bank, which would otherwise be reported under the old name.
    SpwLayer().files.erase(data);
    mem_free(data, kTag);
}

// An unknown bank gives an empty string. The pointer belongs to the map and lasts until the bank
// is freed.
const char* TolSpw_FileOf(const SpwBankData* data) {
    const auto found = SpwLayer().files.find(data);
    return found != SpwLayer().files.end() ? found->second.c_str() : "";
}

// Fills the slot after the last entry and counts it only once its bank has loaded, so a failure
// leaves no gap and the next call takes the same slot. A failed bank is noted in leftOut for later
// reports about missing sprite sets.
int TolSpw_load(const char* path, const TolSpwObjectRecord& object, const TolSpwAnimationRecord& animation) {
    LayerState& state = SpwLayer();
    if (state.count >= kTolSpwMaxVisibles) {
        TolDebug_Fatal("TolSpw_load(): n>MAX_SPW_VISIBLES for :%s%s", path, SceneShown().c_str());
        return 0;
    }
    const int index = state.count;
    TolSpw_Entry& entry = state.entries[index];
    ResetEntry(entry);
    const std::size_t size = TolSpw_LoadFile(path, &entry.data);
    if (entry.data == nullptr) {
        // Told with the scene file that asks for it, whose record may be the damaged one.
        TolDebug_Warning("Can't load SPW :%s%s", path, SceneShown().c_str());
        state.leftOut.emplace_back(object.id, path);
        return 0;
    }
    entry.size = size;
    ++state.count;
    state.active = true;
    // The frame count has to be known before TolSpw_SetUpEntry, which uses it as the end frame
    // when the record's end value is 0.
    SpwDirectory directory;
    directory.Open(entry.data);
    entry.frameCount = directory.FrameCount();
    TolSpw_SetUpEntry(entry, object, animation);
    // A recorded state overrides the initial state that the animation record has just set.
    if (const SpwStateRecord* recorded = FindState(entry.id, entry.kind)) {
        entry.state = recorded->state;
        // One animation of a recorded sprite set is shown at a time.
        for (int i = 0; i < index; ++i)
            if (state.entries[i].id == entry.id && state.entries[i].kind == entry.kind &&
                state.entries[i].state == 1)
                entry.state = 0;
    }
    // A still entry lists its frames in the table, so a bank with that many frames or more is
    // reported. The 0 returned here does not mean the bank was dropped: the entry is already
    // counted and stays loaded until TolSpw_FreeAll.
    if (entry.animated == 0 && entry.frameCount >= kTolSpwFrameTabSize) {
        // Named with its file: another animation of more frames in its place shows here.
        TolDebug_Warning("nbframe>MAX_FRAME_TAB for :%d (%s)", entry.frameCount, path);
        return 0;
    }
    // Comes last because it replaces the start frame set above, letting this sprite set resume
    // from the frame the hook kept.
    if (entry.id == ChevalId() && state.hooks.getFrameCheval != nullptr)
        entry.currentFrame = state.hooks.getFrameCheval();
    return 1;
}

// Fills an entry from its two records without touching the layer; frameCount must already be set.
// Every field it leaves alone keeps its reset value.
void TolSpw_SetUpEntry(TolSpw_Entry& entry, const TolSpwObjectRecord& object,
                       const TolSpwAnimationRecord& animation) {
    entry.id = object.id;
    entry.kind = object.kind;
    if (object.kind == kTolSpwObject)
        entry.objectParameter = object.objectParameter;
    entry.record = animation;
    entry.hasRecord = true;
    entry.startFrame = animation.startFrame;
    entry.currentFrame = animation.startFrame;
    entry.endFrame = EndFrameOf(animation, entry.frameCount);
    entry.clickValue = animation.clickValue;
    entry.animated = animation.animatedFlag;
    entry.followUp = -1;
    entry.visible = 1;
    entry.halfRate = 0;
    // The first pause lasts the full absolute value; TolSpw_StepEntries draws the later ones at
    // random. The 64-bit type matters for INT32_MIN, whose absolute value 2147483648 is then cut
    // to INT32_MAX.
    entry.pauseCounter = PauseTicks(std::abs(std::int64_t{animation.pause}));
    // Only the target's identity is kept at this point, because the entry it names may not be
    // loaded yet.
    entry.linkedRecord = animation.link != 0 ? animation.linked : nullptr;
    entry.state = animation.initialState;
}

// Compares addresses, not contents, so the identity passed must be the very one the loaded record
// carried. Gives -1 when no entry has it.
int TolSpw_FindByAnimation(const void* record) {
    LayerState& state = SpwLayer();
    for (int i = 0; i < state.count; ++i)
        if (state.entries[i].hasRecord && state.entries[i].record.identity == record)
            return i;
    return -1;
}

// Call it once every animation of the view is loaded, as a link may point to an entry loaded
// later. A target that is not there leaves followUp at -1. The view hook runs last and so finds
// the links resolved.
void TolSpw_AfterLoad() {
    LayerState& state = SpwLayer();
    for (int i = 0; i < state.count; ++i)
        if (state.entries[i].linkedRecord != nullptr)
            state.entries[i].followUp = TolSpw_FindByAnimation(state.entries[i].linkedRecord);
    if (state.hooks.viewEntry != nullptr)
        state.hooks.viewEntry();
}

// Counts the leading slots that hold a bank and compares the result with the kept count; a
// difference means that the entries are no longer packed, and is reported.
int TolSpw_GetNbSpw() {
    LayerState& state = SpwLayer();
    int n = 0;
    while (n < kTolSpwMaxVisibles && state.entries[n].data != nullptr)
        ++n;
    if (n != state.count)
        TolDebug_Warning("TolSpw_GetNbSpw");
    return n;
}

// Collects the banks of this sprite set that failed to load, so that a lookup failure can name the
// file behind it. The text is empty when none was left out.
std::string TolSpw_NeededBanks(std::int32_t id) {
    std::string shown;
    for (const auto& [set, path] : SpwLayer().leftOut) {
        if (set != id)
            continue;
        TolFile_TellNeeded(path, platform::bounds::kAnimationBank);
        shown += "; its bank " + path + " was left out";
    }
    return shown;
}

// Finds the first entry of the sprite set, whatever its kind or animation number. If the fatal
// report returns, the caller receives index 0.
int TolSpw_find_index(std::int32_t id) {
    LayerState& state = SpwLayer();
    for (int i = 0; i < state.count; ++i)
        if (state.entries[i].id == id)
            return i;
    const std::string banks = TolSpw_NeededBanks(id);
    TolDebug_Fatal("TolSpw_find_index(): vue %d ! TolSpw_find_index(%d) introuvable%s%s", CurrentView(), id,
                   SceneShown().c_str(), banks.c_str());
    return 0;
}

int TolSpw_find_index_anum(std::int32_t id, std::int32_t number) {
    LayerState& state = SpwLayer();
    for (int i = 0; i < state.count; ++i)
        if (state.entries[i].id == id && state.entries[i].hasRecord &&
            state.entries[i].record.number == number)
            return i;
    const std::string banks = TolSpw_NeededBanks(id);
    TolDebug_Fatal("TolSpw_find_index_anum(): vue %d ! TolSpw_find_index_anum(%d, %d) introuvable%s%s",
                   CurrentView(), id, number, SceneShown().c_str(), banks.c_str());
    return 0;
}

// Chains animation a of a sprite set to animation b: when a ends, TolSpw_StepEntries starts b. A
// set followUp also keeps CheckRndIn from drawing another one at random.
int TolSpw_SetNextAnim(std::int32_t id, std::int32_t a, std::int32_t b) {
    const int from = TolSpw_find_index_anum(id, a);
    const int to = TolSpw_find_index_anum(id, b);
    SpwLayer().entries[from].followUp = to;
    return to;
}

// Frame tables -----------------------------------------------------------------------------------------

void TolSpw_ResetEntry(TolSpw_Entry& entry) {
    entry = TolSpw_Entry();
    // The fill marks every slot as unused. The bank pointer is simply overwritten, so free the
    // bank first.
    std::fill(std::begin(entry.frameTab), std::end(entry.frameTab), kTolSpwSlotFree);
}

// Adds the frame to every entry of the sprite set that has room, without looking for duplicates:
// adding a frame twice takes two slots. The result speaks for the last matching entry only.
int TolSpw_AddToFrameTab(TolSpw_Entry* entries, int count, std::int32_t id, std::int32_t frame) {
    bool found = false, lastFull = false;
    for (int i = 0; i < count; ++i) {
        TolSpw_Entry& entry = entries[i];
        if (entry.id != id)
            continue;
        found = true;
        const int used = UsedSlots(entry);
        lastFull = used == kTolSpwFrameTabSize;
        if (!lastFull)
            entry.frameTab[used] = static_cast<std::uint8_t>(frame);
    }
    if (!found) {
        TolDebug_Warning("AddSpwToFrameTab impossible for - non trouvé - :%d%s", id, SceneShown().c_str());
        return 0;
    }
    if (lastFull) {
        TolDebug_Warning("AddSpwToFrameTab impossible - Trop d'entrée - for :%d", id);
        return 0;
    }
    return 1;
}

int TolSpw_SubFromFrameTab(TolSpw_Entry* entries, int count, std::int32_t id, std::int32_t frame) {
    for (int i = 0; i < count; ++i) {
        TolSpw_Entry& entry = entries[i];
        if (entry.id != id)
            continue;
        const int used = UsedSlots(entry);
        const int slot = FindSlot(entry, frame);
        if (slot >= 0) {
            // The last used slot fills the hole so the table stays contiguous: removing 3 from 3,
            // 7, 9 leaves 9, 7 and a free slot. The order of frames, and so their drawing order,
            // may change.
            entry.frameTab[slot] = entry.frameTab[used - 1];
            entry.frameTab[used - 1] = kTolSpwSlotFree;
            return 1;
        }
        if (used < kTolSpwFrameTabSize) {
            TolDebug_Warning("SubSpwToFrameTab impossible !! for :%d %d", id, frame);
            return 0;
        }
    }
    return 1;
}

bool TolSpw_IsInFrameTab(const TolSpw_Entry* entries, int count, std::int32_t id, std::int32_t frame) {
    for (int i = 0; i < count; ++i)
        if (entries[i].id == id && FindSlot(entries[i], frame) >= 0)
            return true;
    return false;
}

void TolSpw_ClearFrameTab(TolSpw_Entry* entries, int count, std::int32_t id) {
    for (int i = 0; i < count; ++i)
        if (entries[i].id == id)
            std::fill(std::begin(entries[i].frameTab), std::end(entries[i].frameTab), kTolSpwSlotFree);
}

int AddSpwToFrameTab(std::int32_t id, std::int32_t frame) {
    return TolSpw_AddToFrameTab(SpwLayer().entries, SpwLayer().count, id, frame);
}

int SubSpwToFrameTab(std::int32_t id, std::int32_t frame) {
    return TolSpw_SubFromFrameTab(SpwLayer().entries, SpwLayer().count, id, frame);
}

int IsSpwInFrameTab(std::int32_t id, std::int32_t frame) {
    return InAnyFrameTab(id, frame) ? 1 : 0;
}

// Returns the frame number itself when it is listed, not its slot, and -1 otherwise.
int FindSpwInFrameTab(std::int32_t id, std::int32_t frame) {
    return InAnyFrameTab(id, frame) ? frame : -1;
}

void ClearSpwFrameTab(std::int32_t id) {
    TolSpw_ClearFrameTab(SpwLayer().entries, SpwLayer().count, id);
}

// The per-tick step -------------------------------------------------------------------------------------

namespace {

// Picks the animation that follows an ended one among the weighted animations of its sprite set,
// itself included. The result is 1 only when the entry must first play its tail, telling the
// caller to leave it alone; otherwise it is 0, whether or not a follow-up was chosen. An entry
// with a follow-up already set is skipped, which keeps an earlier choice.
int CheckRndIn(TolSpw_Entry* entries, int count, int index) {
    TolSpw_Entry& entry = entries[index];
    if (entry.followUp != -1 || !entry.hasRecord || entry.record.randomWeight <= 0)
        return 0;
    int candidates[kTolSpwMaxAnim];
    int n = 0;
    for (int i = 0; i < count; ++i) {
        const TolSpw_Entry& other = entries[i];
        if (other.id != entry.id || !other.hasRecord || other.record.randomWeight <= 0)
            continue;
        if (n == kTolSpwMaxAnim) {
            TolDebug_Warning("### Erreur ### MAX_ANIM dans 'CheckRnd'%s", SceneShown().c_str());
            continue;
        }
        candidates[n++] = i;
    }
    // The masked draw gives 0 to 102, cut to 100, and weights act as running percentages. With
    // weights 30 and 50, a draw of 0 to 30 takes the first, 31 to 80 the second, and 81 to 100
    // neither.
    const int r = std::min((Rand() & 1023) / 10, 100);
    int chosen = -1;
    std::int64_t sum = 0;
    for (int k = 0; k < n && chosen < 0; ++k) {
        sum += entries[candidates[k]].record.randomWeight;
        if (sum >= r)
            chosen = candidates[k];
    }
    if (chosen < 0)
        return 0;
    // Choosing itself leaves followUp at -1, so no other entry is started.
    if (chosen == index) {
        entry.currentFrame = 0;
        return 0;
    }
    int result = 0;
    // In a bank of 20 frames with end value 13, the end frame is 12 and the loop stops after frame
    // 11. The entry then jumps to 12 and runs to 19, and the choice made below takes effect when
    // that tail has ended.
    if (entry.endFrame != entry.frameCount) {
        // It plays out its remaining frames first.
        entry.currentFrame = entry.endFrame;
        entry.endFrame = entry.frameCount;
        result = 1;
    }
    entry.linkedRecord = nullptr;
    entry.linkedByChoice = true;
    entry.followUp = chosen;
    // The chosen entry is put back to a fresh start: clearing its links lets it make its own draw
    // later, and its end frame is computed again because an earlier tail may have raised it to the
    // frame count.
    TolSpw_Entry& next = entries[chosen];
    next.followUp = -1;
    next.linkedRecord = nullptr;
    next.linkedByChoice = false;
    next.currentFrame = 0;
    next.endFrame = EndFrameOf(next.record, next.frameCount);
    return result;
}

} // namespace

int CheckRnd(int index) {
    return CheckRndIn(SpwLayer().entries, SpwLayer().count, index);
}

// Takes at most one step for each raising of the flag, however often it is called. While the layer
// is inactive the flag is left raised.
void TolSpw_GereAnims() {
    LayerState& state = SpwLayer();
    if (!TolClock_SpwTickFlag || !state.active)
        return;
    TolClock_SpwTickFlag = 0;
    TolSpw_StepEntries(state.entries, state.count);
}

// Works in two passes: all running entries advance, then those that ended are paused, restarted or
// handed over. The split matters, because a follow-up started in the second pass would lose its
// first frame if it were advanced in the same tick.
void TolSpw_StepEntries(TolSpw_Entry* entries, int count) {
    LayerState& state = SpwLayer();
    const std::int32_t cheval = ChevalId();
    for (int i = 0; i < count; ++i) {
        TolSpw_Entry& entry = entries[i];
        if (entry.state != 1 || !entry.visible)
            continue;
        // The last frame shown is endFrame - 1: with an end frame of 12, frame 10 goes to 11 and
        // 11 goes to -1, the mark for ended. An entry already at -1 stays there. The comparison is
        // in 64 bits because the end frame can be INT32_MIN.
        if (entry.currentFrame >= 0 && entry.currentFrame <= std::int64_t{entry.endFrame} - 2)
            ++entry.currentFrame;
        else
            entry.currentFrame = -1;
        if (entry.id == cheval && state.hooks.setFrameCheval != nullptr)
            state.hooks.setFrameCheval(entry.currentFrame);
    }
    for (int i = 0; i < count; ++i) {
        TolSpw_Entry& entry = entries[i];
        if (entry.state != 1 || entry.currentFrame != -1)
            continue;
        // During a pause the frame stays at -1 and the counter loses one each tick. At zero the
        // next pause is drawn at once, and the code goes on to what follows the animation.
        if (entry.record.pause != 0) {
            if (entry.pauseCounter != 0) {
                --entry.pauseCounter;
                continue;
            }
            // The next pause is 10 ticks plus a random share of the record's value: for a pause of
            // 50, a draw at half of kMax gives 10 + 25 = 35.
            entry.pauseCounter =
                PauseTicks(10 + std::int64_t{Rand()} * std::abs(std::int64_t{entry.record.pause}) /
                                    platform::GameRandom::kMax);
        }
        // The entry was sent back to play its tail, so its follow-up must not start yet.
        if (CheckRndIn(entries, count, i) == 1)
            continue;
        // Nothing follows the entry. An end value of -1 stops it with its frame left at -1;
        // otherwise it loops within this same tick, so the ended mark is not drawn.
        if (!entry.HasLink() && entry.followUp == -1) {
            if (entry.record.endValue == -1) {
                entry.state = 0;
            } else {
                entry.currentFrame = entry.startFrame;
                if (entry.record.endValue != 0)
                    entry.endFrame = entry.record.endValue;
            }
        } else {
            // The entry stops even if its link led to no loaded animation; in that case nothing
            // takes its place.
            entry.state = 0;
            if (entry.followUp != -1) {
                entries[entry.followUp].state = 1;
                entries[entry.followUp].currentFrame = entry.startFrame;
            }
        }
    }
}

// Face areas and drawing ---------------------------------------------------------------------------------

void Get_ZoneSpw(const SpwBankData* data, std::size_t size, std::int32_t frame, TolSpwZone zones[6]) {
    // Blanked before any check, so an inactive layer, an unusable bank or a frame out of range,
    // such as the -1 of a pause, gives six absent zones.
    for (int f = 0; f < kTolSpwFaces; ++f)
        zones[f] = TolSpwZone();
    SpwDirectory directory;
    if (!SpwLayer().active || !directory.Open(data) || frame < 0 || frame >= directory.FrameCount())
        return;
    const auto* start = reinterpret_cast<const std::uint8_t*>(data);
    for (int f = 0; f < kTolSpwFaces; ++f) {
        SpwZoneRecord record;
        std::size_t offset = 0;
        // A lookup that is neither found nor bad leaves the face blank and moves on to the next
        // one.
        const SpwLookup found = directory.Face(frame, f, record, &offset);
        if (found == SpwLookup::Found) {
            // Measured from the start of the bank, header included, and reused in the report
            // below. In a bank of 1000 bytes a record at 984 passes, as 984 + 16 = 1000, and one
            // at 985 does not.
            offset = static_cast<std::size_t>(record.head - start);
            if (offset + kZoneReach <= size) {
                zones[f] = TolSpwZone{record.width, record.height, record.x, record.y};
                continue;
            }
        }
        // Found reaches this point only when the record lies too near the end. The faces already
        // read keep their zones, and the rest stay blank.
        if (found == SpwLookup::Found || found == SpwLookup::Bad) {
            TolDebug_Fatal("Get_ZoneSpw() : datas spw %X corrompues (%s, frame %d, offset %zu)",
                           static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(data)), TolSpw_FileOf(data),
                           frame, offset);
            return;
        }
    }
}

// Adds, face by face, the clipped areas that the entry's frames cover. It visits the same frames
// as TolSpw_DrawFrames, so the regions match what will be drawn.
void TolSpw_AddZonesToRegion(int index, SpanRegionList& regions, const ClipRect clips[6]) {
    const TolSpw_Entry& entry = SpwLayer().entries[index];
    ForEachShownFrame(entry, [&](std::int32_t frame) {
        TolSpwZone zones[kTolSpwFaces];
        Get_ZoneSpw(entry.data, entry.size, frame, zones);
        for (int f = 0; f < kTolSpwFaces; ++f) {
            const ClipRect rect = zones[f].Rect();
            if (zones[f].Present() && Overlap(rect, clips[f]))
                SpanRegionList::AddRect(regions.Face(f), Intersection(rect, clips[f]));
        }
    });
}

// Lifts the screen point into the world just in front of the warp camera, then projects it through
// each face camera; the first face whose viewport holds it wins. With no such face, the face is -1
// and the screen coordinates come back cut to whole numbers.
void TolSpw_ScreenToFace(CubeFaceCameras& faceCameras, const Camera& warpCamera, float screenX, float screenY,
                         int* x, int* y, int* face) {
    warpCamera.frame.UpdateWorld();
    const Vec3 world = warpCamera.frame.ToWorld(warpCamera.Unproject(Vec3(screenX, screenY, 0.0001f)));
    for (int f = 0; f < kTolSpwFaces; ++f) {
        const Camera& camera = faceCameras.GetFaceCamera(f);
        camera.frame.UpdateWorld();
        const Vec3 local = camera.frame.FromWorld(world);
        // A point at or behind the near plane must not be projected: one behind the camera could
        // land inside the viewport of the opposite face.
        if (!(local.z > camera.Near()))
            continue;
        const Vec3 s = camera.Project(local);
        const auto px = static_cast<int>(s.x), py = static_cast<int>(s.y);
        if (camera.Viewport().Contains(px, py)) {
            *x = px;
            *y = py;
            *face = f;
            return;
        }
    }
    *x = static_cast<int>(screenX);
    *y = static_cast<int>(screenY);
    *face = -1;
}

// Draws one entry and also notes whether the screen's centre lies on a clickable sprite. The note
// is shared by all entries and stays until TolSpw_ResetCursorOver, so true may come from an entry
// handled earlier. Entries handled later overwrite the kind noted.
bool TolSpw_DrawFrames(int index, CSurface* const faces[6], const ClipRect clips[6]) {
    LayerState& state = SpwLayer();
    const TolSpw_Entry& entry = state.entries[index];
    int centreX = 0, centreY = 0, centreFace = -1;
    if (state.hooks.faceCameras != nullptr && state.hooks.warpCamera != nullptr) {
        int width = 640, height = 480;
        if (state.hooks.screenSize != nullptr)
            state.hooks.screenSize(&width, &height);
        CubeFaceCameras* cameras = state.hooks.faceCameras();
        const Camera* warp = state.hooks.warpCamera();
        if (cameras != nullptr && warp != nullptr)
            TolSpw_ScreenToFace(*cameras, *warp, static_cast<float>(width / 2),
                                static_cast<float>(height / 2), &centreX, &centreY, &centreFace);
    }
    // A half-rate entry is drawn on odd ticks only. The cursor test below still runs on even ones,
    // so the cursor does not flicker with the sprite.
    const bool drawn = entry.halfRate == 0 || (TolClock_GetTickCount() & 1) != 0;
    ForEachShownFrame(entry, [&](std::int32_t frame) {
        TolSpwZone zones[kTolSpwFaces];
        Get_ZoneSpw(entry.data, entry.size, frame, zones);
        if (centreFace >= 0 && entry.clickValue != 0 && zones[centreFace].Present()) {
            const ClipRect r = zones[centreFace].Rect();
            // The left and top edges are excluded and the right and bottom ones included: a zone
            // from 10 to 20 catches columns 11 to 20.
            if (r.left < centreX && centreX <= r.right && r.top < centreY && centreY <= r.bottom)
                state.cursorOver = (entry.kind == kTolSpwCharacter || entry.kind == kTolSpwZone)
                                       ? kTolSpwOverCharacter
                                       : kTolSpwOverObject;
        }
        for (int f = 0; f < kTolSpwFaces; ++f) {
            CSurface* surface = faces[f];
            if (!drawn || surface == nullptr || surface->pixels == nullptr || !zones[f].Present() ||
                !Overlap(zones[f].Rect(), clips[f]))
                continue;
            TolSpwFaceImage image;
            image.pixels = static_cast<std::uint16_t*>(surface->pixels);
            image.pitch = surface->pitch;
            image.width = static_cast<std::int32_t>(surface->width);
            image.height = static_cast<std::int32_t>(surface->height);
            // Clip edges are inclusive, while the image takes one past the end on the right and
            // bottom: a clip of 0 to 255 becomes 0 and 256.
            image.left = clips[f].left;
            image.right = clips[f].right + 1;
            image.top = clips[f].top;
            image.bottom = clips[f].bottom + 1;
            TolSpw_BlitFrame(entry.data, image, frame, f);
        }
    });
    return state.cursorOver != kTolSpwOverNone;
}

int TolSpw_GetCursorOver() {
    return SpwLayer().cursorOver;
}

void TolSpw_ResetCursorOver() {
    SpwLayer().cursorOver = kTolSpwOverNone;
}

// The state list -----------------------------------------------------------------------------------------

void TolSpw_SetState(std::int32_t id, std::int32_t value, std::int32_t kind) {
    LayerState& state = SpwLayer();
    if (SpwStateRecord* record = FindState(id, kind)) {
        record->state = value;
        return;
    }
    if (state.stateCount >= kTolSpwMaxStates) {
        TolDebug_Warning("TolSpw_SetState(): liste d'etats pleine, (%d, %d) refuse", id, kind);
        return;
    }
    state.states[state.stateCount++] = SpwStateRecord{id, value, kind};
}

std::int32_t TolSpw_GetState(std::int32_t id, std::int32_t kind) {
    const SpwStateRecord* record = FindState(id, kind);
    // The 2 stands for a pair that was never recorded, apart from the 1 and 0 that TolSpw_Enable
    // and TolSpw_Disable write.
    return record != nullptr ? record->state : 2;
}

// Starts the first loaded entry that matches, where number 0 accepts any animation. The state is
// recorded even when nothing matches, so the set can be switched on before its view is loaded.
void TolSpw_Enable(std::int32_t id, std::int32_t kind, std::int32_t number) {
    LayerState& state = SpwLayer();
    for (int i = 0; i < state.count; ++i) {
        TolSpw_Entry& entry = state.entries[i];
        if (entry.id == id && entry.kind == kind && (number == 0 || entry.record.number == number)) {
            entry.state = 1;
            break;
        }
    }
    TolSpw_SetState(id, 1, kind);
}

// With keep, a loaded entry runs on and only the record changes, which takes effect at the next
// load. Without it, the first matching entry also stops and rewinds to frame 0.
void TolSpw_Disable(std::int32_t id, std::int32_t kind, bool keep) {
    LayerState& state = SpwLayer();
    if (!keep)
        for (int i = 0; i < state.count; ++i) {
            TolSpw_Entry& entry = state.entries[i];
            if (entry.id == id && entry.kind == kind) {
                entry.state = 0;
                entry.currentFrame = 0;
                break;
            }
        }
    TolSpw_SetState(id, 0, kind);
}

int TolSpw_GetStateCount() {
    return SpwLayer().stateCount;
}

const SpwStateRecord& TolSpw_GetStateRecord(int index) {
    return SpwLayer().states[std::clamp(index, 0, kTolSpwMaxStates - 1)];
}

void TolSpw_ClearStates() {
    LayerState& state = SpwLayer();
    // Every slot is blanked, not just the used ones, because TolSpw_WriteStateBlock writes the
    // whole array.
    std::fill(std::begin(state.states), std::end(state.states), SpwStateRecord());
    state.stateCount = 0;
}

// The block has a fixed size of 12 * kTolSpwMaxStates bytes, which out must hold: id, state and
// kind at 0, 4 and 8, the second record at 12. The number in use is not part of it and goes
// through TolSpw_WriteStateCount.
void TolSpw_WriteStateBlock(std::uint8_t* out) {
    for (const SpwStateRecord& record : SpwLayer().states) {
        WriteInt32(out, record.id);
        WriteInt32(out + 4, record.state);
        WriteInt32(out + 8, record.kind);
        out += 12;
    }
}

void TolSpw_WriteStateCount(std::uint8_t* out) {
    WriteInt32(out, SpwLayer().stateCount);
}

// The count is checked before anything is stored, so a refused block leaves the current list as it
// was. The records must hold the full fixed-size block whatever the count. Loaded entries are not
// changed.
bool TolSpw_ReadStateBlocks(const std::uint8_t* records, const std::uint8_t* count) {
    const std::int32_t n = SprReadInt32(count);
    if (n < 0 || n > kTolSpwMaxStates) {
        TolDebug_Warning("TolSpw_ReadStateBlocks(): nombre d'etats %d hors de 0..%d", n, kTolSpwMaxStates);
        return false;
    }
    LayerState& state = SpwLayer();
    for (SpwStateRecord& record : state.states) {
        record = SpwStateRecord{SprReadInt32(records), SprReadInt32(records + 4), SprReadInt32(records + 8)};
        records += 12;
    }
    state.stateCount = n;
    return true;
}

} // namespace Velkgen
