/*
 * Loads sprite banks from files and draws their sprites on one shared destination, with checks
 * that turn bad numbers, sizes and positions into warnings. A single state holds that destination,
 * the cursor, the object in hand and the overlay banks drawn over a travel video. Hooks go in
 * before TolSpr_MainInit, which asks them for the screen size and pixel format; the drawing
 * surface is set after it, because it resets the destination. Drawing then passes through
 * TolSpr_Aff, and the cursor calls first keep a copy of the picture without the arrow.
 */
#include "engine/media/tol_spr.h"

#include "engine/base/display.h"
#include "engine/base/file.h"
#include "engine/base/memory.h"
#include "engine/base/paths.h"
#include "engine/base/report.h"
#include "engine/framework/direct_draw_window.h"
#include "engine/media/spr_arrow.h"
#include "engine/media/tol_muzik.h"
#include "platform/arrow_frame.h"
#include "platform/display.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace Velkgen {

namespace {

struct TolSprState {
    TolSprHooks hooks;
    SprDest dest;
    // Bounds the picture kept under the cursor, which must not be read past the surface's end.
    int destWidth = 0, destHeight = 0; // of the surface drawn on
    SprBankData* cursorBank = nullptr; // mouse_SprBank
    // Means something only while cursorBank is set.
    int cursorNumber = -1;
    // Borrowed, like cursorBank: TolSpr_LibereBank clears either pointer when it frees the bank
    // behind it.
    SprBankData* objectBank = nullptr;
    int objectNumber = 0;
    // The first spfCount entries hold loaded banks, without gaps; the others are null.
    SprBankData* spf[kTolSprMaxSpf] = {};
    int spfCount = 0;
    // The file of each bank loaded here, for the reports of its damage.
    std::map<const SprBankData*, std::string> files;
};

TolSprState& TolSpr() {
    // Kept to the very end: banks held by static objects (the menus' pictures) are freed after it.
    static auto* state = new TolSprState;
    return *state;
}

// Banks appear in messages by the low 32 bits of their address.
unsigned Address(const void* p) {
    return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(p));
}

// 640 by 480 stands unless a hook is installed to overwrite it.
void ScreenSize(int& width, int& height) {
    width = 640;
    height = 480;
    if (TolSpr().hooks.screenSize != nullptr)
        TolSpr().hooks.screenSize(&width, &height);
}

// The format assumed when the primary surface is absent or will not describe itself: 5 bits of
// red, 6 of green, 5 of blue.
SprDirectDrawPixelFormat Rgb565() {
    SprDirectDrawPixelFormat format;
    format.flags = kSprDDPF_RGB;
    format.rgbBitCount = 16;
    format.redMask = 0xF800;
    format.greenMask = 0x07E0;
    format.blueMask = 0x001F;
    return format;
}

// The bank must not be null; callers test that first, with their own message.
bool SpriteInRange(const SprBankData* bank, int sprite) {
    return sprite >= 0 && sprite < Spr_GetNb(bank);
}

// The file of a bank loaded here, for the reports; empty for a bank of unknown origin.
std::string FileOf(const SprBankData* bank) {
    const auto found = TolSpr().files.find(bank);
    return found == TolSpr().files.end() ? std::string() : found->second;
}
// The leading space lets callers put %s straight after the bank's address, with nothing printed
// for an unknown file.
std::string FileShown(const SprBankData* bank) {
    const std::string file = FileOf(bank);
    return file.empty() ? file : " " + file;
}

// A sprite the bank's own data does not let us draw: a bank loaded from a file is told once, naming the
// file, not at every frame that draws it; a bank of unknown origin is told at each draw.
bool FirstFaultOf(const SprBankData* bank) {
    const std::string file = FileOf(bank);
    return file.empty() || TolDebug_FirstDamageOf(file);
}

// The sprites follow the offsets table, the first where the table ends: a first offset elsewhere reads
// that sprite's size and place from other bytes. Told at the loading, once; the bank is kept.
bool WarnFirstSpriteAskew(const SprBankData* bank, const std::string& path) {
    const std::uint8_t* bytes = SprBank_Bytes(bank);
    const std::size_t size = SprBank_Size(bank);
    // The sprite count follows the first 32-bit word and the palette, whose length that word
    // decides; the offsets table comes right after the count.
    const std::size_t countAt = 4 + SprPaletteBytes(static_cast<std::uint32_t>(SprReadInt32(bytes)));
    // Both the count and the first offset must lie inside the bank before they are read.
    if (countAt + 8 > size)
        return false;
    // Held in 64 bits so that 4 * count cannot overflow on a damaged count.
    const std::int64_t count = SprReadInt32(bytes + countAt);
    const std::int64_t first = SprReadInt32(bytes + countAt + 4);
    // Offsets run from the start of the table, at 4 bytes an entry: with 10 sprites the first must
    // be 40.
    if (count <= 0 || first == 4 * count)
        return false;
    if (TolDebug_FirstDamageOf(path))
        TolDebug_Warning("TolSpr_LoadBank(%s): banque endommagée : le premier sprite est à %lld, la table "
                         "finit à %lld",
                         path.c_str(), static_cast<long long>(first), static_cast<long long>(4 * count));
    // True even when the damage was told before, so the caller does not go on to look for a second
    // fault.
    return true;
}

// A bank cut short keeps its table: the sprites past the cut would draw nothing. Told at its loading,
// once, and not again when such a sprite is drawn.
void WarnSpriteOutside(const SprBankData* bank, const std::string& path) {
    // With the first offset wrong, a sprite out of bounds would only be a second report of the
    // same file.
    if (WarnFirstSpriteAskew(bank, path))
        return;
    const int count = Spr_GetNb(bank);
    for (int sprite = 0; sprite < count; ++sprite) {
        std::int32_t size[2] = {0, 0};
        // A result of 0 means the sprite could not be measured; the first such sprite ends the
        // search, one being enough to name the file.
        if (Spr_Gett(bank, sprite, size) != 0)
            continue;
        if (TolDebug_FirstDamageOf(path))
            TolDebug_Warning("TolSpr_LoadBank(%s): banque endommagée : sprite %d sur %d hors du fichier",
                             path.c_str(), sprite, count);
        return;
    }
}

} // namespace

// Asks the primary surface for its masks, so that sprites are prepared for the screen's real pixel
// layout.
SprDirectDrawPixelFormat TolSpr_PrimaryPixelFormat() {
    platform::DisplaySurface* primary = CDirectDrawWindow::PrimarySurface();
    platform::DDSurfaceDesc desc;
    if (primary == nullptr || primary->GetSurfaceDesc(&desc) != platform::kDdOk)
        return Rgb565();
    const platform::DDPixelFormat& pf = desc.pixelFormat;
    return {pf.flags, pf.bitCount, pf.redMask, pf.greenMask, pf.blueMask, pf.alphaMask};
}

// The previous hooks are returned by value, so a caller can put them back later.
TolSprHooks TolSpr_SetHooks(const TolSprHooks& hooks) {
    TolSprHooks previous = TolSpr().hooks;
    TolSpr().hooks = hooks;
    return previous;
}

SprDest& TolSpr_Dest() {
    return TolSpr().dest;
}

void TolSpr_MainInit() {
    TolSprState& state = TolSpr();
    int width, height;
    ScreenSize(width, height);
    state.dest = SprDest();
    state.dest.clipTop = 0;
    // Clip edges are inclusive: a height of 480 gives a last row of 479.
    state.dest.clipBottom = height - 1;
    state.dest.clipLeft = 0;
    state.dest.clipRight = width - 1;
    state.dest.format = kSprRgb555;
    // A hook takes precedence over the primary surface.
    const SprDirectDrawPixelFormat format = state.hooks.primaryPixelFormat != nullptr
                                                ? state.hooks.primaryPixelFormat()
                                                : TolSpr_PrimaryPixelFormat();
    if (Spr_InitFromPixelFormat(kSprVersion, format, nullptr) != 0) {
        TolDebug_Fatal("Spr_Init");
        return;
    }
    // No cursor after a start, so the cursor calls draw nothing until TolSpr_set_curseur; the
    // object in hand and the overlay banks are not touched.
    state.cursorBank = nullptr;
    state.cursorNumber = 0;
}

void TolSpr_End() {
    Spr_Unload();
}

void TolSpr_SetClip(int left, int top, int width, int height) {
    SprDest& dest = TolSpr().dest;
    dest.clipTop = top;
    dest.clipBottom = height - 1;
    dest.clipLeft = left;
    dest.clipRight = width - 1;
}

// Keeps the pixel pointer, not a copy: the surface's memory must outlive the drawing, and a new
// surface needs a new call. The clip rectangle stays as it was.
void TolSpr_SetDrawSurface(const CSurface& surface) {
    TolSpr().dest.pixels = surface.pixels;
    TolSpr().dest.pitch = static_cast<std::int32_t>(surface.RowStep());
    TolSpr().destWidth = static_cast<int>(surface.width);
    TolSpr().destHeight = static_cast<int>(surface.height);
}

// The handle must hold null on entry and is written only on success, so a failed load leaves it
// null. On success the caller owns the bank and gives it back through TolSpr_LibereBank.
bool TolSpr_LoadBank(const char* name, SprBankData** handle, bool fullPath) {
    if (handle == nullptr) {
        TolDebug_Fatal("TolSpr_LoadBank() : ptr bank NULL!");
        return false;
    }
    // With fullPath the name is used as it stands; otherwise it is looked up in the sprite folder.
    const std::string path = fullPath ? std::string(name) : TolFile_GetPathSpr(name);
    // A bank past what the game reads whole is named, and the game goes on without it.
    if (!TolFile_NameWithinLimit(path, platform::bounds::kSpriteBank))
        return false;
    const std::uint32_t size = TolFile_GetSizeByName(path);
    // A size of 0 stands for a missing file, so an empty file is reported the same way.
    if (size == 0) {
        TolDebug_Warning("TolSpr_LoadBank(): fichier non trouvé: %s", name);
        return false;
    }
    // Loading over a bank still held would lose the only pointer to it.
    if (*handle != nullptr) {
        TolDebug_Warning("TolSpr_LoadBank(): bank spr déja init ! %s", name);
        return false;
    }
    void* buffer = mem_alloc(size, "alloc spr ");
    if (buffer == nullptr) {
        TolDebug_Fatal("TolSpr_LoadBank(): memory full spr %s", name);
        return false;
    }
    const int code = Spr_Load(path.c_str(), SprBank_From(buffer), size);
    // The buffer is still ours here, as the handle has not been set; without this free it would
    // leak.
    if (code != kSprOk) {
        mem_free(buffer, "spr");
        TolDebug_Fatal("TolSpr_LoadBank(%s): Spr_Load err %d ", path.c_str(), code);
        return false;
    }
    *handle = SprBank_From(buffer);
    // Keyed by address, so the entry has to go when the bank is freed.
    TolSpr().files[*handle] = path;
    WarnSpriteOutside(*handle, path);
    return true;
}

// Frees the bank and nulls the caller's handle. Other copies of the pointer, apart from the
// cursor's and the object's, are left dangling, so the caller must drop them.
void TolSpr_LibereBank(SprBankData** handle) {
    TolSprState& state = TolSpr();
    if (handle == nullptr) {
        TolDebug_Warning("TolSpr_LibereBank(): adr_bank == NULL");
        return;
    }
    if (*handle == nullptr) {
        TolDebug_Warning("TolSpr_LibereBank(): adr_bank déja NULL, %X", Address(handle));
        return;
    }
    // Without this the next cursor draw would read freed memory.
    if (*handle == state.cursorBank) {
        TolDebug_Warning("TolSpr_LibereBank de mouse_SprBank ! : TolSpr_set_curseur(NULL, 0) missing");
        state.cursorBank = nullptr;
    }
    if (*handle == state.objectBank) {
        state.objectBank = nullptr;
        state.objectNumber = 0;
    }
    // Erased before the free: a later bank may get the same address and would be reported under
    // the old file's name.
    state.files.erase(*handle);
    mem_free(*handle, "spr");
    *handle = nullptr;
}

// Draws with the current destination and clip. A refused sprite draws nothing and is only warned
// about, so callers need no check of their own.
void TolSpr_Aff(const SprBankData* bank, int sprite, int x, int y, int mode) {
    if (bank == nullptr) {
        TolDebug_Warning("TolSpr_Aff(%d,x%d,y%d), bank=NULL", sprite, x, y);
        return;
    }
    if (!SpriteInRange(bank, sprite)) {
        TolDebug_Warning("TolSpr_Aff:num spr incorrect : %d bank %X%s", sprite, Address(bank),
                         FileShown(bank).c_str());
        return;
    }
    std::int32_t size[2] = {0, 0};
    Spr_Gett(bank, sprite, size);
    // A sprite larger than 640 by 480 or of negative size is taken for damage in the bank and goes
    // no further.
    if (size[0] < 0 || size[1] < 0 || size[0] > 640 || size[1] > 480) {
        if (FirstFaultOf(bank))
            TolDebug_Warning("TolSpr_Aff:Taille sprite incorrecte sprite %d:bank %X%s (%d * %d)", sprite,
                             Address(bank), FileShown(bank).c_str(), size[0], size[1]);
        return;
    }
    // Compared as they come: the stored-position value must not take part in any arithmetic.
    if (x != kSprStoredPosition && (x < -640 || y < -480 || x > 1280 || y > 960)) {
        TolDebug_Warning("TolSpr_Aff:coord sprite incorrecte sprite %d:bank %X (%d , %d)", sprite,
                         Address(bank), x, y);
        return;
    }
    const SprDest* dest = &TolSpr().dest;
    int code;
    switch (mode) {
    case kTolSprModeNormal:
        code = Spr_Aff(bank, dest, x, y, sprite);
        break;
    case kTolSprModeHalf:
        code = Spr_AffTrs50(bank, dest, x, y, sprite);
        break;
    case kTolSprModeLit:
        code = Spr_Ecl(bank, dest, x, y, sprite, 5, 0, 0);
        break;
    default:
        // An unknown mode gets a code of its own, so the caller's mistake is told at each call
        // while a bank's damage goes through FirstFaultOf.
        code = kTolSprModeError;
        break;
    }
    if (code == kTolSprModeError)
        TolDebug_Warning("TolSpr_Aff(): err %d ", code);
    else if (code != kSprOk && FirstFaultOf(bank))
        TolDebug_Warning("TolSpr_Aff(%s): err %d (sprite %d)", FileOf(bank).c_str(), code, sprite);
}

// Halves are cut to whole pixels: a sprite 65 wide centred on 320 starts at 320 - 32 = 288. The
// position must be a real one, since the subtraction would spoil kSprStoredPosition.
void TolSpr_Aff_centre(const SprBankData* bank, int sprite, int x, int y, int mode) {
    if (bank == nullptr) {
        TolDebug_Warning("TolSpr_Aff_centre, bank=NULL");
        return;
    }
    if (!SpriteInRange(bank, sprite)) {
        TolDebug_Warning("TolSpr_Aff_centre:num spr incorrect : %d bank %X%s", sprite, Address(bank),
                         FileShown(bank).c_str());
        return;
    }
    std::int32_t size[2] = {0, 0};
    Spr_Gett(bank, sprite, size);
    TolSpr_Aff(bank, sprite, x - size[0] / 2, y - size[1] / 2, mode);
}

// On failure width and height keep their old values, so the result must be tested before they are
// used.
bool TolSpr_GetSize(const SprBankData* bank, int sprite, int* width, int* height) {
    if (bank == nullptr) {
        TolDebug_Warning("TolSpr_GetSize, bank=NULL");
        return false;
    }
    if (!SpriteInRange(bank, sprite)) {
        TolDebug_Warning("TolSpr_GetSize:num spr incorrect : %d bank %X%s", sprite, Address(bank),
                         FileShown(bank).c_str());
        return false;
    }
    std::int32_t size[2] = {0, 0};
    Spr_Gett(bank, sprite, size);
    *width = size[0];
    *height = size[1];
    return true;
}

int TolSpr_GetNbSprBank(const SprBankData* bank) {
    if (bank == nullptr) {
        TolDebug_Warning("TolSpr_GetNbSprBank, bank=NULL");
        return 0;
    }
    return Spr_GetNb(bank);
}

// Cursor ----------------------------------------------------------------------------------------------

void TolSpr_set_curseur(SprBankData* bank, int sprite) {
    // The bank is borrowed and must stay loaded while it is the cursor; null removes the cursor.
    TolSpr().cursorBank = bank;
    TolSpr().cursorNumber = sprite;
}

SprBankData* TolSpr_get_curseur_bank() {
    return TolSpr().cursorBank;
}

// The number left from an earlier cursor is not given out: without a bank the answer is 0, with a
// warning.
int TolSpr_get_curseur_num() {
    if (TolSpr().cursorBank == nullptr) {
        TolDebug_Warning("TolSpr_get_curseur_num(), mais mouse_SprBank=NULL!");
        return 0;
    }
    return TolSpr().cursorNumber;
}

void TolSpr_set_curseur_num(int sprite) {
    if (TolSpr().cursorBank == nullptr) {
        TolDebug_Warning("TolSpr_set_curseur_num(%d), mais mouse_SprBank=NULL!", sprite);
        return;
    }
    TolSpr().cursorNumber = sprite;
}

void TolSpr_clear_curseur() {
    TolSpr().cursorBank = nullptr;
    TolSpr().cursorNumber = -1;
}

// Drops the object in hand as well as the cursor, and lets the game clear its own variable so that
// the two agree.
void TolSpr_reset_curseur() {
    TolSpr_clear_curseur();
    if (TolSpr().hooks.clearObjectInHandVariable != nullptr)
        TolSpr().hooks.clearObjectInHandVariable();
    TolSpr().objectNumber = 0;
    TolSpr().objectBank = nullptr;
}

namespace {

// The picture without the arrow (nor the object in hand, both drawn inside `arrowBox`), for the desktop to
// show while the window lacks the focus.
void KeepPictureUnderCursor(const platform::PictureBox& arrowBox) {
    // Must run before the arrow or the object is drawn: the rows point at the live surface, and
    // afterwards it would already show them.
    const TolSprState& state = TolSpr();
    platform::PictureRows rows;
    rows.pixels = static_cast<const std::uint8_t*>(state.dest.pixels);
    rows.rowBytes = state.dest.pitch;
    // What is shown of the surface, never more than it holds (a puzzle's own picture may be smaller).
    ScreenSize(rows.width, rows.height);
    rows.width = std::min(rows.width, state.destWidth);
    rows.height = std::min(rows.height, state.destHeight);
    rows.pixelBytes = 2; // the sprite library draws only 16-bit pixels
    TolDisplay_KeepPictureWithoutArrow(rows, arrowBox);
}

// The box around both.
platform::PictureBox Around(const platform::PictureBox& a, const platform::PictureBox& b) {
    // An empty box is passed over, as its coordinates would stretch the result. Otherwise (10, 10,
    // 42, 42) and (30, 5, 50, 20) give (10, 5, 50, 42).
    if (a.Empty())
        return b;
    if (b.Empty())
        return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

// True means a cursor is set, even if TolSpr_Aff then refuses the sprite.
bool DrawCursor(int x, int y) {
    if (TolSpr().cursorBank == nullptr)
        return false;
    TolSpr_Aff(TolSpr().cursorBank, TolSpr().cursorNumber, x, y, kTolSprModeNormal);
    return true;
}

// The arrow at the pointer reaching past the picture's edges: its part past them goes over the bars.
void KeepCursorBeyondEdges(int x, int y) {
    const TolSprState& state = TolSpr();
    // The picture shown: the screen, as far as the sprites are drawn on it.
    int width = 0, height = 0;
    ScreenSize(width, height);
    // The clip edge is inclusive, hence the 1: a clipRight of 639 allows a width of 640.
    width = std::min(width, state.dest.clipRight + 1);
    height = std::min(height, state.dest.clipBottom + 1);
    platform::PictureRows arrow;
    int left = 0, top = 0;
    if (Spr_DrawArrowBeyondEdges(state.cursorBank, state.dest, x, y, state.cursorNumber, width, height,
                                 &arrow, &left, &top))
        TolDisplay_KeepArrowBeyondEdges(arrow, left, top);
}

} // namespace

bool TolSpr_aff_curseur(int x, int y) {
    // Both keeping steps come before the drawing, while the surface still shows the picture
    // without the arrow.
    if (TolSpr().cursorBank != nullptr) {
        KeepPictureUnderCursor(Spr_ArrowReach(TolSpr().cursorBank, x, y, TolSpr().cursorNumber));
        KeepCursorBeyondEdges(x, y);
    }
    return DrawCursor(x, y);
}

bool TolSpr_aff_curseur_souris() {
    int x = 0, y = 0;
    // Without the hook the cursor is drawn at the top left corner.
    if (TolSpr().hooks.mousePosition != nullptr)
        TolSpr().hooks.mousePosition(&x, &y);
    return TolSpr_aff_curseur(x, y);
}

bool TolSpr_aff_curseur_centre() {
    int width, height;
    ScreenSize(width, height);
    const TolSprState& state = TolSpr();
    // An object counts as held only with a bank and a number of 0 or more; TolSpr_reset_curseur
    // leaves the number at 0, so the bank decides.
    const bool object = state.objectNumber >= 0 && state.objectBank != nullptr;
    // One box covers the object and the cursor, so that neither is left in the kept picture.
    if (object || state.cursorBank != nullptr)
        KeepPictureUnderCursor(
            Around(object ? Spr_ArrowReach(state.objectBank, width / 2, height / 2, state.objectNumber)
                          : platform::PictureBox{},
                   Spr_ArrowReach(state.cursorBank, width / 2, height / 2, state.cursorNumber)));
    // Drawn first, so the cursor lies over the object.
    if (object)
        TolSpr_Aff(state.objectBank, state.objectNumber, width / 2, height / 2, kTolSprModeNormal);
    return DrawCursor(width / 2, height / 2);
}

// Object in hand --------------------------------------------------------------------------------------

void TolSpr_set_objetenmain(int sprite, SprBankData* bank) {
    // The number comes before the bank here, the reverse of TolSpr_set_curseur. The bank is
    // borrowed.
    TolSpr().objectNumber = sprite;
    TolSpr().objectBank = bank;
}

int TolSpr_get_objetenmain_num() {
    return TolSpr().objectNumber;
}

SprBankData* TolSpr_get_objetenmain_bank() {
    return TolSpr().objectBank;
}

// Overlay banks ---------------------------------------------------------------------------------------

void TolSpr_init_spf(int view, int destinationView) {
    TolSprState& state = TolSpr();
    // Banks left from an earlier travel are freed first: their slots are about to be filled again,
    // and TolSpr_LoadBank refuses a handle that is not null.
    if (state.spfCount > 0) {
        TolDebug_Warning("TolSpr_init_spf() %d spf not cleared", state.spfCount);
        TolSpr_clear_spf();
    }
    if (state.hooks.overlayCharacters == nullptr)
        return;
    for (const TolSprOverlayCharacter& character : state.hooks.overlayCharacters(view, destinationView)) {
        if (character.hidden)
            continue;
        // The banks loaded so far stay usable; the remaining characters get no overlay.
        if (state.spfCount >= kTolSprMaxSpf) {
            TolDebug_Fatal("TolSpr_init_spf() : nb_spf>=MAX_SPF!!");
            return;
        }
        char name[64];
        // A prefix "abc" from view 12 to view 7 gives abc012007.spr.
        std::snprintf(name, sizeof name, "%s%03d%03d.spr", character.spritePrefix.c_str(), view,
                      destinationView);
        // The music is refilled before a bank is read, so that a run of loads does not let its
        // stream run dry.
        if (state.hooks.refillMusic != nullptr)
            state.hooks.refillMusic();
        else
            TolMuzik_Refill();
        // Counted only when loaded: a failed bank leaves its slot null and the next character
        // takes it.
        if (TolSpr_LoadBank(TolFile_GetPathSpf(name).c_str(), &state.spf[state.spfCount], true))
            ++state.spfCount;
    }
}

// The video's frame number is the sprite number, and the sprites go to the positions stored in
// their banks.
void TolSpr_aff_spf(int frame) {
    for (int i = 0; i < TolSpr().spfCount; ++i)
        TolSpr_Aff(TolSpr().spf[i], frame, kSprStoredPosition, 0, kTolSprModeNormal);
}

// Tells in advance of a bank too short for its video, once for the pair. With 120 frames and 100
// sprites, TolSpr_Aff refuses frames 100 to 119 and that overlay is absent from them.
void TolSpr_check_spf(const char* video, int frames) {
    for (int i = 0; i < TolSpr().spfCount; ++i) {
        const SprBankData* bank = TolSpr().spf[i];
        const int sprites = Spr_GetNb(bank);
        if (frames > sprites && TolDebug_FirstDamageOf(FileOf(bank) + " / " + video))
            TolDebug_OwnWarning(
                "TolSpr_check_spf(): the video %s has %d frames, its overlay bank%s %d sprites", video,
                frames, FileShown(bank).c_str(), sprites);
    }
}

void TolSpr_clear_spf() {
    TolSprState& state = TolSpr();
    // TolSpr_LibereBank nulls the slot it is given, which leaves it ready for the next load.
    for (int i = 0; i < state.spfCount; ++i)
        if (state.spf[i] != nullptr)
            TolSpr_LibereBank(&state.spf[i]);
    state.spfCount = 0;
}

int TolSpr_GetNbSpf() {
    return TolSpr().spfCount;
}

// The bank stays owned by this module and is gone after TolSpr_clear_spf; an index outside the
// loaded ones gives null.
SprBankData* TolSpr_GetSpf(int index) {
    return index >= 0 && index < TolSpr().spfCount ? TolSpr().spf[index] : nullptr;
}

} // namespace Velkgen
