// Inside the SDL2 back end: the main window, for the display to present into.
#pragma once

#include <SDL.h>

namespace platform::sdl_window {

// The main window while it exists, else null.
SDL_Window* MainWindow();
// The DirectInput key code of an SDL scancode; 0 for none.
int DirectInputCodeOf(SDL_Scancode scancode);
// Called just before the main window is destroyed, so that what presents into it lets go of it first.
void SetDestroyListener(void (*listener)());
// Relative mouse mode off, the window system's pointer left where it is.
void LeaveRelativeMouse();
// Called as the game's arrow comes to the picture or leaves it (the focus or the pointer came or went),
// after the system's arrow is set for it.
void SetArrowListener(void (*listener)(bool shown));
// Called as the main window's size changes, for the picture to be drawn again at the new size.
void SetResizeListener(void (*listener)());
// The pointer lies over the main window, as the window system has it (always full screen, or held by the
// game); true without a window.
bool PointerOverWindow();
// The game's arrow belongs on the picture: the main window has the keyboard's focus (as far as the game
// has heard) and the pointer lies over it.
bool ArrowShown();
// Whether the window system asked for the window's picture again since the last call (the window exposed,
// shown, moved, sized, taken to another screen): a picture that has not changed is shown again then only.
bool TakeRedrawAsked();
// SDL has just read the window system's events into its queue (the display waited for them, or presented):
// the main window's next pump takes them from there without reading the connection again.
void EventsRead();
// The display waited for the window system and nothing came (WaitForEvents): what SDL read last is still
// the news, and the main window's next pump may take it as a reading of its own (see window_sdl.cpp).
void NothingCame();
// The display made a renderer for the main window.
void RendererMade();
// The size of the picture the display shows in the main window: the pixels client coordinates count in.
void SetPictureSize(int width, int height);

} // namespace platform::sdl_window
