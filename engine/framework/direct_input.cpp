/*
 * Turns device data into shared input state and callbacks, once per call of DXDispatch. For an
 * active window it reads the keyboard's buffered events and then the mouse's current state,
 * updating the globals before each callback because the event objects carry nothing. It then gives
 * up some processor time if the window is hidden or inactive, and finally empties the message
 * queue. The devices are single shared objects, opened by the window and reacquired here when
 * their input is lost. A counted layer holds the list of attached devices.
 */
#include "engine/framework/direct_input.h"

#include "engine/framework/application.h"
#include "engine/framework/direct_draw_window.h"
#include "engine/framework/directx_error.h"
#include "engine/framework/key_tables.h"
#include "platform/clock.h"
#include "platform/window.h"

#include <array>

namespace Velkgen {

KeyCallbackHolder KeyDownCallback;
KeyCallbackHolder KeyUpCallback;
MouseCallbackHolder MouseMoveCallback;
MouseCallbackHolder MouseButtonDownCallback;
MouseCallbackHolder MouseButtonUpCallback;

std::int32_t LastKey = 0;
char LastKeyCharacter = 0;
MouseMotion MouseMove;
std::int32_t MouseButtons = 0;
std::int32_t PreviousMouseButtons = 0;
std::int32_t LastMouseButton = 0;

namespace {

constexpr double kInactivePassYield = 0.005; // seconds
constexpr double kHiddenPassWait = 1.0 / 15; // seconds

struct DirectInputLayer {
    DeviceInstanceList devices;
    // Kept apart from the list so that a machine with no devices is not enumerated again at each
    // call.
    bool enumerated = false;
};

// The count and the pointer are constant-initialised, so a CDirectInputInit in another file may be
// constructed before this file's own statics.
int g_users = 0;
DirectInputLayer* g_layer = nullptr;
CDirectInputInit g_init;

constexpr std::uint32_t kKeyboardReads = 256;

// Acquires a device whose input was lost. False when the window no longer has the focus: the activation
// message that follows takes over.
bool Reacquire(platform::InputDevice& device, const char* context) {
    const platform::InputResult result = device.Acquire();
    if (result == platform::kDiErrOtherAppHasPrio)
        return false;
    // kSFalse means the device was already acquired, which is as good as success here.
    if (result != platform::kDiOk && result != platform::kSFalse)
        ThrowDirectInputError(context, result);
    return true;
}

bool Lost(platform::InputResult result) {
    return result == platform::kDiErrInputLost || result == platform::kDiErrNotAcquired;
}

void ReadKeyboard() {
    platform::InputDevice* device = KeyboardDevice().device.get();
    if (device == nullptr)
        return;
    std::array<platform::KeyboardEvent, kKeyboardReads> events;
    // The count goes in as the capacity and comes out as the number of events read, so it has to
    // be set again before each retry.
    std::uint32_t count = kKeyboardReads;
    platform::InputResult result = device->GetDeviceData(events.data(), &count);
    while (Lost(result)) {
        if (!Reacquire(*device, "DXDispatch, cannot acquire keyboard"))
            return;
        count = kKeyboardReads;
        result = device->GetDeviceData(events.data(), &count);
    }
    if (result == platform::kDiBufferOverflow) {
        // The events of this read are dropped; the key state is read afresh so that no key stays down.
        RefreshKeyState();
        return;
    }
    // Other keyboard failures just skip this pass and leave KeyState as it was, whereas ReadMouse
    // throws on them.
    if (result != platform::kDiOk)
        return;
    for (std::uint32_t i = 0; i < count; ++i) {
        const platform::KeyboardEvent& event = events[i];
        // Events are replayed in order, so a callback sees the keys as they stood at its own
        // event. Offset 0x1E with data 0x80 sets KeyState[0x1E] to 1 and LastKey to 0x1E, then
        // runs KeyDownCallback; with data 0 the entry is cleared and KeyUpCallback runs.
        KeyState[event.offset & 0xFF] = event.data != 0 ? 1 : 0;
        LastKey = static_cast<std::int32_t>(event.offset);
        LastKeyCharacter = event.character;
        if ((event.data & 0x80) != 0)
            KeyDownCallback(KeyEvent{});
        else
            KeyUpCallback(KeyEvent{});
    }
}

void ReadMouse() {
    platform::InputDevice* device = MouseDevice().device.get();
    if (device == nullptr)
        return;
    platform::MouseState state{};
    platform::InputResult result = device->GetMouseState(&state);
    while (Lost(result)) {
        if (!Reacquire(*device, "DXDispatch, cannot acquire mouse"))
            return;
        state = {};
        result = device->GetMouseState(&state);
    }
    if (result != platform::kDiOk)
        ThrowDirectInputError("DXDispatch, cannot get mouse device state", result);

    // Stored even when all three are zero, so that an earlier movement does not linger. The move
    // callback runs before the buttons are decoded and still sees those of the previous poll.
    MouseMove = {state.x, state.y, state.z};
    if (state.x != 0 || state.y != 0 || state.z != 0)
        MouseMoveCallback(MouseEvent{});
    // The whole mask is built before any button callback, so each callback sees the final state of
    // all buttons.
    MouseButtons = 0;
    for (int i = 0; i < platform::kMouseButtonCount; ++i) {
        if ((state.buttons[i] & 0x80) != 0)
            MouseButtons |= 1 << i;
    }
    for (int i = 0; i < platform::kMouseButtonCount; ++i) {
        const std::int32_t mask = 1 << i;
        const bool now = (MouseButtons & mask) != 0;
        const bool before = (PreviousMouseButtons & mask) != 0;
        // Only changes are reported. Going from mask 1 to mask 2, bit 0 gives a button-up with
        // LastMouseButton 1, then bit 1 gives a button-down with LastMouseButton 2.
        if (now && !before) {
            LastMouseButton = mask;
            MouseButtonDownCallback(MouseEvent{});
        } else if (!now && before) {
            LastMouseButton = mask;
            MouseButtonUpCallback(MouseEvent{});
        }
    }
    // Updated after the loop, so callbacks can compare both masks and a held button is not
    // reported again at the next poll.
    PreviousMouseButtons = MouseButtons;
}

void PumpMessages() {
    // Runs until the queue is empty. GetMessage is called only when a message is waiting, and its
    // false return marks the quit message.
    while (platform::PeekMessage()) {
        platform::WindowMessage message;
        if (!platform::GetMessage(&message)) {
            // The quit message carries the exit code it was posted with.
            CApplication application;
            application.Terminate(static_cast<int>(message.wParam));
        }
        platform::DispatchMessage(message);
    }
}

} // namespace

CDirectInputInit::CDirectInputInit() {
    // The first user creates the layer, and the destructor of the last one deletes it.
    if (g_users++ == 0)
        g_layer = new DirectInputLayer;
}

CDirectInputInit::~CDirectInputInit() {
    if (--g_users == 0) {
        delete g_layer;
        g_layer = nullptr;
    }
}

DeviceInstanceList::iterator CDirectInput::DriverBegin() {
    // Enumeration fills the vector that DevicesEnd refers to, so DriverBegin has to be called
    // first when walking the list.
    if (!g_layer->enumerated) {
        platform::EnumInputDevices(platform::kDiEdflAttachedOnly, &g_layer->devices);
        g_layer->enumerated = true;
    }
    return g_layer->devices.begin();
}

DeviceInstanceList::iterator CDirectInput::DevicesEnd() {
    return g_layer->devices.end();
}

void CDirectInputDevice::Driver(const platform::InputDeviceInstance& instance) {
    const platform::InputResult result = platform::InputDevice::Create(instance, &device);
    if (result != platform::kDiOk)
        ThrowDirectInputError("CDirectInputDevice::Driver", result);
}

void CDirectInputDevice::Release() {
    if (device != nullptr) {
        // The device is unacquired before it is destroyed. The null test makes a second call
        // harmless.
        device->Unacquire();
        device.reset();
    }
}

CDirectInputDevice& KeyboardDevice() {
    static CDirectInputDevice device;
    return device;
}

CDirectInputDevice& MouseDevice() {
    static CDirectInputDevice device;
    return device;
}

void DXDispatch(TimedEvent*) {
    const CDirectDrawWindow* window = CDirectDrawWindow::Current();
    // Activation changes arrive with the messages pumped at the end, so they affect reading from
    // the next pass on.
    if (window != nullptr && window->active) {
        ReadKeyboard();
        ReadMouse();
    }
    // Tested before the inactive case because a minimised window is usually inactive as well; it
    // should get the wait of about 67 ms, not the one of 5 ms.
    if (window != nullptr && window->minimised) {
        // Iconified or hidden: nothing is shown, so no retrace paces the passes; they come a game tick
        // apart, often enough for the sound.
        platform::YieldProcessor(kHiddenPassWait);
    } else if (window != nullptr && !window->active) {
        // Inactive: nothing is read, so the pass need not spin.
        platform::YieldProcessor(kInactivePassYield);
    }
    PumpMessages();
}

void RefreshKeyState() {
    platform::InputDevice* device = KeyboardDevice().device.get();
    std::array<std::uint8_t, 256> keys{};
    // Without a keyboard, or when the read fails, the previous key state is kept.
    if (device == nullptr || device->GetKeyboardState(&keys) != platform::kDiOk)
        return;
    // Only the high bit means down: 0x80 is stored as 1, 0x01 as 0. No callbacks run for keys
    // changed this way.
    for (std::size_t i = 0; i < keys.size(); ++i)
        KeyState[i] = (keys[i] & 0x80) != 0 ? 1 : 0;
}

char GetLastKeyChar() {
    // The system translates the key under the player's own layout as it comes; the device keeps it.
    return LastKeyCharacter;
}

void ResetInputState() {
    // Releasing the devices lets the next OpenKeyboard and OpenMouse set them up anew, since both
    // return early while a device exists. The enumerated device list is kept.
    KeyboardDevice().Release();
    MouseDevice().Release();
    KeyState.fill(0);
    LastKey = 0;
    LastKeyCharacter = 0;
    MouseMove = {};
    MouseButtons = PreviousMouseButtons = LastMouseButton = 0;
    KeyDownCallback.Reset();
    KeyUpCallback.Reset();
    MouseMoveCallback.Reset();
    MouseButtonDownCallback.Reset();
    MouseButtonUpCallback.Reset();
    SelectKeyCodeSet(kVirtualKeyCodes);
}

} // namespace Velkgen
