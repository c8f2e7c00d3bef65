// New games, visits, loads, saves and the automatic save; the save names and the game-state block; the
// five settings and what writing them does.
#include "game2/core/data_file.h"
#include "game2/core/game.h"
#include "game2/core/settings.h"
#include "game2/core/text_table.h"
#include "game2/script/script_vars.h"
#include "game2/sound/pausable_clock.h"
#include "game2/sound/sound_hooks.h"
#include "game2/sound/sound_player.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/code_page.h"
#include "platform/debug_sink.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "tests/game2/core/game_fakes.h"
#include "tests/game2/core/game_world_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <set>

using game_fakes::Record;
using game_fakes::Stack;
using game_fakes::TakeCalls;
using Calls = std::vector<std::string>;

namespace {

namespace fs = std::filesystem;

bool& ReadSucceeds() {
    static bool succeeds = true;
    return succeeds;
}

// The stack a read restores holds the main menu (a save made while it was open).
bool& ReadRestoresMenu() {
    static bool menu = false;
    return menu;
}

// Every hook recorded, the save hooks the game's own, the save file's reader and writer recording.
void InstallSaveFakes() {
    game_fakes::InstallFakes();
    GameHooks& h = GetGameHooks();
    h.saves = SaveHooks{};
    h.saves.readSave = [](const char* path, Game& game) {
        Record(std::string("readSave ") + path + (GameClock.GetPauseDepth() > 0 ? " paused" : ""));
        if (ReadRestoresMenu()) {
            game.PushMode(ModeView);
            game.SetModeStarted(0, true);
            game.PushMode(ModeMainMenu);
            game.SetModeStarted(0, true);
        }
        return ReadSucceeds();
    };
    h.saves.writeSave = [](const char* path, Game&) {
        Record(std::string("writeSave ") + path);
        std::string file = path;
        for (char& c : file)
            if (c == '\\')
                c = '/';
        std::ofstream{file};
        return true;
    };
    h.screens.inventoryClear = [] { Record("inventoryClear"); };
    h.sound.stopAll = [] { Record("stopAll"); };
    h.puzzles.exists = [](std::int32_t) { return true; };
    ReadSucceeds() = true;
    ReadRestoresMenu() = false;
}

void SetSetting(const char* name, std::uint32_t value) {
    auto key = platform::RegistryKey::OpenExisting(platform::RegistryRoot::LocalMachine, kGameRegistryKey);
    ASSERT_TRUE(key);
    key->SetValue(name, platform::RegistryType::Dword,
                  {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                   static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)});
}

class GameSavesTest : public testing::Test {
protected:
    void SetUp() override {
        InstallSaveFakes();
        InitSystemVars();
        platform::VirtualClock::Activate(true);
        platform::VirtualClock::SetNanoseconds(1'000'000'000);
        GameClock.Init();
        AppClock.Init();
        ASSERT_TRUE(MessageTable.Load(FolderGame.JoinPath("Nelom.msg")));
        CreateSaveFolders();
    }
    void TearDown() override { ResetGameHooks(); }

    // A file of the save folders, by its game path.
    static fs::path Native(const MbString& path) {
        std::string text = path.GetText();
        for (char& c : text)
            if (c == '\\')
                c = '/';
        return text;
    }

    game_testing::WorldFolder world_;
    Game game_;
};

TEST_F(GameSavesTest, SaveNames) {
    const std::string base = MessageTable.GetTextString(507).GetText();
    struct Row {
        const char* name;
        bool automatic;
        std::string path;
    };
    const Row rows[] = {
        {"Partie", false, "Data\\Savegame\\Partie.SAV"},
        {"Partie", true, "Data\\Savegame\\Auto\\Partie.SAV"},
        {"Partie.sav", false, "Data\\Savegame\\Partie.sav"},
        {"Partie.SaV", true, "Data\\Savegame\\Auto\\Partie.SaV"},
        {"Partie.sa", false, "Data\\Savegame\\Partie.sa.SAV"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(std::string(MakeSaveFilePath(row.name, row.automatic).GetText()), row.path) << row.name;
    EXPECT_EQ(std::string(SaveGame_GetFileName(0).GetText()), "Data\\Savegame\\Auto\\_AUTO_");
    EXPECT_EQ(std::string(SaveGame_GetFileName(3).GetText()),
              "Data\\Savegame\\Auto\\" + platform::AnsiCodePageToUtf8(base) + " - 3.SAV");

    // Names that would leave the folders, or say nothing, are refused before any file is opened.
    for (const char* name : {"", "a\\b", "a/b", "c:x", "..", "a..b", "tab\there", "\x7f"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(IsSafeSaveName(name));
        EXPECT_FALSE(game_.SaveGame(name));
        EXPECT_FALSE(game_.LoadGame(name));
        EXPECT_FALSE(SaveGame_ExistsByName(name));
    }
    EXPECT_TRUE(TakeCalls().empty());
    EXPECT_TRUE(IsSafeSaveName("Partie du soir 2"));
}

// The game names its files in its code page and the system in UTF-8: a save is written under its name in
// UTF-8, and one an earlier build wrote under the code page's bytes is still found under them, loaded and
// written over in place, never doubled.
TEST_F(GameSavesTest, SavesAreNamedInUtf8AndTheEarlierBuildsAreFound) {
    const std::string base = MessageTable.GetTextString(507).GetText(); // "Sauvegarde numérotée"
    ASSERT_NE(base.find('\xE9'), std::string::npos);
    const fs::path autoFolder = "Data/Savegame/Auto", named = "Data/Savegame";
    const auto files = [](const fs::path& folder) {
        std::set<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder))
            names.insert(entry.path().filename().string());
        return names;
    };
    // Slot 1 and a named save written anew: UTF-8.
    EXPECT_TRUE(game_.SaveGameSlot(1));
    EXPECT_TRUE(game_.SaveGame("\xC9t\xE9"));
    TakeCalls();
    EXPECT_EQ(files(autoFolder), std::set<std::string>{platform::AnsiCodePageToUtf8(base) + " - 1.SAV"});
    EXPECT_EQ(files(named), (std::set<std::string>{"Auto", "\xC3\x89t\xC3\xA9.SAV"}));
    // Saves of the earlier build, named in the code page's bytes: slot 2 and a named one.
    const std::string oldSlot = base + " - 2.SAV", oldNamed = "Pr\xEAtre.SAV";
    std::ofstream(autoFolder / oldSlot) << "old";
    std::ofstream(named / oldNamed) << "old";
    EXPECT_TRUE(SaveGame_Exists(2));
    EXPECT_EQ(std::string(SaveGame_GetFileName(2).GetText()), "Data\\Savegame\\Auto\\" + oldSlot);
    // Found: a numbered slot is not written again, a named save is written over in place.
    EXPECT_TRUE(game_.SaveGameSlot(2));
    EXPECT_TRUE(TakeCalls().empty());
    EXPECT_TRUE(game_.SaveGame("Pr\xEAtre"));
    EXPECT_EQ(TakeCalls(), Calls{"writeSave Data\\Savegame\\" + oldNamed});
    EXPECT_EQ(files(named), (std::set<std::string>{"Auto", "\xC3\x89t\xC3\xA9.SAV", oldNamed}));
    EXPECT_EQ(files(autoFolder).size(), 2u);
    // And loaded.
    EXPECT_TRUE(game_.LoadGameSlot(2));
    EXPECT_EQ(TakeCalls(), (Calls{"stopAll", "readSave Data\\Savegame\\Auto\\" + oldSlot + " paused"}));
    EXPECT_TRUE(game_.LoadGame("Pr\xEAtre"));
    EXPECT_EQ(TakeCalls(), (Calls{"stopAll", "readSave Data\\Savegame\\" + oldNamed + " paused"}));
    // The names as the disk gives them, in the game's code page.
    EXPECT_STREQ(SaveNameFromDisk("\xC3\x89t\xC3\xA9").GetText(), "\xC9t\xE9");
    EXPECT_STREQ(SaveNameFromDisk("Pr\xEAtre").GetText(), "Pr\xEAtre");
    EXPECT_STREQ(SaveNameFromDisk("\xE6\x97\xA5").GetText(), "\xE6\x97\xA5");
}

TEST_F(GameSavesTest, AutoSaveFromTheSeventhCall) {
    game_.gameInProgress = true;
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(game_.AutoSave());
    EXPECT_TRUE(TakeCalls().empty());
    EXPECT_TRUE(game_.AutoSave());
    EXPECT_EQ(TakeCalls(), Calls{"writeSave Data\\Savegame\\Auto\\_AUTO_"});
    EXPECT_EQ(game_.autoSaveCounter, 7);
    EXPECT_TRUE(SaveGame_Exists(0));
    // One rule writes the automatic save and offers it: every "SaveAuto" but 0 does both.
    const struct {
        std::uint32_t value;
        bool on;
    } rules[] = {{0, false}, {1, true}, {2, true}, {0xFFFFFFFF, true}};
    for (const auto& rule : rules) {
        SCOPED_TRACE(rule.value);
        SetSetting("SaveAuto", rule.value);
        game_.gameInProgress = true;
        EXPECT_TRUE(game_.AutoSave());
        EXPECT_EQ(TakeCalls().size(), rule.on ? 1u : 0u);
        EXPECT_FALSE(game_.CanResume());
        game_.gameInProgress = false;
        EXPECT_EQ(game_.CanResume(), rule.on);
        EXPECT_EQ(SaveAutoIsOn(rule.value), rule.on);
    }
    // A visit is never saved automatically, and does not count.
    SetSetting("SaveAuto", 1);
    game_.gameInProgress = false;
    game_.visitInProgress = true;
    const std::int32_t counter = game_.autoSaveCounter;
    EXPECT_TRUE(game_.AutoSave());
    EXPECT_EQ(game_.autoSaveCounter, counter);
    EXPECT_TRUE(TakeCalls().empty());
}

TEST_F(GameSavesTest, NumberedSlotsAreNeverOverwritten) {
    EXPECT_TRUE(game_.SaveGameSlot(2));
    EXPECT_EQ(TakeCalls().size(), 1u);
    EXPECT_TRUE(game_.SaveGameSlot(2));
    EXPECT_TRUE(TakeCalls().empty());
    // The automatic save is written again.
    EXPECT_TRUE(game_.SaveGameSlot(0));
    EXPECT_TRUE(game_.SaveGameSlot(0));
    EXPECT_EQ(TakeCalls().size(), 2u);
    // A named save goes to the player's folder.
    EXPECT_TRUE(game_.SaveGame("Soir"));
    EXPECT_EQ(TakeCalls(), Calls{"writeSave Data\\Savegame\\Soir.SAV"});
    // A slot that does not open (a link that leads to itself) is named once and left as it is: a numbered
    // one counts as taken, and the automatic save is not written.
    std::string told;
    const platform::DebugSink previous = platform::SetDebugSink([&](std::string_view text) { told += text; });
    for (const std::int32_t slot : {3, 0}) {
        const fs::path file = Native(SaveGame_GetFileName(slot));
        fs::remove(file);
        fs::create_symlink(file.filename(), file);
        EXPECT_EQ(game_.SaveGameSlot(slot), slot != 0);
        EXPECT_EQ(game_.SaveGameSlot(slot), slot != 0);
        EXPECT_TRUE(fs::is_symlink(file));
    }
    platform::SetDebugSink(previous);
    EXPECT_TRUE(TakeCalls().empty());
    EXPECT_EQ(told, "warning: " + platform::PrintableText(SaveGame_GetFileName(3).GetText()) +
                        " cannot be read: it is left as it is, and the game is not saved there\n" +
                        "warning: " + SaveGame_GetFileName(0).GetText() +
                        " cannot be read: it is left as it is, and the game is not saved there\n");
}

TEST_F(GameSavesTest, NewGameAndVisitInOrder) {
    game_.autoSaveCounter = 9;
    game_.saveRequested = true;
    game_.puzzleStates[2].emplace(4);
    EXPECT_TRUE(game_.NewGame());
    EXPECT_EQ(TakeCalls(), (Calls{"sceneOpen Data\\Game\\Village.wa2", "setNextView 1 -1.570796 0.000000",
                                  "inventoryClear", "stopAll", "moviePlay Data\\FMV\\Intro.hnm"}));
    EXPECT_TRUE(game_.gameInProgress);
    EXPECT_FALSE(game_.visitInProgress);
    EXPECT_EQ(game_.autoSaveCounter, 0);
    EXPECT_FALSE(game_.saveRequested);
    EXPECT_FALSE(game_.puzzleStates[2].has_value());

    game_.ClearModes();
    EXPECT_TRUE(game_.StartVisit());
    EXPECT_EQ(TakeCalls(), (Calls{"inventoryClear", "stopAll"}));
    EXPECT_FALSE(game_.gameInProgress);
    EXPECT_TRUE(game_.visitInProgress);
    // The visit's own script and variables.
    EXPECT_GE(UserIntVars().Find("SEEN"), 0);
    EXPECT_LT(UserIntVars().Find("VISITS"), 0);
    EXPECT_EQ(game_.currentPuzzle, 4);
    EXPECT_EQ(Stack(game_), "18:0");
}

TEST_F(GameSavesTest, LoadByNameAndSlot) {
    // The player's folder first, then the automatic folder.
    game_.gameInProgress = true;
    ReadRestoresMenu() = true;
    EXPECT_TRUE(game_.LoadGame("Soir"));
    EXPECT_EQ(TakeCalls(),
              (Calls{"stopAll", "readSave Data\\Savegame\\Auto\\Soir.SAV paused", "mainMenuLeave"}));
    EXPECT_EQ(Stack(game_), "0:1");
    ReadRestoresMenu() = false;
    game_.ClearModes();
    EXPECT_EQ(GameClock.GetPauseDepth(), 0);
    std::ofstream(Native(MakeSaveFilePath("Soir", false)));
    EXPECT_TRUE(game_.LoadGame("soir.SAV"));
    EXPECT_EQ(TakeCalls(), (Calls{"stopAll", "readSave Data\\Savegame\\soir.SAV paused"}));
    EXPECT_TRUE(game_.gameInProgress);
    // A slot reads its own file only, without an automatic save first.
    game_.gameInProgress = true;
    game_.autoSaveCounter = 10;
    EXPECT_TRUE(game_.LoadAutoSave());
    EXPECT_EQ(TakeCalls(), (Calls{"stopAll", "readSave Data\\Savegame\\Auto\\_AUTO_ paused"}));
    // A failed read ends the game: the main menu, nothing in progress.
    ReadSucceeds() = false;
    game_.autoSaveCounter = 0;
    EXPECT_FALSE(game_.LoadGameSlot(1));
    EXPECT_FALSE(game_.gameInProgress);
    EXPECT_FALSE(game_.visitInProgress);
    EXPECT_EQ(Stack(game_), "13:0");
}

TEST_F(GameSavesTest, QuitSavesThenEndsWithZero) {
    game_.gameInProgress = true;
    game_.autoSaveCounter = 6;
    platform::ExitInterception interception;
    int code = -1;
    try {
        game_.Quit();
    } catch (const platform::ProcessExit& exit) {
        code = exit.code;
    }
    EXPECT_EQ(code, 0);
    EXPECT_EQ(TakeCalls(), Calls{"writeSave Data\\Savegame\\Auto\\_AUTO_"});
}

// The display lost under the game: the automatic save as at a quit, only while the state is whole.
TEST_F(GameSavesTest, ALostDisplaySavesOnlyAWholeState) {
    for (const bool writable : {false, true}) {
        SCOPED_TRACE(writable);
        game_.gameInProgress = true;
        game_.autoSaveCounter = 6;
        game_.stateWritable = writable;
        EXPECT_EQ(game_.SaveOnLostDisplay(), writable);
        EXPECT_EQ(TakeCalls(), writable ? Calls{"writeSave Data\\Savegame\\Auto\\_AUTO_"} : Calls{});
    }
}

// The 169 bytes of the game-state block at their offsets.
TEST_F(GameSavesTest, StateBlockBytes) {
    game_.viewInitPending = true;
    game_.viewLoopPending = false;
    game_.PushMode(ModeView);
    game_.SetModeStarted(0, true);
    game_.PushMode(ModeMainMenu);
    game_.currentPuzzle = 5;
    game_.effectActive = {false, true, false, true};
    platform::VirtualClock::SetNanoseconds(1'000'000'000 + 700'000'000ll);
    game_.waitStart = static_cast<std::int32_t>(GameClock.GetElapsedTime()) - 1500;
    game_.waitLength = 2;
    game_.viewLocked = true;
    game_.screenDelayStart = static_cast<std::int32_t>(GameClock.GetElapsedTime()) - 250;
    game_.screenDelayLength = 1;
    game_.mouseMode = 2;
    game_.mouseModeWatch = true;
    game_.mouseModeChanged = true;
    game_.autoSaveCounter = 0x01020304;
    std::vector<std::uint8_t> block(Game::GetStateSize(), 0xAA);
    ASSERT_EQ(block.size(), 169u);
    game_.SaveState(block.data());
    const auto int32At = [&](std::size_t offset) {
        std::int32_t v;
        std::memcpy(&v, &block[offset], 4);
        return v;
    };
    struct Field {
        std::size_t offset;
        std::int32_t value;
        bool byte;
    };
    const Field fields[] = {
        {0, 1, true},      {1, 0, true},
        {2, 0, false},     {6, 1, false},
        {10, 13, false},   {14, 0, false},
        {18, 0, false},    {130, 1, false},
        {134, 5, false},   {138, 0, true},
        {139, 1, true},    {140, 0, true},
        {141, 1, true},    {142, 1500, false},
        {146, 2, false},   {150, 1, true},
        {151, 250, false}, {155, 1, false},
        {159, 2, false},   {163, 1, true},
        {164, 1, true},    {165, 0x01020304, false},
    };
    for (const Field& f : fields)
        EXPECT_EQ(f.byte ? block[f.offset] : int32At(f.offset), f.value) << "offset " << f.offset;
    for (std::size_t i = 18; i < 130; ++i)
        EXPECT_EQ(block[i], 0) << i;

    // Restored into another game: a wait of 2 s begun 1500 ms before ends 500 ms of game time later.
    Game other;
    TakeCalls();
    ASSERT_TRUE(other.RestoreState(block.data(), block.size()));
    EXPECT_EQ(TakeCalls(), Calls{"abortDialog"});
    std::vector<std::uint8_t> again(169);
    other.SaveState(again.data());
    EXPECT_EQ(again, block);
    EXPECT_EQ(Stack(other), "0:1 13:0");
    other.ClearModes();
    other.PushMode(ModeView);
    other.SetModeStarted(0, true);
    other.PushMode(ModeWait);
    other.SetModeStarted(0, true);
    platform::VirtualClock::SetNanoseconds(1'000'000'000 + 1'199'000'000ll);
    other.RunMode(0, false, false);
    EXPECT_EQ(other.GetMode(0), ModeWait);
    platform::VirtualClock::SetNanoseconds(1'000'000'000 + 1'200'000'000ll);
    other.RunMode(0, false, false);
    EXPECT_EQ(Stack(other), "0:1");

    // A dialogue line on top keeps the dialogue.
    std::vector<std::uint8_t> line = block;
    std::int32_t seven = ModeDialogLine;
    std::memcpy(&line[10], &seven, 4);
    TakeCalls();
    ASSERT_TRUE(other.RestoreState(line.data(), line.size()));
    EXPECT_TRUE(TakeCalls().empty());
}

TEST_F(GameSavesTest, HostileStateBlocksChangeNothing) {
    std::vector<std::uint8_t> block(169);
    game_.SaveState(block.data());
    for (std::int32_t topIndex : {-2, 16, 1000, INT32_MIN}) {
        std::vector<std::uint8_t> bad = block;
        std::memcpy(&bad[130], &topIndex, 4);
        bad[165] = 99;
        EXPECT_FALSE(game_.RestoreState(bad.data(), bad.size())) << topIndex;
        EXPECT_EQ(game_.autoSaveCounter, 0);
        EXPECT_EQ(game_.top, -1);
    }
    EXPECT_FALSE(game_.RestoreState(block.data(), 168));
    EXPECT_FALSE(game_.RestoreState(block.data(), 170));
    for (std::int32_t topIndex : {-1, 15}) {
        std::memcpy(&block[130], &topIndex, 4);
        EXPECT_TRUE(game_.RestoreState(block.data(), block.size()));
        EXPECT_EQ(game_.top, topIndex);
    }
}

// ---- settings

TEST_F(GameSavesTest, SettingsWithAndWithoutTheKey) {
    struct Row {
        const char* name;
        std::uint32_t stored;
        std::uint32_t read;
    };
    const Row rows[] = {
        {"SaveAuto", 0, 0},   {"SubTitle", 7, 7},  {"Music", 0, 0},
        {"Mivel3D", 4, 4},    {"Mivel3D", 5, 2},   {"Mivel3D", 0xFFFFFFFF, 2},
        {"Volume", 100, 100}, {"Volume", 101, 66}, {"Volume", 0, 0},
    };
    // A value the game cannot use is named, once a setting.
    std::string told;
    const platform::DebugSink previous = platform::SetDebugSink([&](std::string_view text) { told += text; });
    for (const Row& row : rows) {
        SetSetting(row.name, row.stored);
        EXPECT_EQ(RegistrySettings::Read(RegistrySettings::Find(row.name)), row.read)
            << row.name << row.stored;
    }
    platform::SetDebugSink(previous);
    const std::string file = (world_.Config() / "velkgen" / "registry.txt").string();
    EXPECT_EQ(told, "warning: " + file +
                        ": the setting \"Mivel3D\" holds no number from 0 to 4: it reads as 2\n" +
                        "warning: " + file +
                        ": the setting \"Volume\" holds no number from 0 to 100: it reads as 66\n");
    EXPECT_EQ(RegistrySettings::Read(5), 0u);
    EXPECT_EQ(RegistrySettings::Read(-1), 0u);
    // Without the key: the defaults, and a write changes nothing a later read sees, nor creates the key.
    fs::remove(world_.Config() / "velkgen" / "registry.txt");
    const std::uint32_t defaults[] = {1, 1, 1, 2, 66};
    for (std::int32_t i = 0; i < 5; ++i) {
        game_.WriteSetting(i, 0);
        EXPECT_EQ(game_.ReadSetting(i), defaults[i]) << i;
    }
    EXPECT_FALSE(platform::RegistryKey::OpenExisting(platform::RegistryRoot::LocalMachine, kGameRegistryKey));
}

TEST_F(GameSavesTest, WriteSettingApplies) {
    static std::vector<std::string> applied;
    applied.clear();
    GameHooks& h = GetGameHooks();
    h.sound.enableMusic = [](bool on) { applied.push_back(on ? "music on" : "music off"); };
    h.sound.enableAmbient = [](bool on) { applied.push_back(on ? "ambient on" : "ambient off"); };
    h.sound.playRandomMusic = [](const char* s, bool forced) {
        applied.push_back(std::string("random ") + s + (forced ? " forced" : ""));
    };
    h.sound.hasWaveOut = [] { return true; };
    h.sound.setWaveOutVolume = [](std::int32_t v) { applied.push_back("volume " + std::to_string(v)); };
    game_.WriteSetting(SettingMusic, 0);
    game_.WriteSetting(SettingMusic, 3);
    game_.WriteSetting(SettingVolume, 40);
    game_.WriteSetting(SettingSaveAuto, 0);
    game_.WriteSetting(SettingSubTitle, 0);
    EXPECT_EQ(applied, (std::vector<std::string>{"music off", "ambient off", "music on", "ambient on",
                                                 "random main forced", "volume 40"}));
    EXPECT_EQ(game_.ReadSetting(SettingMusic), 3u);
    EXPECT_EQ(game_.ReadSetting(SettingSaveAuto), 0u);
    EXPECT_EQ(game_.ReadSetting(SettingSubTitle), 0u);
    // The turning factor, exactly.
    const struct {
        std::uint32_t v;
        double factor;
    } speeds[] = {{0, 1.0 / 2.0}, {1, 1.0 / 1.5}, {2, 1.0}, {3, 1.5}, {4, 2.0}};
    for (const auto& s : speeds) {
        game_.WriteSetting(SettingMivel3D, s.v);
        EXPECT_EQ(game_.turnSpeed, s.factor) << s.v;
    }
    // Without a wave-out device the volume is only stored.
    h.sound.hasWaveOut = [] { return false; };
    applied.clear();
    game_.WriteSetting(SettingVolume, 50);
    EXPECT_TRUE(applied.empty());
    EXPECT_EQ(game_.ReadSetting(SettingVolume), 50u);
}

// The stored "Volume" as the start-up applies it, through the sound player's hooks, on the platform's
// output volume that the mixer applies: 101 reads as the default 66.
TEST_F(GameSavesTest, TheVolumeTableOnTheRecordedOutput) {
    SoundPlayer player;
    InstallSoundPlayer(&player);
    GameHooks& h = GetGameHooks();
    ASSERT_TRUE(h.sound.hasWaveOut());
    const struct {
        std::uint32_t stored, word;
    } table[] = {{0, 0}, {66, 0xA8F5A8F5u}, {100, 0xFFFFFFFFu}, {101, 0xA8F5A8F5u}};
    for (const auto& row : table) {
        RegistrySettings::Write(SettingVolume, row.stored);
        h.sound.setWaveOutVolume(h.saves.setting("Volume"));
        std::uint32_t word = 1;
        ASSERT_EQ(platform::GetWaveOutVolume(&word), platform::kDsOk);
        EXPECT_EQ(word, row.word) << row.stored;
    }
    InstallSoundPlayer(nullptr);
}

TEST(GameSettings, VolumeWord) {
    EXPECT_EQ(WaveOutVolumeWord(0), 0u);
    EXPECT_EQ(WaveOutVolumeWord(66), 0xA8F5A8F5u);
    EXPECT_EQ(WaveOutVolumeWord(100), 0xFFFFFFFFu);
    // 101 wraps in 16 bits: the reason the setting reads such a value as its default.
    EXPECT_EQ(WaveOutVolumeWord(101) & 0xFFFFu, 654u);
}

} // namespace
