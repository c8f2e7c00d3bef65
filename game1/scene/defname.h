// The name definitions ("defnames.con"): every character, object, subject, game variable and named
// click zone of the story, numbered by its position in its section. The text is indexed in place (its
// names upper-cased) and stays in memory for the whole run; lookups walk it, nothing is cached.
//
// Every error of the text or of a lookup is a fatal report, except the warnings of DefName_CopyParam
// and of DefName_FindNext without a position. When a fatal report returns (tests), a lookup gives 0
// and a walk an empty name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

enum DefNameKind {
    kDefNamePersonnages = 0, // "#PERSONNAGES#"
    kDefNameObjets = 1,      // "#OBJETS#"
    kDefNameSujets = 2,      // "#SUJETS#"
    kDefNameVariables = 3,   // "#VARIABLES#"
    kDefNameZonesClic = 4,   // "#ZONES_CLIC#"
    kDefNameEnd = 5,         // "#END_OF_FILE#"
};
inline constexpr int kDefNameKindCount = 6;

inline constexpr const char* kDefNamesFile = "defnames.con";
inline constexpr const char* kDefNamesTag = "DEFNAMES POINTER";
// A name is shorter than this; a buffer of this size holds any name.
inline constexpr int kDefNameMaxSize = 32;
inline constexpr int kDefNameMaxVariables = 300;

struct DefNameSection {
    char* first; // the start of its first name line; null when it has no names
    char* end;   // the start of the next marker line
    std::int32_t count;
};

// Reads "defnames.con" of the scenario folder whole and indexes it. Returns the text (a block of
// mem_alloc with the tag kDefNamesTag), which the caller keeps until shutdown and then frees; null
// when the file is missing. A missing file, a text that does not index and more than 300 variables are
// fatal reports.
char* LoadDefNames();

// Indexes the text in place (its names upper-cased); true when "#END_OF_FILE#" was reached. The module
// keeps pointers into the text, which must outlive every lookup.
bool DefName_Init(char* text, std::size_t length);
// Forgets the sections and the indexed flag.
void DefName_Reset();
bool DefName_IsInit();

// Any output may be null.
void DefName_GetSection(int kind, char** first, char** end, std::int32_t* count);

// The section's marker ("#VARIABLES#"), as reports name it.
const char* DefName_Marker(int kind);

// Walk a section's names in order into name (kDefNameMaxSize bytes); an empty name ends the walk.
void DefName_FindFirst(int kind, char* name);
void DefName_FindNext(char* name);

// The index of a name in its section, compared without regard to case. Only the leading run of
// letters, digits and '_' of the text is the name. A report of a name it cannot take names the script
// file and line that gave it, when a script line runs (Interp_ReportPlace), or the place a
// DefName_ReportPlace names.
std::int32_t DefName_GetIdName(int kind, const char* name);

// While it lives, the reports of names that cannot be taken name this place (a scene file and where in
// it the name stands) instead of the running script line.
class DefName_ReportPlace {
public:
    explicit DefName_ReportPlace(std::string place);
    ~DefName_ReportPlace();
    DefName_ReportPlace(const DefName_ReportPlace&) = delete;
    DefName_ReportPlace& operator=(const DefName_ReportPlace&) = delete;

private:
    std::string previous_;
};
// The same, but an unknown name gives 0 without a report.
std::int32_t DefName_GetIdNameCool(int kind, const char* name);
std::int32_t DefName_GetIdVariable(const char* name);

// Copies the name at index into name (kDefNameMaxSize bytes).
void DefName_GetNameFromId(char* name, int kind, std::int32_t index);

// The start of parameter n (1 for the first) of the name's line, in place; null when the line has
// fewer. DefName_CopyParam copies one out.
const char* DefName_GetParam(int kind, const char* name, int n);
const char* DefName_GetParamFromId(int kind, std::int32_t index, int n);
// Parameter 1 as a decimal number; 0 when the line has none.
std::int32_t DefName_GetParamInt(int kind, const char* name);
std::int32_t DefName_GetParamIntFromId(int kind, std::int32_t index);

// Copies a parameter up to its end (blank, tab, CR, LF, ',', ')', '/' or NUL) into destination, at
// most size - 1 characters, and terminates it; a longer one is cut with a warning. size must not be 0.
void DefName_CopyParam(char* destination, const char* param, std::size_t size);
