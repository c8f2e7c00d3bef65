// Keyboard and mouse through the DirectInput-shaped platform layer, polled once per scheduler pass by
// DXDispatch, which also empties the message queue.
#pragma once

#include "engine/framework/callback.h"
#include "engine/framework/scheduler.h"
#include "platform/input.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Velkgen {

struct KeyEvent {};
struct MouseEvent {};

using KeyCallbackHolder = CallbackHolder<KeyEvent>;
using MouseCallbackHolder = CallbackHolder<MouseEvent>;

// The games' input callbacks; a callback reads the input state below.
extern KeyCallbackHolder KeyDownCallback;
extern KeyCallbackHolder KeyUpCallback;
extern MouseCallbackHolder MouseMoveCallback;
extern MouseCallbackHolder MouseButtonDownCallback;
extern MouseCallbackHolder MouseButtonUpCallback;

struct MouseMotion {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t wheel = 0;
};

// The input state; the key state is in key_tables.h.
extern std::int32_t LastKey;  // device code of the last key event
extern char LastKeyCharacter; // what the last key event's press typed (0 none)
extern MouseMotion MouseMove;
extern std::int32_t MouseButtons;         // bit i: button i down
extern std::int32_t PreviousMouseButtons; // the previous poll's buttons
extern std::int32_t LastMouseButton;      // mask of the button whose change is reported

using DeviceInstanceList = std::vector<platform::InputDeviceInstance>;

class CDirectInput {
public:
    // The attached devices, listed at the first call of the run.
    static DeviceInstanceList::iterator DriverBegin();
    static DeviceInstanceList::iterator DevicesEnd();
};

// The counted set-up of the DirectInput layer.
class CDirectInputInit {
public:
    CDirectInputInit();
    ~CDirectInputInit();
    CDirectInputInit(const CDirectInputInit&) = delete;
    CDirectInputInit& operator=(const CDirectInputInit&) = delete;
};

class CDirectInputDevice {
public:
    // Throws CDirectInputException ("CDirectInputDevice::Driver") when the device cannot be made.
    void Driver(const platform::InputDeviceInstance& instance);
    void Release();

    std::unique_ptr<platform::InputDevice> device;
};

CDirectInputDevice& KeyboardDevice();
CDirectInputDevice& MouseDevice();

// The per-pass dispatch: input while the current DirectDraw window is active, then the message pump; the
// quit message ends the program through CApplication::Terminate.
void DXDispatch(TimedEvent* event);

// Reads the key state from the keyboard, for when its events cannot tell it: after an overflow, and on
// activation (keys released while the window was in the background).
void RefreshKeyState();

// The character the last key event's press typed under the player's keyboard layout, with Shift and
// AltGr: from 0x20 to 0x7F, 0 for none (and with Ctrl or Alt).
char GetLastKeyChar();

// Back to no input and empty callbacks (tests).
void ResetInputState();

} // namespace Velkgen
