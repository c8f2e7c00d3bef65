#include "platform/sdl/typed_keys.h"

#include "platform/sdl/window_sdl.h"
#include "platform/window_backend.h"

#include <SDL_syswm.h>

#include <cstring>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/keysym.h>
#endif

namespace platform::sdl_window {

namespace {

bool g_held = false;
std::uint32_t g_heldDik = 0;
Uint16 g_heldModifiers = 0;

// The text a key typed is a character of the game's only while no Ctrl or Alt takes the key for itself.
bool TypesText(Uint16 modifiers) {
    if ((modifiers & (KMOD_CTRL | KMOD_LALT)) != 0)
        return false;
    return (modifiers & KMOD_RALT) == 0 || RightAltIsAltGr();
}

} // namespace

void HoldKeyPress(std::uint32_t dik, Uint16 modifiers) {
    FeedHeldKey();
    g_held = true;
    g_heldDik = dik;
    g_heldModifiers = modifiers;
}

void TypeHeldKey(const char* text) {
    if (!g_held)
        return;
    g_held = false;
    char typed = 0;
    const auto code = static_cast<unsigned char>(text[0]);
    if (std::strlen(text) == 1 && code >= 0x20 && code <= 0x7F && TypesText(g_heldModifiers))
        typed = text[0];
    FeedKey(g_heldDik, true, typed);
}

void FeedHeldKey() {
    if (!g_held)
        return;
    g_held = false;
    FeedKey(g_heldDik, true, 0);
}

#if defined(SDL_VIDEO_DRIVER_X11)

bool RightAltIsAltGr() {
    // A layout whose right Alt chooses characters gives no key the right Alt's symbol.
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    SDL_Window* window = MainWindow();
    if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE ||
        info.subsystem != SDL_SYSWM_X11)
        return true;
    return XKeysymToKeycode(info.info.x11.display, XK_Alt_R) == 0;
}

#else

bool RightAltIsAltGr() {
    return true;
}

#endif

} // namespace platform::sdl_window
