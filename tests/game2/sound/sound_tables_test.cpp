// The ambience table and the music list, and the music list's random play on AppClock.
#include "game2/core/game_time.h"
#include "game2/sound/pausable_clock.h"
#include "platform/debug_sink.h"
#include "tests/game2/sound/player_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

namespace {

using namespace player_test;

// Opened in binary mode so that line ends reach the disc exactly as given. The size comes from the
// string, so zero bytes inside the text are written too.
void WriteText(const char* path, const std::string& text) {
    std::FILE* f = std::fopen(path, "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

std::string WithLineEnds(const std::string& text, bool crlf) {
    if (!crlf)
        return text;
    // Puts a CR before each LF, so that one text can serve for both kinds of line end.
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

using Tables = PlayerTest;

TEST_F(Tables, TheAmbienceTableMapsNamesToTheirSectionInEitherLineEnd) {
    for (bool crlf : {false, true}) {
        SCOPED_TRACE(crlf ? "CR-LF" : "LF");
        WriteText("Nelom.amb",
                  WithLineEnds("Early\n; a comment\n[forest.apc]\nWood\n// another\n  Jungle  \n\n"
                               "[river]\nWater\n",
                               crlf));
        AmbientTable table;
        ASSERT_TRUE(table.Load("Nelom.amb"));
        // Wood, Jungle and Water. The name before the first section, both kinds of comment and the
        // empty line do not count.
        EXPECT_EQ(table.GetCount(), 3);
        struct {
            const char* key;
            const char* file;
        } cases[] = {{"  jungle ", "forest.apc"}, {"Wood", "forest.apc"},   {"Water", "river"},
                     {"Early", nullptr},          {"; a comment", nullptr}, {"", nullptr}};
        // A key is found without regard to case or outer blanks, and the section's name comes back
        // as written, with or without an extension.
        for (const auto& c : cases) {
            // Filled beforehand to show that a failed lookup leaves the caller's string alone.
            MbString file("unchanged");
            EXPECT_EQ(table.Lookup(c.key, file), c.file != nullptr) << c.key;
            EXPECT_STREQ(file.GetText(), c.file != nullptr ? c.file : "unchanged") << c.key;
        }
    }
    AmbientTable missing;
    EXPECT_FALSE(missing.Load("Missing.amb"));
    // A table whose load failed can still be asked, and finds nothing.
    MbString file;
    EXPECT_FALSE(missing.Lookup("Wood", file));
}

// A table that is not text still loads what it holds, and is named with its first such byte.
TEST_F(Tables, AnAmbienceTableOrMusicListThatIsNotTextIsNamed) {
    WriteText("Nelom.amb", std::string("[wind]\nVI0001\n[wa\x02ter]\nVI0002\n"));
    std::string told;
    const platform::DebugSink previous =
        platform::SetDebugSink([&told](std::string_view text) { told += text; });
    AmbientTable table;
    EXPECT_TRUE(table.Load("Nelom.amb"));
    platform::SetDebugSink(previous);
    EXPECT_EQ(told,
              "Warning: ambience table Nelom.amb cannot be read: byte 0x02 at offset 17 (line 3) is not "
              "text\n");
    EXPECT_EQ(table.GetCount(), 2);

    // The music list the same way: it still opens.
    WriteText("Nelom.mus", std::string("[main]\ntheme\n\0\0", 14));
    told.clear();
    const platform::DebugSink before =
        platform::SetDebugSink([&told](std::string_view text) { told += text; });
    MusicList list;
    EXPECT_TRUE(list.Open("Nelom.mus"));
    platform::SetDebugSink(before);
    // The text is given with its length, 14, because a plain literal would end at the first zero
    // byte. The lines take 7 and 6 bytes, which puts that byte at offset 13.
    EXPECT_EQ(told,
              "Warning: music list Nelom.mus cannot be read: byte 0x00 at offset 13 (line 3) is not text\n");
    EXPECT_STREQ(list.FirstEntry("main").GetText(), "theme");

    // An empty one of each is named.
    WriteText("Empty.amb", "");
    WriteText("Empty.mus", "");
    told.clear();
    const platform::DebugSink empty =
        platform::SetDebugSink([&told](std::string_view text) { told += text; });
    AmbientTable emptyTable;
    emptyTable.Load("Empty.amb");
    MusicList emptyList;
    emptyList.Open("Empty.mus");
    platform::SetDebugSink(empty);
    // Only the messages are checked for empty files, not what Load and Open return.
    EXPECT_EQ(told, "Warning: ambience table Empty.amb cannot be read: empty\n"
                    "Warning: music list Empty.mus cannot be read: empty\n");
}

TEST_F(Tables, A257thAmbienceNameFailsTheLoad) {
    // The section header does not count towards the limit: 256 names under it still load, and one
    // more makes the load fail.
    std::string text = "[a]\n";
    for (int i = 0; i < 256; ++i)
        text += "n" + std::to_string(i) + "\n";
    WriteText("Full.amb", text);
    AmbientTable table;
    ASSERT_TRUE(table.Load("Full.amb"));
    EXPECT_EQ(table.GetCount(), 256);
    WriteText("Over.amb", text + "one more\n");
    EXPECT_FALSE(table.Load("Over.amb"));
}

TEST_F(Tables, MusicSectionsShareTheNamesOfConsecutiveHeaders) {
    for (bool crlf : {false, true}) {
        SCOPED_TRACE(crlf ? "CR-LF" : "LF");
        WriteText("Nelom.mus", WithLineEnds("[A]\n[B]\nx\n; counted\ny\n\nz\n[C]\n", crlf));
        MusicList list;
        ASSERT_TRUE(list.Open("Nelom.mus"));
        // Two headers in a row share the names that follow, and \"b\" finds [B] because sections
        // are found without regard to case.
        for (const char* section : {"A", "b"}) {
            ASSERT_TRUE(list.FindSection(section)) << section;
            // Counts in the section found last. The empty line ends it, so z is left out, while
            // the line with a semicolon is a name here, unlike in the ambience table.
            EXPECT_EQ(list.CountEntries(), 3) << section;
            EXPECT_STREQ(list.FirstEntry(section).GetText(), "x");
            // Goes on from the entry given last, so FirstEntry has to come before it.
            EXPECT_STREQ(list.NextEntry().GetText(), "; counted");
            EXPECT_STREQ(list.NextEntry().GetText(), "y");
        }
        // A header at the end of the file is found but has no names, which differs from a section
        // that does not exist.
        ASSERT_TRUE(list.FindSection("C"));
        EXPECT_EQ(list.CountEntries(), 0);
        EXPECT_FALSE(list.FindSection("D"));
        EXPECT_STREQ(list.FirstEntry("D").GetText(), "");
        list.Close();
    }
}

class RandomMusic : public PlayerTest {
protected:
    void SetUp() override {
        // The base comes first, because the lines below use the player it sets up.
        PlayerTest::SetUp();
        Wav("Data/Music/x.wav", 22050 * 2);
        Wav("Data/Music/y.wav", 22050 * 2);
        // The empty line ends [main] after two names, and [quiet] is there without any. The file
        // is written with slashes and opened with backslashes, so both have to lead to the same
        // place.
        WriteText("Data/Game/Nelom.mus", "[main]\nx\ny\n\n[quiet]\n");
        ASSERT_TRUE(player->GetMusicList().Open("Data\\Game\\Nelom.mus"));
        AppClock.Init();
    }
    void TearDown() override {
        // AppClock is shared by the tests and its pauses are counted. A test that stops between
        // Pause and Resume would otherwise leave the clock standing for the next one.
        while (AppClock.GetPauseDepth() > 0)
            AppClock.Resume();
        PlayerTest::TearDown();
    }
    MusicList& List() { return player->GetMusicList(); }
};

TEST_F(RandomMusic, APieceStartsThirtyToSixtySecondsAfterTheSilenceOnAppClock) {
    // The first call in silence starts nothing; it only arms the list with a random delay.
    EXPECT_FALSE(List().PlayRandom("main", true, false));
    ASSERT_TRUE(List().IsArmed());
    // In milliseconds, while SleepFor below takes seconds.
    const std::uint32_t delay = List().DueTime() - AppClock.GetElapsedTime();
    EXPECT_GE(delay, 30000u);
    EXPECT_LT(delay, 60000u);
    // Paused time does not count.
    AppClock.Pause();
    // 100 s is longer than the longest delay, so a piece would be due at the next call if paused
    // time counted.
    platform::SleepFor(100);
    AppClock.Resume();
    EXPECT_FALSE(List().PlayRandom("main", true, false));
    // Stops half a second before the piece is due; the 0.6 s that follow go 0.1 s past it.
    platform::SleepFor(delay / 1000.0 - 0.5);
    EXPECT_FALSE(List().PlayRandom("main", true, false));
    platform::SleepFor(0.6);
    EXPECT_TRUE(List().PlayRandom("main", true, false));
    EXPECT_TRUE(player->IsMusicPlaying(-1));
    EXPECT_FALSE(player->RememberedMusic().IsEmpty());
    EXPECT_STREQ(MusicList::RememberedSection().GetText(), "main");
    // While it plays the list disarms; after it a new delay starts.
    EXPECT_FALSE(List().PlayRandom("main", true, false));
    // The call made during play returned false and dropped the due time, so the next silence gets
    // a delay of its own.
    EXPECT_FALSE(List().IsArmed());
}

TEST_F(RandomMusic, ForcedPlayIsAtOnceAndAMissingSectionIsFalseForGood) {
    // Forced play neither arms the list nor waits for a due time.
    EXPECT_TRUE(List().PlayRandom("main", false, true));
    EXPECT_TRUE(player->IsMusicPlaying(-1));
    EXPECT_TRUE(player->RememberedMusic().IsEmpty());
    EXPECT_FALSE(List().PlayRandom("quiet", false, true)); // no names
    EXPECT_FALSE(List().PlayRandom("none", false, true));
    // After a section that cannot be found the position is -1, and asking for the same section
    // again gives false once more.
    EXPECT_EQ(MusicList::RememberedPosition(), -1);
    EXPECT_FALSE(List().PlayRandom("none", false, true));
    // The remembered section is compared with case.
    EXPECT_TRUE(List().PlayRandom("main", false, true));
    // The line \"[main]\" and its line end take 7 bytes, so the first name stands at offset 7.
    EXPECT_EQ(MusicList::RememberedPosition(), 7);
    EXPECT_TRUE(List().PlayRandom("MAIN", false, true));
    // The section is found without regard to case, but the text is kept as the caller gave it, so
    // the new spelling replaces the old one.
    EXPECT_STREQ(MusicList::RememberedSection().GetText(), "MAIN");
}

TEST_F(RandomMusic, PlayMusicFromListPlaysTheEntryOfThatIndex) {
    // Entries count from 0, so 1 is y, and 2 is already past the end and refused.
    EXPECT_TRUE(player->PlayMusicFromList("main", 1, false, false, false, -1));
    EXPECT_NE(std::string(player->CurrentMusicFile().GetText()).find("y.wav"), std::string::npos);
    EXPECT_FALSE(player->PlayMusicFromList("main", 2, false, false, false, -1));
    EXPECT_FALSE(player->PlayMusicFromList("none", 0, false, false, false, -1));
}

// A name the ambience table, the music list or a script line gives for a file that is not there is named
// with what gives it, once; one the game asks for by itself names only the files looked for.
TEST_F(RandomMusic, ASoundThatIsNotThereIsNamedWithWhatNamesIt) {
    // The section is the file to play and the name below it is what the game asks for, so playing
    // Wind looks for wiod.
    WriteText("Data/Game/Nelom.amb", "[wiod]\nWind\n");
    ASSERT_TRUE(player->GetAmbientTable().Load("Data\\Game\\Nelom.amb"));
    WriteText("Data/Game/Gone.mus", "[gone]\nthemx\n[lost]\nthemz\n");
    ASSERT_TRUE(List().Open("Data\\Game\\Gone.mus"));
    // The warning of a music or ambience looked for in the music folder.
    const auto missing = [](const std::string& name, const std::string& by) {
        // The .apc file is looked for before the .wav file, and the warning lists them in that
        // order.
        return "Warning: sound " + name + " cannot be read: missing (none of Data\\Music\\" + name +
               ".apc, Data\\Music\\" + name + ".wav is there)" + by + "\n";
    };
    struct Case {
        const char* what;
        std::function<void()> play;
        std::string told;
    };
    // Each case asks for a file name of its own. As a missing file is named only once, a shared
    // name would leave the later case without its warning.
    const Case cases[] = {
        {"ambience", [this] { player->PlayAmbient("Wind", true, -1); },
         missing("wiod", ", named by Data\\Game\\Nelom.amb")},
        {"music from the list", [this] { player->PlayMusicFromList("gone", 0, false, false, false, -1); },
         missing("themx", ", named by Data\\Game\\Gone.mus")},
        {"music picked from the list", [this] { List().PlayRandom("lost", false, true); },
         missing("themz", ", named by Data\\Game\\Gone.mus")},
        {"music by its name", [this] { player->PlayMusic("thema", false, false, false, -1); },
         missing("thema", "")},
        {"music a script names",
         [this] { player->PlayMusic("themb", false, false, false, -1, "Nelom.scp(3)"); },
         missing("themb", ", named by Nelom.scp(3)")},
        {"sound a script names", [this] { player->PlaySound("bemn", 0, 0, 0, 0, "Nelom.scp(4)"); },
         "Warning: sound bemn cannot be read: missing (none of Data\\Sound\\bemn.apc, Data\\Sound\\bemn.wav, "
         "Data\\Dialog\\bemn.apc, Data\\Dialog\\bemn.wav is there), named by Nelom.scp(4)\n"},
    };
    for (const Case& c : cases) {
        std::string told;
        const platform::DebugSink previous =
            platform::SetDebugSink([&told](std::string_view text) { told += text; });
        // Played twice, while the expected text holds the warning once.
        c.play();
        c.play();
        platform::SetDebugSink(previous);
        EXPECT_EQ(told, c.told) << c.what;
    }
}

} // namespace
