// The movie window: the game plays its movies on its own full-screen display. It hands the movie player
// its window, DirectDraw object, front and back surfaces, a registered message and the sound player's
// device, waits in its own loop until the movie ends, and presents each frame there: the player's frame
// pump only leaves the frame in a one-frame hand-off. Escape, space and a right click end a movie.
#pragma once

#include "game2/movie/movie_handoff.h"
#include "game2/movie/movie_list.h"
#include "game2/movie/movie_player.h"
#include "platform/display.h"
#include "platform/window.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class SoundPlayer;
struct MovieHooks;
namespace Velkgen {
class CDirectDrawWindow;
}

inline constexpr const char* kMovieMessageName = "WM_PLAYHNM_VEDORAZIZ";

class MovieWindow {
public:
    // Finds the display's front and back surfaces (in a window, the window's own) and registers the
    // message: false without a DirectDraw object, a front or a back surface.
    bool Init(Velkgen::CDirectDrawWindow* window, SoundPlayer* sound);
    // False when a key or the mouse ended the movie, or when the file, surfaces or DirectDraw object were
    // missing; true otherwise, also when the player refused the file.
    bool PlayFile(const char* path);
    // Every movie of the list, from the list's folder; the first false ends it. With loop, the list
    // starts again as long as its last movie gave true.
    bool PlayList(const char* listPath, bool loop);
    // The game's window procedure offers every message here first: true when handled, with the result.
    bool WindowProcHook(platform::WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                        std::intptr_t lParam, std::intptr_t& result);
    void Release();

    bool IsSetUp() const { return device_ != nullptr; }
    std::uint32_t MessageId() const { return messageId_; }
    bool Playing() const { return playing_; }
    // The frames presented by PlayFile so far (tests).
    int FramesPresented() const { return presented_; }
    // Called on the main thread after each frame PlayFile presents (tests); empty by default.
    void SetPresentObserver(std::function<void()> observer) { observer_ = std::move(observer); }

private:
    void Present();
    void PollInput();

    platform::DisplayDevice* device_ = nullptr;
    std::shared_ptr<platform::DisplaySurface> front_, back_;
    // Full screen the front surface flips; in a window the window presents its back surface.
    bool flips_ = false;
    platform::AudioDevice* sound_ = nullptr;
    Velkgen::CDirectDrawWindow* window_ = nullptr;
    SoundPlayer* soundPlayer_ = nullptr;
    std::uint32_t messageId_ = 0;

    std::unique_ptr<MoviePlayer> player_;
    std::atomic<bool> playing_{false}, aborted_{false};
    MovieHandOff handOff_;
    std::shared_ptr<platform::DisplaySurface> staging_;
    int presented_ = 0;
    std::function<void()> observer_;
    bool rightWasDown_ = false;
};

// The game's one movie window.
MovieWindow& TheMovieWindow();
// Fills the game's movie hooks with the movie window.
void MovieWindow_FillHooks(MovieHooks& hooks);
