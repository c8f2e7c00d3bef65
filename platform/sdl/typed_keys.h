// Inside the SDL2 back end: the character each key press types under the player's keyboard layout. SDL
// tells a press first and then, as a separate event, the text the layout made of it (with Shift, AltGr,
// Caps Lock); the press is held until its text comes, and fed with it. Bindings stay by the key's place
// (its DirectInput code); only the character follows the layout.
#pragma once

#include <SDL.h>

#include <cstdint>

namespace platform::sdl_window {

// A key went down: held until its text or the next other event.
void HoldKeyPress(std::uint32_t dik, Uint16 modifiers);
// Text came: the held press typed it (a single character from 0x20 to 0x7F, none with Ctrl or Alt).
void TypeHeldKey(const char* text);
// The held press fed without text (any other event came, or the batch of events ended).
void FeedHeldKey();
// Whether the right Alt key of the player's layout is AltGr (chooses characters) rather than an Alt.
bool RightAltIsAltGr();

} // namespace platform::sdl_window
