/*
 * Plays movie files on the game's own display and takes over the main loop while one runs. Init
 * must first find a front and a back surface; PlayFile then opens a movie, starts a MoviePlayer
 * and loops until the player has ended. The player's threads reach WindowProcHook through
 * g_playingWindow and leave frames in handOff_, while the loop takes them out, presents them and
 * polls keyboard and mouse. playing_ and aborted_ are atomic because both sides use them. PlayList
 * feeds PlayFile the names of a text list, and the hooks at the end route the game's calls to one
 * shared window.
 */
#include "game2/core/movie_window.h"

#include "game2/core/data_file.h"
#include "game2/core/game.h"
#include "game2/core/game_hooks.h"
#include "game2/core/mb_string.h"
#include "game2/movie/movie_codes.h"
#include "game2/movie/movie_header.h"
#include "game2/movie/movie_settings.h"
#include "game2/sound/sound_hooks.h"
#include "game2/sound/sound_player.h"

#include "engine/framework/direct_draw.h"
#include "engine/framework/direct_draw_window.h"
#include "engine/framework/direct_input.h"
#include "platform/debug_sink.h"
#include "platform/file.h"
#include "platform/input.h"
#include "platform/paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// DirectInput codes of the keys that end a movie, and the virtual keys they stand for.
constexpr std::uint32_t kDirectInputEscape = 0x01, kDirectInputSpace = 0x39;
constexpr std::uintptr_t kVirtualEscape = 27, kVirtualSpace = 32;

} // namespace

namespace {

// The window whose movie plays: the player calls its procedure from its threads.
std::atomic<MovieWindow*> g_playingWindow{nullptr};

} // namespace

// Built on the first call and shared by every hook, so surfaces found by the setup hook are there
// when a movie is played later.
MovieWindow& TheMovieWindow() {
    static MovieWindow window;
    return window;
}

// Works in two passes: first it looks for a flip chain, then, when there is none and a window is
// given, it falls back to the primary surface and the window's back surface. The old surfaces are
// dropped first, so a second call cannot mix them with new ones.
bool MovieWindow::Init(Velkgen::CDirectDrawWindow* window, SoundPlayer* sound) {
    window_ = window;
    soundPlayer_ = sound;
    front_.reset();
    back_.reset();
    sound_ = nullptr;
    device_ = Velkgen::CDirectDraw::DirectDrawObject();
    if (device_ == nullptr)
        return false;
    const platform::DisplayResult r = device_->EnumSurfaces(
        platform::kDdEnumSurfacesAll | platform::kDdEnumSurfacesDoesExist,
        [this](const std::shared_ptr<platform::DisplaySurface>& surface,
               const platform::DDSurfaceDesc& desc) {
            // The caps field counts only when the description's flags say it is filled in.
            if ((desc.flags & platform::kDdsdCaps) != 0 && (desc.caps.caps & platform::kDdsCapsFlip) != 0) {
                if ((desc.caps.caps & platform::kDdsCapsFrontBuffer) != 0)
                    front_ = surface;
                else if ((desc.caps.caps & platform::kDdsCapsBackBuffer) != 0)
                    back_ = surface;
            }
            // True goes on with the enumeration; the front and the back surface arrive in separate
            // calls.
            return true;
        });
    flips_ = front_ != nullptr && back_ != nullptr;
    // In a window the movies play in it as full screen: drawn on the window's back surface, which the
    // window presents.
    if (r == platform::kDdOk && !flips_ && window != nullptr) {
        // Half a flip chain may have been found; it is dropped so that front_ and back_ come from
        // the same source.
        front_.reset();
        back_.reset();
        device_->EnumSurfaces(platform::kDdEnumSurfacesAll | platform::kDdEnumSurfacesDoesExist,
                              [this](const std::shared_ptr<platform::DisplaySurface>& surface,
                                     const platform::DDSurfaceDesc& desc) {
                                  if ((desc.flags & platform::kDdsdCaps) != 0 &&
                                      (desc.caps.caps & platform::kDdsCapsPrimarySurface) != 0)
                                      front_ = surface;
                                  return true;
                              });
        back_ = Velkgen::CDirectDrawWindow::BackSurface().SharedSurface();
    }
    if (r != platform::kDdOk || front_ == nullptr || back_ == nullptr) {
        // A null device_ marks the window as not set up: IsSetUp gives false and PlayFile refuses,
        // even if one surface was found.
        device_ = nullptr;
        return false;
    }
    // Sound is optional: without a player sound_ stays null and PlayFile turns the movie's sound
    // off.
    if (soundPlayer_ != nullptr)
        sound_ = soundPlayer_->Device();
    messageId_ = platform::RegisterWindowMessage(kMovieMessageName);
    return true;
}

// Shows the one frame waiting in handOff_: copies it to the staging surface, from there to the
// middle of the back surface, then flips or lets the window present. Called by PlayFile's loop,
// which has already checked that window_ is not null.
void MovieWindow::Present() {
    if (!handOff_.Filled())
        return;
    MoviePlayer* player = player_.get();
    if (player != nullptr && back_ != nullptr) {
        // Made at the first frame, when the frame's size is known, and kept for the rest of the
        // movie; PlayFile drops it before the next, whose size may differ.
        if (staging_ == nullptr) {
            platform::DDSurfaceDesc back;
            back_->GetSurfaceDesc(&back);
            platform::DDSurfaceDesc desc;
            desc.flags = platform::kDdsdCaps | platform::kDdsdWidth | platform::kDdsdHeight |
                         platform::kDdsdPixelFormat;
            desc.width = static_cast<std::uint32_t>(handOff_.Width());
            desc.height = static_cast<std::uint32_t>(handOff_.Height());
            // BltFast copies without converting, so the staging surface takes the back surface's
            // pixel format.
            desc.pixelFormat = back.pixelFormat;
            desc.caps.caps = platform::kDdsCapsOffscreenPlain | platform::kDdsCapsSystemMemory;
            device_->CreateSurface(desc, &staging_);
        }
        const platform::DisplayRect& client = player->Display().ClientRect();
        const platform::DisplayRect& movie = player->Display().MovieRect();
        // Half the spare space goes on each side: with a client area from 0 to 640 and a movie 320
        // wide, x is 160.
        const std::int32_t x = client.left + (client.right - movie.right) / 2;
        const std::int32_t y = client.top + (client.bottom - movie.bottom) / 2;
        // A movie larger than the client area gives a negative x or y, which would turn into a
        // huge unsigned position below; such a frame is not drawn, but it is still released.
        if (staging_ != nullptr && x >= 0 && y >= 0 && handOff_.CopyTo(*staging_)) {
            // A frame that does not start at the corner leaves a border uncovered. The whole back
            // surface is filled first, or old contents would show around the movie.
            if (x != 0 || y != 0) {
                platform::DDBltFx fx;
                back_->Blt(nullptr, nullptr, nullptr, platform::kDdBltColorFill | platform::kDdBltWait, &fx);
            }
            back_->BltFast(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), staging_.get(),
                           nullptr, platform::kDdBltFastWait);
            if (flips_)
                front_->Flip(nullptr, platform::kDdFlipWait);
            else
                window_->Flip();
            ++presented_;
            if (observer_)
                observer_();
        }
    }
    // Reached whether or not the frame was drawn. PlayFile's loop goes on while the hand-off is
    // filled, so a frame kept here would be presented again and again and the movie would never
    // end.
    handOff_.Release();
}

// Turns DirectInput state into the window messages that WindowProcHook knows and calls it
// directly, without the message queue. Called once for each pass of PlayFile's loop that has no
// frame to present.
void MovieWindow::PollInput() {
    std::intptr_t result = 0;
    const platform::WindowHandle window = window_ != nullptr ? window_->window : nullptr;
    if (auto& keyboard = Velkgen::KeyboardDevice().device; keyboard != nullptr) {
        platform::KeyboardEvent events[16];
        // Goes in as the room in events and comes back as the number of events read.
        std::uint32_t count = 16;
        if (keyboard->GetDeviceData(events, &count) >= 0)
            for (std::uint32_t i = 0; i < count; ++i) {
                // Bit 0x80 marks a key going down; only releases are passed on, as key-up
                // messages.
                if ((events[i].data & 0x80) != 0)
                    continue;
                // Other keys are moved above 0xFF so that none can pass for a virtual key: the
                // DirectInput code 0x1B is 27, the same number as the virtual Escape, but becomes
                // 0x11B and does not end the movie.
                const std::uintptr_t key = events[i].offset == kDirectInputEscape  ? kVirtualEscape
                                           : events[i].offset == kDirectInputSpace ? kVirtualSpace
                                                                                   : 0x100 + events[i].offset;
                WindowProcHook(window, platform::kWmKeyUp, key, 0, result);
            }
    }
    if (auto& mouse = Velkgen::MouseDevice().device; mouse != nullptr) {
        platform::MouseState state;
        if (mouse->GetMouseState(&state) >= 0) {
            const bool down = (state.buttons[1] & 0x80) != 0;
            // The mouse gives a state and not events, so a release is a poll with the button up
            // after one with it down. PlayFile clears rightWasDown_, so a press seen during an
            // earlier movie does not count.
            if (rightWasDown_ && !down)
                WindowProcHook(window, platform::kWmRButtonUp, 0, 0, result);
            rightWasDown_ = down;
        }
    }
}

// Checks the file through DataFile, opens it again as a plain stream for the player, then runs the
// movie to its end on the calling thread. The stream stays owned here and is closed after the
// player is gone.
bool MovieWindow::PlayFile(const char* path) {
    if (window_ == nullptr || path == nullptr)
        return false;
    DataFile data;
    MbString opened;
    // A movie the game plays that is not there, or too large, is named; it is passed over.
    if (!data.Open(path, DataFile::OpenRead, platform::bounds::kMovie)) {
        // EFBIG means the file exists but is over the bound, so the check for a missing file does
        // not apply.
        if (data.OpenError() != EFBIG)
            DataFile_CheckNeeded("movie", path);
        return false;
    }
    // The path DataFile really opened is what gets resolved to a host path, not the one passed in.
    if (!data.GetPath(opened) || device_ == nullptr || front_ == nullptr || back_ == nullptr)
        return false;
    const std::optional<std::string> host = platform::ResolveDataPath(opened.GetText());
    data.Close();
    // Opened again as the checked file was: a pipe or a device put in its place meanwhile is never opened,
    // and one grown past the bound is not played.
    const int descriptor = host ? platform::OpenRegularFile(*host, platform::FileMode::Read) : -1;
    struct stat info {};
    // info is read only after fstat has succeeded; the order of the two tests matters.
    if (descriptor >= 0 && (fstat(descriptor, &info) != 0 ||
                            static_cast<std::uint64_t>(info.st_size) > platform::bounds::kMovie.bytes)) {
        close(descriptor);
        return false;
    }
    // On success the stream owns the descriptor and fclose closes both; on failure the descriptor
    // is still ours and is closed below.
    std::FILE* file = descriptor >= 0 ? fdopen(descriptor, "rb") : nullptr;
    if (file == nullptr) {
        if (descriptor >= 0)
            close(descriptor);
        return false;
    }
    // A header that claims more than the file holds is named; the movie plays what there is.
    std::uint8_t header[kMovieHeaderSize] = {};
    if (std::fread(header, 1, sizeof header, file) == sizeof header && std::fseek(file, 0, SEEK_END) == 0)
        if (const long size = std::ftell(file); size >= 0)
            if (const std::string damage = MovieDescribeDamage(header, static_cast<std::uint64_t>(size));
                !damage.empty())
                DataFile_WarnDamaged("movie", path, damage);
    // The size check has moved to the end of the file; the player is handed the stream at its
    // start.
    std::rewind(file);

    MovieSettings settings(true);
    settings.playSound = sound_ != nullptr ? 1 : 0;
    settings.dropLateFrames = 0;
    settings.reserved6 = 1;
    settings.fullScreen = 1;
    MoviePlayParams params;
    params.windowLongIndex = -21;
    params.window = window_->window;
    params.messageId = messageId_;
    params.directDraw = device_;
    params.front = front_;
    params.back = back_;
    params.directSound = sound_;
    // Captures nothing, so it finds the window through g_playingWindow; with no window playing it
    // answers 0.
    params.procedure = [](platform::WindowHandle w, std::uint32_t m, std::uintptr_t wParam,
                          std::intptr_t lParam) -> std::intptr_t {
        std::intptr_t result = 0;
        if (MovieWindow* playing = g_playingWindow.load(); playing != nullptr)
            playing->WindowProcHook(w, m, wParam, lParam, result);
        return result;
    };

    // Set before Play, since the player's threads may send the end notice before Play returns.
    // Setting it afterwards could overwrite that notice and leave the loop below waiting forever.
    playing_ = true;
    aborted_ = false;
    rightWasDown_ = false;
    handOff_.Release();
    staging_.reset();
    player_ = std::make_unique<MoviePlayer>();
    player_->SetSettings(&settings);
    g_playingWindow = this;
    // A movie that cannot be played is passed over, named.
    const int played = player_->Play(file, &params);
    if (const int r = played; r != kMovieOk) {
        // Skips waiting for an end notice but still runs the clean-up below. aborted_ stays false,
        // so the caller gets true and a list goes on with its next movie.
        playing_ = false;
        platform::OutputDebugString("Warning: movie " + std::string(path) +
                                        " cannot be played: " + MovieDescribeCode(r, header) + "\n",
                                    platform::DebugKind::Warning);
    }
    // The end notice may arrive while the last frame is still waiting, so the loop also needs an
    // empty hand-off before it stops.
    while (playing_ || handOff_.Filled()) {
        // Frames come before input and messages, and each pass handles one message at most, so a
        // full queue cannot hold up the picture.
        if (handOff_.Filled()) {
            Present();
            continue;
        }
        PollInput();
        if (platform::PeekMessage()) {
            platform::WindowMessage message;
            // GetMessage gives false for the quit message, whose wParam is the exit code.
            if (platform::GetMessage(&message))
                platform::DispatchMessage(message);
            else
                GameTerminate(static_cast<std::int32_t>(message.wParam));
            continue;
        }
        platform::Event* waits[1] = {&handOff_.FilledEvent()};
        // Wakes at once for a new frame; the short timeout brings the loop back to input and
        // messages when none comes.
        platform::WaitForAny(waits, 0.01);
    }
    // A movie cut short ends early, as if it had no more to show: named with what it held.
    const std::uint32_t frames = player_->Header().frameCount, decoded = player_->FramesDecoded();
    if (played == kMovieOk && !aborted_ && decoded < frames)
        platform::OutputDebugString("Warning: movie " + std::string(path) + " is cut short: it holds " +
                                        std::to_string(decoded) + " of its " + std::to_string(frames) +
                                        " frames\n",
                                    platform::DebugKind::Warning);
    player_->Close();
    player_.reset();
    g_playingWindow = nullptr;
    staging_.reset();
    handOff_.Release();
    std::fclose(file);
    return !aborted_;
}

namespace {

// Refuses control bytes, 0x7F and the characters Windows forbids in names, but lets backslash and
// colon through, so a name may hold a folder. The cast matters: where char is signed, bytes from
// 0x80 up, as in double-byte text, would be negative and count as control bytes.
bool IsFileName(const std::string& name) {
    for (const char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F || std::strchr("<>\"|?*", c) != nullptr)
            return false;
    return true;
}

// The list's movies; a line that is no file name is not opened, and the first is told.
std::vector<std::string> MovieNames(const char* listPath, const std::string& text) {
    std::vector<std::string> names;
    std::size_t line = 0, badLines = 0, firstBad = 0;
    for (std::size_t at = 0; at < text.size(); ++line) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        bool bad = false;
        // One line may give several names; the good ones are kept even when another on the same
        // line is bad.
        for (std::string& name : ParseMovieList(text.substr(at, end - at))) {
            if (IsFileName(name))
                names.push_back(std::move(name));
            else
                bad = true;
        }
        if (bad && badLines++ == 0)
            firstBad = line + 1;
        // At the last line without a newline this steps past the size and ends the loop.
        at = end + 1;
    }
    if (badLines > 0)
        DataFile_WarnDamaged("movie list", listPath,
                             "line " + std::to_string(firstBad) + " is not a file name (" +
                                 std::to_string(badLines) + (badLines == 1 ? " line" : " lines") +
                                 " passed over)");
    else if (names.empty())
        DataFile_WarnDamaged("movie list", listPath, "it names no movie");
    return names;
}

} // namespace

// Reads the list afresh on each round, so with loop a changed list takes effect at the next start.
bool MovieWindow::PlayList(const char* listPath, bool loop) {
    const std::string list = listPath != nullptr ? listPath : "";
    const auto slash = list.rfind('\\');
    // "data\\movie\\list.txt" gives the folder "data\\movie"; JoinPath puts the backslash back. A
    // list path without a backslash gives an empty folder, and names are then used as they stand.
    const MbString folder(slash == std::string::npos ? "" : list.substr(0, slash).c_str());
    while (true) {
        DataFile file;
        if (!file.Open(listPath, DataFile::OpenRead | DataFile::OpenText, platform::bounds::kMovieList)) {
            if (file.OpenError() != EFBIG)
                DataFile_CheckNeeded("movie list", listPath);
            return false;
        }
        std::string text;
        MbString line;
        while (file.ReadLine(line, -1)) {
            text += line.GetText();
            text += '\n';
        }
        file.Close();
        bool last = true;
        for (const std::string& name : MovieNames(listPath, text)) {
            const MbString movie = folder.JoinPath(name.c_str());
            // A name the disc lacks (a list cut inside a name) would end the list unseen.
            if (DataFile probe; !probe.Open(movie.GetText(), DataFile::OpenRead)) {
                DataFile_WarnDamaged("movie list", listPath,
                                     "it names " + std::string(movie.GetText()) + ", which is not there");
                return false;
            }
            // False here means an abort or a file that could not be opened, and ends the list; a
            // movie the player refused gives true and the next one follows.
            last = PlayFile(movie.GetText());
            if (!last)
                return false;
        }
        if (!loop || !last)
            return true;
    }
}

// Serves three callers: the player's threads with movie notices, PollInput with keys and clicks,
// and the game's message hook. Without a player it gives false, so the message is left to the
// caller.
bool MovieWindow::WindowProcHook(platform::WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                                 std::intptr_t lParam, std::intptr_t& result) {
    result = 0;
    MoviePlayer* player = player_.get();
    if (player == nullptr)
        return false;
    // The message hook passes no window, and PollInput may not have one either.
    if (window == nullptr && window_ != nullptr)
        window = window_->window;
    // An id of 0 means no message was registered; without the second test an ordinary message 0
    // would be taken for a notice.
    if (message == messageId_ && messageId_ != 0) {
        const auto* notice = reinterpret_cast<const MovieNotice*>(lParam);
        if (wParam == kMovieNoticeFrame && notice != nullptr && notice->front != nullptr &&
            notice->frame != nullptr) {
            // Only the copy happens here, on the pump's thread; the main loop presents it.
            handOff_.Put(*notice->frame, *player->VideoStop());
        } else if (wParam == kMovieNoticeEnd) {
            // Ends PlayFile's loop once the hand-off is empty too.
            playing_ = false;
        }
        return true;
    }
    switch (message) {
    case platform::kWmMove:
    case platform::kWmSize:
        platform::ShowCursor(false);
        player->Display().OnMove(window);
        return true;
    case platform::kWmClose:
        player->Stop();
        GameTerminate(0);
    case platform::kWmSetCursor:
        // A result of 1 tells Windows the cursor is dealt with, so it does not set one of its own
        // over the movie.
        result = 1;
        return true;
    case platform::kWmKeyUp:
        if (wParam == kVirtualEscape || wParam == kVirtualSpace) {
            // Set before Stop, so that PlayFile already sees the abort when the player's end
            // reaches its loop. playing_ is left alone here; the end notice clears it.
            aborted_ = true;
            player->Stop();
        }
        return true;
    case platform::kWmRButtonUp:
        aborted_ = true;
        player->Stop();
        result = platform::DefWindowProc(window, message, wParam, lParam);
        return true;
    default:
        result = platform::DefWindowProc(window, message, wParam, lParam);
        return true;
    }
}

void MovieWindow::Release() {
    if (player_ != nullptr) {
        player_->Close();
        player_.reset();
    }
}

// The results of PlayFile and PlayList are dropped here, so the game is not told whether a movie
// was ended early, and lists are played once.
void MovieWindow_FillHooks(MovieHooks& hooks) {
    hooks.setup = [](Game& game) { TheMovieWindow().Init(game.display.get(), TheSoundPlayer()); };
    hooks.release = [] { TheMovieWindow().Release(); };
    hooks.play = [](const char* path) { TheMovieWindow().PlayFile(path); };
    hooks.playList = [](const char* path) { TheMovieWindow().PlayList(path, false); };
    hooks.handleMessage = [](std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam,
                             std::intptr_t& result) {
        return TheMovieWindow().WindowProcHook(nullptr, message, wParam, lParam, result);
    };
}
