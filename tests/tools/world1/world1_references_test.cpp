// What refers to what in the first game's world: the bell room of docs/world1.md, added to a copy of the
// sample world's descriptions as the walk-through says, builds without a word and plays by its chapter; and
// a modder's mistake for each kind of reference is refused (or warned of) naming the description's file and
// line.
#include "game1/scene/defname.h"
#include "tests/engine/base/base_fixture.h"
#include "tests/tools/world1/world1_docs.h"
#include "tools/script1/script_runner.h"
#include "tools/world1/world1.h"
#include "tools/world1/world1_references.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace Velkgen;

fs::path Sources() {
    const char* source = std::getenv("VELKGEN_SOURCE_DIR");
    return source != nullptr ? fs::path(source) : fs::path(VELKGEN_SOURCE_FOLDER);
}

fs::path SampleData() {
    return Sources() / "tools/world1/data";
}

std::string Lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// A block of the walk-through and the description file it goes into.
struct Step {
    std::string file;
    std::string block;
};

// The walk-through's steps: each code block of its section, for the data file the text named last before it.
std::vector<Step> BellRoomSteps() {
    std::vector<Step> steps;
    std::string file;
    for (const world1_docs::Block& block : world1_docs::SectionBlocks(
             testing_files::ReadFile(Sources() / "docs/world1.md"), "## Adding a view: the bell room")) {
        std::istringstream prose(block.before);
        for (std::string line; std::getline(prose, line);)
            for (std::size_t open = line.find('`'); open != std::string::npos;
                 open = line.find('`', open + 1)) {
                const std::size_t close = line.find('`', open + 1);
                if (close == std::string::npos)
                    break;
                if (const std::string name = line.substr(open + 1, close - open - 1);
                    !name.empty() && fs::is_regular_file(SampleData() / name))
                    file = name;
                open = close;
            }
        if (block.language == "text")
            steps.push_back({file, block.text});
    }
    return steps;
}

// A scene description's block goes before its last line "end"; a name of the definitions at the end of the
// section whose marker the block gives before it; anything else at the end of the file.
void Apply(const fs::path& data, const Step& step) {
    std::string text = testing_files::ReadFile(data / step.file);
    if (step.file.ends_with(".wam.txt")) {
        text.insert(text.rfind("\nend") + 1, step.block);
    } else if (step.file == "defnames.con") {
        std::istringstream lines(step.block);
        std::string marker;
        for (std::string line; std::getline(lines, line);) {
            if (line.starts_with("#")) {
                marker = line;
                continue;
            }
            const std::size_t next = text.find("\n#", text.find(marker + "\n") + marker.size());
            text.insert(next + 1, line + "\n");
        }
    } else {
        text += step.block;
    }
    testing_files::WriteFile(data / step.file, text);
}

// A copy of the sample world's descriptions with the bell room added.
void WriteBellRoomData(const fs::path& data) {
    fs::copy(SampleData(), data, fs::copy_options::recursive);
    for (const Step& step : BellRoomSteps())
        Apply(data, step);
}

// The bell room's world, built once for the program.
struct BellRoomWorld {
    testing_files::TempFolder folder;
    std::string error;
    std::vector<std::string> warnings;
    std::set<std::string> written; // the world's files, relative to it, in lower case

    BellRoomWorld() {
        WriteBellRoomData(Data());
        try {
            World1::BuildWorld(Data(), Out(), &warnings);
        } catch (const std::exception& e) {
            error = e.what();
        }
        if (fs::is_directory(Out()))
            for (const fs::directory_entry& entry : fs::recursive_directory_iterator(Out()))
                if (entry.is_regular_file())
                    written.insert(Lowered(entry.path().lexically_relative(Out()).generic_string()));
    }
    fs::path Data() const { return folder.Path() / "data"; }
    fs::path Out() const { return folder.Path() / "out"; }
};

const BellRoomWorld& BellRoom() {
    static const std::unique_ptr<BellRoomWorld> world = std::make_unique<BellRoomWorld>();
    return *world;
}

class World1BellRoom : public base_testing::BaseTest {};

TEST_F(World1BellRoom, TheWalkThroughBuildsWithoutAWordAndPlays) {
    ASSERT_EQ(BellRoomSteps().size(), 5u) << "the walk-through's blocks, each after the file it goes into";
    const BellRoomWorld& world = BellRoom();
    ASSERT_EQ(world.error, "");
    EXPECT_EQ(world.warnings, std::vector<std::string>{});
    EXPECT_TRUE(world.written.contains("disc1/datas_t2/warp/an0008.hnm"));

    // From the annex into the bell room, and a click on the bell.
    fs::copy(world.Out() / "install", folder_.Path(), fs::copy_options::recursive);
    char* names = LoadDefNames();
    ASSERT_TRUE(DefName_IsInit());
    const std::int32_t bell = DefName_GetIdName(kDefNameZonesClic, "CLOCHE");
    DefName_Reset();
    mem_free(names, "DEFNAMES POINTER");
    platform::ClearResolvedPaths();
    const std::string transcript = script_tool::RunSteps(
        1, {"scene Annexe.wam", "view 4", "view 8", "set CLICZONE " + std::to_string(bell), "out"});
    EXPECT_NE(transcript.find("var CLOCHE_SONNEE 0 -> 1"), std::string::npos) << transcript;
    EXPECT_NE(transcript.find("(MESSAGE_CLIC=CLOCHE_SONNE)"), std::string::npos) << transcript;
    EXPECT_EQ(Lowered(transcript).find("erreur"), std::string::npos) << transcript;
    const std::string stream = TakeStream();
    EXPECT_EQ(Lowered(stream).find("erreur"), std::string::npos) << stream;
    EXPECT_EQ(stream.find("warning: "), std::string::npos) << stream;
}

// The table's kinds are those docs/world1.md tells of, in its "What refers to what".
TEST(World1References, EveryKindIsToldInTheDocs) {
    const std::string doc = testing_files::ReadFile(Sources() / "docs/world1.md");
    const std::size_t section = doc.find("## What refers to what");
    ASSERT_NE(section, std::string::npos);
    const std::string told = doc.substr(section, doc.find("\n## ", section + 1) - section);
    std::size_t rows = 0;
    for (std::istringstream lines(told); const auto& line : [&] {
             std::vector<std::string> all;
             for (std::string l; std::getline(lines, l);)
                 all.push_back(l);
             return all;
         }())
        rows += line.starts_with("| ") && !line.starts_with("| kind ") ? 1 : 0;
    EXPECT_EQ(rows, World1::ReferenceTable().size());
    for (const World1::ReferenceKind& row : World1::ReferenceTable())
        EXPECT_NE(told.find("\n| " + std::string(row.kind) + " |"), std::string::npos) << row.kind;
}

struct Mistake {
    const char* kind;
    const char* file;
    std::vector<std::pair<std::string, std::string>> edits; // each text replaced once; "" appends
    const char* line;                                       // what the builder says, after DATA/
};

class World1Mistakes : public testing::TestWithParam<Mistake> {};

TEST_P(World1Mistakes, AreNamedWithTheirFileAndLine) {
    const Mistake& mistake = GetParam();
    testing_files::TempFolder folder;
    const fs::path data = folder.Path() / "data";
    WriteBellRoomData(data);
    std::string text = testing_files::ReadFile(data / mistake.file);
    for (const auto& [was, is] : mistake.edits) {
        if (was.empty()) {
            text += is;
            continue;
        }
        const std::size_t at = text.find(was);
        ASSERT_NE(at, std::string::npos) << was;
        text.replace(at, was.size(), is);
    }
    testing_files::WriteFile(data / mistake.file, text);

    World1::WorldDescriptions world;
    world.data = data;
    world.scenes = {{"Tolvaren.wam", "tolvaren.wam.txt"},
                    {"Annexe.wam", "annexe.wam.txt"},
                    {"Galerie.wam", "galerie.wam.txt"},
                    {"Jardin.wam", "jardin.wam.txt"}};
    world.chapters = {"chapi000.con", "chapi001.con", "chapi002.con"};
    world.defnames = "defnames.con";
    world.messages = "messages.txt";
    world.dialogueCommands = {"comYU.txt"};
    world.built = BellRoom().Out();
    world.written = [](const std::string& name) { return BellRoom().written.contains(Lowered(name)); };
    std::vector<std::string> shown;
    for (const World1::BrokenReference& broken : World1::CheckReferences(world))
        shown.push_back(World1::Shown(broken, data));
    EXPECT_EQ(shown, std::vector<std::string>{(data / mistake.line).string()});
}

const std::string kBell = "/set (NEWSOUND=1)\n/set (MESSAGE_CLIC=CLOCHE_SONNE)\n";

INSTANTIATE_TEST_SUITE_P(
    World1, World1Mistakes,
    testing::Values(
        // The bell room numbered as the annex, and its door with it: the door leads into the annex.
        Mistake{"view number",
                "annexe.wam.txt",
                {{"zclic 1 8 porte_cloches", "zclic 1 4 porte_cloches"},
                 {"vue an0008.hnm 8", "vue an0008.hnm 4"}},
                "annexe.wam.txt:30: error: view an0008.hnm is numbered 4, as view an0004.hnm at "
                "annexe.wam.txt:9: every door and link to that number leads to the first view of it"},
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
            "chapi001.con:333: error: CLOCHE_FIL is not in #VARIABLES# of defnames.con: the game stops when "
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
                "chapi001.con:335: error: the message CLOCHE_SONNEE is not in messages.txt: the game shows "
                "\"Unknown message ID :\" and the name"},
        Mistake{
            "message",
            "messages.txt",
            {{"", "CLOCHE_SONNE=La cloche sonne encore.\n"}},
            "messages.txt:14: error: the message CLOCHE_SONNE is given again, first at messages.txt:13: the "
            "game shows \"Unknown message ID :\" and the name"},
        Mistake{
            "object display name",
            "messages.txt",
            {{"LANTERNE Une lanterne", "LANTERNES Une lanterne"}},
            "messages.txt:6: error: the object LANTERNES is not in #OBJETS# of defnames.con: the game stops "
            "at start"},
        Mistake{
            "chapter sound or video",
            "chapi001.con",
            {{kBell, "/set (NEWSOUND=21)\n/set (MESSAGE_CLIC=CLOCHE_SONNE)\n"}},
            "chapi001.con:334: error: NEWSOUND=21 plays sound021.apc, which no item writes: nothing plays"},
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
                "chapi001.con:324: error: dialogue 22 is in none of the world's dialogue files: the dialogue "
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
                "chapi001.con:336: error: /go 9 names no view block /9: the /go is passed over"},
        // The greenhouse's dialogue started in the second world, whose dialogues the game reads then.
        Mistake{
            "world dialogue",
            "chapi001.con",
            {{"/set (DIAL=21)", "/set (MONDE=2)\n/set (DIAL=21)"}},
            "chapi001.con:325: error: dialogue 21 is in comIR.txt, and in world 2 the game reads comYU.txt: "
            "the dialogue shows its error as a subtitle and nobody speaks"},
        // The second world's dialogue 1 is there, but its voice only on the first world's disc.
        Mistake{
            "voice disc",
            "chapi001.con",
            {{"/set (DIAL=21)", "/set (MONDE=2)\n/set (DIAL=1)"}},
            "chapi001.con:325: error: the reply 001001 of dialogue 1 speaks 001001.apc, and in world 2 the "
            "game reads disc 2, which does not have it (apc\\dial): the reply is silent and moves no lips"},
        Mistake{
            "voice disc",
            "chapi001.con",
            {{"/set (DIAL=21)", "/set (CHANGECD=3)\n/set (DIAL=21)"}},
            "chapi001.con:325: error: the reply 021001 of dialogue 21 speaks 021001.apc, and in world 1 the "
            "game reads disc 2, which does not have it (apc\\dial): the reply is silent and moves no lips"},
        Mistake{
            "chapter line",
            "chapi001.con",
            {{"/set (CLOCHE_SONNEE++)", "/set (CLOCHE_SONNEE++"}},
            "chapi001.con:333: error: the game's load of the chapter says \"parenthese manquante\": warns at "
            "load, and the line runs cut or is passed over"}),
    [](const testing::TestParamInfo<Mistake>& info) {
        std::string name = std::string(info.param.kind) + "_" + std::to_string(info.index);
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

} // namespace
