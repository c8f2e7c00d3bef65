// The movie player on any file: opened and started on the headless display and sound device with the
// built-in codec, the threads let run on the virtual clock until the movie ends, then closed. Whatever
// the bytes, the play either refuses them at once or ends (state 2 or 5) and closes with every thread
// joined.
#include "game2/movie/movie_codes.h"
#include "game2/movie/movie_header.h"
#include "game2/movie/movie_player.h"

#include "engine/media/codec_binding.h"
#include "platform/audio.h"
#include "platform/backend.h"
#include "platform/display.h"
#include "platform/threads.h"
#include "plugins/codec/codec.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

std::intptr_t IgnoreNotices(platform::WindowHandle, std::uint32_t, std::uintptr_t, std::intptr_t) {
    return 0;
}

// The headless display's flip chain and sound device, made once.
struct Outputs {
    std::shared_ptr<platform::DisplayDevice> device;
    std::shared_ptr<platform::DisplaySurface> front, back;
    std::unique_ptr<platform::AudioDevice> sound;
    int window = 0;

    Outputs() {
        setenv("VELKGEN_BACKEND", "headless", 1);
        platform::SelectedBackend();
        Velkgen::Codec_RegisterBuiltIn();
        if (platform::DirectDrawCreate(nullptr, &device) != platform::kDdOk ||
            device->SetCooperativeLevel(&window, platform::kDdsclExclusive | platform::kDdsclFullscreen) !=
                platform::kDdOk ||
            device->SetDisplayMode(640, 480, 16, 0, 0) != platform::kDdOk)
            std::abort();
        platform::DDSurfaceDesc desc;
        desc.flags = platform::kDdsdCaps | platform::kDdsdBackBufferCount;
        desc.backBufferCount = 1;
        desc.caps.caps =
            platform::kDdsCapsPrimarySurface | platform::kDdsCapsFlip | platform::kDdsCapsComplex;
        if (device->CreateSurface(desc, &front) != platform::kDdOk ||
            front->GetAttachedSurface({platform::kDdsCapsBackBuffer, 0}, &back) != platform::kDdOk ||
            platform::CreateAudioDevice(nullptr, &sound) != platform::kDsOk)
            std::abort();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Outputs& outputs = *new Outputs;
    // The header's checks come first in the player too; only what passes them gets a file and threads.
    MovieHeaderInfo info;
    if (size < kMovieHeaderSize || MovieCheckHeader(data, info) != kMovieOk)
        return 0;
    std::FILE* file = std::tmpfile();
    if (file == nullptr)
        return 0;
    if (size > 0)
        std::fwrite(data, 1, size, file);
    std::rewind(file);
    {
        MovieSettings settings(true);
        settings.fullScreen = 1;
        settings.playSound = 1;
        settings.dropLateFrames = 1;
        settings.reserved6 = 1;
        MoviePlayer player;
        player.SetSettings(&settings);
        MoviePlayParams params;
        params.window = &outputs.window;
        params.messageId = 0xC123;
        params.directDraw = outputs.device.get();
        params.front = outputs.front;
        params.back = outputs.back;
        params.directSound = outputs.sound.get();
        params.procedure = &IgnoreNotices;
        if (player.Play(file, &params) == kMovieOk) {
            // Every movie ends: a long one is stopped after a minute of virtual time.
            if (player.PlayDone() == nullptr)
                std::abort();
            if (!platform::WaitForEvent(*player.PlayDone(), 60.0))
                player.Stop();
            if (!platform::WaitForEvent(*player.PlayDone(), 0.0))
                std::abort();
            if (player.State() != kMovieEnded && player.State() != kMovieFailed)
                std::abort();
        }
        player.Close();
    }
    Velkgen::HnmPI_Unload();
    std::fclose(file);
    return 0;
}
