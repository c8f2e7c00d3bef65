// The view's block of a save file: 45021 bytes, little-endian, written field by field. A block read back
// is checked whole before anything changes.
#include "game2/core/trace.h"
#include "game2/scenes/warp_view.h"
#include "game2/script/le_bytes.h"
#include "game2/script/scene_file.h"

#include "engine/base/file.h"

#include <cmath>
#include <cstring>
#include <strings.h>

namespace {

// The save a block comes from, for the warnings: " (file)", or nothing outside a save's reading.
std::string FromSave(const WarpView& view) {
    return view.stateFile.empty() ? std::string() : " (" + view.stateFile + ")";
}

// The offsets of the block.
constexpr std::size_t kPath = 0;
// The path takes 256 bytes, then nine 8-byte doubles run from 256 to 327: alpha, beta, gamma, the
// two beta limits, three speeds and the zoom.
constexpr std::size_t kAlpha = 256;
constexpr std::size_t kBeta = 264;
constexpr std::size_t kGamma = 272;
constexpr std::size_t kBetaMin = 280;
constexpr std::size_t kBetaMax = 288;
// Three doubles at 296, 304 and 312 for alpha, beta and gamma, which puts the zoom at 320.
constexpr std::size_t kSpeeds = 296;
constexpr std::size_t kZoom = 320;
constexpr std::size_t kOverlayFlag = 328;
// The one-byte flag before this name leaves the later numbers at odd offsets, such as 841 and 989.
// They must go through the byte helpers, not through a cast pointer.
constexpr std::size_t kOverlayName = 329;
constexpr std::size_t kSceneName = 585;
constexpr std::size_t kViewId = 841;
constexpr std::size_t kNextId = 845;
constexpr std::size_t kNextAlpha = 849;
constexpr std::size_t kNextBeta = 853;
constexpr std::size_t kClickFlags = 857;
// The click flags fill the 128 bytes from 857 up to here.
constexpr std::size_t kAnimationCount = 985;
// The 45021 bytes less these 989 leave 44032, which is 2752 for each of 16 records. That equals
// 320 bytes plus eight queue entries of 304. Changing any size here breaks existing saves.
constexpr std::size_t kAnimationRecords = 989;
constexpr std::size_t kNameSize = 256;
constexpr std::int32_t kMaxAnimations = 16;

// Copies the bit pattern instead of converting the value, so it comes back exactly. For example,
// 1.0f is 0x3F800000 and is stored as 00 00 80 3F.
void PutFloat(std::uint8_t* p, float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    PutLe32(p, static_cast<std::int32_t>(bits));
}

float GetFloat(const std::uint8_t* p) {
    const auto bits = static_cast<std::uint32_t>(GetLe32(p));
    float value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Cuts the text to 255 bytes and writes no terminator, so the caller must have zeroed the field
// first. A 300-character path keeps its first 255 bytes and ends at the zero already in byte 255.
void PutText(std::uint8_t* p, const char* text) {
    const std::size_t n = std::min(std::strlen(text), kNameSize - 1);
    std::memcpy(p, text, n);
}

// A field must pass this before it is read as a C string, or the reading could run on into the
// fields behind it.
bool Terminated(const std::uint8_t* p) {
    return std::memchr(p, 0, kNameSize) != nullptr;
}

// Whether the saved name stays inside the folder: "<folder>\<name>..." with no drive, no root and no
// ".." part.
bool InsideFolder(const char* name, const char* folder) {
    const std::size_t length = std::strlen(folder);
    // The separator test stops a longer folder name from matching: "Data\Spwx\a" is refused for
    // "Data\Spw". A name shorter than the folder already fails the comparison, so the byte at that
    // length is not read.
    if (strncasecmp(name, folder, length) != 0 || (name[length] != '\\' && name[length] != '/'))
        return false;
    const char* rest = name + length + 1;
    if (*rest == '\0' || std::strchr(rest, ':') != nullptr)
        return false;
    // Walks the parts between separators of either kind and refuses empty, "." and ".." parts.
    // "Data\Spw\x\..\y" passes x and fails at the second part, even though it would lead back
    // inside the folder.
    for (const char* part = rest; *part != '\0';) {
        const std::size_t n = std::strcspn(part, "\\/");
        if (n == 0 || (n == 2 && part[0] == '.' && part[1] == '.') || (n == 1 && part[0] == '.'))
            return false;
        part += n;
        if (*part != '\0')
            ++part;
    }
    return true;
}

} // namespace

void WarpView::SaveState(std::uint8_t* block) const {
    // Clearing the block first provides the terminators PutText leaves out, and gives a hidden
    // overlay its zero flag and empty name. It also keeps stale memory out of the unused records.
    // The caller must supply kViewSaveSize bytes.
    std::memset(block, 0, kViewSaveSize);
    PutText(block + kPath, panoramaPath.GetText());
    PutLeDouble(block + kAlpha, alpha);
    PutLeDouble(block + kBeta, beta);
    PutLeDouble(block + kGamma, gamma);
    PutLeDouble(block + kBetaMin, betaMin);
    PutLeDouble(block + kBetaMax, betaMax);
    PutLeDouble(block + kSpeeds, alphaSpeed);
    PutLeDouble(block + kSpeeds + 8, betaSpeed);
    PutLeDouble(block + kSpeeds + 16, gammaSpeed);
    PutLeDouble(block + kZoom, zoom);
    if (overlay.IsLoaded()) {
        block[kOverlayFlag] = 1;
        PutText(block + kOverlayName, overlay.GetName().GetText());
    }
    const SceneFile& file = scene != nullptr ? *scene : TheSceneFile();
    PutText(block + kSceneName, file.GetFileName().GetText());
    PutLe32(block + kViewId, file.currentView != nullptr ? file.currentView->id : 0);
    PutLe32(block + kNextId, nextView.id);
    PutFloat(block + kNextAlpha, nextView.alpha);
    PutFloat(block + kNextBeta, nextView.beta);
    std::memcpy(block + kClickFlags, clickFlags.data(), kViewZoneFlags);
    // The legend flags are not saved. The animations that show a definition's entry, in slot order.
    std::int32_t saved = 0;
    // Records are packed by the number saved, not by slot: if slots 0, 2 and 5 qualify, they
    // become records 0, 1 and 2. Stopping at 16 keeps the writes inside the block and the count
    // within what CheckState accepts.
    for (std::int32_t i = 0; i < GetSpwCount() && saved < kMaxAnimations; ++i) {
        const ViewSpwAnim* anim = GetViewSpw(i);
        if (anim == nullptr || !anim->IsLoaded() || anim->definition == nullptr || anim->entry == nullptr)
            continue;
        anim->WriteRecord(block + kAnimationRecords + static_cast<std::size_t>(saved) * kSpwRecordSize);
        ++saved;
    }
    PutLe32(block + kAnimationCount, saved);
}

// Returns the name of the first bad field with its offset, or null with offset 0 when the block
// passes. The contents of the animation records are not examined here; RestoreAnimations checks
// them one at a time.
const char* WarpView::CheckState(const std::uint8_t* block, std::size_t length, std::int32_t& offset) {
    offset = 0;
    if (block == nullptr || length < static_cast<std::size_t>(kViewSaveSize))
        return "block length";
    struct Text {
        const char* name;
        std::size_t offset;
        const char* folder;
    };
    const bool overlayShown = block[kOverlayFlag] != 0;
    // A null folder means that only the terminator is checked. The overlay name gets a folder only
    // when its flag is set, because a hidden overlay is saved with an empty name, which
    // InsideFolder would refuse.
    const Text texts[] = {{"panorama path", kPath, nullptr},
                          {"overlay name", kOverlayName, overlayShown ? "Data\\Spr" : nullptr},
                          {"scene-file name", kSceneName, "Data\\Game"}};
    for (const Text& text : texts) {
        offset = static_cast<std::int32_t>(text.offset);
        if (!Terminated(block + text.offset))
            return text.name;
        if (text.folder != nullptr &&
            !InsideFolder(reinterpret_cast<const char*>(block + text.offset), text.folder))
            return text.name;
    }
    struct Number {
        const char* name;
        std::size_t offset;
    };
    const Number numbers[] = {{"alpha", kAlpha},
                              {"beta", kBeta},
                              {"gamma", kGamma},
                              {"beta lower limit", kBetaMin},
                              {"beta upper limit", kBetaMax},
                              {"alpha speed", kSpeeds},
                              {"beta speed", kSpeeds + 8},
                              {"gamma speed", kSpeeds + 16},
                              {"zoom", kZoom}};
    for (const Number& number : numbers) {
        offset = static_cast<std::int32_t>(number.offset);
        const double value = GetLeDouble(block + number.offset);
        // Infinities and NaN are refused for each of the doubles, and the zoom must also be above
        // zero.
        if (!std::isfinite(value) || (number.offset == kZoom && !(value > 0)))
            return number.name;
    }
    for (const std::size_t at : {kNextAlpha, kNextBeta}) {
        offset = static_cast<std::int32_t>(at);
        if (!std::isfinite(GetFloat(block + at)))
            return at == kNextAlpha ? "next alpha" : "next beta";
    }
    offset = static_cast<std::int32_t>(kAnimationCount);
    const std::int32_t count = GetLe32(block + kAnimationCount);
    // This limit bounds the loop in RestoreAnimations. A larger count would make it read records
    // past the end of the block.
    if (count < 0 || count > kMaxAnimations)
        return "number of animations";
    offset = 0;
    return nullptr;
}

// Returns a message when the scene file or the view in it is missing. An empty result means either
// that both were found or that CheckState refused the block, which LoadState reports itself.
std::string WarpView::CheckPlace(const std::uint8_t* block, std::size_t length) {
    std::int32_t offset = 0;
    if (CheckState(block, length, offset) != nullptr)
        return {};
    const MbString path = SceneFile::FilePath(reinterpret_cast<const char*>(block + kSceneName));
    if (!TolFile_Exists(path.GetText()))
        return std::string("scene file not found: ") + path.GetText();
    const std::int32_t view = GetLe32(block + kViewId);
    if (!wam_has_vue(path.GetText(), view))
        return "view " + std::to_string(view) + " not found in " + path.GetText();
    return {};
}

bool WarpView::LoadState(const std::uint8_t* block, std::size_t length) {
    if (block == nullptr)
        return false;
    std::int32_t offset = 0;
    if (const char* field = CheckState(block, length, offset)) {
        Trace("Warning: view block refused: %s at offset %d%s\n", field, offset, FromSave(*this).c_str());
        return false;
    }
    // A scene that cannot be read leaves the view where it is.
    SceneFile& file = scene != nullptr ? *scene : TheSceneFile();
    if (!file.Open(reinterpret_cast<const char*>(block + kSceneName))) {
        Trace("Warning: view block refused: scene file %s cannot be read%s\n",
              reinterpret_cast<const char*>(block + kSceneName), FromSave(*this).c_str());
        return false;
    }
    // The scene must be open before its view can be entered. Entering the view comes before the
    // remaining fields are set, so that the saved values are the ones that stand. The angles are
    // saved as doubles and narrowed to float for this call.
    GotoView(GetLe32(block + kViewId), static_cast<float>(GetLeDouble(block + kAlpha)),
             static_cast<float>(GetLeDouble(block + kBeta)));
    SetGamma(GetLeDouble(block + kGamma));
    SetBetaMin(GetLeDouble(block + kBetaMin));
    SetBetaMax(GetLeDouble(block + kBetaMax));
    alphaSpeed = GetLeDouble(block + kSpeeds);
    betaSpeed = GetLeDouble(block + kSpeeds + 8);
    gammaSpeed = GetLeDouble(block + kSpeeds + 16);
    zoom = GetLeDouble(block + kZoom);
    // Unloaded in either case, so a save without an overlay also removes one that is showing now.
    overlay.Unload();
    if (block[kOverlayFlag] != 0)
        overlay.Load(reinterpret_cast<const char*>(block + kOverlayName));
    std::memcpy(clickFlags.data(), block + kClickFlags, kViewZoneFlags);
    nextView = {GetLe32(block + kNextId), GetFloat(block + kNextAlpha), GetFloat(block + kNextBeta)};
    // Comes after the scene and view are in place, because the definitions are looked up in the
    // open scene and the entries by the current view's id.
    RestoreAnimations(block + kAnimationRecords, GetLe32(block + kAnimationCount));
    return true;
}

// Each record stands alone: one that is damaged, or whose file is missing, is skipped with a
// warning and the rest are still restored. The load as a whole does not fail for it.
void WarpView::RestoreAnimations(const std::uint8_t* records, std::int32_t count) {
    for (std::int32_t n = 0; n < count; ++n) {
        std::uint8_t record[kSpwRecordSize];
        // Works on a copy, since the names and the queue count may be rewritten below and the
        // block is read-only.
        std::memcpy(record, records + static_cast<std::size_t>(n) * kSpwRecordSize, kSpwRecordSize);
        if (const char* field = ViewSpwAnim::CheckRecord(record)) {
            Trace("Warning: saved animation %d refused: %s%s\n", n, field, FromSave(*this).c_str());
            continue;
        }
        // The names are the file's own: they must still lead to a file inside the animation folder.
        const char* saved = reinterpret_cast<const char*>(record);
        const MbString file = SpwFile_Resolve(saved);
        if (file.IsEmpty() || !InsideFolder(file.GetText(), "Data\\Spw")) {
            Trace("Warning: saved animation '%s' cannot be found: skipped%s\n", saved,
                  FromSave(*this).c_str());
            continue;
        }
        // The whole name field is zeroed because PutText adds no terminator. A shorter resolved
        // path would otherwise keep the tail of the old name.
        std::memset(record, 0, kSpwNameSize);
        PutText(record, file.GetText());
        const std::int32_t queued = GetLe32(record + 316);
        for (std::int32_t q = 0; q < queued; ++q) {
            // Queue entries start at byte 320 and are 304 bytes each, so entry 2 begins at 928.
            // The name is the first field of an entry.
            std::uint8_t* entry = record + 320 + static_cast<std::size_t>(q) * 304;
            const MbString next = SpwFile_Resolve(reinterpret_cast<const char*>(entry));
            if (next.IsEmpty() || !InsideFolder(next.GetText(), "Data\\Spw")) {
                // The queue ends before a file that is gone.
                Trace("Warning: queued animation '%s' cannot be found: queue cut%s\n",
                      reinterpret_cast<const char*>(entry), FromSave(*this).c_str());
                // Lowering the count drops this entry and those behind it. If entry 2 of 4 is
                // missing, the count becomes 2 and only entries 0 and 1 remain.
                PutLe32(record + 316, q);
                break;
            }
            std::memset(entry, 0, kSpwNameSize);
            PutText(entry, next.GetText());
        }
        const std::int32_t slot = AddSpw(file.GetText(), GetLe32(record + 309), GetLe32(record + 305), true);
        ViewSpwAnim* anim = GetViewSpw(slot);
        if (anim == nullptr) {
            Trace("Warning: saved animation '%s' cannot be loaded: skipped%s\n", file.GetText(),
                  FromSave(*this).c_str());
            continue;
        }
        // Applied only once the slot exists, and from the edited copy, so it sees the resolved
        // names and the shortened queue.
        anim->RestoreRecord(record);
        // The definition's name is at byte 256 and the entry's number at 289. If the scene has no
        // such definition, both lookups give null. FindSpw and SaveState pass over an animation
        // without a definition.
        objet_spw* definition = FindSpwDef(reinterpret_cast<const char*>(record + 256));
        anim->Attach(definition, FindAnimation(definition, GetLe32(record + 289), CurrentViewId()));
    }
}
