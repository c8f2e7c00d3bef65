// The built-in sprite blitter: the plug-in the sprite library binds by name ("blit_p6.dll" and
// "blit_p5.dll"), drawing the banks that the library's encoder writes onto 16-bit destinations.
#pragma once

namespace Velkgen {

// Makes the blitter loadable under both names. Programs call it once at start.
void Blitter_RegisterBuiltIn();

} // namespace Velkgen
