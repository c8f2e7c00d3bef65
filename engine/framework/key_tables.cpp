/*
 * Translates between the program's own key numbers, key names and two sets of device codes, and
 * answers whether a key is down. One constant table is the source of it all: forward and reverse
 * code tables are computed from its columns, and the name maps are built from it on first use. A
 * selected code set decides how KeyState is indexed, so whoever fills KeyState and whoever calls
 * IsKeyDown must be working with the same set.
 */
#include "engine/framework/key_tables.h"

namespace Velkgen {

namespace {

// A row's position in the table is its key number, so inserting or moving a row renumbers the keys
// after it.
struct KeyEntry {
    const char* name;
    std::int32_t dik;
    std::int32_t virtualKey;
};

// Marks keys that have no virtual-key code in this table; their device code is still valid.
constexpr std::int32_t kNone = kNoVirtualKey;

// Indexed by key number; entry 0 is no key.
constexpr std::array<KeyEntry, kKeyCodeCount> kKeys = {{
    {"", 0, 0},
    {"escape", 0x01, 0x1B},
    {"one", 0x02, 0x31},
    {"two", 0x03, 0x32},
    {"three", 0x04, 0x33},
    {"four", 0x05, 0x34},
    {"five", 0x06, 0x35},
    {"six", 0x07, 0x36},
    {"seven", 0x08, 0x37},
    {"eight", 0x09, 0x38},
    {"nine", 0x0A, 0x39},
    {"zero", 0x0B, 0x30},
    {"minus", 0x0C, kNone},
    {"equals", 0x0D, kNone},
    {"backspace", 0x0E, 0x08},
    {"tab", 0x0F, 0x09},
    {"q", 0x10, 0x51},
    {"w", 0x11, 0x57},
    {"e", 0x12, 0x45},
    {"r", 0x13, 0x52},
    {"t", 0x14, 0x54},
    {"y", 0x15, 0x59},
    {"u", 0x16, 0x55},
    {"i", 0x17, 0x49},
    {"o", 0x18, 0x4F},
    {"p", 0x19, 0x50},
    {"leftBracket", 0x1A, kNone},
    {"rightBracket", 0x1B, kNone},
    {"enter", 0x1C, 0x0D},
    {"leftControl", 0x1D, 0xA2},
    {"a", 0x1E, 0x41},
    {"s", 0x1F, 0x53},
    {"d", 0x20, 0x44},
    {"f", 0x21, 0x46},
    {"g", 0x22, 0x47},
    {"h", 0x23, 0x48},
    {"j", 0x24, 0x4A},
    {"k", 0x25, 0x4B},
    {"l", 0x26, 0x4C},
    {"semicolon", 0x27, kNone},
    {"apostrophe", 0x28, kNone},
    {"grave", 0x29, kNone},
    {"leftShift", 0x2A, 0xA0},
    {"backslash", 0x2B, kNone},
    {"z", 0x2C, 0x5A},
    {"x", 0x2D, 0x58},
    {"c", 0x2E, 0x43},
    {"v", 0x2F, 0x56},
    {"b", 0x30, 0x42},
    {"n", 0x31, 0x4E},
    {"m", 0x32, 0x4D},
    {"comma", 0x33, kNone},
    {"period", 0x34, kNone},
    {"slash", 0x35, kNone},
    {"rightShift", 0x36, 0xA1},
    {"numpadMultiply", 0x37, 0x6A},
    {"leftAlt", 0x38, 0xA4},
    {"space", 0x39, 0x20},
    {"capital", 0x3A, 0x14},
    {"f1", 0x3B, 0x70},
    {"f2", 0x3C, 0x71},
    {"f3", 0x3D, 0x72},
    {"f4", 0x3E, 0x73},
    {"f5", 0x3F, 0x74},
    {"f6", 0x40, 0x75},
    {"f7", 0x41, 0x76},
    {"f8", 0x42, 0x77},
    {"f9", 0x43, 0x78},
    {"f10", 0x44, 0x79},
    {"numLock", 0x45, 0x90},
    {"scrollLock", 0x46, 0x91},
    {"numpadSeven", 0x47, 0x67},
    {"numpadEight", 0x48, 0x68},
    {"numpadNine", 0x49, 0x69},
    {"numpadSubtract", 0x4A, 0x6D},
    {"numpadFour", 0x4B, 0x64},
    {"numpadFive", 0x4C, 0x65},
    {"numpadSix", 0x4D, 0x66},
    {"numpadAdd", 0x4E, 0x6B},
    {"numpadOne", 0x4F, 0x61},
    {"numpadTwo", 0x50, 0x62},
    {"numpadThree", 0x51, 0x63},
    {"numpadZero", 0x52, 0x60},
    {"numapdDecimal", 0x53, 0x6E},
    {"f11", 0x57, 0x7A},
    {"f12", 0x58, 0x7B},
    {"f13", 0x64, 0x7C},
    {"f14", 0x65, 0x7D},
    {"f15", 0x66, 0x7E},
    {"kana", 0x70, kNone},
    {"convert", 0x79, kNone},
    {"noConvert", 0x7B, kNone},
    {"yen", 0x7D, kNone},
    {"numpadEquals", 0x8D, kNone},
    {"circumflex", 0x90, kNone},
    {"at", 0x91, kNone},
    {"colon", 0x92, kNone},
    {"underline", 0x93, kNone},
    {"kanji", 0x94, kNone},
    {"stop", 0x95, kNone},
    {"ax", 0x96, kNone},
    {"unlabeled", 0x97, kNone},
    {"numpadEnter", 0x9C, 0x6C},
    {"rightControl", 0x9D, 0xA3},
    {"numpadComma", 0xB3, 0x6E},
    {"numpadDivide", 0xB5, 0x6F},
    {"sysrq", 0xB7, kNone},
    {"rightAlt", 0xB8, 0xA5},
    {"home", 0xC7, 0x24},
    {"up", 0xC8, 0x26},
    {"pageUp", 0xC9, 0x21},
    {"left", 0xCB, 0x25},
    {"right", 0xCD, 0x27},
    {"end", 0xCF, 0x23},
    {"down", 0xD0, 0x28},
    {"pageDown", 0xD1, 0x22},
    {"insert", 0xD2, 0x2D},
    {"erase", 0xD3, 0x2E},
    {"leftWindows", 0xDB, 0x5B},
    {"rightWindows", 0xDC, 0x5C},
    {"appMenu", 0xDD, 0x5D},
    {"control", 0x1D, 0x11},
    {"alt", 0x38, 0x12},
    {"shift", 0x2A, 0x10},
}};

// Picks one code column, leaving the key number as the index.
constexpr KeyTable Forward(bool directInput) {
    KeyTable table{};
    for (int key = 0; key < kKeyCodeCount; ++key)
        table[key] = directInput ? kKeys[key].dik : kKeys[key].virtualKey;
    return table;
}

// Slots no key uses stay 0, the number for no key. Rows are written in ascending order, so the
// last row with a given code wins: leftControl and control share device code 0x1D, and the reverse
// lookup gives control. All rows marked kNone fall into one slot.
constexpr ReverseKeyTable Reverse(const KeyTable& forward) {
    ReverseKeyTable table{};
    for (int key = 0; key < kKeyCodeCount; ++key)
        table[forward[key] & 0xFF] = key;
    return table;
}

// The two tables and the mode are replaced together, so lookups in both directions agree on the
// code set.
struct CurrentSet {
    const KeyTable* forward;
    const ReverseKeyTable* reverse;
    std::int32_t mode;
};

} // namespace

const KeyTable KeyToDIK = Forward(true);
const KeyTable KeyToVirtualKey = Forward(false);
// Built from a fresh Forward call because KeyToDIK, being const but not constexpr, cannot be read
// in a constant expression.
const ReverseKeyTable DIKToKey = Reverse(Forward(true));
const ReverseKeyTable VirtualKeyToKey = Reverse(Forward(false));

// Indexed by device code, not by key number; nonzero means down.
std::array<std::uint8_t, kDeviceCodeCount> KeyState{};

namespace {
CurrentSet g_currentSet{&KeyToVirtualKey, &VirtualKeyToKey, kVirtualKeyCodes};
} // namespace

// An unknown mode leaves the current set in place. KeyState is not converted, so entries written
// earlier keep their old indexes.
void SelectKeyCodeSet(std::int32_t mode) {
    if (mode == kVirtualKeyCodes)
        g_currentSet = {&KeyToVirtualKey, &VirtualKeyToKey, mode};
    else if (mode == kDirectInputCodes)
        g_currentSet = {&KeyToDIK, &DIKToKey, mode};
}

std::int32_t KeyCodeSetMode() {
    return g_currentSet.mode;
}

const KeyTable& CurrentKeyTable() {
    return *g_currentSet.forward;
}

const ReverseKeyTable& CurrentReverseKeyTable() {
    return *g_currentSet.reverse;
}

bool IsKeyDown(KeyCode key) {
    // Key 0 and numbers outside the table count as not down, which also keeps the index below in
    // range.
    if (key <= 0 || key >= kKeyCodeCount)
        return false;
    // The key number goes through the selected set first: "a" reads entry 0x1E with DirectInput
    // codes and 0x41 with virtual-key codes. With DirectInput codes "control" and "leftControl"
    // read the same entry, 0x1D; with virtual-key codes they read 0x11 and 0xA2.
    return KeyState[(*g_currentSet.forward)[key] & 0xFF] != 0;
}

const std::map<KeyCode, std::string>& KeyNames() {
    static const std::map<KeyCode, std::string> names = [] {
        std::map<KeyCode, std::string> m;
        // Starts at 1 so that the empty name of entry 0 does not become a key.
        for (int key = 1; key < kKeyCodeCount; ++key)
            m.emplace(key, kKeys[key].name);
        return m;
    }();
    return names;
}

const std::map<std::string, KeyCode>& KeyNumbers() {
    static const std::map<std::string, KeyCode> numbers = [] {
        std::map<std::string, KeyCode> m;
        // Names are matched exactly, including upper and lower case. If two rows had the same
        // name, emplace would keep the first.
        for (int key = 1; key < kKeyCodeCount; ++key)
            m.emplace(kKeys[key].name, key);
        return m;
    }();
    return numbers;
}

std::string KeyName(KeyCode key) {
    const auto found = KeyNames().find(key);
    return found != KeyNames().end() ? found->second : std::string();
}

KeyCode KeyNumber(const std::string& name) {
    const auto found = KeyNumbers().find(name);
    // An unknown name gives 0, which IsKeyDown reports as not down, so the result can be passed on
    // untested.
    return found != KeyNumbers().end() ? found->second : 0;
}

} // namespace Velkgen
