// The built-in video codec: the plug-in the codec binding loads by name, decoding HNM6 frames of the
// size and depth it was started for.
#pragma once

namespace Velkgen {

// Makes the codec loadable under every name the binding asks for ("QD6_512x16.DLL", "QD6_512.DLL", and
// so on for each width). Programs call it once at start.
void Codec_RegisterBuiltIn();

} // namespace Velkgen
