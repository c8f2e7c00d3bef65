// The movie window on the game's full-screen display: the keys and the click that end a movie, lists and
// their comments, where a frame lands, a file the player refuses, and every present on the main thread.
#include "tests/game2/core/game_window_fixture.h"
#include "tests/game2/movie/movie_fixture.h"

#include "game2/core/movie_window.h"
#include "game2/sound/sound_hooks.h"
#include "platform/debug_sink.h"
#include "platform/file_bounds.h"
#include "platform/paths.h"
#include "tests/support/peak_memory.h"

#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace game_testing {
namespace {

namespace fs = std::filesystem;
using movie_test::Bytes;

// Gives each test a folder of its own with Data/FMV in it, made the working folder, so that paths
// such as "Data\\FMV\\A.hnm" reach the files the test wrote there. window_ is initialised on the
// game's display and released before that display is torn down.
class MovieWindowTest : public GameWindowTest {
protected:
    // The base set-up comes first because Init below takes game_.display.
    void SetUp() override {
        GameWindowTest::SetUp();
        Velkgen::Codec_RegisterBuiltIn();
        Velkgen::HnmPI_Unload();
        previous_ = fs::current_path();
        // The process id keeps test processes that run side by side out of each other's folder.
        // Whatever an earlier process with the same id left is removed before the folder is made.
        root_ = fs::temp_directory_path() / ("nelom_movies_" + std::to_string(getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "Data" / "FMV");
        fs::current_path(root_);
        // Relative paths mean other files once the working folder has changed, so results resolved
        // before are dropped here, and again in TearDown after changing back.
        platform::ClearResolvedPaths();
        // A failure here skips the test's body, but TearDown still runs and releases the window.
        ASSERT_TRUE(window_.Init(game_.display.get(), nullptr));
    }
    // Undoes SetUp in reverse: the window goes before the base takes down its display, and the
    // working folder is changed back before root_, which it was, is deleted.
    void TearDown() override {
        window_.Release();
        Velkgen::HnmPI_Unload();
        fs::current_path(previous_);
        platform::ClearResolvedPaths();
        fs::remove_all(root_);
        GameWindowTest::TearDown();
    }
    // The stream closes on return, so the file is complete on disk before a test plays it.
    void Write(const std::string& name, const Bytes& bytes) {
        std::ofstream out(root_ / "Data" / "FMV" / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // Binary mode keeps the line ends as the test spells them, "\r\n" included.
    void WriteText(const std::string& name, const std::string& text) {
        std::ofstream out(root_ / "Data" / "FMV" / name, std::ios::binary);
        out << text;
    }
    // The clock on which input is scheduled and playing time is measured; both must use the same
    // one, or an input would fall at the wrong moment of the movie.
    double Now() const { return platform::ThreadClockSeconds(); }

    MovieWindow window_;
    fs::path root_, previous_;
};

// PlayFile returns false when the viewer ended the movie and true when it ran out by itself, also
// after a key that ends nothing. The time spent tells the two apart a second way.
TEST_F(MovieWindowTest, KeysAndClicksThatEndAMovie) {
    Write("A.hnm", movie_test::SilentMovie(30));
    struct Case {
        const char* name;
        void (*input)(double at);
        // What PlayFile is to return; it also chooses which playing time is expected.
        bool result;
    } cases[] = {
        {"Escape", [](double at) { platform::HeadlessInput::KeyPress(0x01, at); }, false},
        {"space", [](double at) { platform::HeadlessInput::KeyPress(0x39, at); }, false},
        {"a right click",
         [](double at) {
             platform::HeadlessInput::ButtonDown(1, at);
             platform::HeadlessInput::ButtonUp(1, at + 0.05);
         },
         false},
        {"another key", [](double at) { platform::HeadlessInput::KeyPress(0x1E, at); }, true},
        {"nothing", [](double) {}, true},
    };
    for (const Case& c : cases) {
        // PlayFile returns once the movie is over, so the input has to be queued beforehand, to
        // fall due about 0.3 seconds into playing.
        c.input(Now() + 0.3);
        const double start = Now();
        EXPECT_EQ(window_.PlayFile("Data\\FMV\\A.hnm"), c.result) << c.name;
        if (c.result) {
            // 30 frames at 15 a second: the last one is due 29 intervals after the first, at 1.93
            // seconds.
            EXPECT_NEAR(Now() - start, 29.0 / 15, 0.3) << c.name;
        } else {
            // One second lies between the input at 0.3 and the full 1.93, so passing means that
            // the input cut the movie.
            EXPECT_LT(Now() - start, 1.0) << c.name;
        }
        EXPECT_FALSE(window_.Playing());
    }
}

TEST_F(MovieWindowTest, AListPlaysItsMoviesFromItsFolder) {
    Write("One.hnm", movie_test::SilentMovie(2));
    Write("Two.hnm", movie_test::SilentMovie(3));
    // Blanks before a comment, both comment signs, an empty line and blanks around a name: two
    // names are to remain, looked up in the list's own folder.
    WriteText("Logo.lst", " // a comment after a blank\r\n; another\r\n\r\n  One.hnm  \r\nTwo.hnm\r\n");
    const int before = window_.FramesPresented();
    EXPECT_TRUE(window_.PlayList("Data\\FMV\\Logo.lst", false));
    // Two frames of the first movie and three of the second.
    EXPECT_EQ(window_.FramesPresented() - before, 5);
    // Escape in the first movie ends the list there.
    platform::HeadlessInput::KeyPress(0x01, Now() + 0.01);
    const int again = window_.FramesPresented();
    EXPECT_FALSE(window_.PlayList("Data\\FMV\\Logo.lst", false));
    // The first movie has just two frames, so a third would mean that the list had gone on.
    EXPECT_LE(window_.FramesPresented() - again, 2);
    EXPECT_FALSE(window_.PlayList("Data\\FMV\\Missing.lst", false));
    // The same rules on the parser alone, here with bare "\n" line ends.
    EXPECT_EQ(ParseMovieList(" // c\n;x\n\nA.hnm\n"), std::vector<std::string>{"A.hnm"});
}

// A movie that ends before its frame count, and a list naming a movie the disc lacks, are named; a whole
// movie is not.
TEST_F(MovieWindowTest, ACutMovieAndAListNamingNoMovieAreNamed) {
    const Bytes whole = movie_test::SilentMovie(6);
    Write("Whole.hnm", whole);
    // The cut at six tenths keeps the header, which still promises the whole movie's size and its
    // 6 frames.
    Write("Cut.hnm",
          Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() * 6 / 10)));
    // The first name is good and the second is not there: one missing movie makes the result
    // false.
    WriteText("Gone.lst", "Whole.hnm\r\nGo\r\n");
    WriteText("Empty.lst", " ");
    std::string told;
    // The sink holds a reference to the local string told, so the previous one must be put back
    // before this test returns.
    const platform::DebugSink previous =
        platform::SetDebugSink([&told](std::string_view text, platform::DebugKind kind) {
            if (kind == platform::DebugKind::Warning)
                told += text;
        });
    EXPECT_TRUE(window_.PlayFile("Data\\FMV\\Whole.hnm"));
    // told keeps growing, so it is copied after each movie. As this copy has to be empty, afterCut
    // holds the cut movie's text alone.
    const std::string afterWhole = told;
    // A cut movie still counts as played.
    EXPECT_TRUE(window_.PlayFile("Data\\FMV\\Cut.hnm"));
    const std::string afterCut = told;
    told.clear();
    EXPECT_FALSE(window_.PlayList("Data\\FMV\\Gone.lst", false));
    // A list without names returns true although it is warned about; a missing list returns false.
    EXPECT_TRUE(window_.PlayList("Data\\FMV\\Empty.lst", false));
    // A list or a movie that is not there.
    EXPECT_FALSE(window_.PlayList("Data\\FMV\\Absent.lst", false));
    EXPECT_FALSE(window_.PlayFile("Data\\FMV\\Absent.hnm"));
    platform::SetDebugSink(previous);
    EXPECT_EQ(afterWhole, "");
    // Its header's data size is past its end, which is told as it starts; then where its frames stop.
    EXPECT_EQ(afterCut.rfind(
                  "Warning: movie Data\\FMV\\Cut.hnm cannot be read: its header gives a data size of ", 0),
              0u)
        << afterCut;
    // The number of frames found is left open between this piece and the next, as it depends on
    // where the cut falls.
    EXPECT_NE(afterCut.find("\nWarning: movie Data\\FMV\\Cut.hnm is cut short: it holds "), std::string::npos)
        << afterCut;
    EXPECT_NE(afterCut.find(" of its 6 frames\n"), std::string::npos) << afterCut;
    // One line for each of the four calls since told was cleared, in the order of the calls.
    EXPECT_EQ(told,
              "Warning: movie list Data\\FMV\\Gone.lst cannot be read: it names Data\\FMV\\Go, which is "
              "not there\nWarning: movie list Data\\FMV\\Empty.lst cannot be read: it names no movie\n"
              "Warning: movie list Data\\FMV\\Absent.lst cannot be read: missing\n"
              "Warning: movie Data\\FMV\\Absent.hnm cannot be read: missing\n");
}

TEST_F(MovieWindowTest, WhereTheFrameLands) {
    struct Case {
        int width, height;
        // The place of the frame's upper left pixel. A smaller frame is centred on 640 x 480: (640
        // - 512) / 2 = 64 and (480 - 384) / 2 = 48.
        std::uint32_t x, y;
    } cases[] = {{640, 480, 0, 0}, {512, 384, 64, 48}};
    for (const Case& c : cases) {
        Write("F.hnm", movie_test::SilentMovie(1, c.width, c.height));
        // Something on the back surface that the clearing removes.
        platform::DDBltFx fx;
        fx.fillColor = 0x1234;
        Velkgen::CDirectDrawWindow::BackSurface().Surface()->Blt(nullptr, nullptr, nullptr,
                                                                 platform::kDdBltColorFill, &fx);
        EXPECT_TRUE(window_.PlayFile("Data\\FMV\\F.hnm"));
        const auto frame = platform::HeadlessDisplay::LastFrame();
        ASSERT_TRUE(frame.has_value());
        // Neither black nor the fill colour: this pixel came from the movie.
        EXPECT_NE(frame->Pixel(c.x, c.y), 0u) << c.width;
        EXPECT_NE(frame->Pixel(c.x, c.y), 0x1234u) << c.width;
        if (c.x > 0) {
            // The pixel diagonally outside the frame held 0x1234 before playing, so 0 shows that
            // the border was cleared. A frame at 0, 0 has no such pixel, and the unsigned
            // subtraction would wrap.
            EXPECT_EQ(frame->Pixel(c.x - 1, c.y - 1), 0u);
        }
    }
}

TEST_F(MovieWindowTest, RefusedAndMissingFiles) {
    WriteText("Bad.hnm", std::string(100, 'x'));
    const double start = Now();
    // A file that is there but refused returns true at once, whereas a missing one returns false.
    EXPECT_TRUE(window_.PlayFile("Data\\FMV\\Bad.hnm"));
    EXPECT_LT(Now() - start, 0.1);
    EXPECT_FALSE(window_.PlayFile("Data\\FMV\\None.hnm"));
    // Without Init even an existing file gives false.
    MovieWindow unset;
    EXPECT_FALSE(unset.PlayFile("Data\\FMV\\Bad.hnm"));
}

// In a window (VELKGEN_WINDOW=window) the movies play in it as they play full screen: every frame is
// presented through the window, drawn where it lands full screen.
class MovieInAWindowTest : public MovieWindowTest {
protected:
    // The variable must be set before the base set-up brings up the display, and is taken back
    // right after so that later tests in this process run full screen. A failed assertion in the
    // base set-up returns from that function alone, so the variable is still unset.
    void SetUp() override {
        setenv("VELKGEN_WINDOW", "window", 1);
        MovieWindowTest::SetUp();
        unsetenv("VELKGEN_WINDOW");
    }
};

TEST_F(MovieInAWindowTest, AListPlaysInTheWindow) {
    // Proves that the variable took effect; full screen, the rest would pass without testing the
    // window.
    ASSERT_EQ(game_.display->flags & Velkgen::kWindowFullscreen, 0);
    Write("One.hnm", movie_test::SilentMovie(2, 512, 384));
    Write("Two.hnm", movie_test::SilentMovie(3));
    WriteText("Logo.lst", "One.hnm\r\nTwo.hnm\r\n");
    const int before = window_.FramesPresented();
    const int shownBefore = platform::HeadlessDisplay::PresentCount();
    EXPECT_TRUE(window_.PlayList("Data\\FMV\\Logo.lst", false));
    EXPECT_EQ(window_.FramesPresented() - before, 5);
    // At least five, since the display counts its presents by itself and may see others than the
    // movie's.
    EXPECT_GE(platform::HeadlessDisplay::PresentCount() - shownBefore, 5);
    const auto frame = platform::HeadlessDisplay::LastFrame();
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(frame->width, 640u);
    EXPECT_NE(frame->Pixel(320, 240), 0u);
}

TEST_F(MovieWindowTest, TheMessageAndItsHook) {
    EXPECT_EQ(window_.MessageId(), platform::RegisterWindowMessage("wm_playhnm_vedoraziz"));
    // The result starts at a value of its own, but the test looks at the return value alone.
    std::intptr_t result = 5;
    // Without a player nothing is handled.
    EXPECT_FALSE(window_.WindowProcHook(nullptr, platform::kWmSetCursor, 0, 0, result));
}

// A movie list at 1.5 GB, 2 GB, 4 GB and 4 GB + 1, and a movie past what its signed offsets reach,
// sparse: each named once with its size and its kind's bound, nothing played, nothing sized by it.
TEST_F(MovieWindowTest, AHugeListOrMovieIsNamedOnceAndNotPlayed) {
    std::string told;
    const platform::DebugSink previous =
        platform::SetDebugSink([&told](std::string_view text, platform::DebugKind kind) {
            if (kind == platform::DebugKind::Warning)
                told += text;
        });
    // Starts the measurement here, so that memory used by earlier tests does not count against the
    // limit at the end.
    peak_memory::ResetPeak();
    for (const std::uint64_t size : peak_memory::kHugeSizes) {
        const std::string n = std::to_string(size);
        struct Row {
            std::string name;
            const platform::FileBound& bound;
            bool list;
        };
        std::vector<Row> rows = {{"Logo" + n + ".lst", platform::bounds::kMovieList, true}};
        // A movie within its bound would not be refused for its size, so the smaller sizes are
        // tried as lists alone.
        if (size > platform::bounds::kMovie.bytes)
            rows.push_back({"Movie" + n + ".hnm", platform::bounds::kMovie, false});
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            WriteText(row.name, "");
            // Growing an empty file writes no data, so on a file system with sparse files the
            // gigabytes take hardly any disk space.
            fs::resize_file(root_ / "Data" / "FMV" / row.name, size);
            const std::string path = "Data\\FMV\\" + row.name;
            told.clear();
            // Both attempts must fail, but told, cleared before the first, may hold the warning
            // once.
            for (int twice = 0; twice < 2; ++twice)
                EXPECT_FALSE(row.list ? window_.PlayList(path.c_str(), false)
                                      : window_.PlayFile(path.c_str()));
            EXPECT_EQ(told, "warning: " + platform::TooLargeWarning(path, size, row.bound) + "\n");
            fs::remove(root_ / "Data" / "FMV" / row.name);
        }
    }
    platform::SetDebugSink(previous);
    // 256 MB is far below the smallest size tried, so a buffer sized by the file would show.
    EXPECT_LT(peak_memory::PeakBytes(), 256 * peak_memory::kMegabyte);
}

} // namespace
} // namespace game_testing
