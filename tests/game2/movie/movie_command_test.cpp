// The hnm command's movie mode: PPM frames and a WAV make a movie the player plays with its sound.
#include "movie_fixture.h"

#include "game2/movie/movie_codes.h"
#include "tools/apc/wav_writer.h"
#include "tools/hnm/picture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace movie_test {
namespace {

namespace fs = std::filesystem;

// The command takes the output, then the sound, then the pictures in the order named. Each picture
// codes its number in its colour, so the numbers read back at the end show that order was kept.
// The process id in the folder's name keeps two runs at once apart.
TEST_F(MovieTest, TheMovieCommandWritesAPlayableMovie) {
    const fs::path dir = fs::temp_directory_path() / ("movie_command_" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::string command = std::string(VELK_HNM_PATH) + " movie --fps 15 " + (dir / "out.hnm").string() + " " +
                          (dir / "sound.wav").string();
    for (int n = 0; n < 4; ++n) {
        const fs::path ppm = dir / ("f" + std::to_string(n) + ".ppm");
        HnmTool::WritePpm(ppm.string(), NumberedPicture(n, 512, 16));
        command += " " + ppm.string();
    }
    apc_tool::PcmSound pcm;
    pcm.rate = 22050;
    pcm.channels = 2;
    // Three seconds of stereo, 22050 * 2 * 3 = 132300 samples, beside four pictures that last 4 /
    // 15 or about 0.27 seconds: the sound runs well past the last picture.
    pcm.samples.assign(22050 * 2 * 3, 100);
    const std::vector<std::uint8_t> wav = apc_tool::WriteWav(pcm);
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // WAV before the command opens it.
    std::ofstream(dir / "sound.wav", std::ios::binary)
        .write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
    ASSERT_EQ(std::system((command + " > /dev/null").c_str()), 0) << command;

    std::ifstream in(dir / "out.hnm", std::ios::binary);
    const Bytes movie((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fs::remove_all(dir);
    ASSERT_GT(movie.size(), 64u);
    EXPECT_EQ(movie[6], 0xA0);
    const Played played = PlayToEnd(movie, true);
    EXPECT_EQ(played.play, kMovieOk);
    EXPECT_TRUE(played.done);
    EXPECT_EQ(played.state, kMovieEnded);
    EXPECT_FLOAT_EQ(played.frameRate, 15.0f);
    std::vector<int> numbers;
    for (const Notice& n : played.frames)
        numbers.push_back(n.frame);
    EXPECT_EQ(numbers, (std::vector<int>{0, 1, 2, 3}));
}

} // namespace
} // namespace movie_test
