// The second game's sample world: its texts as the game reads them, its scripts run without an error, its
// wait picture as libjpeg reads it, and a modder's mistakes refused naming their description's line.
#include "game2/script/script_lines.h"
#include "tools/nelom_script/nelom_script.h"
#include "tools/world2/world2.h"
#include "tools/world2/world2_references.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <jpeglib.h>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class World2Test : public testing::Test {
protected:
    static void SetUpTestSuite() {
        out_ = fs::temp_directory_path() / ("world2_" + std::to_string(getpid()));
        const char* source = VELKGEN_SOURCE_ROOT;
        Velkgen::World2::BuildWorld(Velkgen::World2::DescriptionFolder(source != nullptr ? source : "."),
                                    out_.string(),
                                    [](const std::string& text) { warnings_.push_back(text); });
    }
    static void TearDownTestSuite() { fs::remove_all(out_); }
    static fs::path Game() { return out_ / "install" / "Data" / "Game"; }
    static inline fs::path out_;
    static inline std::vector<std::string> warnings_;
};

// The sample world resolves every name its descriptions use, and what it leaves out on purpose is marked.
TEST_F(World2Test, BuildsWithoutAWarning) {
    EXPECT_TRUE(warnings_.empty()) << warnings_.front();
}

// The joined main script's line file names the description and line each run of it comes from, and the
// game takes it as the script's.
TEST_F(World2Test, TheJoinedScriptsLinesNameTheirDescriptions) {
    std::istringstream lines(Read(Game() / "Nelom.scp.lines"));
    std::istringstream script(Read(Game() / "Nelom.scp"));
    std::vector<std::string> joined;
    for (std::string line; std::getline(script, line);)
        joined.push_back(line);
    std::vector<ScriptLinesRun> read;
    std::string why;
    EXPECT_TRUE(ScriptLines_Read(Read(Game() / "Nelom.scp.lines"), Read(Game() / "Nelom.scp"), read, why))
        << why;
    int runs = 0, first = 0, from = 0, count = 0;
    for (std::string description, sum; lines >> first >> description >> from >> count >> sum;) {
        SCOPED_TRACE(description);
        std::istringstream text(
            Read(fs::path(VELKGEN_SOURCE_ROOT) / "tools" / "world2" / "world" / description));
        std::string line;
        for (int n = 1; n < from; ++n)
            std::getline(text, line);
        // Three lines of each run, as the description has them.
        for (int n = 0; n < 3 && std::getline(text, line); ++n)
            EXPECT_EQ(joined.at(static_cast<std::size_t>(first - 1 + n)), line + "\r");
        ++runs;
    }
    EXPECT_EQ(runs, 7);
    // The last run ends at the script's last line.
    EXPECT_EQ(static_cast<std::size_t>(first + count - 1), joined.size());
}

TEST_F(World2Test, TextsAreWindows1252WithCrLf) {
    EXPECT_EQ(Velkgen::World2::ToGameText("N\u00e9lom \u2026 \u20ac\n\u00d7\r\n"),
              "N\xe9lom \x85 \x80\r\n\xd7\r\n");
    EXPECT_THROW(Velkgen::World2::ToGameText("\u4e00"), std::runtime_error);
    const std::string msg = Read(Game() / "Nelom.msg");
    EXPECT_NE(msg.find("[500]\r\nN\xe9lom\r\n"), std::string::npos);
    EXPECT_EQ(msg.find("\n", msg.find('\n') + 1) - 1, msg.find("\r\n", msg.find('\n') + 1));
    for (const char* name : {"Data/Nelom.CD", "Data/Warp", "Data/Spw", "Data/FMV", "Data/Special"})
        EXPECT_TRUE(fs::exists(out_ / "disc" / name)) << name;
    for (int n = 1; n <= 6; ++n)
        EXPECT_TRUE(fs::exists(out_ / "install" / "Data" / "Font" / ("font0" + std::to_string(n) + ".vkf")));
    // One font at the memory limit, so it is read glyph by glyph; some with their table.
    EXPECT_GE(fs::file_size(out_ / "install" / "Data" / "Font" / "font06.vkf"), 64000u);
    EXPECT_LT(fs::file_size(out_ / "install" / "Data" / "Font" / "font01.vkf"), 64000u);
    EXPECT_TRUE(fs::exists(out_ / "install" / "Data" / "Font" / "font01.vki"));
    EXPECT_FALSE(fs::exists(out_ / "install" / "Data" / "Font" / "font02.vki"));
}

TEST_F(World2Test, ScriptsRunWithoutAnError) {
    // Data names are relative to the current folder.
    const fs::path previous = fs::current_path();
    fs::current_path(Game());
    for (const char* script : {"Nelom.scp", "NelomDlg.scp"}) {
        SCOPED_TRACE(script);
        ScriptRunOptions options;
        options.script = script;
        options.varFile = "Nelom.var";
        options.defFile = "Nelom.def";
        std::string transcript;
        ASSERT_TRUE(RunScript(options, transcript)) << transcript;
        EXPECT_EQ(transcript.find("error"), std::string::npos) << transcript;
    }
    ScriptRunOptions options;
    options.script = "Nelom.scp";
    options.varFile = "Nelom.var";
    options.defFile = "Nelom.def";
    std::string transcript;
    ASSERT_TRUE(RunScript(options, transcript));
    fs::current_path(previous);
    EXPECT_NE(transcript.find("SCORE= 2"), std::string::npos) << transcript;
    EXPECT_NE(transcript.find("changed COINS = 11"), std::string::npos) << transcript;
}

// The glyph header (rows, columns, x offset, y offset, advance) of a character of a font file.
std::array<std::int16_t, 5> GlyphHeader(const std::string& font, unsigned char code) {
    const auto number = [&](std::size_t at) {
        return static_cast<std::int16_t>(static_cast<unsigned char>(font.at(at)) << 8 |
                                         static_cast<unsigned char>(font.at(at + 1)));
    };
    const int subtype = font.at(8), rowBits = 8 << font.at(9);
    std::size_t at = 48;
    for (int glyph = 32;; ++glyph) {
        const std::array<std::int16_t, 5> header = {number(at), number(at + 2), number(at + 4),
                                                    number(at + 6), number(at + 8)};
        if (glyph == code)
            return header;
        const std::size_t row =
            subtype == 0 ? static_cast<std::size_t>(header[1])
                         : static_cast<std::size_t>((header[1] + rowBits - 1) / rowBits * rowBits / 8);
        at += 10 + row * static_cast<std::size_t>(header[0]);
    }
}

TEST_F(World2Test, TheFontsPlaceTheirGlyphsFromTheBaseline) {
    for (int n = 1; n <= 6; ++n) {
        SCOPED_TRACE(n);
        const std::string font =
            Read(out_ / "install" / "Data" / "Font" / ("font0" + std::to_string(n) + ".vkf"));
        // A capital stands on the baseline: its top row lies its height above the pen; a descender
        // reaches below it; both fit the line.
        const auto capital = GlyphHeader(font, 'H'), descender = GlyphHeader(font, 'p');
        EXPECT_GT(capital[0], 4);
        EXPECT_EQ(capital[3], -capital[0]);
        EXPECT_LT(descender[3], 0);
        EXPECT_GT(descender[3] + descender[0], 0);
        const std::int16_t lineHeight = static_cast<std::int16_t>(static_cast<unsigned char>(font[14]) << 8 |
                                                                  static_cast<unsigned char>(font[15]));
        EXPECT_GE(lineHeight, capital[0] + descender[3] + descender[0]);
    }
}

TEST_F(World2Test, TheWaitPictureDecodes) {
    const std::string jpeg = Read(out_ / "install" / "Data" / "Spr" / "Wait.jpg");
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr jerr{};
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(jpeg.data()), jpeg.size());
    ASSERT_EQ(jpeg_read_header(&cinfo, TRUE), JPEG_HEADER_OK);
    EXPECT_EQ(cinfo.image_width, 640u);
    EXPECT_EQ(cinfo.image_height, 480u);
    EXPECT_EQ(cinfo.num_components, 3);
    jpeg_destroy_decompress(&cinfo);
}

} // namespace

// A description the game's texts cannot hold stops the build before anything is written, naming its file
// and line; the world it was to replace stays.
TEST(World2Build, ADescriptionsFaultNamesItsFileAndLine) {
    const struct {
        const char* text;
        const char* error;
    } kCases[] = {
        {"[500]\n\nN\u00e9lom \u4e00\n", ":3: error: the character U+4E00 is not in Windows-1252"},
        {"[500]\r\n\xff\r\n", ":2: error: the description is not UTF-8"},
    };
    const fs::path folder = fs::temp_directory_path() / ("world2_errors_" + std::to_string(getpid()));
    const fs::path descriptions = folder / "world";
    const fs::path out = folder / "out";
    fs::create_directories(descriptions);
    fs::create_directories(out / "install");
    std::ofstream(out / "install" / "old.txt") << "old";
    for (const auto& c : kCases) {
        std::ofstream(descriptions / "Nelom.msg", std::ios::binary) << c.text;
        std::string error = "no error";
        try {
            Velkgen::World2::BuildWorld(descriptions.string(), out.string());
        } catch (const std::runtime_error& e) {
            error = e.what();
        }
        EXPECT_EQ(error, (descriptions / "Nelom.msg").string() + c.error);
        EXPECT_EQ(Read(out / "install" / "old.txt"), "old");
        EXPECT_FALSE(fs::exists(folder / "out.building"));
    }
    fs::remove_all(folder);
}

namespace {

// A modder's mistakes in the second world's descriptions: each row changes one line of a copy of them, and
// the build is refused with the description's file and line and what is wrong, leaving the world it was
// to replace as it was.
void WriteText(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

TEST(World2Mistakes, EachIsRefusedNamingTheDescriptionsFileAndLine) {
    const struct {
        const char* file;
        const char* line; // the line as the descriptions have it
        const char* mistake;
        const char* error; // after "<folder>/<file>", or after "<folder>/" when it names another file; "{}"
                           // stands for "<folder>/"
    } kCases[] = {
        // Ways to views no scene file has.
        {"Garden.wa2.txt", "zclic 1 11 -", "zclic 1 12 -",
         ":16: error: the door leads to view 12, which no view of Garden.wa2 has"},
        {"Temple.wa2.txt", "lien 0 1 10 Garden", "lien 0 1 10 Gardens",
         ":53: error: the link leads to the scene file Gardens, which no scene item writes"},
        {"Temple.wa2.txt", "lien 0 1 10 Garden", "lien 0 1 12 Garden",
         ":53: error: the link leads to view 12, which Garden does not have"},
        {"Temple.wa2.txt", "zclic 2 10 -", "zclic 2 11 -",
         ":17: error: the link zone leads to view 11, and no lien record goes there from view 1"},
        {"Temple.wa2.txt", "destination - 2 0 0 999 999 999 999", "destination - 5 0 0 999 999 999 999",
         ":11: error: the destination leads to view 5, which no view of Temple.wa2 has"},
        {"Map.scp", "    jump \"Court\" 20 0 0", "    jump \"Court\" 21 0 0",
         ":19: error: the jump leads to view 21, which Court.wa2 does not have"},
        {"PuzzlesA.scp", "    jump 89", "    jump 90",
         ":112: error: the jump leads to view 90, which Atelier.wa2, the scene file of [AT0087], does not "
         "have"},
        {"Nelom.scp", "    automove 2", "    automove 5",
         ":54: error: the view turns to zone 5, which no zclic of TP0001, the view of [TP0001], has: the "
         "view does not turn"},
        // Values out of range, words the list does not take, a file written twice.
        {"world.txt", "view TP0001 jpg 255 200 140", "view TP0001 jpg 300 200 140",
         ":68: error: red 300 is outside 0-255"},
        {"world.txt", "logo Studio.hnm 512 384", "logo Studio.hnm 500 380",
         ":61: error: the logo is 500 x 380, and a movie's pictures are made of 8 x 8 blocks"},
        {"world.txt", "view TP0001 jpg 255 200 140", "view TP0001 png 255 200 140",
         ":68: error: a view's panorama is jpg, jp6, tga or pano, not png"},
        {"world.txt", "scene Garden.wa2 Garden.wa2.txt", "scene temple.wa2 Garden.wa2.txt",
         ":70: error: Data\\Game\\temple.wa2 is written twice (first at {}world.txt:67): the later would "
         "replace the first"},
        {"Temple.wa2.txt", "zclic 3 40 Altar", "zclic 3 forty Altar",
         ":22: error: not a 32-bit number: forty"},
        // A text the game's code page does not have.
        {"Temple.wa2.txt", "zclic 3 40 Altar", "zclic 3 40 Autel\u4e00",
         ":22: error: the character U+4E00 is not in Windows-1252"},
        // Scripts as the game's reader finds them.
        {"Yard.scp", "  showspw \"Ring\" 1 loop", "  automve \"Tomb\"",
         ":5: error: \"automve\" is not a command, a block word or a comment: the game stops here with "
         "\"Syntax error\""},
        {"Yard.scp", "  if MOUSE_CLICK = \"Ring\" then", "  if MOUSE_CLICK = \"Ring\"",
         ":15: error: \"if\" without \"then\""},
        {"Yard.scp", "    hidespw \"Ring\"\n  endif", "    hidespw \"Ring\"",
         ":26: error: \"end\" with the \"if\" at Yard.scp:15 not closed by \"endif\""},
        {"NelomDlg.scp", "begin", "begin\n  fmv \"Intro\"",
         ":3: error: \"fmv\" is not a command, a block word or a comment: the game stops here with "
         "\"Syntax error\""},
        // The encyclopaedia's links and pictures.
        {"Encyclopedia.txt", "Chaque matin il renaît de l'@2(aube).", "Chaque matin il renaît de l'@4(aube).",
         ":83: error: link @4 is not among the page's links (link= gives 1, 2, 3)"},
        {"Encyclopedia.txt", "link=1:SOLEIL 2:AUBE 3:LUNE", "link=1:SOLEIL 2:AUBE 3:LUNES",
         ":74: error: page SOLEIL: link 3 leads to LUNES, which no page has"},
        {"world.txt", "picture porte.jpg 200 150 120 90 70 PORTE", "",
         "Encyclopedia.txt:224: error: page TEMPLE: its picture porte (porte.jpg) is not written by a "
         "picture "
         "item"},
        {"Effects.scp", "fmv \"Shrine\"", "fmv \"Shrines\"",
         ":38: error: the movie Shrines (Data\\FMV\\Shrines.hns or .hnm) is not written"},
        // Names one description uses that another must define.
        {"Garden.wa2.txt", "lien 0 10 1 Temple", "vue GD0012 11 0 0 0\nlien 0 10 1 Temple",
         ":37: error: view 11 is defined twice in Garden.wa2 (first at {}Garden.wa2.txt:21)"},
        {"Map.scp", "    set acces_marche = 1", "    set ORCHARD_SEEN = ORCHARD_SEEN + 1",
         ":15: error: the variable ORCHARD_SEEN is declared by no variables' file (Nelom.var and the files "
         "joined to it)"},
        {"Nelom.scp", "automove \"Nest\"", "automove \"Nests\"",
         ":92: error: the name Nests is no character, object or zone of Nelom.def and no zone of a scene "
         "file"},
        {"Nelom.scp", "dialog \"GU020\" \"Guard\"", "dialog \"GU020\" \"Gard\"",
         ":116: error: the name Gard is no character, object or zone of Nelom.def and no zone of a scene "
         "file"},
        {"Yard.scp", "dialog \"GU030\"", "dialog \"GU031\"",
         ":22: error: the dialogue line GU031 is not an entry of Nelom.dlg"},
        {"NelomDlg.scp", "    choice HR022\n", "    choice HR023\n",
         ":30: error: the dialogue line HR023 is not an entry of Nelom.dlg"},
        {"NelomDlg.scp", "goto \"GU021\"", "goto \"GU012\"",
         ":24: error: the dialogue line GU012 is not an entry of Nelom.dlg"},
        // A conversation: each line it reaches has its section, its speaker is an objet of the scene file.
        {"NelomDlg.scp", "\n[GU030]\nbegin\nend\n", "",
         "Yard.scp:22: error: the line GU030 has no section [GU030] in NelomDlg.scp: the conversation ends "
         "once it is said"},
        {"Yard.wa2.txt", "objet60 Guard Gu", "objet60 Guard Gd",
         "Yard.scp:22: error: the line GU030 is said by no objet of Yard.wa2 (the scene file of [YD0021]) "
         "with the prefix GU: no one is seen talking, and the view does not turn"},
        {"Court.wa2.txt", "objet60 Guard GU", "objet60 Guardian GU",
         "Nelom.scp:116: error: the speaker Guard is no objet of Court.wa2 (the scene file of [CT0020]): the "
         "view does not turn to the speaker"},
        // Every later line of another than the player is said by an objet of the scene file too.
        {"Court.wa2.txt", "objet60 Guard GU", "objet60 Guard GD",
         "NelomDlg.scp:24: error: the line GU021 is said by no objet of Court.wa2 (the scene file of "
         "[CT0020]) "
         "with the prefix GU (the conversation of Nelom.scp:116 reaches it): the game shows the "
         "conversation's "
         "speaker saying it"},
        // The speaker's figures at rest and talking, by the numbers of the dialog line.
        {"Yard.scp", "dialog \"GU030\" 1 4", "dialog \"GU030\" 1 5",
         "Yard.wa2.txt:17: error: the objet Guard has no animation record 5 for view 21, its figure talking "
         "in "
         "the conversation of Yard.scp:22: the game shows no figure (add \"animation48 STATE 5 21 ...\" "
         "after "
         "it)"},
        {"Court.wa2.txt", "animation48 A 1 20 20", "animation48 A 3 20 20",
         ":22: error: the objet Guard has no animation record 1 for view 20, its figure at rest in the "
         "conversation of Nelom.scp:116: the game shows no figure (add \"animation48 STATE 1 20 ...\" after "
         "it)"},
        // Every animation record's bank is written.
        {"Yard.wa2.txt", "objet60 Fire Fi 0 - 3\nanimation48 A 1 21 21",
         "objet60 Fire Fi 0 - 3\nanimation48 A 1 21 20",
         ":25: error: the animation's bank FiA12120.spw (Data\\Spw\\FiA12120.spw, or .spz, or with "
         "three-digit "
         "views) is not written: an animationfile item of world.txt writes it from the modder's frames"},
        // Every spoken line has its voice, or is marked voiceless in its entry: a conversation's first line,
        // one it goes to, one said over the view.
        {"Nelom.dlg", "[GU030]\n; no voice: its subtitle stays five seconds\n", "[GU030]\n",
         "Yard.scp:22: error: the line GU030 is spoken and has no voice (Data\\Dialog\\GU030.apc or .wav, a "
         "sound "
         "or soundfile Dialog item of world.txt): give it one, or mark it voiceless with a line \"; no "
         "voice\" "
         "under its [GU030] in Nelom.dlg, and its subtitle shows five seconds in silence"},
        {"Nelom.dlg", "[GU022]\n; no voice: its subtitle stays five seconds\n", "[GU022]\n",
         "NelomDlg.scp:36: error: the line GU022 is spoken and has no voice (Data\\Dialog\\GU022.apc or "
         ".wav, a "
         "sound or soundfile Dialog item of world.txt): give it one, or mark it voiceless with a line \"; no "
         "voice\" under its [GU022] in Nelom.dlg, and its subtitle shows five seconds in silence"},
        {"Nelom.scp", "dialog \"HR029\" off", "dialog \"HR001\" off",
         ":119: error: the line HR001 is spoken and has no voice (Data\\Dialog\\HR001.apc or .wav, a sound "
         "or "
         "soundfile Dialog item of world.txt): give it one, or mark it voiceless with a line \"; no voice\" "
         "under its [HR001] in Nelom.dlg, and its subtitle shows five seconds in silence"},
        {"Yard.scp", "if MOUSE_CLICK = \"Ring\"", "if MOUSE_CLICK = \"Rings\"",
         ":15: error: the name Rings is no zclic's or objet's of a scene description: MOUSE_CLICK and "
         "MOUSE_OVER never hold it"},
        // The hall's loop ([TP0002]): its branches judged as the game runs them.
        {"Nelom.scp", "hidespr\n    automove 1\n",
         "hidespr\n  elif MOUSE_CLICK = \"Bell\" then\n    automove 1\n",
         ":73: error: this elif never runs: whenever it holds, if MOUSE_CLICK = \"Bell\" then at "
         "{}Nelom.scp:71 holds too, "
         "and its branch is taken first"},
        {"Nelom.scp", "if MOUSE_CLICK = \"Bell\" then\n    hidespr",
         "if MOUSE_CLICK = \"Nest\" then\n    hidespr",
         ":71: error: this condition never holds: the view tp0002 holds no zone or objet named nest "
         "(MOUSE_CLICK = "
         "\"Nest\"), so its lines never run"},
        {"Nelom.scp", "if MOUSE_CLICK = \"Bell\" then\n    hidespr",
         "if MOUSE_CLICK = \"Bell\" and MOUSE_CLICK = \"Altar\" then\n    hidespr",
         ":71: error: this condition never holds: MOUSE_CLICK = \"Bell\" and MOUSE_CLICK = \"Altar\" cannot "
         "both "
         "hold, so its lines never run"},
        {"Nelom.scp", "if MOUSE_CLICK = \"Bell\" then\n    hidespr\n",
         "if MOUSE_CLICK = \"Bell\" or MOUSE_CLICK <> \"Bell\" then\n    hidespr\n  else\n",
         ":73: error: this else never runs: one of the branches before it always holds (from if MOUSE_CLICK "
         "= "
         "\"Bell\" or MOUSE_CLICK <> \"Bell\" then at {}Nelom.scp:71)"},
        {"Nelom.scp", "    hidespr\n    automove 1\n",
         "    hidespr\n    if MOUSE_CLICK <> \"Bell\" then\n      automove 1\n    endif\n",
         ":73: error: this condition never holds: MOUSE_CLICK = \"Bell\" and MOUSE_CLICK <> \"Bell\" cannot "
         "both hold (inside if MOUSE_CLICK = \"Bell\" then at {}Nelom.scp:71), so its lines never run"},
        // A number as the game's script reader takes it: 65536 is 0.
        {"Nelom.scp", "if MOUSE_CLICK = \"Bell\" then\n    hidespr",
         "if SCORE <> 0 and SCORE = 65536 then\n    hidespr",
         ":71: error: this condition never holds: SCORE <> 0 and SCORE = 65536 cannot both hold, so its "
         "lines "
         "never run"},
        {"Nelom.Leg", "[Altar]", "[Altars]",
         ":6: error: the legend [Altars] names no zclic of a scene description"},
        {"Nelom.Leg", "[Fire]", "[Fires]",
         ":14: error: the legend [Fires] names no objet of a scene description"},
        {"PuzzlesA.leg", "160", "169",
         ":4: error: the legend [COLO_NOIR] shows message 169, which no messages' file has"},
        {"Effects.scp", "sfx 2 on 4", "sfx 5 on 4",
         ":17: error: the view effect 5 is none of the game's 4 (1 to 4): nothing starts or stops"},
        {"Nelom.Leg", "@Cacao", "@Cocoa",
         ":25: error: the object's counter Cocoa is declared by no variables' file (Nelom.var and the files "
         "joined to it)"},
        {"Menus.scp", "minute 704", "minute 799",
         ":15: error: the collected text 799 is an entry of no .min description"},
        // A legend is found by its name alone: a door of that name in another scene file would take the
        // temple door's text and page.
        {"Garden.wa2.txt", "zclic 1 11 -", "zclic 1 11 Door",
         ":16: error: the zone [Door] of Garden.wa2 takes the legend [Door] at {}Nelom.Leg:3 that the zone "
         "of "
         "Temple.wa2 at {}Temple.wa2.txt:27 has: both show its text and open the page TEMPLE; give it a name "
         "of its own, or mark the legend shared with a line \"; shared\" under [Door]"},
        // A view is found by the first six characters of its code: a second view of the temple's key in the
        // garden would run the temple's section.
        {"Garden.wa2.txt", "vue GD0011", "vue TP0002x",
         ":21: error: the view TP0002x has the key TP0002 (its first six characters) of the view TP0002 of "
         "Temple.wa2 at {}Temple.wa2.txt:42: the two share one script section, ambience and music group"},
        {"Nelom.Leg", "[Door]\nTEMPLE", "[Door]\nFRESQE",
         ":4: error: the legend [Door] opens the page FRESQE, which no page of the encyclopaedia has"},
        {"Nelom.Leg", "TEMPLE\n920", "TEMPLE\n929",
         ":5: error: the legend [Door] shows message 929, which no messages' file has"},
        // Names a description defines that must be unique.
        {"Effects.scp", "[SH0071]", "[VI0001]",
         "Map.scp:4: error: the script section [VI0001] is defined twice (first at {}Effects.scp:26): the "
         "game "
         "runs the "
         "one joined first into Nelom.scp"},
        {"Nelom.var", "VISITS 0", "SCORE 0",
         ":3: error: the variable SCORE is defined twice (first at {}Nelom.var:2): the game keeps the first"},
        {"Nelom.dlg", "[GU020]", "[GU001]",
         ":15: error: the dialogue line GU001 is defined twice (first at {}Nelom.dlg:4): the game finds the "
         "first"},
        {"Nelom.Leg", "[Altar]", "[Door]",
         ":6: error: the legend [Door] is defined twice (first at {}Nelom.Leg:3): the game finds the first"},
        {"Nelom.msg", "[507]", "[500]",
         ":16: error: the entry [500] is defined twice (first at {}Nelom.msg:2): the game does not start: "
         "Nelom.msg does not load"},
        {"Encyclopedia.txt", "key=LUNE", "key=SOLEIL",
         ":95: error: the page SOLEIL is defined twice (first at {}Encyclopedia.txt:74): the game opens the "
         "first"},
        // A zone whose points go round the other way holds nothing.
        {"Garden.wa2.txt", "point -4 -4 10\npoint 4 -4 10\npoint 4 4 10\npoint -4 4 10",
         "point -4 4 10\npoint 4 4 10\npoint 4 -4 10\npoint -4 -4 10",
         ":6: error: the zone never answers: its points are not the corners of a convex outline going "
         "clockwise as the player sees them"},
        {"Garden.wa2.txt", "point 4 4 10\npoint -4 4 10\nzclic 3 43 Home",
         "point 0 -2 10\npoint -4 4 10\nzclic 3 43 Home",
         ":9: error: the zone's outline turns inward at its point 0 -2 10: the game's test cuts its corners "
         "off, and they never answer"},
        {"Garden.wa2.txt", "point 4 4 -10\nzclic 1 11 -", "point 4 4 -10\npoint 0 0 0\nzclic 1 11 -",
         ":16: error: the point 0 0 0 is no direction: the zone never answers there"},
        {"Garden.wa2.txt", "point 4 -4 -10\npoint -4 -4 -10\npoint -4 4 -10\npoint 4 4 -10\nzclic 1 11 -",
         "point 4 -4 -10\npoint 0 -4 -10\npoint -4 -4 -10\nzclic 1 11 -",
         ":11: error: the zone never answers: its points lie on one line as the player sees them"},
        {"Garden.wa2.txt", "point 4 -4 -10\npoint -4 -4 -10\npoint -4 4 -10\npoint 4 4 -10\nzclic 1 11 -",
         "point 4 -4 -10\npoint 0 0 -10\npoint -4 4 -10\nzclic 1 11 -",
         ":11: error: the zone never answers: its points lie on one line as the player sees them"},
        // Found once the world is written, in its folder beside the old one.
        {"Nelom.scp", "    sound \"bell\"", "    sound \"bells\"",
         ":52: error: the sound bells (Data\\Sound\\bells.apc or .wav) is not written"},
        {"NelomDlg.scp", "music \"theme\"", "music \"themes\"",
         ":35: error: the music themes (Data\\Music\\themes.apc or .wav) is not written"},
        {"Nelom.mus", "\ntheme\n", "\nthemes\n",
         ":7: error: the music themes (Data\\Music\\themes.apc or .wav) is not written"},
        {"Yard.scp", "showspw \"Guard\" 3", "showspw \"Guard\" 5",
         ":8: error: the animation Guard 5 has no animation record in an objet Guard of a scene description "
         "for a view of [YD0021]"},
        {"Yard.scp", "hidespw \"Ring\"", "hidespw \"Rings\"",
         ":17: error: the animation Rings has no animation record in an objet Rings of a scene description "
         "for a view of [YD0021]"},
        {"Nelom.scp", "showspr \"Plan\"", "showspr \"Plans\"",
         ":67: error: the sprite bank Plans (Data\\Spr\\Plans.spr) is not written"},
        {"PuzzlesB.scp", "puzzle 3", "puzzle 9",
         ":12: error: the puzzle 9 is none of the game's 8 (1 to 8): nothing starts"},
        {"Nelom.Leg", "puzzle1", "puzzle0",
         ":33: error: the puzzle 0 is none of the game's 8 (1 to 8): nothing starts"},
        {"Logo.lst", "Studio.hnm", "Studios.hnm",
         ":5: error: the movie Studios.hnm (Data\\FMV\\Studios.hnm) is not written"},
        // A music group the game never looks up, and a comment it takes for a music's name.
        {"Nelom.mus", "[TP0002]", "[TEMPLE]",
         ":6: error: the music group [TEMPLE] is looked up by nothing: the game plays [main], [credits] and "
         "the key of the view it is in (the first six characters of its name), the whole line compared"},
        {"Nelom.mus", "\n[credits]\n", "\n[credits] \n",
         ":10: error: the music group [credits]  is looked up by nothing: the game plays [main], [credits] "
         "and the key of the view it is in (the first six characters of its name), the whole line compared"},
        {"Nelom.mus", "village", "village\n; the village's piece",
         ":16: error: the comment stands among the names of a group: the game takes it for a music's name, "
         "and plays nothing when it draws it"},
        {"Nelom.amb", "[water]", "[waters]",
         ":5: error: the music waters (Data\\Music\\waters.apc or .wav) is not written"},
        {"Nelom.amb", "VI0002", "VI0020",
         ":6: error: the ambience name VI0020 is the key of no view (the first six characters of its name): "
         "no "
         "view plays it"},
        {"Nelom.amb", "VI0002", "VI0001",
         ":6: error: the ambience name VI0001 is defined twice (first at {}Nelom.amb:4): the game plays the "
         "first header's file"},
        {"Nelom.scp", "set INVENT = INVENT - \"Coin\"", "set INVENT = INVENT - \"Coins\"",
         ":26: error: the object Coins is no section of the legends' object group: its cell would show "
         "nothing, with no label and no use"},
        {"NelomDlg.scp", "set HAND = \"Ring\"", "set HAND = \"Rings\"",
         ":6: error: the object Rings is no section of the legends' object group: its cell would show "
         "nothing, with no label and no use"},
        {"Nelom.scp", "if HAND <> \"\" and SCORE", "if SCORE > 0 or \"Keys\" in INVENT or SCORE",
         ":22: error: the object Keys is no section of the legends' object group: its cell would show "
         "nothing, with no label and no use"},
        // A view's faces and its panorama, a section's view or line, a zone's legend among the objects, an
        // object's image.
        {"world.txt", "view TP0002 jpg", "view TP0020 jpg",
         ":69: error: the faces of TP0020 are for no view: no vue record of a scene description has the code "
         "TP0020"},
        {"world.txt", "view TP0002 jpg 160 180 255\n", "",
         "Temple.wa2.txt:42: error: the panorama of view 2, TP0002, is not written (a view or viewfiles item "
         "of world.txt)"},
        {"Nelom.scp", "[TP0002] the hall", "[TP002] the hall",
         ":64: error: the section [TP002] names no view: no vue record of a scene description has a code "
         "starting TP002"},
        {"NelomDlg.scp", "[GU022]", "[GU023]\nbegin\nend\n[GU022]",
         ":38: error: the section [GU023] names no entry of Nelom.dlg: the dialogue never reaches it"},
        {"Nelom.Leg", "{Z\n[Door]\nTEMPLE\n920\n[Altar]\n***\n0\n",
         "{Z\n[Altar]\n***\n0\n{O\n[Door]\nTEMPLE\n920\n{Z\n",
         ":7: error: the legend [Door] in the objects' group {O has no image and names a zone: a zone's "
         "legend belongs in the group {Z"},
        {"Nelom.Leg", "914\n5\n", "914\n99\n",
         ":39: error: the object [Feather] shows image 99, and the cursor's object bank holds images 0-15"},
    };
    const fs::path folder = fs::temp_directory_path() / ("world2_mistakes_" + std::to_string(getpid()));
    const fs::path descriptions = folder / "world";
    const fs::path out = folder / "out";
    fs::create_directories(folder);
    fs::copy(Velkgen::World2::DescriptionFolder(VELKGEN_SOURCE_ROOT), descriptions,
             fs::copy_options::recursive);
    fs::create_directories(out / "install");
    WriteText(out / "install" / "old.txt", "old");
    // A mistake outside world.txt leaves what is written as it was: it is resolved against the sample world
    // that world2.build wrote, rather than a world written again for each. A mistake in world.txt, which
    // says what is written, is built.
    const char* sample = std::getenv("VELKGEN_WORLD2_TEST_DIR");
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.file) + ": " + c.mistake);
        const fs::path path = descriptions / c.file;
        const std::string original = Read(path);
        const std::size_t at = original.find(c.line);
        ASSERT_NE(at, std::string::npos);
        WriteText(path, std::string(original).replace(at, std::string(c.line).size(), c.mistake));
        std::string error = "no error";
        try {
            if (sample != nullptr && std::string(c.file) != "world.txt")
                Velkgen::World2::CheckAgainstWorld(descriptions.string(), sample);
            else
                Velkgen::World2::BuildWorld(descriptions.string(), out.string());
        } catch (const std::runtime_error& e) {
            error = e.what();
        }
        WriteText(path, original);
        std::string expected = c.error;
        for (std::size_t at = expected.find("{}"); at != std::string::npos; at = expected.find("{}"))
            expected.replace(at, 2, (descriptions / "").string());
        const bool other = expected[0] != ':';
        EXPECT_EQ(error, other ? (descriptions / expected).string() : path.string() + expected);
        EXPECT_EQ(Read(out / "install" / "old.txt"), "old");
    }
    fs::remove_all(folder);
}

// A copy of the sample world's descriptions in the folder, and what the builder makes of them: its error,
// "no error", and its warnings given to keep. Resolved against the sample world when the tests have it.
fs::path CopyOfTheSampleDescriptions(const fs::path& folder) {
    const fs::path descriptions = folder / "world";
    fs::create_directories(folder);
    fs::copy(Velkgen::World2::DescriptionFolder(VELKGEN_SOURCE_ROOT), descriptions,
             fs::copy_options::recursive);
    return descriptions;
}
std::string Resolved(const fs::path& folder, const std::function<void(const std::string&)>& keep) {
    try {
        if (const char* sample = std::getenv("VELKGEN_WORLD2_TEST_DIR"))
            Velkgen::World2::CheckAgainstWorld((folder / "world").string(), sample, keep);
        else
            Velkgen::World2::BuildWorld((folder / "world").string(), (folder / "out").string(), keep);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "no error";
}

// What a modder may mean is said or marked: a legend two scene files share on purpose is marked in its
// section and warned of at the second's line, naming the first; a clicked name the view does not hold, that a
// script's own set line gives MOUSE_CLICK, is warned of rather than refused.
TEST(World2Mistakes, WhatMayBeMeantIsMarkedOrWarned) {
    const fs::path folder = fs::temp_directory_path() / ("world2_meant_" + std::to_string(getpid()));
    const fs::path descriptions = CopyOfTheSampleDescriptions(folder);
    const auto edit = [&](const char* file, const std::string& was, const std::string& is) {
        std::string text = Read(descriptions / file);
        const std::size_t at = text.find(was);
        ASSERT_NE(at, std::string::npos) << was;
        WriteText(descriptions / file, text.replace(at, was.size(), is));
    };
    edit("Garden.wa2.txt", "zclic 1 11 -", "zclic 1 11 Door");
    edit("Nelom.Leg", "[Door]\nTEMPLE", "[Door]\n; shared\nTEMPLE");
    edit("Nelom.scp", "  showspr \"Plan\"\n", "  showspr \"Plan\"\n  set MOUSE_CLICK = \"Nest\"\n");
    edit("Nelom.scp", "if MOUSE_CLICK = \"Bell\" then\n    hidespr",
         "if MOUSE_CLICK = \"Nest\" then\n    hidespr");
    // 70000 is read as 4464: the condition can hold, and nothing is said of it.
    edit(
        "Nelom.scp", "[GD0010] the garden\n:init\nbegin\n",
        "[GD0010] the garden\n:init\nbegin\n  if SCORE = 70000 and SCORE = 4464 then\n    wait 1\n  endif\n");
    std::vector<std::string> warnings;
    EXPECT_EQ(Resolved(folder, [&](const std::string& text) { warnings.push_back(text); }), "no error");
    const std::string nest = (descriptions / "Nelom.scp").string() +
                             ":72: warning: this condition never holds: the view tp0002 holds "
                             "no zone or objet named nest (MOUSE_CLICK = \"Nest\"), so its "
                             "lines never run (unless a script's own set line gives "
                             "MOUSE_CLICK the name first)";
    const std::string door = (descriptions / "Garden.wa2.txt").string() +
                             ":16: warning: the zone [Door] of Garden.wa2 takes the legend [Door] at " +
                             (descriptions / "Nelom.Leg").string() + ":3 that the zone of Temple.wa2 at " +
                             (descriptions / "Temple.wa2.txt").string() +
                             ":27 has: both show its text and open the page TEMPLE, as its section's "
                             "\"; shared\" line says";
    std::sort(warnings.begin(), warnings.end());
    std::vector<std::string> expected{nest, door};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(warnings, expected);
    fs::remove_all(folder);
}

// The mark of a shared legend taken as a modder writes it, and the game reads as any comment: a ';', blanks
// or none, "shared" in any case, then nothing or a blank or a full stop and more. Another word is no mark.
TEST(World2Mistakes, ALegendsSharedMarkIsTakenAsAModderWritesIt) {
    const fs::path folder = fs::temp_directory_path() / ("world2_mark_" + std::to_string(getpid()));
    const fs::path descriptions = CopyOfTheSampleDescriptions(folder);
    const std::string legends = Read(descriptions / "Nelom.Leg");
    const std::string garden = Read(descriptions / "Garden.wa2.txt");
    WriteText(descriptions / "Garden.wa2.txt",
              std::string(garden).replace(garden.find("zclic 1 11 -"), 12, "zclic 1 11 Door"));
    const struct {
        const char* mark;
        bool shared;
    } kMarks[] = {
        {"; shared", true},      {";shared", true},
        {"; Shared.", true},     {";\tSHARED by both doors", true},
        {"; shared.both", true}, {"; sharedness", false},
        {"; not shared", false},
    };
    for (const auto& m : kMarks) {
        SCOPED_TRACE(m.mark);
        WriteText(descriptions / "Nelom.Leg",
                  std::string(legends).replace(legends.find("[Door]\nTEMPLE"), 13,
                                               std::string("[Door]\n") + m.mark + "\nTEMPLE"));
        std::vector<std::string> warnings;
        const std::string error =
            Resolved(folder, [&](const std::string& text) { warnings.push_back(text); });
        const std::string said = (descriptions / "Garden.wa2.txt").string() +
                                 (m.shared ? ":16: warning: the zone [Door]" : ":16: error: the zone [Door]");
        if (m.shared) {
            EXPECT_EQ(error, "no error");
            ASSERT_EQ(warnings.size(), 1u);
            EXPECT_EQ(warnings[0].substr(0, said.size()), said);
        } else {
            EXPECT_EQ(error.substr(0, said.size()), said);
        }
    }
    fs::remove_all(folder);
}

// The builder's table of what refers to what and the docs' are one: a kind is not added to one alone.
TEST(World2References, TheDocsListEveryKindInTheBuildersOrder) {
    std::istringstream docs(Read(fs::path(VELKGEN_SOURCE_ROOT) / "docs" / "world2.md"));
    std::vector<std::string> listed;
    bool inSection = false;
    for (std::string line; std::getline(docs, line);) {
        if (line.rfind("## ", 0) == 0)
            inSection = line == "## What refers to what";
        else if (inSection && line.rfind("| ", 0) == 0 && line.rfind("| what is named", 0) != 0)
            listed.push_back(line.substr(2, line.find(" |", 2) - 2));
    }
    std::vector<std::string> kinds;
    for (const Velkgen::World2::ReferenceKind& kind : Velkgen::World2::ReferenceKinds())
        kinds.push_back(std::string(kind.kind) + (kind.warning ? " (a warning)" : ""));
    EXPECT_EQ(listed, kinds);
}

} // namespace
