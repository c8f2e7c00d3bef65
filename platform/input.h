// Keyboard and mouse shaped like DirectInput: a list of attached devices, devices that are acquired and
// unacquired and lose their input when the window loses the focus, buffered key events in DirectInput key
// codes (data bit 7 set for a key going down), and the mouse read as a state of relative motion, the wheel
// in units of 120 per notch, and four buttons.
#pragma once

#include "platform/display.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

using InputResult = std::int32_t;

constexpr InputResult InputCode(std::uint32_t code) {
    return static_cast<InputResult>(code);
}

inline constexpr InputResult kDiOk = 0;
inline constexpr InputResult kSFalse = 1;
inline constexpr InputResult kDiBufferOverflow = 1;
inline constexpr InputResult kDiErrGeneric = InputCode(0x80004005);
inline constexpr InputResult kDiErrInvalidParam = InputCode(0x80070057);
inline constexpr InputResult kDiErrOtherAppHasPrio = InputCode(0x80070005);
inline constexpr InputResult kDiErrInputLost = InputCode(0x8007001E);
inline constexpr InputResult kDiErrNotAcquired = InputCode(0x8007000C);
inline constexpr InputResult kDiErrNotBuffered = InputCode(0x80040207);

inline constexpr std::uint32_t kDiDevTypeMouse = 2;
inline constexpr std::uint32_t kDiDevTypeKeyboard = 3;
inline constexpr std::uint32_t kDiEdflAttachedOnly = 0x1;
inline constexpr std::uint32_t kDisclExclusive = 0x1;
inline constexpr std::uint32_t kDisclNonExclusive = 0x2;
inline constexpr std::uint32_t kDisclForeground = 0x4;

inline constexpr int kWheelDelta = 120;
inline constexpr int kMouseButtonCount = 4;

struct InputDeviceInstance {
    std::array<std::uint8_t, 16> guid{};
    std::uint32_t devType = 0; // the low byte is the device type
    std::string name;
};

// One buffered key event: the DirectInput key code and its data, and the character the key's press typed
// under the player's keyboard layout (what the system's own translation of the key gives, with Shift and
// AltGr; 0 for none, with Ctrl or Alt, or outside 0x20-0x7F). A release carries its press's character.
struct KeyboardEvent {
    std::uint32_t offset = 0;
    std::uint32_t data = 0; // bit 7: down
    std::uint32_t timeStamp = 0;
    std::uint32_t sequence = 0;
    char character = 0;
};

struct MouseState {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t z = 0;                                    // the wheel
    std::array<std::uint8_t, kMouseButtonCount> buttons{}; // bit 7: down; left, right, middle, fourth
};

// The attached keyboard and mouse.
InputResult EnumInputDevices(std::uint32_t flags, std::vector<InputDeviceInstance>* devices);

class InputDevice {
public:
    // A device of an instance EnumInputDevices reported.
    static InputResult Create(const InputDeviceInstance& instance, std::unique_ptr<InputDevice>* device);
    ~InputDevice();
    InputDevice(const InputDevice&) = delete;
    InputDevice& operator=(const InputDevice&) = delete;

    std::uint32_t DevType() const { return devType_; }
    InputResult SetCooperativeLevel(WindowHandle window, std::uint32_t flags);
    // The keyboard's event buffer size.
    InputResult SetBufferSize(std::uint32_t events);
    // kDiOk, kSFalse when already acquired, kDiErrOtherAppHasPrio while the window lacks the focus.
    InputResult Acquire();
    InputResult Unacquire();
    // Keyboard: takes up to *count buffered events, sets *count to how many were taken. kDiBufferOverflow
    // when events were lost since the last read; kDiErrInputLost once the focus went.
    InputResult GetDeviceData(KeyboardEvent* events, std::uint32_t* count);
    // Keyboard: 256 bytes, bit 7 set for each key down.
    InputResult GetKeyboardState(std::array<std::uint8_t, 256>* state);
    // Mouse: the motion since the last read and the buttons; a button pressed and released again since the
    // last read reads as down this once, so that no click is lost between two reads.
    InputResult GetMouseState(MouseState* state);

private:
    explicit InputDevice(std::uint32_t devType) : devType_(devType) {}
    std::uint32_t devType_;
};

// The pointer (the system's cursor) over the main window, in client coordinates: pixels of the picture
// the window shows, (0, 0) at its top-left corner, however large the window is on the screen. A point
// beyond the picture is taken to its nearest edge.
struct PointerPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const PointerPoint&) const = default;
};

// Where the pointer is; false (and nothing written) when the window is not the main window.
bool GetPointerPosition(WindowHandle window, PointerPoint* point);
// Whether the pointer reaches the mouse device as positions rather than as the hand's motion: in a window
// always, and in full screen once positions come with no motion (a tablet, a touch screen, a virtual
// machine's or a remote desktop's pointer). The device's motion is then the distance between two positions,
// and the pointer stays where they put it.
bool PointerReportsPositions();
// Whether the game turns its view with the hand now. In a window the exclusive mouse then holds the pointer
// (relative motion, with no limit at the window's edges) while the window has the focus; otherwise the
// pointer stays free to leave the window and its positions are read. Full screen always holds it.
void HoldPointerInWindow(bool held);
// Whether the pointer lies over the window (in full screen, always); false when the window is not the main
// window.
bool PointerOverWindow(WindowHandle window);
// Places the pointer at the client point (taken into the picture). The mouse device reads no motion from
// it, as it reads only what the hand does. False when the window is not the main window.
bool SetPointerPosition(WindowHandle window, PointerPoint point);
// The system cursor's display counter: show adds one, hide takes one; the cursor shows over the window
// while the counter is 0 or more. Returns the new counter. It starts at 0.
int ShowCursor(bool show);

// The character a key gives on a US keyboard, unshifted or with Shift; 0 for none.
char UsLayoutCharacter(std::uint32_t dik, bool shifted);

// The shape of the system cursor: the window's own (what it shows unless told otherwise) or the
// system's standard arrow, which boxes over the game set.
enum class SystemCursor { Window, Arrow };
// Makes the shape current and returns the one that was.
SystemCursor SetSystemCursor(SystemCursor cursor);

} // namespace platform
