// A small program for the end-to-end check: plays the movie file named on its command line, with its
// sound, through the movie library without handing it a window, so that the library opens its own window
// and presents in its own loop. It ends with 0 once the movie has played to its end.
#include "engine/framework/program.h"
#include "engine/media/codec_binding.h"
#include "game2/movie/movie_codes.h"
#include "game2/movie/movie_player.h"
#include "platform/audio.h"
#include "plugins/codec/codec.h"

#include <cstdio>
#include <memory>

// The movie library stands for the second game, whose APC decoder version it asks for.
const Velkgen::Program Velkgen::kThisProgram = Velkgen::Program::Nelom;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: movie_play MOVIE.hnm\n");
        return 2;
    }
    std::FILE* file = std::fopen(argv[1], "rb");
    if (file == nullptr) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 2;
    }
    Velkgen::Codec_RegisterBuiltIn();
    std::unique_ptr<platform::AudioDevice> device;
    if (platform::CreateAudioDevice(nullptr, &device) != platform::kDsOk) {
        std::fprintf(stderr, "no sound device\n");
        std::fclose(file);
        return 3;
    }
    MovieSettings settings(true);
    settings.playSound = 1;
    // Every frame shown, however slowly the program runs, as the game's own movie window does.
    settings.dropLateFrames = 0;
    int played = 0, state = 0;
    std::uint32_t shown = 0;
    {
        MoviePlayer player;
        player.SetSettings(&settings);
        MoviePlayParams params;
        params.directSound = device.get();
        played = player.Play(file, &params);
        state = player.State();
        shown = player.FramesShown();
        player.Close();
    }
    std::fclose(file);
    Velkgen::HnmPI_Unload();
    std::printf("played %d, state %d, %u frames shown\n", played, state, static_cast<unsigned>(shown));
    return played == kMovieOk && state == kMovieEnded && shown > 0 ? 0 : 1;
}
