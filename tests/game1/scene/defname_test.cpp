/*
 * Checks the index of a names text, in which '#' lines open sections and each further line holds a
 * name with optional parameters. A test hands its text to InitDefNames() or loads it from a file,
 * then looks names up, walks a section or reads parameters. The index is shared state that each
 * new text replaces, and a walk keeps its position between calls. TakeReports() hands over the
 * reports made so far and Fatal() counts the quits, so a fatal report can be checked while the
 * test runs on.
 */
#include "engine/base/memory.h"
#include "game1/scene/defname.h"
#include "tests/game1/scene/scene_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using base_testing::Fatal;
using scene_testing::SceneTest;
using testing::ElementsAre;
using testing::IsEmpty;

using DefNameTest = SceneTest;

// How a fault of the text names its place, before the line number.
const std::string kAt = " (scenar\\defnames.con, ligne ";

// Holds one of each case: text outside the sections, indented names, a comment, parameters with
// odd spacing and an empty section. Cle must stay on the eighth line, because a report expected in
// the Parameters test names that line.
const char* kText = "Lines before the first section are no part of any.\r\n"
                    "#PERSONNAGES#\r\n"
                    "  cheval\r\n"
                    "\r\n"
                    "// a comment between names\r\n"
                    "\tBrume_2\r\n"
                    "#OBJETS#\r\n"
                    "Cle, 12, SECOND\r\n"
                    "Lampe,7 ,x)y\r\n"
                    "Corde\r\n"
                    "#SUJETS#\r\n"
                    "#VARIABLES#\r\n"
                    "VUE\r\n"
                    "LASTVUE\r\n"
                    "#ZONES_CLIC#\r\n"
                    "Porte, -3\r\n"
                    "#END_OF_FILE#\r\n"
                    "after the end\r\n";

// Collects the names of a section in file order. DefName_FindNext() is given no position, so only
// one walk can run at a time, and an empty name is the sign of the end.
std::vector<std::string> Walk(int kind) {
    std::vector<std::string> names;
    char name[kDefNameMaxSize];
    DefName_FindFirst(kind, name);
    while (name[0] != '\0') {
        names.push_back(name);
        DefName_FindNext(name);
    }
    return names;
}

TEST_F(DefNameTest, IndexesSectionsAndUpperCasesNamesInPlace) {
    ASSERT_TRUE(InitDefNames(kText));
    EXPECT_TRUE(DefName_IsInit());
    EXPECT_THAT(TakeReports(), IsEmpty());

    const struct {
        int kind;
        std::int32_t count;
        std::vector<std::string> names;
    } cases[] = {
        {kDefNamePersonnages, 2, {"CHEVAL", "BRUME_2"}},
        {kDefNameObjets, 3, {"CLE", "LAMPE", "CORDE"}},
        {kDefNameVariables, 2, {"VUE", "LASTVUE"}},
        {kDefNameZonesClic, 1, {"PORTE"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        char* first = nullptr;
        char* end = nullptr;
        std::int32_t count = -1;
        DefName_GetSection(c.kind, &first, &end, &count);
        EXPECT_EQ(count, c.count);
        ASSERT_NE(first, nullptr);
        EXPECT_LT(first, end);
        // The end of a section is the '#' that opens the next one, or the end marker after the
        // last section.
        EXPECT_EQ(*end, '#');
        EXPECT_THAT(Walk(c.kind), testing::ElementsAreArray(c.names));
        // The index of a name is its rank in the walk, counted from 0, so LAMPE is 1 among the
        // objects.
        for (std::int32_t i = 0; i < c.count; ++i) {
            char name[kDefNameMaxSize];
            DefName_GetNameFromId(name, c.kind, i);
            EXPECT_EQ(name, c.names[static_cast<std::size_t>(i)]);
        }
    }
    // The upper-casing is done in the text itself and keeps the indentation and the line ends,
    // while text before the first section keeps its case.
    EXPECT_NE(DefNamesText().find("  CHEVAL\r\n"), std::string::npos);
    EXPECT_NE(DefNamesText().find("Lines before"), std::string::npos);

    std::int32_t count = -1;
    // A pointer that is not null, so that the check below proves the call sets it to null for a
    // section without names.
    char* first = reinterpret_cast<char*>(1);
    DefName_GetSection(kDefNameSujets, &first, nullptr, &count);
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(count, 0);
    // Each of the three outputs may be left out.
    DefName_GetSection(kDefNameSujets, nullptr, nullptr, nullptr);

    // A walk past its end has no position left.
    Walk(kDefNameObjets);
    char name[kDefNameMaxSize];
    // The walk above has already given its empty name, so one more step is reported. It is an
    // error without a quit, unlike the fatal reports further down.
    DefName_FindNext(name);
    EXPECT_STREQ(name, "");
    EXPECT_THAT(TakeReports(), ElementsAre("erreur: DefName_FindNext : p=NULL"));
    EXPECT_EQ(Fatal().quits, 0);

    // After a reset a section reads like an empty one, with a null start and a count of 0.
    DefName_Reset();
    EXPECT_FALSE(DefName_IsInit());
    DefName_GetSection(kDefNameObjets, &first, nullptr, &count);
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(count, 0);
}

TEST_F(DefNameTest, LookupsIgnoreCaseAndTakeTheLeadingName) {
    ASSERT_TRUE(InitDefNames(kText));
    const struct {
        int kind;
        const char* text;
        std::int32_t index;
    } cases[] = {
        {kDefNamePersonnages, "cheval", 0},
        {kDefNamePersonnages, "CHEVAL", 0},
        {kDefNamePersonnages, "bRuMe_2", 1},
        {kDefNameObjets, "corde", 2},
        {kDefNameVariables, "LASTVUE", 1},
        // Only the leading run of letters, digits and '_' is the name.
        {kDefNameVariables, "VUE)=12", 0},
        {kDefNameVariables, "lastvue\r\nmore", 1},
        {kDefNameZonesClic, "Porte ", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // On a known name the strict lookup and the Cool one agree; they differ only when the name
        // is unknown.
        EXPECT_EQ(DefName_GetIdName(c.kind, c.text), c.index);
        EXPECT_EQ(DefName_GetIdNameCool(c.kind, c.text), c.index);
    }
    EXPECT_EQ(DefName_GetIdVariable("lastVue"), 1);
    EXPECT_THAT(TakeReports(), IsEmpty());
    EXPECT_EQ(Fatal().quits, 0);

    // A longer name is another name; Cool gives 0 for it, as for the first name.
    EXPECT_EQ(DefName_GetIdNameCool(kDefNamePersonnages, "CHEVAL2"), 0);
    // A name must match over its whole length, so a shortened one is unknown too. The 0 from Cool
    // therefore cannot be told from a find of the first name.
    EXPECT_EQ(DefName_GetIdNameCool(kDefNamePersonnages, "CHEVA"), 0);
    EXPECT_THAT(TakeReports(), IsEmpty());
    EXPECT_EQ(Fatal().quits, 0);
    // The strict lookup also returns 0, but makes a fatal report that gives the section and the
    // file.
    EXPECT_EQ(DefName_GetIdName(kDefNamePersonnages, "CHEVAL2"), 0);
    EXPECT_THAT(TakeReports(), ElementsAre("ERREUR: DefName_GetIdName: Nom de #PERSONNAGES# inconnu:CHEVAL2, "
                                           "absent de scenar\\defnames.con"));
    EXPECT_EQ(Fatal().quits, 1);
}

TEST_F(DefNameTest, Parameters) {
    ASSERT_TRUE(InitDefNames(kText));
    // DefName_GetParam() returns a pointer into the text, not a string that ends with the
    // parameter. Six characters are enough to show where it points: the first parameter of Cle
    // reads on into "12, SE".
    const auto param = [](const char* p) { return p == nullptr ? std::string("(null)") : std::string(p, 6); };
    EXPECT_EQ(DefName_GetParamInt(kDefNameObjets, "Cle"), 12);
    EXPECT_EQ(param(DefName_GetParam(kDefNameObjets, "cle", 1)), "12, SE");
    EXPECT_EQ(param(DefName_GetParam(kDefNameObjets, "cle", 2)), "SECOND");
    // Parameters count from 1, and asking past the last one gives null without a report.
    EXPECT_EQ(DefName_GetParam(kDefNameObjets, "cle", 3), nullptr);
    EXPECT_EQ(DefName_GetParamInt(kDefNameObjets, "lampe"), 7);
    // A name without parameters reads as 0, the same as a parameter that is 0.
    EXPECT_EQ(DefName_GetParamInt(kDefNameObjets, "corde"), 0);
    EXPECT_EQ(DefName_GetParam(kDefNameObjets, "corde", 1), nullptr);
    EXPECT_EQ(DefName_GetParamInt(kDefNameZonesClic, "PORTE"), -3);
    // The same reads by index instead of name: 1 is LAMPE with 7, and 2 is CORDE, which has no
    // parameter.
    EXPECT_EQ(DefName_GetParamIntFromId(kDefNameObjets, 1), 7);
    EXPECT_EQ(DefName_GetParamIntFromId(kDefNameObjets, 2), 0);
    EXPECT_EQ(param(DefName_GetParamFromId(kDefNameObjets, 0, 2)), "SECOND");
    EXPECT_EQ(DefName_GetParamFromId(kDefNameObjets, 0, 3), nullptr);

    char out[16];
    // The size includes the closing zero. SECOND has 6 letters and fits in 7; with 6 it is cut to
    // SECON and with 1 to an empty string, both with a report.
    const struct {
        const char* name;
        int n;
        std::size_t size;
        const char* copied;
        bool overflow;
    } copies[] = {
        {"cle", 2, sizeof out, "SECOND", false},
        {"cle", 1, sizeof out, "12", false},
        {"lampe", 1, sizeof out, "7", false},
        {"lampe", 2, sizeof out, "x", false}, // ends at ')'
        {"cle", 2, 7, "SECOND", false},
        {"cle", 2, 6, "SECON", true},
        {"cle", 2, 1, "", true},
    };
    for (const auto& c : copies) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.size));
        DefName_CopyParam(out, DefName_GetParam(kDefNameObjets, c.name, c.n), c.size);
        EXPECT_STREQ(out, c.copied);
        if (c.overflow) {
            EXPECT_THAT(TakeReports(), ElementsAre("erreur: DefName_CopyParam() : dest_lenght overflow "
                                                   "(scenar\\defnames.con, ligne 8)"));
        } else {
            EXPECT_THAT(TakeReports(), IsEmpty());
        }
    }
    EXPECT_EQ(Fatal().quits, 0);
}

TEST_F(DefNameTest, CopyParamOfAnyText) {
    // These texts lie outside the index. A comma, a blank, a tab, a slash, a closing bracket or a
    // line end stops the copy, and only a character that belongs to the parameter and finds no
    // room counts as overflow.
    const struct {
        const char* text;
        std::size_t size;
        const char* copied;
        bool overflow;
    } cases[] = {
        {"abc,", 4, "abc", false}, {"abcd", 4, "abc", true},  {"abc", 4, "abc", false},
        {"ab c", 4, "ab", false},  {"ab\tc", 4, "ab", false}, {"ab/c", 4, "ab", false},
        {"ab)c", 4, "ab", false},  {"ab\rc", 4, "ab", false}, {"ab\nc", 4, "ab", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Filled beforehand, so that a missing closing zero would show in the comparison.
        char out[8] = "junk";
        DefName_CopyParam(out, c.text, c.size);
        EXPECT_STREQ(out, c.copied);
        EXPECT_EQ(TakeReports().size(), c.overflow ? 1u : 0u);
    }
    char out[4] = "abc";
    // A null on either side is reported without a quit, and the destination keeps what it held.
    DefName_CopyParam(nullptr, "x", sizeof out);
    DefName_CopyParam(out, nullptr, sizeof out);
    EXPECT_STREQ(out, "abc");
    EXPECT_THAT(TakeReports(),
                ElementsAre("erreur: DefName_CopyParam(NULL)", "erreur: DefName_CopyParam(NULL)"));
}

using DefNameDeathTest = DefNameTest;

// With a size of 0 there is no room even for the closing zero. The macro expects the process to
// die in debug builds only; in others it just runs the call.
TEST_F(DefNameDeathTest, CopyParamWithoutASizeIsACallersError) {
    char out[8];
    EXPECT_DEBUG_DEATH(DefName_CopyParam(out, "abc", 0), "size");
}

// Without the end marker a text is refused quietly: the result is false and nothing is reported.
// Reporting is left to the caller, as LoadDefNames() does below.
TEST_F(DefNameTest, TheEndMarkerMayBeTheLastLine) {
    const struct {
        const char* name;
        std::string text;
        bool indexed;
    } cases[] = {
        {"followed by its CR LF", "#OBJETS#\r\nA\r\n#END_OF_FILE#\r\n", true},
        {"followed by its LF", "#OBJETS#\nA\n#END_OF_FILE#\n", true},
        {"without a line end", "#OBJETS#\nA\n#END_OF_FILE#", true},
        {"followed by more text", "#OBJETS#\nA\n#END_OF_FILE#\nmore", true},
        {"missing", "#OBJETS#\nA\n", false},
        {"empty text", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(InitDefNames(c.text), c.indexed);
        EXPECT_EQ(DefName_IsInit(), c.indexed);
        if (c.indexed) {
            EXPECT_EQ(DefName_GetIdName(kDefNameObjets, "a"), 0);
        }
        EXPECT_THAT(TakeReports(), IsEmpty());
        EXPECT_EQ(Fatal().quits, 0);
    }
    EXPECT_FALSE(DefName_Init(nullptr, 10));
}

TEST_F(DefNameTest, LineEnds) {
    // CR LF, a lone LF and a lone CR each end a line; blank lines count for nothing.
    ASSERT_TRUE(InitDefNames("#OBJETS#\rA\r\rB\n\nC\r\n\r\nD\n\r E\r#END_OF_FILE#\r"));
    EXPECT_THAT(Walk(kDefNameObjets), ElementsAre("A", "B", "C", "D", "E"));
    std::int32_t count = 0;
    // The count made while indexing must agree with the walk, so both have to treat blank lines
    // and lone CR or LF alike.
    DefName_GetSection(kDefNameObjets, nullptr, nullptr, &count);
    EXPECT_EQ(count, 5);
    EXPECT_EQ(DefName_GetIdName(kDefNameObjets, "e"), 4);
}

// 31 characters is the longest name accepted, and a buffer of kDefNameMaxSize holds it with its
// closing zero.
TEST_F(DefNameTest, NameLengths) {
    const std::string n31(31, 'N');
    ASSERT_TRUE(InitDefNames("#OBJETS#\n" + n31 + ", 5\n#END_OF_FILE#\n"));
    EXPECT_EQ(DefName_GetIdName(kDefNameObjets, n31.c_str()), 0);
    EXPECT_EQ(DefName_GetParamInt(kDefNameObjets, n31.c_str()), 5);
    char name[kDefNameMaxSize];
    DefName_GetNameFromId(name, kDefNameObjets, 0);
    EXPECT_EQ(name, n31);
    EXPECT_EQ(Fatal().quits, 0);

    const std::string n32(32, 'n');
    // One character more makes the whole text fail with a fatal report. The report shows the name
    // in capitals although the text had small letters, so the upper-casing comes before the
    // report.
    EXPECT_FALSE(InitDefNames("#OBJETS#\n" + n32 + "\n#END_OF_FILE#\n"));
    EXPECT_THAT(TakeReports(), ElementsAre("ERREUR: DefName_Init: nom #OBJETS# trop long : " +
                                           std::string(32, 'N') + kAt + "2)"));
    EXPECT_EQ(Fatal().quits, 1);
}

// Every fatal report of a lookup and of a walk. After each the program would end; here the lookup
// returns 0 and the walk an empty name.
TEST_F(DefNameTest, FatalReports) {
    const std::string n32(32, 'x');
    // Each call runs on its own text, and the report is given without its "ERREUR: " prefix. The
    // long unknown name is cut at 63 characters: "NOPE " takes 5 and 58 dashes follow.
    const struct {
        const char* name;
        std::string text;
        std::function<void()> call;
        std::string report;
    } cases[] = {
        {"empty name", kText, [] { EXPECT_EQ(DefName_GetIdName(kDefNameObjets, "(x"), 0); },
         "DefName_GetIdName: nom #OBJETS# name_rech_size=0 : (x"},
        {"empty name, cool", kText, [] { EXPECT_EQ(DefName_GetIdNameCool(kDefNameObjets, ""), 0); },
         "DefName_GetIdNameCool: nom #OBJETS# name_rech_size=0 : "},
        {"long name", kText, [n32] { EXPECT_EQ(DefName_GetIdName(kDefNameVariables, n32.c_str()), 0); },
         "DefName_GetIdName: nom #VARIABLES# trop long : " + n32},
        {"long name, cool", kText,
         [n32] { EXPECT_EQ(DefName_GetIdNameCool(kDefNameVariables, n32.c_str()), 0); },
         "DefName_GetIdNameCool: nom #VARIABLES# trop long : " + n32},
        {"unknown name, shown up to its line end", kText,
         [] { EXPECT_EQ(DefName_GetIdVariable("NOPE=1\r\nNEXT"), 0); },
         "DefName_GetIdName: Nom de #VARIABLES# inconnu:NOPE=1, absent de scenar\\defnames.con"},
        {"unknown name, at most 63 characters", kText,
         [] { EXPECT_EQ(DefName_GetIdName(kDefNameObjets, ("NOPE " + std::string(80, '-')).c_str()), 0); },
         "DefName_GetIdName: Nom de #OBJETS# inconnu:NOPE " + std::string(58, '-') +
             ", absent de scenar\\defnames.con"},
        {"parameter of a long name", kText,
         [n32] { EXPECT_EQ(DefName_GetParam(kDefNameObjets, n32.c_str(), 1), nullptr); },
         "DefName_GetParam: nom #OBJETS# trop long : " + n32},
        {"parameter of an unknown name", kText,
         [] { EXPECT_EQ(DefName_GetParamInt(kDefNameObjets, "NOPE"), 0); },
         "DefName_GetParam: Nom de #OBJETS# inconnu:NOPE, absent de scenar\\defnames.con"},
        {"name of an index past the section", kText,
         [] {
             char name[kDefNameMaxSize] = "junk";
             // There are three objects with indexes 0 to 2, so 3 is the first one past the
             // section.
             DefName_GetNameFromId(name, kDefNameObjets, 3);
             EXPECT_STREQ(name, "");
         },
         "DefName_GetNameFromId : Depassement #OBJETS# =: 3 "},
        {"parameter of a negative index", kText,
         [] { EXPECT_EQ(DefName_GetParamFromId(kDefNameObjets, -1, 1), nullptr); },
         "DefName_GetNameFromId : Depassement #OBJETS# =: -1 "},
        {"a walk of a section without names", kText,
         [] { EXPECT_EQ(DefName_GetIdName(kDefNameSujets, "PONT"), 0); },
         "DefName_FindFirst : p=NULL (section #SUJETS# absente de scenar\\defnames.con)"},
        {"a line of another character", "#OBJETS#\nA\n-B\n#END_OF_FILE#\n",
         [] { EXPECT_EQ(DefName_GetIdName(kDefNameObjets, "B"), 0); },
         "DefName_FindNext() : caractere non reconnu : -" + kAt + "3)"},
        {"a first line of another character", "#OBJETS#\n*B\nC\n#END_OF_FILE#\n",
         [] { EXPECT_EQ(DefName_GetIdName(kDefNameObjets, "C"), 0); },
         "DefName_FindFirst() : caractere non reconnu : *" + kAt + "2)"},
        // Texts that were not indexed to their end: the walk meets the end of the text.
        {"the end before the first name", "#OBJETS#\n  A",
         [] {
             // The name is left unset here, so the empty string can only come from the failed
             // call.
             char name[kDefNameMaxSize];
             DefName_FindFirst(kDefNameObjets, name);
             EXPECT_STREQ(name, "");
         },
         "DefName_FindFirst : DefName overflow" + kAt + "2)"},
        {"the end before a name", "#OBJETS#\nA\n\t", [] { Walk(kDefNameObjets); },
         "DefName_FindNext 1: DefName overflow" + kAt + "3)"},
        {"the end inside a name", "#OBJETS#\nA\nB", [] { Walk(kDefNameObjets); },
         "DefName_FindNext 2: DefName overflow" + kAt + "3)"},
        {"the end after a name", "#OBJETS#\nA\nB, 1", [] { Walk(kDefNameObjets); },
         "DefName_FindNext 3: DefName overflow" + kAt + "3)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The result is ignored, because some of these texts are meant to fail and are walked all
        // the same.
        InitDefNames(c.text);
        // Drops whatever the indexing reported, so that only the report of the call is compared.
        TakeReports();
        // The quit count adds up over calls, so it starts afresh for each case.
        Fatal() = base_testing::FatalRecord();
        c.call();
        EXPECT_THAT(TakeReports(), ElementsAre("ERREUR: " + c.report));
        EXPECT_EQ(Fatal().quits, 1);
    }
}

// Indexing counts two names, A and C, since //B is a comment at that time.
TEST_F(DefNameTest, AWalkLongerThanTheCountIsReported) {
    ASSERT_TRUE(InitDefNames("#OBJETS#\nA\n//B\nC\n#END_OF_FILE#\n"));
    // The text changes under the index: the comment becomes a name.
    DefNamesText()[11] = 'x';
    // Offsets 11 and 12 are the two slashes: "#OBJETS#" and its LF take 0 to 8, and A and its LF
    // take 9 and 10. The line now reads as the name xxB, which pushes C to index 2, equal to the
    // count and so out of range.
    DefNamesText()[12] = 'x';
    EXPECT_EQ(DefName_GetIdName(kDefNameObjets, "C"), 0);
    EXPECT_THAT(TakeReports(), ElementsAre("ERREUR: DefName_GetIdName : Depassement #OBJETS# =C: 2 "));
    EXPECT_EQ(DefName_GetParam(kDefNameObjets, "C", 1), nullptr);
    EXPECT_THAT(TakeReports(), ElementsAre("ERREUR: DefName_GetParam : Depassement #OBJETS# : 2 "));
}

TEST_F(DefNameTest, LoadDefNamesFromTheScenarioFolder) {
    const int allocations = mem_GetCounters().allocations;
    // The case of the folder and file differs from the scenar\defnames.con that the loader asks
    // for, so this also checks that the file is found regardless of case.
    testing_files::WriteFile(folder_ / "SCENAR/DefNames.con", kText);
    char* text = LoadDefNames();
    ASSERT_NE(text, nullptr);
    EXPECT_THAT(TakeReports(), IsEmpty());
    EXPECT_TRUE(DefName_IsInit());
    EXPECT_EQ(DefName_GetIdVariable("lastvue"), 1);
    // Loading leaves exactly one block allocated, the returned text. The caller owns it and must
    // free it with the same tag, after the last lookup that reads it.
    EXPECT_EQ(mem_GetCounters().allocations, allocations + 1);
    mem_free(text, kDefNamesTag);
    EXPECT_THAT(NewLogLines(), testing::Contains(testing::HasSubstr("DEFNAMES POINTER")));
}

TEST_F(DefNameTest, LoadDefNamesFailures) {
    // The names V0 to V299 fill the limit of 300 exactly. The case that adds V300 goes one over
    // and must fail.
    std::string variables = "#VARIABLES#\n";
    for (int i = 0; i < 300; ++i)
        variables.append("V").append(std::to_string(i)).append("\n");
    const struct {
        const char* name;
        const char* file; // null: no file
        std::string text;
        std::string report;
    } cases[] = {
        {"missing", nullptr, "", "LoadDefNames(): fichier DEFNAMES introuvable: scenar\\defnames.con"},
        {"empty", "scenar/defnames.con", "", "LoadDefNames(): ERREUR dans <defnames.con>"},
        {"no end marker", "scenar/defnames.con", "#OBJETS#\nA\n",
         "LoadDefNames(): ERREUR dans <defnames.con>"},
        {"301 variables", "scenar/defnames.con", variables + "V300\n#END_OF_FILE#\n",
         "LoadDefNames(): Trop de Variables (scenar\\defnames.con)"},
        {"300 variables", "scenar/defnames.con", variables + "#END_OF_FILE#\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the file of the case before, so that the missing case finds none and no case
        // reads an old text.
        std::filesystem::remove_all(folder_ / "scenar");
        if (c.file != nullptr)
            testing_files::WriteFile(folder_ / c.file, c.text);
        Fatal() = base_testing::FatalRecord();
        char* text = LoadDefNames();
        if (c.report.empty()) {
            EXPECT_THAT(TakeReports(), IsEmpty());
            EXPECT_EQ(Fatal().quits, 0);
        } else {
            EXPECT_THAT(TakeReports(), ElementsAre("ERREUR: " + c.report));
            EXPECT_EQ(Fatal().quits, 1);
        }
        // The text is null only when there is no file. After the other failures it is still
        // returned, so it has to be freed then too.
        EXPECT_EQ(text == nullptr, c.file == nullptr);
        if (text != nullptr)
            mem_free(text, kDefNamesTag);
    }
}

} // namespace
