/*
 * Shows short text messages over the panoramic view. The message file is loaded once as a single
 * block of identifier=text lines, and each lookup scans it from the top. TolMessage_Show notes an
 * identifier and an end time and switches the loop type; the game tick then calls
 * TolMessage_continue, which redraws the view and the text on each pass until a click or the end
 * time gives the mode back to the view. Only the identifier is kept between passes, and the text
 * is looked up again for each drawing.
 */
#include "game1/scene/tol_message.h"

#include "engine/base/display.h"
#include "engine/base/file.h"
#include "engine/base/frame_clock.h"
#include "engine/base/memory.h"
#include "engine/base/paths.h"
#include "engine/base/report.h"
#include "engine/base/tol_font.h"
#include "game1/scene/tol_draw.h"
#include "game1/scene/tol_input.h"
#include "game1/scene/tol_main.h"
#include "game1/scene/tol_warp.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

namespace {

struct MessageState {
    // Owned here: allocated and freed under kTolMessageTag. Null means that no message file is
    // loaded.
    char* text = nullptr; // size + 1 bytes
    std::size_t size = 0;
    char current[kTolMessageMaxId + 1] = {};
    // Clock tick at which the message closes by itself; 0 means that only a click closes it.
    std::int32_t endTick = 0;
    std::set<std::string> toldMissing; // identifiers the text lacks, told once each
};
MessageState g_msg;

// Plain ASCII ranges, so the answer does not depend on the locale, and accented letters or
// two-byte characters end an identifier.
bool IsIdChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

void FreeText() {
    if (g_msg.text != nullptr)
        mem_free(g_msg.text, kTolMessageTag);
    g_msg.text = nullptr;
    g_msg.size = 0;
    // A new text starts with a clean list, so an identifier it lacks is reported again.
    g_msg.toldMissing.clear();
}

} // namespace

bool TolMessage_ReadFile(std::vector<char>* text) {
    const std::string path = TolFile_GetPathLoc(kTolMessageFile);
    if (!TolFile_Exists(path) || !TolFile_NameWithinLimit(path, platform::bounds::kMessages))
        return false;
    const std::uint32_t size = TolFile_GetSizeByName(path);
    text->assign(size, '\0');
    // An empty file counts as read: the vector is empty and no load is attempted.
    return size == 0 || TolFile_Load(path, text->data(), size);
}

// Takes a copy, which need not be zero-terminated at the source. The old text is freed first, so
// the argument must not point into it.
void TolMessage_SetText(const char* text, std::size_t size) {
    FreeText();
    g_msg.text = static_cast<char*>(mem_alloc(size + 1, kTolMessageTag));
    if (size > 0)
        std::memcpy(g_msg.text, text, size);
    g_msg.text[size] = '\0';
    g_msg.size = size;
}

void TolMessage_MainInit() {
    std::vector<char> text;
    if (!TolMessage_ReadFile(&text)) {
        // A file refused for its size has already been reported, so it is not also called missing.
        if (!TolFile_ToldTooLarge(TolFile_GetPathLoc(kTolMessageFile)))
            TolDebug_Warning("TolMessage_MainInit(): fichier messages.txt introuvable");
        FreeText();
        return;
    }
    // An empty file holds no message the scripts ask for: it is named.
    if (text.empty())
        TolFile_CheckNeeded(TolFile_GetPathLoc(kTolMessageFile), "TolMessage_MainInit");
    TolMessage_SetText(text.data(), text.size());
}

void TolMessage_Free() {
    FreeText();
    g_msg.current[0] = '\0';
    g_msg.endTick = 0;
}

// Needs room for kTolMessageMaxText + 1 bytes in out, which is filled in both cases: with the
// text, or on false with the unknown-message prefix followed by the identifier. The identifier
// stops at its first character outside letters, digits and underscore, and a null one counts as
// empty.
bool TolMessage_Get(const char* identifier, char* out) {
    std::size_t idLength = 0;
    while (identifier != nullptr && IsIdChar(identifier[idLength]))
        ++idLength;
    const char* p = g_msg.text;
    const char* end = g_msg.text != nullptr ? g_msg.text + g_msg.size : nullptr;
    while (p != nullptr && p < end) {
        const char* lineEnd = p;
        while (lineEnd < end && *lineEnd != '\r' && *lineEnd != '\n')
            ++lineEnd;
        const char* q = p;
        while (q < lineEnd && IsIdChar(*q))
            ++q;
        // Lengths must agree as well as bytes: a search for MSG_1 (5 characters) does not stop at
        // a line for MSG_10 (6).
        if (idLength > 0 && static_cast<std::size_t>(q - p) == idLength &&
            std::memcmp(p, identifier, idLength) == 0) {
            const char* equal = std::find(q, lineEnd, '=');
            // A matching line without an equals sign is passed over and the search goes on.
            if (equal < lineEnd) {
                const std::size_t n =
                    std::min<std::size_t>(static_cast<std::size_t>(lineEnd - equal - 1), kTolMessageMaxText);
                std::memcpy(out, equal + 1, n);
                out[n] = '\0';
                return true;
            }
        }
        p = lineEnd;
        // Skips the whole run of line-end characters, which covers both CRLF files and blank
        // lines.
        while (p < end && (*p == '\r' || *p == '\n'))
            ++p;
    }
    const std::size_t prefix = std::strlen(kTolMessageUnknown);
    std::memcpy(out, kTolMessageUnknown, prefix);
    const std::size_t n = std::min<std::size_t>(idLength, kTolMessageMaxText - prefix);
    if (n > 0)
        std::memcpy(out + prefix, identifier, n);
    out[prefix + n] = '\0';
    return false;
}

// Opens a message only from the view mode. While one is already shown it stays, and the click is
// swallowed so that it does not close it.
void TolMessage_Show(const char* identifier, int wait) {
    if (TolMain_GetLoopType() == kTolLoopMessage) {
        TolMouse_ClicFlag = 0;
        return;
    }
    if (TolMain_GetLoopType() != kTolLoopWarp)
        return;
    TolMain_SetLoopType(kTolLoopMessage);
    // The copy stops at a line end or at kTolMessageMaxId characters, which leaves room for the
    // terminator.
    std::size_t n = 0;
    while (identifier != nullptr && n < kTolMessageMaxId && identifier[n] != '\0' && identifier[n] != '\r' &&
           identifier[n] != '\n')
        ++n;
    if (n > 0)
        std::memcpy(g_msg.current, identifier, n);
    g_msg.current[n] = '\0';
    // With wait equal to 1 the message stays until a click. Otherwise, shown at tick 1000, it
    // closes on the first pass at or after 1000 + kTolMessageTicks.
    g_msg.endTick = wait == 1 ? 0 : TolClock_GetTickCount() + kTolMessageTicks;
    // The screen shows the identifier; the report also says which file lacks it (a missing file was told
    // when it was looked for).
    char text[kTolMessageMaxText + 1];
    // The insert succeeds only the first time, so each missing identifier is reported once per
    // loaded text.
    if (g_msg.text != nullptr && !TolMessage_Get(g_msg.current, text) &&
        g_msg.toldMissing.insert(g_msg.current).second)
        TolDebug_Warning("TolMessage_Show(): message %s introuvable dans %s", g_msg.current,
                         TolFile_GetPathLoc(kTolMessageFile).c_str());
}

// Gives the byte offset at which to cut a long text in two, at the middle unless that would split
// a two-byte character. With 10 bytes of two-byte characters the middle is 5, inside the pair at 4
// and 5, so the answer is 4; with plain letters it is 5.
int TolMessage_SplitPoint(const char* text, int length) {
    const int middle = length / 2;
    const std::vector<std::uint16_t>& codes = TolFont_GetPartitionCodes();
    int i = 0;
    while (i < middle) {
        bool pair = false;
        if (i + 1 < length) {
            const std::uint16_t code = static_cast<std::uint16_t>(static_cast<unsigned char>(text[i]) << 8 |
                                                                  static_cast<unsigned char>(text[i + 1]));
            // Two bytes make one character only if the first has its high bit set and the font
            // lists the code.
            pair = code >= 0x8000 && std::find(codes.begin(), codes.end(), code) != codes.end();
        }
        if (pair && i + 1 == middle)
            return i; // the middle falls between the two bytes of one character
        i += pair ? 2 : 1;
    }
    return middle;
}

void TolMessage_Display() {
    TolWarp_Render();
    TolDisplay_AutoBlit();
    TolDraw_PrintBegin("TolFT_Big_Default", 0x0FFFFFFF, true);
    char text[kTolMessageMaxText + 1];
    const bool found = TolMessage_Get(g_msg.current, text);
    const int w = TolDisplay_GetScreenWidth();
    const int h = TolDisplay_GetScreenHeight();
    const int length = static_cast<int>(std::strlen(text));
    int width = 0, height = 0;
    TolDraw_TextSize(text, length, &width, &height);
    if (width <= 640) {
        TolDraw_PrintAt(w / 2 - width / 2, h / 2 - height / 2, text);
    } else {
        // An unknown message is cut right after its prefix, which puts the identifier on a line of
        // its own.
        const int split =
            found ? TolMessage_SplitPoint(text, length) : static_cast<int>(std::strlen(kTolMessageUnknown));
        char first[kTolMessageMaxText + 1];
        std::memcpy(first, text, static_cast<std::size_t>(split));
        first[split] = '\0';
        const char* second = text + split;
        // Each half is measured by itself, so each is centred separately. On a 640x480 screen, a
        // first half 300 wide and 30 high goes to x = 170, y = 205, and a second half of the same
        // size to y = 245.
        TolDraw_TextSize(first, split, &width, &height);
        TolDraw_PrintAt(w / 2 - width / 2, h / 2 - height / 2 - 20, first);
        TolDraw_TextSize(second, length - split, &width, &height);
        TolDraw_PrintAt(w / 2 - width / 2, h / 2 - height / 2 + 20, second);
    }
    TolDraw_PrintEnd(false);
    TolDraw_Flip();
    if (TolMouse_ClicFlag != 0 || (g_msg.endTick != 0 && TolClock_GetTickCount() >= g_msg.endTick)) {
        TolMain_SetLoopType(kTolLoopWarp);
        // The click that closes the message is used up here, so the view does not also act on it.
        // Resetting the mouse deltas keeps movement made during the message from turning the view.
        TolMouse_ClicFlag = 0;
        TolWarp_ResetMouseDeltas();
    }
}

void TolMessage_continue() {
    TolMessage_Display();
}
