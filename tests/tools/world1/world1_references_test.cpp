// What refers to what in the first game's world: the bell room of docs/world1.md, added to a copy of the
// sample world's descriptions as the walk-through says, builds without a word (its walk plays it:
// tests/game1/walk/bell_room_walk_test.cpp); and a modder's mistake for each kind of reference is refused (or
// warned of) naming the description's file and line.
#include "tests/platform/child_process.h"
#include "tests/tools/world1/world1_docs.h"
#include "tools/world1/world1.h"
#include "tools/world1/world1_references.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace Velkgen;

// Gives the root of the source tree that holds docs/world1.md and the sample world. The
// environment variable, read at run time, wins over the path compiled in as VELKGEN_SOURCE_FOLDER,
// so a test program can run against a tree that was moved after the build. A variable set to
// nothing still counts as set: the root is then an empty path, and docs/world1.md is looked for
// from the working directory.
fs::path Sources() {
    const char* source = std::getenv("VELKGEN_SOURCE_DIR");
    return source != nullptr ? fs::path(source) : fs::path(VELKGEN_SOURCE_FOLDER);
}

// Lowers a copy and leaves the caller's string alone. Both sides of the lookup in the built world
// go through here, the paths put into BellRoomWritten and the names the checker asks about, so
// "install/wam/Annexe.wam" and "install/wam/annexe.wam" are one file whatever the case rules of
// the file system the tests run on.
std::string Lowered(std::string text) {
    // The parameter is an unsigned char because tolower is undefined for negative values other
    // than EOF, and a byte above 127 is negative where plain char is signed.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The bell room's world, written by the test World1BellRoom: its files, relative to it, in lower case.
const std::set<std::string>& BellRoomWritten() {
    // The lambda runs once, at the first call, and every later call in the same process returns
    // that listing. The set is therefore a snapshot: a file written to the folder after the first
    // call is not in it, so the bell room has to be built before anything asks.
    static const std::set<std::string> written = [] {
        std::set<std::string> files;
        const fs::path out = world1_docs::BellRoomFolder() / "out";
        // The check keeps a world not yet built from throwing, as recursive_directory_iterator
        // does on a folder that does not exist. The set then stays empty, which World1Mistakes
        // turns into a plain "is missing" failure. Otherwise each regular file is kept as its path
        // below the out folder, with forward slashes on every platform: out/install/wam/Annexe.wam
        // becomes "install/wam/annexe.wam". Folders are left out.
        if (fs::is_directory(out))
            for (const fs::directory_entry& entry : fs::recursive_directory_iterator(out))
                if (entry.is_regular_file())
                    files.insert(Lowered(entry.path().lexically_relative(out).generic_string()));
        return files;
    }();
    return written;
}

// The bell room added to a copy of the sample world's descriptions as the walk-through says, and built by
// velk_world1 as a modder builds it, into the folder the bell room's walk plays (the tests that read it
// need this one first).
TEST(World1BellRoom, TheWalkThroughBuildsWithoutAWord) {
    // Checked before anything is written: if the walk-through is edited so that a block is added,
    // dropped or no longer recognised, the test ends here and the output of an earlier build stays
    // in place. A step added to the document on purpose needs this number changed with it.
    ASSERT_EQ(world1_docs::BellRoomSteps(Sources()).size(), 5u)
        << "the walk-through's blocks, each after the file it goes into";
    const fs::path folder = world1_docs::BellRoomFolder();
    // This has to come before the folder is used. With an empty path, folder / "out" would be just
    // "out", and remove_all below would delete a folder of that name in the working directory.
    ASSERT_FALSE(folder.empty()) << "VELKGEN_WORLD1_BELL_ROOM_DIR is not set";
    world1_docs::WriteBellRoomData(Sources(), folder / "data");
    // An earlier build's output has to go first, or a file left over from it could satisfy the
    // check for an0008.hnm at the end and be listed by BellRoomWritten as if this build had
    // written it. On a first run there is nothing to remove, and remove_all accepts that without
    // an error.
    fs::remove_all(folder / "out");
    // The views the builder's own code writes, as world1.build wrote them, copied (world1_fixture.cmake.in).
    std::map<std::string, std::string> variables = {{"VELKGEN_BACKEND", "headless"}};
    // The variable goes into the map only if this process has it, since getenv gives a null
    // pointer otherwise and a std::string cannot be assigned from one.
    if (const char* kept = std::getenv("VELKGEN_WORLD1_CODE_VIEWS_DIR"))
        variables["VELKGEN_WORLD1_CODE_VIEWS_DIR"] = kept;
    // The arguments "data" and "out" are relative and stand for the two folders under the bell
    // room's folder: the descriptions just written and the output just cleared.
    const testing_files::ChildResult result =
        testing_files::RunChild(VELK_WORLD1_PROGRAM, folder.string(), variables, {"data", "out"});
    // These are expectations and not assertions, so a failed build reports its exit code, its
    // error text and the absent view together. The error output must be empty as well as the code
    // zero: a warning that lets the build succeed still fails the test, which is what building
    // without a word means here. The last check looks for the panorama of view 8, the view the
    // bell room adds.
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.standardError, "");
    EXPECT_TRUE(fs::is_regular_file(folder / "out/disc1/datas_t2/warp/an0008.hnm"));
}

// The table's kinds are those docs/world1.md tells of, in its "What refers to what".
TEST(World1References, EveryKindIsToldInTheDocs) {
    const std::string doc = testing_files::ReadFile(Sources() / "docs/world1.md");
    const std::size_t section = doc.find("## What refers to what");
    ASSERT_NE(section, std::string::npos);
    // Cuts the section out, from its heading to the next heading of the same level. The search
    // starts one character on, past the heading's own start. If the section is the last in the
    // document, find returns npos; npos minus the start is still larger than what remains, and
    // substr cuts the length to the end of the text, so no special case is needed.
    const std::string told = doc.substr(section, doc.find("\n## ", section + 1) - section);
    std::size_t rows = 0;
    // Counts the table's rows. The stream is declared in the loop's own head and lives as long as
    // the loop, and the lambda reads it to the end into a vector, which the loop then walks. A
    // line counts if it starts with a bar and a space and is not the heading row: "| door | ..."
    // adds 1, "| kind | ..." adds 0, and so does a ruler line starting "|-". Any second table in
    // the section would be counted too.
    for (std::istringstream lines(told); const auto& line : [&] {
             std::vector<std::string> all;
             for (std::string l; std::getline(lines, l);)
                 all.push_back(l);
             return all;
         }())
        rows += line.starts_with("| ") && !line.starts_with("| kind ") ? 1 : 0;
    // The count and the loop below work as a pair. The count shows a row in the docs for a kind
    // the program no longer has; the loop names a kind the docs leave out. A kind renamed on one
    // side keeps the count equal, and it is the loop that catches it.
    EXPECT_EQ(rows, World1::ReferenceTable().size());
    // The searched text holds the line break and both bars, so the whole first cell has to match:
    // "voice" is not found in the row of "voice disc", and a kind mentioned in the middle of
    // another row does not count as told.
    for (const World1::ReferenceKind& row : World1::ReferenceTable())
        EXPECT_NE(told.find("\n| " + std::string(row.kind) + " |"), std::string::npos) << row.kind;
}

// One case of the table below: what is changed in the correct bell room world, and the full list
// of what the checker must then say. The world has no complaint before the edit, so what is
// reported comes from the edit.
struct Mistake {
    // Used for the test's name alone. It is not compared with the kind the checker reports or with
    // World1::ReferenceTable, so a wrong word here goes unnoticed.
    const char* kind;
    const char* file; // a description, or a file a builder of views writes from its code
    // Applied in order, each to the result of the one before, so a later edit can rely on an
    // earlier one. A text is replaced at its first occurrence in the file, so it has to hold
    // enough of its surroundings to hit the line meant.
    std::vector<std::pair<std::string, std::string>> edits; // each text replaced once; "" appends
    // The text must match to the letter, with its line number counted in the edited file, not in
    // the sample. An empty text is for an edit that must be accepted: the checker then has to stay
    // silent.
    const char* line;                    // what the builder says, after DATA/ for a description; "" nothing
    // One edit can break several references, and each further message has to be listed here in the
    // order the checker gives them. In the first case, numbering view 8 as 4 is reported in
    // annexe.wam.txt and also makes two conditions of chapi001.con impossible, since their zones
    // now belong to view 4. The empty default lets the other cases leave this out.
    std::vector<std::string> after = {}; // what it says after that, the same way
};

// The text replaced once for each edit, "" appending.
std::string Edited(std::string text, const std::vector<std::pair<std::string, std::string>>& edits) {
    // Example of edits that build on each other: in the second "zone place" case the points -0.2
    // -0.6, 0.2 -0.6, 0.2 -0.1, -0.2 -0.1 become, after both edits, -0.2 -0.6, -0.2 -0.1, 0.2
    // -0.1, 0.2 -0.6. It is the same rectangle, walked the other way round.
    for (const auto& [was, is] : edits) {
        // The empty text needs its own branch because find would match it at position 0, and the
        // addition would land at the front of the file and shift every line number after it.
        // Appending leaves the earlier lines numbered as they were.
        if (was.empty()) {
            text += is;
            continue;
        }
        const std::size_t at = text.find(was);
        // A text that is not found means the sample world or the walk-through has changed under
        // the case, and the failure prints the text looked for. The function returns a value, so
        // an ASSERT, which returns nothing, cannot be used; the check is repeated as a condition
        // because replace throws when given npos as its position.
        EXPECT_NE(at, std::string::npos) << was;
        if (at != std::string::npos)
            text.replace(at, was.size(), is);
    }
    return text;
}

class World1Mistakes : public testing::TestWithParam<Mistake> {};

// Runs the checker inside the test process on descriptions that hold one mistake, without building
// them: the files on the discs are those of the bell room's correct build. That keeps each case
// quick, but the test World1BellRoom has to have run before, in this process or an earlier one.
TEST_P(World1Mistakes, AreNamedWithTheirFileAndLine) {
    const Mistake& mistake = GetParam();
    testing_files::TempFolder folder;
    const fs::path data = folder.Path() / "data";
    // Each case writes the whole set of descriptions afresh into its own folder, so an edit cannot
    // reach another case or the data folder the bell room was built from.
    world1_docs::WriteBellRoomData(Sources(), data);
    World1::WorldDescriptions world;
    // Filled before the search below, because the edit has to land in the world's own copy of the
    // text: the iterator found points into this list, and CheckReferences is later given the same
    // world.
    world.writtenByCode = World1::DescriptionsWrittenByCode();
    const auto written =
        std::find_if(world.writtenByCode.begin(), world.writtenByCode.end(),
                     [&](const World1::WrittenDescription& d) { return d.file == mistake.file; });
    // The file's name decides where the edit goes. Enigmes.wam and chapi200.con are written by
    // code and have no description on disk, so their text is changed in memory; a name such as
    // tolvaren.wam.txt is not in that list, and the file in the case's data folder is rewritten.
    if (written != world.writtenByCode.end())
        written->text = Edited(written->text, mistake.edits);
    else
        testing_files::WriteFile(data / mistake.file,
                                 Edited(testing_files::ReadFile(data / mistake.file), mistake.edits));

    world.data = data;
    // Pairs the name the game loads with the description it is made from; messages use either, as
    // in "Galeries.wam, which the world does not have" and "which tolvaren.wam.txt does not have".
    // The lists here are written by hand and not read from the folder, so a scene or chapter added
    // to the sample world has to be added here as well for the checker to be told of it.
    world.scenes = {{"Tolvaren.wam", "tolvaren.wam.txt"},
                    {"Annexe.wam", "annexe.wam.txt"},
                    {"Galerie.wam", "galerie.wam.txt"},
                    {"Jardin.wam", "jardin.wam.txt"},
                    {"Pirogue.wam", "pirogue.wam.txt"}};
    world.chapters = {"chapi000.con", "chapi001.con", "chapi002.con"};
    world.defnames = "defnames.con";
    world.messages = "messages.txt";
    world.dialogueCommands = {"comYU.txt"};
    // Points at the output of the correct world, not of the edited one. A reference changed to
    // an0009.hnm is therefore looked for among files that were built for an0008.hnm, and is
    // reported as being on no disc.
    world.built = world1_docs::BellRoomFolder() / "out";
    // Stops the case before the check if the bell room was not built. With an empty set every file
    // would seem to be absent, and a long list of false messages would hide the real cause.
    ASSERT_TRUE(BellRoomWritten().contains("install/wam/annexe.wam")) << "the bell room's world is missing";
    // The checker asks about built files through this function. A name is compared without regard
    // to case, but it has to be relative to the out folder and use forward slashes, as the set's
    // entries do.
    world.written = [](const std::string& name) { return BellRoomWritten().contains(Lowered(name)); };
    std::vector<std::string> shown;
    // The messages are kept in the order the checker returns them, and Shown turns each into the
    // line a modder would read, given the case's data folder.
    for (const World1::BrokenReference& broken : World1::CheckReferences(world))
        shown.push_back(World1::Shown(broken, data));
    // Tells a description on disk from a file written by code, which has no path or line to show.
    // The answer holds for the whole case: if the edited file is a description, all the expected
    // lines get the folder in front, those about other files too.
    const bool description = fs::is_regular_file(data / mistake.file);
    std::vector<std::string> said;
    // An empty text adds nothing, so the list stays empty and the comparison below demands
    // silence. The case with 3000000000 relies on this: the number is read as 2147483647, agrees
    // with the other condition, and no message may come.
    if (*mistake.line != '\0')
        said.push_back(mistake.line);
    said.insert(said.end(), mistake.after.begin(), mistake.after.end());
    // Puts the temporary folder, known only at run time, before the file name that opens the line.
    // The folder goes in front once: in "annexe.wam.txt:30: error: ... at annexe.wam.txt:9" the
    // second name stays bare, and that is how the checker has to show it.
    for (std::string& line : said)
        line = description ? (data / line).string() : line;
    // Compares the whole lists, so a message too many, one too few, a changed word or another
    // order each fail the case.
    EXPECT_EQ(shown, said);
}

// The bell's sound and message lines as they stand together in chapi001.con. Searching for both
// ties the edit to the bell's group, even if another group that plays sound 1 comes earlier in the
// chapter.
const std::string kBell = "/set (NEWSOUND=1)\n/set (MESSAGE_CLIC=CLOCHE_SONNE)\n";

INSTANTIATE_TEST_SUITE_P(
    World1, World1Mistakes,
    testing::Values(
        // The bell room numbered as the annex, and its door with it: the door leads into the annex.
        Mistake{
            "view number",
            "annexe.wam.txt",
            {{"zclic 1 8 porte_cloches", "zclic 1 4 porte_cloches"},
             {"vue an0008.hnm 8", "vue an0008.hnm 4"}},
            "annexe.wam.txt:30: error: view an0008.hnm is numbered 4, as view an0004.hnm at "
            "annexe.wam.txt:9: every door and link to that number leads to the first view of it",
            // and the bell and the mark, now zones of view 4, are never clicked in view 8
            {"chapi001.con:349: error: this condition never holds: the zone CLOCHE of (CLICZONE=CLOCHE) is "
             "no zone of view 8 of (VUE=8) (it is in view 4), so a click never sets it there: never runs "
             "its /set lines",
             "chapi001.con:354: error: this condition never holds: the zone MARQUE of (CLICZONE=MARQUE) is "
             "no zone of view 8 of (VUE=8) (it is in view 4), so a click never sets it there: never runs "
             "its /set lines"}},
        Mistake{
            "door",
            "annexe.wam.txt",
            {{"zclic 1 4 porte_annexe", "zclic 1 5 porte_annexe"}},
            "annexe.wam.txt:31: warning: the door porte_annexe of view an0008.hnm leads to view 5, which "
            "annexe.wam.txt does not have: the game turns to the door and the player stays (mark the zone "
            "intended when that is meant)"},
        Mistake{
            "link scene",
            "annexe.wam.txt",
            {{"lien 0 4 91 Galerie.wam", "lien 0 4 91 Galeries.wam"}},
            "annexe.wam.txt:7: error: the link leads to the scene file Galeries.wam, which the world does "
            "not have: the click stops the game: the scene file cannot be loaded"},
        Mistake{
            "link view",
            "annexe.wam.txt",
            {{"lien 0 4 25 Tolvaren.wam", "lien 0 4 26 Tolvaren.wam"},
             {"zclic 2 25 passage_scene", "zclic 2 26 passage_scene"}},
            "annexe.wam.txt:8: error: the link leads to view 26, which tolvaren.wam.txt does not have: the "
            "click loads the scene file and enters no view"},
        Mistake{
            "panorama",
            "annexe.wam.txt",
            {{"vue an0008.hnm", "vue an0009.hnm"}},
            "annexe.wam.txt:30: error: the panorama of view 8, an0009.hnm, is on no disc (nor its faces): "
            "the view cannot be shown"},
        Mistake{"link zone",
                "annexe.wam.txt",
                {{"zclic 2 91 passage_galerie", "zclic 2 92 passage_galerie"}},
                "annexe.wam.txt:15: error: the link zone passage_galerie of view an0004.hnm has no lien from "
                "view 4 to view 92: the click does nothing"},
        // The bell's zone pushed up onto the ceiling.
        Mistake{"link zone",
                "annexe.wam.txt",
                {{"lien 0 4 25 Tolvaren.wam", "lien 0 4 25 Tolvaren.wam\nlien 0 4 91 Galerie.wam"}},
                "annexe.wam.txt:9: error: the link from view 4 to view 91 is given again, first at "
                "annexe.wam.txt:7: the click does nothing"},
        Mistake{"zone place",
                "annexe.wam.txt",
                {{"point -0.2 -0.6 1\npoint 0.2 -0.6 1", "point -0.2 -1.6 1\npoint 0.2 -1.6 1"}},
                "annexe.wam.txt:36: error: zone cloche of view an0008.hnm has its point -0.2 -1.6 1 off the "
                "faces of the view's cube: the face shows no zone and the zone never takes a click"},
        Mistake{"zone place",
                "annexe.wam.txt",
                {{"point -0.2 -0.6 1\npoint 0.2 -0.6 1", "point -0.2 -0.6 1\npoint -0.2 -0.1 1"},
                 {"point 0.2 -0.1 1\npoint -0.2 -0.1 1", "point 0.2 -0.1 1\npoint 0.2 -0.6 1"}},
                "annexe.wam.txt:36: error: zone cloche of view an0008.hnm does not hold its own middle (its "
                "points go the wrong way round): the face shows no zone and the zone never takes a click"},
        Mistake{"zone name",
                "annexe.wam.txt",
                {{"zclic 3 0 cloche", "zclic 3 0 cloches"}},
                "annexe.wam.txt:36: error: the zone cloches is not in #ZONES_CLIC# of defnames.con: the game "
                "stops when it loads the scene file"},
        Mistake{"sprite object",
                "tolvaren.wam.txt",
                {{"objet60 cle cl 0 CLE 2", "objet60 cle cl 0 CLEF 2"}},
                "tolvaren.wam.txt:149: error: the sprite object CLEF is not in #OBJETS# of defnames.con: the "
                "game stops when it loads the scene file"},
        Mistake{
            "view animation",
            "tolvaren.wam.txt",
            {{"animation48 A 1 1 0 0 0 2", "animation48 A 3 1 0 0 0 2"}},
            "tolvaren.wam.txt:153: error: the animation's file maA3001000.SPW is on no disc: the figure is "
            "not shown"},
        Mistake{
            "ambient sound",
            "tolvaren.wam.txt",
            {{"bruitage 2 0.5 1 0", "bruitage 3 0.5 1 0"}},
            "tolvaren.wam.txt:49: error: view tv0001.hnm hears the sound 3, which tolvaren.wam.txt does not "
            "describe (son): the view is silent"},
        Mistake{"ambient sound",
                "tolvaren.wam.txt",
                {{"appel2.apc - -\n",
                  "appel2.apc - -\nson 1 cloche 0 0 0 60000 0 0 0 0 0 100 0 0 0 riviere.apc - - -\n"}},
                "tolvaren.wam.txt:9: error: the sound 1 is described again, first at tolvaren.wam.txt:7: the "
                "view "
                "is silent"},
        Mistake{"recording",
                "tolvaren.wam.txt",
                {{"appel2.apc", "appel3.apc"}},
                "tolvaren.wam.txt:8: error: the sound 2 plays appel3.apc, which is on no disc: the sound is "
                "silent"},
        Mistake{
            "travel video",
            "galerie.wam.txt",
            {{"destination traj9192.hnm", "destination traj9193.hnm"}},
            "galerie.wam.txt:12: error: the way to view 92 plays traj9193.hnm, which is on no disc: the move "
            "shows no video"},
        Mistake{
            "travel figure",
            "galerie.wam.txt",
            {{"id_spf GARDIEN", "id_spf GARDE"}},
            "galerie.wam.txt:13: error: no sprite object of galerie.wam.txt is named GARDE: the travel video "
            "shows no figure"},
        // A chapter line setting a variable the definitions lack, and taking an object they lack.
        Mistake{
            "chapter name",
            "chapi001.con",
            {{"/set (CLOCHE_SONNEE++)", "/set (CLOCHE_FIL=1)"}},
            "chapi001.con:350: error: CLOCHE_FIL is not in #VARIABLES# of defnames.con: the game stops when "
            "the line runs"},
        Mistake{
            "chapter name",
            "chapi001.con",
            {{"/set (SACADOS=CLE)", "/set (SACADOS=CLEF)"}},
            "chapi001.con:18: error: CLEF is not in #OBJETS# of defnames.con: the game stops when the line "
            "runs"},
        Mistake{"definition",
                "defnames.con",
                {{"CLOCHE\n", "CLOCHE\nCOFFRE\n"}},
                "defnames.con:365: error: COFFRE is given again in #ZONES_CLIC#, first at defnames.con:342: "
                "every "
                "use of the name finds the first; a long name stops the game at start"},
        Mistake{"message",
                "chapi001.con",
                {{"MESSAGE_CLIC=CLOCHE_SONNE", "MESSAGE_CLIC=CLOCHE_SONNEE"}},
                "chapi001.con:352: error: the message CLOCHE_SONNEE is not in messages.txt: the game shows "
                "\"Unknown message ID :\" and the name"},
        Mistake{
            "message",
            "messages.txt",
            {{"", "CLOCHE_SONNE=La cloche sonne encore.\n"}},
            "messages.txt:19: error: the message CLOCHE_SONNE is given again, first at messages.txt:17: the "
            "game shows \"Unknown message ID :\" and the name"},
        Mistake{
            "object display name",
            "messages.txt",
            {{"LANTERNE Une lanterne", "LANTERNES Une lanterne"}},
            "messages.txt:10: error: the object LANTERNES is not in #OBJETS# of defnames.con: the game stops "
            "at start"},
        Mistake{
            "chapter sound or video",
            "chapi001.con",
            {{kBell, "/set (NEWSOUND=21)\n/set (MESSAGE_CLIC=CLOCHE_SONNE)\n"}},
            "chapi001.con:351: error: NEWSOUND=21 plays sound021.apc, which no item writes: nothing plays"},
        Mistake{
            "chapter or scene file",
            "chapi001.con",
            {{"/set (CHANGEWAM=Tolvaren.wam)", "/set (CHANGEWAM=Tolvaren2.wam)"}},
            "chapi001.con:6: error: CHANGEWAM=Tolvaren2.wam loads Tolvaren2.wam, which the world does not "
            "have: the game stops when the line runs"},
        Mistake{
            "subject",
            "chapi001.con",
            {{"/set (ENABLESUJ=MARA,BONJOUR)", "/set (ENABLESUJ=MARA,BONSOIR)"}},
            "chapi001.con:9: error: BONSOIR is not in #SUJETS# of defnames.con: the game stops when the line "
            "runs"},
        Mistake{"dialogue",
                "chapi001.con",
                {{"/set (DIAL=21)", "/set (DIAL=22)"}},
                "chapi001.con:341: error: dialogue 22 is in none of the world's dialogue files: the dialogue "
                "shows its error as a subtitle and nobody speaks"},
        Mistake{"speaker",
                "comYU.txt",
                {{"Heros", "Hero"}},
                "comYU.txt:1: error: the reply 001001 is spoken by Hero, whom infoYU.txt does not declare "
                "([Perso]): the game stops when the dialogue starts"},
        Mistake{
            "voice",
            "comYU.txt",
            {{"", "001009 Heros voixoff\n"}},
            "comYU.txt:2: error: the reply 001009 of Heros has no voice 001009.apc on any disc (apc\\dial): "
            "the reply is silent and moves no lips"},
        Mistake{"view block",
                "chapi001.con",
                {{"", "/go 9\n"}},
                "chapi001.con:356: error: /go 9 names no view block /9: the /go is passed over"},
        // A number too large for the game is no number, and the builder names it as any other.
        Mistake{
            "view block",
            "chapi001.con",
            {{"", "/go 99999999999\n"}},
            "chapi001.con:356: error: /go 99999999999 names no view block /99999999999: the /go is passed "
            "over"},
        // A chapter sending the player into a view of the spider web, which its builder writes.
        Mistake{
            "chapter view",
            "chapi001.con",
            {{"/set (VUE=199)", "/set (VUE=197)"}},
            "chapi001.con:176: error: VUE=197 goes to view 197, which a scene file with view 199 does not "
            "have: VUE stops the game when the line runs; NEXTVUE is passed over"},
        Mistake{
            "chapter view",
            "chapi001.con",
            {{"/set (NEXTVUE=93)", "/set (NEXTVUE=94)"}},
            "chapi001.con:336: error: NEXTVUE=94 goes to view 94, which a scene file with view 92 does not "
            "have: VUE stops the game when the line runs; NEXTVUE is passed over"},
        Mistake{"chapter view",
                "chapi001.con",
                {{"/set (VUE=1)", "/set (VUE=8)"}},
                "chapi001.con:7: error: VUE=8 goes to view 8, which Tolvaren.wam does not have: VUE stops "
                "the game "
                "when the line runs; NEXTVUE is passed over"},
        Mistake{
            "next animation",
            "tolvaren.wam.txt",
            {{"animation48 A 1 2 1 50 20 4 - 0 0 1 1", "animation48 A 1 2 1 50 20 4 A3 0 0 1 1"}},
            "tolvaren.wam.txt:147: error: the animation A1 of GARDIEN is followed by A3, which GARDIEN does "
            "not have: the animation is followed by none"},
        Mistake{
            "chapter animation",
            "chapi001.con",
            {{"/set (PLAYANIMP=ACTEUR,2)", "/set (PLAYANIMP=ACTEUR,3)"}},
            "chapi001.con:262: error: PLAYANIMP=ACTEUR,3 names animation 3 of ACTEUR, which no sprite object "
            "of a scene file has: the command starts or stops no animation"},
        Mistake{
            "dialogue figure",
            "infoYU.txt",
            {{"", "[Perso] Mara\n[IdText] MARAS\n[FinPerso]\n"}},
            "infoYU.txt:4: error: the figure MARAS of Mara is not in #PERSONNAGES# of defnames.con: the game "
            "stops when the character speaks"},
        // The views a builder writes from its code: their own references, and those of the descriptions to
        // them.
        Mistake{"link view",
                "tolvaren.wam.txt",
                {{"lien 0 3 5 Enigmes.wam", "lien 0 3 4 Enigmes.wam"}, {"zclic 2 5 ", "zclic 2 4 "}},
                "tolvaren.wam.txt:11: error: the link leads to view 4, which Enigmes.wam (written by "
                "world1_puzzles) does not have: the click loads the scene file and enters no view"},
        Mistake{"door",
                "Enigmes.wam",
                {{"zclic 1 6 suite", "zclic 1 8 suite"}},
                "Enigmes.wam (written by world1_puzzles): warning: the door suite of view ss0005.hnm leads "
                "to view "
                "8, which Enigmes.wam (written by world1_puzzles) does not have: the game turns to the door "
                "and the "
                "player stays (mark the zone intended when that is meant)"},
        Mistake{"zone name",
                "Enigmes.wam",
                {{"PRENDRE_BAGUETTE", "PRENDRE_BAGUETTES"}},
                "Enigmes.wam (written by world1_puzzles): error: the zone PRENDRE_BAGUETTES is not in "
                "#ZONES_CLIC# "
                "of defnames.con: the game stops when it loads the scene file"},
        Mistake{"chapter name",
                "chapi200.con",
                {{"(EXIT=1)", "(EXITS=1)"}},
                "chapi200.con (written by world1_random_puzzles): error: EXITS is not in #VARIABLES# of "
                "defnames.con: the game stops when the line runs"},
        // The greenhouse's dialogue started in the second world, whose dialogues the game reads then.
        Mistake{
            "world dialogue",
            "chapi001.con",
            {{"/set (DIAL=21)", "/set (MONDE=2)\n/set (DIAL=21)"}},
            "chapi001.con:342: error: dialogue 21 is in comIR.txt, and in world 2 the game reads comYU.txt: "
            "the dialogue shows its error as a subtitle and nobody speaks"},
        // The second world's dialogue 1 is there, but its voice only on the first world's disc.
        Mistake{
            "voice disc",
            "chapi001.con",
            {{"/set (DIAL=21)", "/set (MONDE=2)\n/set (DIAL=1)"}},
            "chapi001.con:342: error: the reply 001001 of dialogue 1 speaks 001001.apc, and in world 2 the "
            "game reads disc 2, which does not have it (apc\\dial): the reply is silent and moves no lips"},
        Mistake{
            "voice disc",
            "chapi001.con",
            {{"/set (DIAL=21)", "/set (CHANGECD=3)\n/set (DIAL=21)"}},
            "chapi001.con:342: error: the reply 021001 of dialogue 21 speaks 021001.apc, and in world 1 the "
            "game reads disc 2, which does not have it (apc\\dial): the reply is silent and moves no lips"},
        // The mark's group written on after the bell's, without its own view block line: its guard is never
        // tried. In the init section a group ends at a line that is neither /con nor /set.
        Mistake{
            "untried condition",
            "chapi001.con",
            {{"/8\n/con (VUE=8)&(CLICZONE=MARQUE)", "/con (VUE=8)&(CLICZONE=MARQUE)"}},
            "chapi001.con:353: warning: this condition is never tried: the guard of its group, /con "
            "(VUE=8)&(CLICZONE=CLOCHE) at chapi001.con:349, is followed by its own /set lines, so it runs "
            "them when it holds and passes over the rest of its group when it does not; start a new group "
            "before this line with a view block line /8: the game never tries it, and its /set lines never "
            "run"},
        Mistake{"untried condition",
                "chapi001.con",
                {{"/FININIT", "/con (MONDE=1)\n/set (VUE=1)\n/con (MONDE=2)\n/set (VUE=1)\n/FININIT"}},
                "chapi001.con:12: warning: this condition is never tried: the guard of its group, /con "
                "(MONDE=1) at chapi001.con:10, is followed by its own /set lines, so it runs them when it "
                "holds and passes over the rest of its group when it does not; start a new group before this "
                "line with a blank line: the game never tries it, and its /set lines never run"},
        // The bell room's conditions as the game's pass tries them: the first that holds runs.
        Mistake{
            "shadowed condition",
            "chapi001.con",
            {{"/8\n/con (VUE=8)&(CLICZONE=MARQUE)",
              "/8\n/con (VUE=8)\n/set (NEWSOUND=2)\n/8\n/con (VUE=8)&(CLICZONE=MARQUE)"}},
            "chapi001.con:357: error: this condition never runs its lines: whenever it holds, /con (VUE=8) "
            "at chapi001.con:354 holds too, and comes first in the pass (the game runs the first that "
            "holds): runs the earlier one's lines instead, and never its own"},
        Mistake{"condition never holding",
                "chapi001.con",
                {{"/con (VUE=8)&(CLICZONE=MARQUE)", "/con (VUE=8)&(VUE=9)&(CLICZONE=MARQUE)"}},
                "chapi001.con:354: error: this condition never holds: (VUE=8) and (VUE=9) cannot both hold: "
                "never runs its /set lines"},
        // Each value as the game reads it: a sign, the 32-bit bounds, a flag's name as 0.
        Mistake{"condition never holding",
                "chapi001.con",
                {{"/con (VUE=8)&(CLICZONE=MARQUE)", "/con (VUE=8)&(VUE=-5)&(CLICZONE=MARQUE)"}},
                "chapi001.con:354: error: this condition never holds: (VUE=8) and (VUE=-5) cannot both hold: "
                "never runs its /set lines"},
        Mistake{
            "condition never holding",
            "chapi001.con",
            {{"/con (VUE=8)&(CLICZONE=MARQUE)", "/con (VUE=8)&(CLICZONE=MARQUE)&(CLOCHE_SONNEE>2147483647)"}},
            "chapi001.con:354: error: this condition never holds: (CLOCHE_SONNEE>2147483647) never holds: "
            "never runs its /set lines"},
        Mistake{"condition never holding",
                "chapi001.con",
                {{"/con (VUE=8)&(CLICZONE=MARQUE)", "/con (VUE=8)&(CLICZONE=MARQUE)&(FLAG3=OUI)&(FLAG3=1)"}},
                "chapi001.con:354: error: this condition never holds: (FLAG3=OUI) and (FLAG3=1) cannot both "
                "hold: never runs its /set lines"},
        // 3000000000 is read as 2147483647: the condition can hold, and nothing is said.
        Mistake{"condition never holding",
                "chapi001.con",
                {{"/con (VUE=8)&(CLICZONE=MARQUE)",
                  "/con (VUE=8)&(CLICZONE=MARQUE)&(CLOCHE_SONNEE=3000000000)&(CLOCHE_SONNEE=2147483647)"}},
                ""},
        Mistake{
            "condition never holding",
            "chapi001.con",
            {{"/con (VUE=8)&(CLICZONE=MARQUE)", "/con (VUE=8)&(CLICZONE=PUPITRE)"}},
            "chapi001.con:354: error: this condition never holds: the zone PUPITRE of (CLICZONE=PUPITRE) is "
            "no zone of view 8 of (VUE=8) (it is in view 25), so a click never sets it there: never runs its "
            "/set lines"},
        Mistake{
            "condition never holding",
            "chapi001.con",
            {{"/con (VUE=8)&(CLICZONE=MARQUE)", "/con (VUE=8)&(CLICZONE=PUPITRE)"},
             {"/set (MESSAGE_CLIC=MARQUE_LUE)", "/set (MESSAGE_CLIC=MARQUE_LUE)\n/set (CLICZONE=PUPITRE)"}},
            "chapi001.con:354: warning: this condition never holds: the zone PUPITRE of (CLICZONE=PUPITRE) "
            "is no zone of view 8 of (VUE=8) (it is in view 25), so a click never sets it there; only a "
            "chapter's own CLICZONE command can set it there, which may be meant: never runs its /set lines"},
        Mistake{
            "shadowed condition",
            "chapi001.con",
            {{"/con (VUE=8)&(CLICZONE=CLOCHE)\n",
              "/con (VUE=8)\n/con (CLICZONE=CLOCHE)\n/set (NEWSOUND=1)\n/con "
              "(CLICZONE=CLOCHE)&(CLOCHE_SONNEE=0)\n"}},
            "chapi001.con:352: error: this condition never runs its lines: whenever it holds, /con "
            "(CLICZONE=CLOCHE) at chapi001.con:350 holds too, and comes first in the pass (the game runs the "
            "first that holds): runs the earlier one's lines instead, and never its own"},
        Mistake{
            "shadowed condition",
            "chapi001.con",
            {{"/8\n/con (VUE=8)&(CLICZONE=MARQUE)",
              "/8\n/con (VUE=8)&(CLICZONE=CLOCHE)&(CLOCHE_SONNEE=5)\n/set (NEWSOUND=2)\n/8\n/con "
              "(VUE=8)&(CLICZONE=MARQUE)"}},
            "chapi001.con:354: error: this condition never runs its lines: whenever it holds, /con "
            "(VUE=8)&(CLICZONE=CLOCHE) at chapi001.con:349 holds too, and comes first in the pass (the game "
            "runs the first that holds): runs the earlier one's lines instead, and never its own"},
        Mistake{
            "shadowed condition",
            "chapi001.con",
            {{"", "/8\n/con (VUE=8)&(CLICZONE=MARQUE)\n/set (MESSAGE_CLIC=MARQUE_LUE)\n"}},
            "chapi001.con:357: error: this condition never runs its lines: it is given at chapi001.con:354 "
            "already, /con (VUE=8)&(CLICZONE=MARQUE), which comes first in the pass (the game runs the first "
            "that holds): runs the earlier one's lines instead, and never its own"},
        Mistake{
            "shadowed condition",
            "chapi001.con",
            {{"/con (VUE=8)&(CLICZONE=CLOCHE)\n", "/con (VUE=8)&(CLICZONE=CLOCHE)|(CLICZONE=MARQUE)\n"}},
            "chapi001.con:354: error: this condition never runs its lines: whenever it holds, /con "
            "(VUE=8)&(CLICZONE=CLOCHE)|(CLICZONE=MARQUE) at chapi001.con:349 holds too, and comes first in "
            "the pass (the game runs the first that holds): runs the earlier one's lines instead, and never "
            "its own"},
        Mistake{
            "shadowed condition",
            "chapi001.con",
            {{"/tim1 (TIME1>100)\n/set (TIME1=0)\n",
              "/tim1 (TIME1>100)\n/set (TIME1=0)\n/tim1 (TIME1>200)\n/set (TIME1=0)\n"}},
            "chapi001.con:50: error: this condition never runs its lines: whenever it holds, /tim1 "
            "(TIME1>100) at chapi001.con:48 holds too, and comes first in the pass (the game runs the first "
            "that holds): runs the earlier one's lines instead, and never its own"},
        // In the init section a group's first holding condition runs.
        Mistake{
            "shadowed condition",
            "chapi001.con",
            {{"/FININIT",
              "/con (MONDE=1)\n/con (CHAPTER=1)\n/set (VUE=1)\n/con (CHAPTER=1)\n/set (VUE=1)\n/FININIT"}},
            "chapi001.con:13: error: this condition never runs its lines: it is given at chapi001.con:11 "
            "already, /con (CHAPTER=1), which comes first in the pass (the game runs the first that holds): "
            "runs the earlier one's lines instead, and never its own"},
        // A zone's name alone: the way out is a zone of views 3 and 10.
        Mistake{
            "zone of several views",
            "chapi001.con",
            {{"/con (VUE=8)&(CLICZONE=MARQUE)", "/con (CLICZONE=SORTIE)"}},
            "chapi001.con:354: warning: this condition names the zone SORTIE of (CLICZONE=SORTIE) and no "
            "view: it is a zone of views 3, 10, and a click on it in any of them runs these lines; name the "
            "view with (VUE=N) unless that is meant: runs its lines at a click on the zone in any of those "
            "views"},
        Mistake{
            "chapter line",
            "chapi001.con",
            {{"/set (CLOCHE_SONNEE++)", "/set (CLOCHE_SONNEE++"}},
            "chapi001.con:350: error: the game's load of the chapter says \"parenthese manquante\": warns at "
            "load, and the line runs cut or is passed over"}),
    [](const testing::TestParamInfo<Mistake>& info) {
        // Several cases share a kind, and googletest refuses two parameters with the same name, so
        // the case's index is added: the first becomes "view_number_0". A case inserted in the
        // middle of the table renames those after it, which matters to a filter that names one of
        // them.
        std::string name = std::string(info.param.kind) + "_" + std::to_string(info.index);
        // Names may hold letters, digits and underscores. The kinds in the table hold letters and
        // spaces, so replacing the spaces is enough; a kind with a hyphen or another sign would
        // need replacing here too.
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

} // namespace
