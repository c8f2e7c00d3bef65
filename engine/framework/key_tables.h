// The engine's key numbers: their names, their DirectInput and virtual-key codes, the reverse tables from
// device codes, the switch between the two code sets, and the key state the per-pass dispatch writes.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>

namespace Velkgen {

// 1 to 123; 0 is no key.
using KeyCode = std::int32_t;

inline constexpr int kKeyCodeCount = 124;
inline constexpr int kDeviceCodeCount = 256;
inline constexpr std::int32_t kNoVirtualKey = 0xFF;

using KeyTable = std::array<std::int32_t, kKeyCodeCount>;
using ReverseKeyTable = std::array<std::int32_t, kDeviceCodeCount>;

extern const KeyTable KeyToDIK;
extern const KeyTable KeyToVirtualKey;
// Built from the forward tables: a later key overwrites an earlier one with the same code.
extern const ReverseKeyTable DIKToKey;
extern const ReverseKeyTable VirtualKeyToKey;

enum KeyCodeSet : std::int32_t { kVirtualKeyCodes = 0, kDirectInputCodes = 1 };

// Mode 0: virtual keys, mode 1: DirectInput codes; any other value changes nothing.
void SelectKeyCodeSet(std::int32_t mode);
std::int32_t KeyCodeSetMode();
const KeyTable& CurrentKeyTable();
const ReverseKeyTable& CurrentReverseKeyTable();

// 1 while the key of that device code is down.
extern std::array<std::uint8_t, kDeviceCodeCount> KeyState;

// Whether key number k is down in the current code set.
bool IsKeyDown(KeyCode key);

// The name of a key number ("" for none) and the key number of a name (0 for none).
const std::map<KeyCode, std::string>& KeyNames();
const std::map<std::string, KeyCode>& KeyNumbers();
std::string KeyName(KeyCode key);
KeyCode KeyNumber(const std::string& name);

} // namespace Velkgen
