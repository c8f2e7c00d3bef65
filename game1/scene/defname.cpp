/*
 * Indexes the name definitions text and finds names and parameters in it. LoadDefNames reads the
 * file and hands it to DefName_Init, which records where a section's names start and end and how
 * many there are. A lookup is a linear walk: Find and DefName_GetNameFromId step through
 * DefName_FindFirst and DefName_FindNext, which share Walk. The walk leaves the line of the last
 * name in the one scanner, and the parameter functions read on from there. Because the scanner is
 * shared, a lookup made in the middle of a caller's own walk replaces that walk's position.
 */
#include "game1/scene/defname.h"

#include "engine/base/file.h"
#include "engine/base/memory.h"
#include "engine/base/paths.h"
#include "engine/base/report.h"
#include "engine/scene/decimal.h"
#include "game1/scene/interp.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <string>
#include <utility>

namespace {

// The order must match DefNameKind, since MarkerAt returns the position in this table as the kind.
constexpr const char* kMarkers[kDefNameKindCount] = {
    "#PERSONNAGES#", "#OBJETS#", "#SUJETS#", "#VARIABLES#", "#ZONES_CLIC#", "#END_OF_FILE#",
};

DefNameSection g_sections[kDefNameKindCount];
std::string g_reportPlace; // set by DefName_ReportPlace

// The one scanner that every walk and lookup shares.
struct Scanner {
    int kind = 0;
    char* position = nullptr; // the next line to scan; null when the section is exhausted
    // DefName_GetParam and DefName_GetParamFromId read it right after a successful lookup, before
    // another walk can move it.
    char* line = nullptr;     // the line of the last name given out
    char* text = nullptr;
    // One past the last character. The scanning helpers stop here rather than at a NUL.
    char* end = nullptr;
    bool indexed = false;
    bool failed = false; // the last walk ended on a fatal report
};
Scanner g;

bool IsNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}
bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}
bool IsLineEnd(char c) {
    return c == '\r' || c == '\n';
}
char Upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

char* SkipBlanks(char* p) {
    while (p < g.end && IsBlank(*p))
        ++p;
    return p;
}
char* SkipName(char* p) {
    while (p < g.end && IsNameChar(*p))
        ++p;
    return p;
}
char* LineEnd(char* p) {
    while (p < g.end && !IsLineEnd(*p))
        ++p;
    return p;
}
// The start of the line after p's; CR LF is one line end, a lone CR or LF another.
char* NextLine(char* p) {
    p = LineEnd(p);
    if (p == g.end)
        return p;
    if (*p == '\r' && p + 1 < g.end && p[1] == '\n')
        return p + 2;
    return p + 1;
}
// The remaining length is compared first, so that memcmp does not run past the end of the text.
bool StartsWith(const char* p, const char* text) {
    const std::size_t n = std::strlen(text);
    return static_cast<std::size_t>(g.end - p) >= n && std::memcmp(p, text, n) == 0;
}
// The match is on the exact case and on the start of the line only, so whatever follows the marker
// on its line is ignored.
int MarkerAt(const char* p) {
    for (int kind = 0; kind < kDefNameKindCount; ++kind)
        if (StartsWith(p, kMarkers[kind]))
            return kind;
    return -1;
}

bool ValidKind(int kind) {
    return kind >= 0 && kind < kDefNameKindCount;
}
const char* Marker(int kind) {
    return DefName_Marker(kind);
}
// A kind out of range is a section without names.
DefNameSection Section(int kind) {
    return ValidKind(kind) ? g_sections[kind] : DefNameSection{};
}

// A text given by a caller, as reports show it: up to its line end, at most 63 characters.
std::string Shown(const char* text) {
    std::string shown;
    for (; text != nullptr && *text != '\0' && !IsLineEnd(*text) && shown.size() < 63; ++text)
        shown += *text;
    return shown;
}

bool SameNameIgnoringCase(const char* a, const char* b, int length) {
    for (int i = 0; i < length; ++i)
        if (Upper(a[i]) != Upper(b[i]))
            return false;
    return true;
}

// Stops at the first character that cannot be in a name: "PORTE, 3" gives 5, and a null or a
// leading blank gives 0.
int NameLength(const char* name) {
    int n = 0;
    while (name != nullptr && IsNameChar(name[n]))
        ++n;
    return n;
}

// Where a fault of the text lies, for the reports: " (scenar\\defnames.con, ligne n)".
std::string Where(const char* p) {
    // A line feed before p adds one, so a CR LF pair counts once and the first line is number 1.
    int line = 1;
    for (const char* c = g.text; c != nullptr && c < p && c < g.end; ++c)
        line += *c == '\n';
    return " (" + TolFile_GetPathScenar(kDefNamesFile) + ", ligne " + std::to_string(line) + ")";
}

enum class Walker { First, Next };

// Scans from p to the next name of the current section and gives it out; an empty name at the end of
// the section. Every error ends the walk.
void Walk(char* p, char* name, Walker walker) {
    const bool first = walker == Walker::First;
    name[0] = '\0';
    // Cleared before scanning and set again only when a name is given out. After the end of the
    // section or an error, DefName_FindNext then warns instead of resuming at an old place.
    g.position = nullptr;
    const auto overflow = [first](int where) {
        g.failed = true;
        const std::string place = Where(g.end);
        if (first)
            TolDebug_Fatal("DefName_FindFirst : DefName overflow%s", place.c_str());
        else
            TolDebug_Fatal("DefName_FindNext %d: DefName overflow%s", where, place.c_str());
    };
    // Null when no marker followed the section, as after an indexing that failed; the walk is then
    // bounded by the text's end alone.
    const char* sectionEnd = Section(g.kind).end;
    char* line = nullptr;
    for (;;) {
        if (p >= g.end) {
            overflow(1);
            return;
        }
        if (sectionEnd != nullptr && p >= sectionEnd)
            return;
        line = p;
        p = SkipBlanks(p);
        if (p == g.end) {
            overflow(1);
            return;
        }
        if (IsLineEnd(*p) || StartsWith(p, "//")) {
            p = NextLine(p);
            continue;
        }
        // A line opening with '#' ends the walk normally, without setting the failed flag.
        if (*p == '#')
            return;
        if (!IsNameChar(*p)) {
            g.failed = true;
            TolDebug_Fatal("%s() : caractere non reconnu : %c%s",
                           first ? "DefName_FindFirst" : "DefName_FindNext", *p, Where(p).c_str());
            return;
        }
        break;
    }
    char* nameEnd = SkipName(p);
    // A name must be followed by a line end inside the text. One that touches the end of the text
    // means the closing marker was not reached, so it is reported as an overflow.
    if (nameEnd == g.end) {
        overflow(2);
        return;
    }
    const char* after = LineEnd(nameEnd);
    if (after == g.end) {
        overflow(3);
        return;
    }
    // The cut keeps the copy and its terminator within the caller's kDefNameMaxSize bytes.
    const std::size_t length =
        std::min<std::size_t>(static_cast<std::size_t>(nameEnd - p), kDefNameMaxSize - 1);
    std::memcpy(name, p, length);
    name[length] = '\0';
    g.line = line;
    // Moving on from the name to the next line passes over its parameters, so a walk gives one
    // name per line.
    g.position = NextLine(nameEnd);
}

enum class Lookup { IdName, IdNameCool, Param };

// Where the name being looked up was written, for the reports: " (file, ligne n)" while a script line
// runs, else nothing.
std::string Place() {
    // A place set by DefName_ReportPlace wins over the running script line.
    const std::string place = g_reportPlace.empty() ? Interp_ReportPlace() : g_reportPlace;
    return place.empty() ? place : " (" + place + ")";
}

// The index of the name in the section, or -1 when it is unknown. The reports name the caller.
std::int32_t Find(int kind, const char* name, Lookup lookup) {
    const char* who = lookup == Lookup::IdName       ? "DefName_GetIdName"
                      : lookup == Lookup::IdNameCool ? "DefName_GetIdNameCool"
                                                     : "DefName_GetParam";
    const int length = NameLength(name);
    // An empty name is refused here for the two id lookups. For a parameter lookup it skips the
    // walk and ends in the unknown name report below.
    if (length == 0 && lookup != Lookup::Param) {
        TolDebug_Fatal("%s: nom %s name_rech_size=0 : %s%s", who, Marker(kind), Shown(name).c_str(),
                       Place().c_str());
        return -1;
    }
    if (length >= kDefNameMaxSize) {
        TolDebug_Fatal("%s: nom %s trop long : %s%s", who, Marker(kind), Shown(name).c_str(),
                       Place().c_str());
        return -1;
    }
    const std::int32_t count = Section(kind).count;
    char walked[kDefNameMaxSize];
    if (length > 0) {
        DefName_FindFirst(kind, walked);
        for (std::int32_t index = 0; walked[0] != '\0'; ++index) {
            // The walk has given more names than DefName_Init counted, so the index would lie
            // outside the section.
            if (index >= count) {
                if (lookup == Lookup::Param)
                    TolDebug_Fatal("DefName_GetParam : Depassement %s : %d ", Marker(kind), index);
                else
                    TolDebug_Fatal("DefName_GetIdName : Depassement %s =%s: %d ", Marker(kind),
                                   Shown(name).c_str(), index);
                return -1;
            }
            // The lengths are compared first, so that "PORTE" does not match "PORTE_2".
            if (static_cast<int>(std::strlen(walked)) == length && SameNameIgnoringCase(walked, name, length))
                return index;
            DefName_FindNext(walked);
        }
        // The walk has already reported its own error; a second report of an unknown name would be
        // misleading.
        if (g.failed)
            return -1;
    }
    // Only the unknown name is silent for DefName_GetIdNameCool; an empty or overlong name is
    // reported for it too.
    if (lookup != Lookup::IdNameCool) {
        const char* label = lookup == Lookup::Param ? "DefName_GetParam" : "DefName_GetIdName";
        TolDebug_Fatal("%s: Nom de %s inconnu:%s%s, absent de %s", label, Marker(kind), Shown(name).c_str(),
                       Place().c_str(), TolFile_GetPathScenar(kDefNamesFile).c_str());
    }
    return -1;
}

// The start of parameter n after p on its line: after the n-th comma and the blanks that follow it.
const char* Param(char* p, int n) {
    if (p == nullptr)
        return nullptr;
    for (int i = 0; i < n; ++i) {
        while (p < g.end && *p != ',') {
            if (IsLineEnd(*p))
                return nullptr;
            ++p;
        }
        if (p == g.end)
            return nullptr;
        // Line ends are not blanks, so an empty last parameter gives the position of the line end
        // and not the following line.
        p = SkipBlanks(p + 1);
    }
    return p < g.end ? p : nullptr;
}

std::int32_t ParamInt(const char* param) {
    if (param == nullptr)
        return 0;
    // The end of the text is passed as the limit of the number.
    return ParseDecimal(param, g.end);
}

} // namespace

char* LoadDefNames() {
    const std::string path = TolFile_GetPathScenar(kDefNamesFile);
    TolFileHandle file = TolFile_Open(path, kTolFileRead);
    if (file == nullptr) {
        TolDebug_Fatal("LoadDefNames(): fichier DEFNAMES introuvable: %s", path.c_str());
        return nullptr;
    }
    // Without its names no chapter reads: a file past any definitions ends the game, named with its size.
    if (const std::int64_t whole = TolFile_GetSize64(file);
        whole > static_cast<std::int64_t>(platform::bounds::kNameDefinitions.bytes)) {
        TolFile_Close(file);
        TolDebug_Fatal("LoadDefNames(): %s",
                       platform::TooLargeWarning(path, static_cast<std::uint64_t>(whole),
                                                 platform::bounds::kNameDefinitions)
                           .c_str());
        return nullptr;
    }
    // Taken after the check on the 64-bit size, because 32 bits cannot hold the size of a file of
    // 4 GB or more.
    const std::uint32_t size = TolFile_GetSize(file);
    // One byte more than the file, for the terminator written after the read.
    char* text = static_cast<char*>(mem_alloc(std::size_t{size} + 1, kDefNamesTag));
    if (text == nullptr) {
        TolFile_Close(file);
        return nullptr;
    }
    // Only the bytes really read are terminated and indexed. An empty file gives an empty text,
    // which DefName_Init refuses for want of its end marker.
    const std::uint32_t got = size > 0 ? TolFile_Read(file, text, size) : 0;
    text[got] = '\0';
    TolFile_Close(file);

    if (!DefName_Init(text, got))
        TolDebug_Fatal("LoadDefNames(): ERREUR dans <defnames.con>");
    else if (g_sections[kDefNameVariables].count > kDefNameMaxVariables)
        TolDebug_Fatal("LoadDefNames(): Trop de Variables (%s)", path.c_str());
    // Returned even after an indexing report that came back, since the sections point into this
    // block and the caller has to free it.
    return text;
}

// The place it replaces is kept and put back by the destructor, so nested objects work as long as
// they end in the reverse order of their creation.
DefName_ReportPlace::DefName_ReportPlace(std::string place)
    : previous_(std::exchange(g_reportPlace, place)) {}

DefName_ReportPlace::~DefName_ReportPlace() {
    g_reportPlace = previous_;
}

// One pass over the lines: a marker closes the open section and opens its own, and another line is
// counted as a name of the open section unless it is blank or a comment. The text is modified, so
// it must be writable.
bool DefName_Init(char* text, std::size_t length) {
    DefName_Reset();
    if (text == nullptr)
        return false;
    g.text = text;
    g.end = text + length;

    // The section being filled; -1 until the first marker, and lines before it are passed over.
    int current = -1;
    for (char* p = text; p < g.end;) {
        char* line = p;
        char* q = SkipBlanks(p);
        if (q == g.end)
            break;
        if (IsLineEnd(*q)) {
            p = NextLine(q);
            continue;
        }
        const int marker = MarkerAt(q);
        if (marker >= 0) {
            // The section ends where the marker's line starts, leading blanks included, which is
            // where Walk compares its position.
            if (current >= 0)
                g_sections[current].end = line;
            // A marker met a second time starts its section afresh, and the names counted under
            // the first one are dropped.
            g_sections[marker] = DefNameSection{nullptr, nullptr, 0};
            current = marker;
            if (marker == kDefNameEnd) {
                // The end marker may be the last line of the text, with or without its line end.
                g_sections[marker].end = g.end;
                g.indexed = true;
                return true;
            }
            p = NextLine(q);
            continue;
        }
        if (StartsWith(q, "//") || current < 0) {
            p = NextLine(q);
            continue;
        }
        DefNameSection& section = g_sections[current];
        if (section.first == nullptr)
            section.first = line;
        char* nameEnd = SkipName(q);
        // Only the name is upper-cased; the parameters after it keep their case.
        for (char* c = q; c < nameEnd; ++c)
            *c = Upper(*c);
        // A name of 31 characters is accepted and one of 32 is refused, which leaves room for the
        // terminator in a kDefNameMaxSize buffer.
        if (nameEnd - q >= kDefNameMaxSize) {
            TolDebug_Fatal("DefName_Init: nom %s trop long : %s%s", kMarkers[current],
                           std::string(q, nameEnd).c_str(), Where(q).c_str());
            return false;
        }
        // The count before a name is added is that name's id, so the first name of a section is 0.
        // Inserting a line shifts the ids of the names after it.
        ++section.count;
        p = NextLine(nameEnd);
    }
    // The text ran out before the end marker. The sections found so far stay filled, but
    // DefName_IsInit remains false.
    return false;
}

// Neither frees the text, which belongs to the caller, nor touches the report place.
void DefName_Reset() {
    for (DefNameSection& section : g_sections)
        section = DefNameSection{nullptr, nullptr, 0};
    g = Scanner();
}

const char* DefName_Marker(int kind) {
    return ValidKind(kind) ? kMarkers[kind] : "#?#";
}

bool DefName_IsInit() {
    return g.indexed;
}

void DefName_GetSection(int kind, char** first, char** end, std::int32_t* count) {
    const DefNameSection section = Section(kind);
    if (first != nullptr)
        *first = section.first;
    if (end != nullptr)
        *end = section.end;
    if (count != nullptr)
        *count = section.count;
}

void DefName_FindFirst(int kind, char* name) {
    g.kind = kind;
    name[0] = '\0';
    g.position = nullptr;
    g.failed = false;
    // Null for a missing section, for one whose marker has no names under it and for a kind out of
    // range, so all three are fatal here.
    char* start = Section(kind).first;
    if (start == nullptr) {
        g.failed = true;
        // A damaged marker leaves the section out: name it and the file, which is where the fault is.
        TolDebug_Fatal("DefName_FindFirst : p=NULL (section %s absente de %s)", Marker(kind),
                       TolFile_GetPathScenar(kDefNamesFile).c_str());
        return;
    }
    Walk(start, name, Walker::First);
}

void DefName_FindNext(char* name) {
    name[0] = '\0';
    if (g.position == nullptr) {
        TolDebug_Warning("DefName_FindNext : p=NULL");
        return;
    }
    Walk(g.position, name, Walker::Next);
}

std::int32_t DefName_GetIdName(int kind, const char* name) {
    const std::int32_t index = Find(kind, name, Lookup::IdName);
    // A failed lookup gives 0, which is also the id of the section's first name; the result alone
    // does not tell them apart.
    return index < 0 ? 0 : index;
}

std::int32_t DefName_GetIdNameCool(int kind, const char* name) {
    const std::int32_t index = Find(kind, name, Lookup::IdNameCool);
    return index < 0 ? 0 : index;
}

std::int32_t DefName_GetIdVariable(const char* name) {
    return DefName_GetIdName(kDefNameVariables, name);
}

void DefName_GetNameFromId(char* name, int kind, std::int32_t index) {
    name[0] = '\0';
    // Cleared first, so that a failed lookup does not leave the line of an earlier name behind.
    g.line = nullptr;
    const std::int32_t count = Section(kind).count;
    if (index < 0 || index >= count) {
        TolDebug_Fatal("DefName_GetNameFromId : Depassement %s =%s: %d ", Marker(kind), "", index);
        return;
    }
    DefName_FindFirst(kind, name);
    // The first name is index 0, so index 2 takes DefName_FindFirst and then two steps.
    for (std::int32_t i = 0; i < index && name[0] != '\0'; ++i)
        DefName_FindNext(name);
    if (name[0] == '\0') {
        // A walk that failed has made its own report; this one is for a section that ended before
        // the index was reached.
        if (!g.failed)
            TolDebug_Fatal("DefName_GetNameFromId : Depassement %s =%s: %d ", Marker(kind), "", index);
        g.line = nullptr;
    }
}

const char* DefName_GetParam(int kind, const char* name, int n) {
    // On success the walk stopped at the matching name, so g.line is that name's line.
    if (Find(kind, name, Lookup::Param) < 0)
        return nullptr;
    // From just after the name on its line.
    return Param(SkipName(SkipBlanks(g.line)), n);
}

const char* DefName_GetParamFromId(int kind, std::int32_t index, int n) {
    char name[kDefNameMaxSize];
    DefName_GetNameFromId(name, kind, index);
    if (name[0] == '\0')
        return nullptr;
    // Starts at the beginning of the line: a name holds no comma, so for n of 1 or more the result
    // is the same as from just after the name.
    return Param(g.line, n);
}

std::int32_t DefName_GetParamInt(int kind, const char* name) {
    return ParamInt(DefName_GetParam(kind, name, 1));
}

std::int32_t DefName_GetParamIntFromId(int kind, std::int32_t index) {
    return ParamInt(DefName_GetParamFromId(kind, index, 1));
}

void DefName_CopyParam(char* destination, const char* param, std::size_t size) {
    assert(size != 0 && "DefName_CopyParam needs the destination's size");
    // The destination is left as it was, without a terminator, so the caller must not read it
    // unless it was filled before.
    if (destination == nullptr || param == nullptr) {
        TolDebug_Warning("DefName_CopyParam(NULL)");
        return;
    }
    if (size == 0)
        return;
    // A parameter of the definitions text ends with the text at the latest.
    const char* limit = param >= g.text && param < g.end ? g.end : nullptr;
    std::size_t n = 0;
    // A text from elsewhere has no known limit, so it must hold one of the ending characters or a
    // NUL.
    for (; limit == nullptr || param + n < limit; ++n) {
        const char c = param[n];
        // The '/' also keeps a comment written right against the parameter out of the copy.
        if (c == '\0' || IsBlank(c) || IsLineEnd(c) || c == ',' || c == ')' || c == '/')
            break;
        // The last byte is kept for the terminator: with size 4, "ABCDE" is cut to "ABC", while
        // "ABC" fits without a warning.
        if (n == size - 1) {
            // A parameter of the definitions text is told with its line there.
            TolDebug_Warning("DefName_CopyParam() : dest_lenght overflow%s",
                             limit != nullptr ? Where(param).c_str() : "");
            break;
        }
        destination[n] = c;
    }
    destination[n] = '\0';
}
