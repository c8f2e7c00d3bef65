// The scene-file manager: the names it opens, the finders, the second game's reader rules (every report
// in the "Fatal" box, then the end, but a skipped chunk's, which is a warning), and the whole-surface copy.
#include "game2/script/scene_file.h"

#include "engine/3d/pixel_format.h"
#include "engine/3d/surface.h"
#include "game2/core/game_hooks.h"
#include "platform/debug_sink.h"
#include "platform/headless/message_box_headless.h"
#include "platform/process.h"
#include "tests/platform/temp_folder.h"
#include "tools/scene/wam_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace st = scene_tool;

// Works on real files in a temporary folder that is also the working folder, so tests can use the
// game's relative paths. A test writes a scene with Write, opens it through OpenEnding or scene_,
// and looks at the tree, the message boxes or the debug text.
class SceneFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(folder_.Path() / "Data" / "Wam");
        // A folder with a dot in its name, to check that the search for an extension looks at the
        // file's name and not at the whole path.
        std::filesystem::create_directories(folder_.Path() / "Da.ta");
        platform::HeadlessMessageBox::Reset();
        ResetGameHooks();
        GetGameHooks().debug.setWamText = [](const char* text) { Shown() = text; };
    }
    void TearDown() override {
        // Closing empties the scene tree, which is global, so the next test does not start with
        // this one's places and views.
        scene_.Close();
        ResetGameHooks();
        platform::HeadlessMessageBox::Reset();
    }
    // A static, because the hook's lambda captures nothing. It keeps its text between opens, so a
    // test must clear it before checking what a new open shows.
    static std::string& Shown() {
        static std::string text;
        return text;
    }
    void Write(const std::string& name, const st::WamWriter& w) {
        testing_files::WriteFile(folder_.Path() / name, w.Bytes());
    }
    // A scene of one place (id 7) with two views, two zones and two animated objects.
    static st::WamWriter Sample() {
        st::WamWriter w;
        w.Add(st::Lieu{"place", 7});
        w.Add(st::Vue{"AB0012", 12, {0, 0, 0}});
        w.Add(st::Zclic{3, 40, "Door"});
        w.Add(st::Zclic{3, 41, "Window"});
        w.Add(st::Vue{"AB0013", 13, {0, 0, 0}});
        w.Add(st::ObjetSpw{"hero", "Hr", 0, "hero", 1});
        w.Add(st::ObjetSpw{"cat", "CT", 0, "cat", 1});
        w.End();
        return w;
    }
    // Runs the open; the exit code when it ended the program, -1 when it came back.
    int OpenEnding(const char* path, bool& opened) {
        platform::ExitInterception interception;
        try {
            opened = scene_.Open(path);
        } catch (const platform::ProcessExit& exit) {
            return exit.code;
        }
        return -1;
    }

    // The order of these members matters: working_ needs the path of folder_, and destruction runs
    // backwards, so the scene goes first and the folder last.
    testing_files::TempFolder folder_;
    testing_files::WorkingFolder working_{folder_.Path()};
    SceneFile scene_;
};

TEST_F(SceneFileTest, NamesWithoutAnExtensionGetTheScenesOwn) {
    Write("Data/Wam/ab.wa2", Sample());
    Write("Data/Wam/cd.xyz", Sample());
    Write("Da.ta/ef.wa2", Sample());
    Write("gh", Sample());
    struct Case {
        const char* path;
        bool opens;
    };
    // "cd" fails although cd.xyz exists, because the only extension tried is .wa2. "gh" has no
    // .wa2 file and opens under its bare name. The dot in "Da.ta" does not count as an extension,
    // so ef.wa2 is found.
    const Case cases[] = {
        {"Data\\Wam\\ab", true},  {"Data\\Wam\\ab.wa2", true}, {"Data\\Wam\\cd.xyz", true},
        {"Data\\Wam\\cd", false}, {"Da.ta\\ef", true},         {"gh", true},
    };
    for (const Case& c : cases) {
        bool opened = false;
        Shown().clear();
        const int exit = OpenEnding(c.path, opened);
        if (c.opens) {
            EXPECT_EQ(exit, -1) << c.path;
            EXPECT_TRUE(opened) << c.path;
            // The name is kept as it was asked for, without the extension that was added to find
            // the file.
            EXPECT_STREQ(scene_.GetFileName().GetText(), c.path);
            EXPECT_EQ(Shown(), c.path);
            // The scene's number is the id of its place, 7 in the sample. No view is current until
            // the game chooses one.
            EXPECT_EQ(scene_.GetSceneNumber(), 7);
            EXPECT_EQ(scene_.currentView, nullptr);
        } else {
            // A file that does not open is the game's to report.
            EXPECT_EQ(exit, -1) << c.path;
            EXPECT_FALSE(opened) << c.path;
            EXPECT_TRUE(platform::HeadlessMessageBox::Shown().empty());
        }
    }
}

TEST_F(SceneFileTest, TheFinders) {
    Write("Data/Wam/ab.wa2", Sample());
    ASSERT_TRUE(scene_.Open("Data\\Wam\\ab"));
    // An open scene lives in the global wam_Root, so two SceneFile objects do not hold two scenes.
    EXPECT_EQ(scene_.GetRoot(), &wam_Root);
    for (const char* prefix : {"hr", "HR", "Hr", "hR"})
        EXPECT_STREQ(scene_.FindCharacter(prefix)->name, "hero") << prefix;
    EXPECT_STREQ(scene_.FindCharacter("ct")->name, "cat");
    EXPECT_EQ(scene_.FindCharacter("zz"), nullptr);
    EXPECT_EQ(scene_.FindCharacter(nullptr), nullptr);

    zclic* zones = wam_Root.lieux.first->vues.first->zones.first;
    EXPECT_STREQ(SceneFile::FindZone(zones, 41)->name, "Window");
    EXPECT_EQ(SceneFile::FindZone(zones, 42), nullptr);
    // The search runs from the zone given to the end of the list. Started at the second zone, it
    // cannot find 40, which is the first.
    EXPECT_EQ(SceneFile::FindZone(zones->next, 40), nullptr);
    EXPECT_EQ(SceneFile::FindZoneByName(zones, "dOOR")->id, 40);
    // The whole name has to match, with case ignored; "Door" is no answer to "Doors".
    EXPECT_EQ(SceneFile::FindZoneByName(zones, "Doors"), nullptr);

    // The game's calls.
    EXPECT_TRUE(SceneFile_HasView(13));
    EXPECT_FALSE(SceneFile_HasView(14));
    EXPECT_STREQ(SceneFile_CurrentViewName().GetText(), "");
    scene_.Close();
    EXPECT_EQ(wam_Root.lieux.first, nullptr);
    EXPECT_FALSE(SceneFile_HasView(13));
}

TEST_F(SceneFileTest, EveryReportOfTheReaderIsFatal) {
    struct Case {
        const char* what;
        st::WamWriter scene;
        std::string text;
    };
    st::WamWriter shortVue;
    shortVue.Add(st::Lieu{"p", 1});
    // Written in the 28-byte form, which the reader refuses. It is the second chunk added, and the
    // report calls it chunk 1, so chunks are counted from 0.
    shortVue.Add(st::Vue{"short", 5, {1, 2, 3}}, st::VueForm::Short28);
    shortVue.End();
    st::WamWriter strayPoint;
    strayPoint.Add(st::Lieu{"p", 1});
    // The point follows a place directly, so there is no zone it could be attached to.
    strayPoint.Add(st::Point{});
    strayPoint.End();
    const Case cases[] = {
        {"28-byte view", shortVue,
         "wam_read_new_vueADR(): err taille_info 28 (Data\\Wam\\x.wa2, chunk 1 at offset 60)"},
        {"point without a zone", strayPoint, "z3d_add_point() p=NULL"},
    };
    for (const Case& c : cases) {
        Write("Data/Wam/x.wa2", c.scene);
        bool opened = false;
        // The exit code is 1 and exactly one box is shown. The box list is reset after each case,
        // or the second case would count two.
        EXPECT_EQ(OpenEnding("Data\\Wam\\x", opened), 1) << c.what;
        const auto boxes = platform::HeadlessMessageBox::Shown();
        ASSERT_EQ(boxes.size(), 1u) << c.what;
        EXPECT_EQ(boxes[0].caption, "Fatal");
        EXPECT_EQ(boxes[0].text, c.text) << c.what;
        platform::HeadlessMessageBox::Reset();
    }
    // An old version is no report here.
    st::WamWriter old("WAM  1.00");
    old.Add(st::Lieu{"p", 1});
    old.End();
    Write("Data/Wam/old.wa2", old);
    bool opened = false;
    EXPECT_EQ(OpenEnding("Data\\Wam\\old", opened), -1);
    EXPECT_TRUE(opened);
    EXPECT_TRUE(platform::HeadlessMessageBox::Shown().empty());
}

// A chunk the reader skips is no stop: a warning names the file, and the scene is read on without it.
TEST_F(SceneFileTest, AStrayChunkIsNamedAndTheSceneReadOn) {
    std::string changedTag = Sample().Bytes();
    // The second zone's tag with one bit changed.
    const std::string zone("\x05\xde\xc0\xde", 4);
    // The search goes on behind the first match, so it finds the tag of the second zone, Window.
    // Changing the byte after its start turns the tag into the 0xDEC0DA05 that the warning names.
    const std::size_t second = changedTag.find(zone, changedTag.find(zone) + 4);
    ASSERT_NE(second, std::string::npos);
    changedTag[second + 1] = '\xda';
    const struct {
        const char* what;
        std::string bytes;
        const char* told;
        // Whether the second zone is still there: the changed tag costs the scene that zone, while
        // bytes after the end chunk cost it nothing.
        bool window;
    } cases[] = {
        {"a changed tag", changedTag, "unknown tag 0xDEC0DA05 skipped\n", false},
        {"bytes after the end chunk", Sample().Bytes() + "extra",
         "5 bytes after the end chunk are not read\n", true},
    };
    for (const auto& c : cases) {
        testing_files::WriteFile(folder_.Path() / "Data/Wam/x.wa2", c.bytes);
        std::string told;
        const platform::DebugSink previous =
            platform::SetDebugSink([&told](std::string_view text) { told += text; });
        bool opened = false;
        EXPECT_EQ(OpenEnding("Data\\Wam\\x", opened), -1) << c.what;
        platform::SetDebugSink(previous);
        EXPECT_TRUE(opened) << c.what;
        EXPECT_TRUE(platform::HeadlessMessageBox::Shown().empty()) << c.what;
        // The start and the end of the text are compared separately, which leaves the chunk's
        // number and offset open.
        EXPECT_TRUE(told.starts_with("Warning: scene file damaged: wam_load_game(Data\\Wam\\x.wa2, chunk "))
            << told;
        EXPECT_TRUE(told.ends_with(c.told)) << told;
        zclic* zones = scene_.GetRoot()->lieux.first->vues.first->zones.first;
        EXPECT_NE(SceneFile::FindZoneByName(zones, "Door"), nullptr) << c.what;
        EXPECT_EQ(SceneFile::FindZoneByName(zones, "Window") != nullptr, c.window) << c.what;
    }
}

TEST_F(SceneFileTest, CopySurfaceCopiesTheWholePicture) {
    // Both 16-bit formats are run, and each pixel is handled as one std::uint16_t.
    for (const auto format : {Velkgen::kFormatR5G6B5, Velkgen::kFormatR5G5B5}) {
        Velkgen::CSystemMemorySurface a, b;
        a.Create(7, 5, Velkgen::CPixelFormat().SetNamed(format));
        b.Create(7, 5, Velkgen::CPixelFormat().SetNamed(format));
        {
            // The inner block ends this write lock before CopySurface needs the surface.
            Velkgen::SurfaceLock lock(a, Velkgen::kSurfaceLockWrite);
            for (std::uint32_t y = 0; y < 5; ++y)
                for (std::uint32_t x = 0; x < 7; ++x)
                    reinterpret_cast<std::uint16_t*>(a.Row(y))[x] = static_cast<std::uint16_t>(y * 100 + x);
        }
        // The destination comes first and the source second.
        CopySurface(b, a);
        Velkgen::SurfaceLock lock(b, Velkgen::kSurfaceLockRead);
        for (std::uint32_t y = 0; y < 5; ++y)
            for (std::uint32_t x = 0; x < 7; ++x)
                EXPECT_EQ(reinterpret_cast<std::uint16_t*>(b.Row(y))[x], y * 100 + x);
    }
}

} // namespace
