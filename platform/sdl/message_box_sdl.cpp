// The message box on SDL2: SDL's own box, which needs no renderer and works before the window opens.
#include "platform/debug_sink.h"
#include "platform/message_box.h"
#include "platform/sdl/window_sdl.h"
#include "platform/window.h"

#include <SDL.h>

#include <string>

namespace platform {

namespace {

Uint32 IconFlags(std::uint32_t type) {
    switch (type & kMbIconMask) {
    case kMbIconStop:
        return SDL_MESSAGEBOX_ERROR;
    case kMbIconExclamation:
        return SDL_MESSAGEBOX_WARNING;
    case kMbIconInformation:
        return SDL_MESSAGEBOX_INFORMATION;
    default:
        return 0;
    }
}

// While the box is up the pointer is free and shown, whatever the game had made of it.
class FreePointer {
public:
    FreePointer() : relative_(SDL_GetRelativeMouseMode()), shown_(SDL_ShowCursor(SDL_QUERY)) {
        SDL_SetRelativeMouseMode(SDL_FALSE);
        SDL_ShowCursor(SDL_ENABLE);
    }
    ~FreePointer() {
        SDL_ShowCursor(shown_);
        SDL_SetRelativeMouseMode(relative_);
    }
    FreePointer(const FreePointer&) = delete;
    FreePointer& operator=(const FreePointer&) = delete;

private:
    SDL_bool relative_;
    int shown_;
};

} // namespace

int sdl_message_box::Show(WindowHandle owner, std::string_view text, std::string_view caption,
                          std::uint32_t type) {
    const std::uint32_t buttonKind = type & kMbTypeMask;
    if (buttonKind != kMbOk && buttonKind != kMbYesNo) {
        OutputDebugString(MessageBoxLine(text, caption, type), DebugKind::Warning);
        return 0;
    }
    const std::string textCopy(text);
    const std::string captionCopy(caption);
    // Return takes the first button, Escape the last; SDL lists them in the order given.
    const SDL_MessageBoxButtonData ok[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, kIdOk, "OK"}};
    const SDL_MessageBoxButtonData yesNo[] = {{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, kIdYes, "Yes"},
                                              {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, kIdNo, "No"}};
    SDL_MessageBoxData box{};
    box.flags = IconFlags(type);
    box.window = IsWindow(owner) ? sdl_window::MainWindow() : nullptr;
    box.title = captionCopy.c_str();
    box.message = textCopy.c_str();
    if (buttonKind == kMbOk) {
        box.numbuttons = 1;
        box.buttons = ok;
    } else {
        box.numbuttons = 2;
        box.buttons = yesNo;
    }
    int chosen = -1;
    int shown = 0;
    {
        const FreePointer pointer;
        shown = SDL_ShowMessageBox(&box, &chosen);
    }
    if (shown != 0) {
        OutputDebugString(MessageBoxLine(text, caption, type), DebugKind::Warning);
        OutputDebugString(std::string("MessageBox could not be shown: ") + SDL_GetError() + "\n",
                          DebugKind::Warning);
        return 0;
    }
    if (chosen < 0)
        return buttonKind == kMbOk ? kIdOk : kIdNo;
    return chosen;
}

} // namespace platform
