// Key numbers of the framework's key list that the game object's bindings read.
#pragma once

#include "engine/framework/key_tables.h"

inline constexpr Velkgen::KeyCode kKeyEscape = 1;
inline constexpr Velkgen::KeyCode kKeySpace = 57;
inline constexpr Velkgen::KeyCode kKeyUp = 109;
inline constexpr Velkgen::KeyCode kKeyLeft = 111;
inline constexpr Velkgen::KeyCode kKeyRight = 112;
inline constexpr Velkgen::KeyCode kKeyDown = 114;
