#include "platform/input.h"

#include "platform/window.h"
#include "platform/window_backend.h"

#include <algorithm>
#include <deque>

namespace platform {

namespace {

struct DeviceState {
    bool exists = false;
    bool acquired = false;
    bool lost = false;
    bool exclusive = false;
};

struct InputState {
    bool focused = true;
    std::array<bool, 256> keysDown{};
    // The character each key's last press typed.
    std::array<char, 256> typed{};
    DeviceState keyboard;
    std::deque<KeyboardEvent> buffer;
    std::uint32_t bufferSize = 0;
    bool overflow = false;
    std::uint32_t sequence = 0;

    DeviceState mouse;
    int dx = 0, dy = 0, dz = 0;
    // Of that motion, what came as a pointer's positions; and such motion the program never read, let go
    // with its input when the mouse was taken again or given up.
    int pointerDx = 0, pointerDy = 0;
    int lostPointerDx = 0, lostPointerDy = 0;
    // The last motion came as positions.
    bool positions = false;
    std::array<bool, kMouseButtonCount> buttons{};
    // Pressed since the mouse was last read: a click quicker than the reads still reads once as down.
    std::array<bool, kMouseButtonCount> pressedSinceRead{};

    InputResult acquireFailure = kDiOk;
    int acquireFailures = 0;

    int cursorCounter = 0;
};

InputState& Input() {
    // Kept to the very end: devices and windows held by static objects go after it.
    static InputState* state = new InputState;
    return *state;
}

DeviceState& DeviceOf(std::uint32_t devType) {
    return devType == kDiDevTypeKeyboard ? Input().keyboard : Input().mouse;
}

// The characters of a US keyboard by DirectInput key code: unshifted and with Shift.
struct KeyChars {
    std::uint32_t dik;
    char plain;
    char shifted;
};

constexpr KeyChars kUsLayout[] = {
    {0x02, '1', '!'}, {0x03, '2', '@'},  {0x04, '3', '#'}, {0x05, '4', '$'}, {0x06, '5', '%'},
    {0x07, '6', '^'}, {0x08, '7', '&'},  {0x09, '8', '*'}, {0x0A, '9', '('}, {0x0B, '0', ')'},
    {0x0C, '-', '_'}, {0x0D, '=', '+'},  {0x10, 'q', 'Q'}, {0x11, 'w', 'W'}, {0x12, 'e', 'E'},
    {0x13, 'r', 'R'}, {0x14, 't', 'T'},  {0x15, 'y', 'Y'}, {0x16, 'u', 'U'}, {0x17, 'i', 'I'},
    {0x18, 'o', 'O'}, {0x19, 'p', 'P'},  {0x1A, '[', '{'}, {0x1B, ']', '}'}, {0x1E, 'a', 'A'},
    {0x1F, 's', 'S'}, {0x20, 'd', 'D'},  {0x21, 'f', 'F'}, {0x22, 'g', 'G'}, {0x23, 'h', 'H'},
    {0x24, 'j', 'J'}, {0x25, 'k', 'K'},  {0x26, 'l', 'L'}, {0x27, ';', ':'}, {0x28, '\'', '"'},
    {0x29, '`', '~'}, {0x2B, '\\', '|'}, {0x2C, 'z', 'Z'}, {0x2D, 'x', 'X'}, {0x2E, 'c', 'C'},
    {0x2F, 'v', 'V'}, {0x30, 'b', 'B'},  {0x31, 'n', 'N'}, {0x32, 'm', 'M'}, {0x33, ',', '<'},
    {0x34, '.', '>'}, {0x35, '/', '?'},  {0x37, '*', '*'}, {0x39, ' ', ' '}, {0x4A, '-', '-'},
    {0x4E, '+', '+'}, {0xB5, '/', '/'},
};

void Pump() {
    PeekMessage();
}

// The mouse taken again lets go of the motion it held: what a pointer's positions gave of it is kept
// apart, so that the window can tell the program where the pointer is after all.
void DropMouseMotion() {
    InputState& state = Input();
    state.lostPointerDx += state.pointerDx;
    state.lostPointerDy += state.pointerDy;
    state.pointerDx = state.pointerDy = 0;
    state.dx = state.dy = state.dz = 0;
}

// The instance guids: the system keyboard and mouse.
constexpr std::array<std::uint8_t, 16> kKeyboardGuid = {0x80, 0x6D, 0x3C, 0x6F, 0x6D, 0xDA, 0x11, 0xCF,
                                                        0x8F, 0xD5, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00};
constexpr std::array<std::uint8_t, 16> kMouseGuid = {0xE0, 0xD1, 0x3C, 0x6F, 0x6D, 0xDA, 0x11, 0xCF,
                                                     0x8F, 0xD5, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00};

} // namespace

InputResult EnumInputDevices(std::uint32_t, std::vector<InputDeviceInstance>* devices) {
    devices->push_back({kMouseGuid, kDiDevTypeMouse | 0x100, "Mouse"});
    devices->push_back({kKeyboardGuid, kDiDevTypeKeyboard | 0x400, "Keyboard"});
    return kDiOk;
}

InputResult InputDevice::Create(const InputDeviceInstance& instance, std::unique_ptr<InputDevice>* device) {
    const std::uint32_t type = instance.devType & 0xFF;
    if (type != kDiDevTypeKeyboard && type != kDiDevTypeMouse)
        return kDiErrInvalidParam;
    DeviceOf(type) = DeviceState{true};
    if (type == kDiDevTypeKeyboard) {
        Input().buffer.clear();
        Input().overflow = false;
    }
    device->reset(new InputDevice(type));
    return kDiOk;
}

InputDevice::~InputDevice() {
    Unacquire();
    DeviceOf(devType_).exists = false;
}

InputResult InputDevice::SetCooperativeLevel(WindowHandle, std::uint32_t flags) {
    DeviceOf(devType_).exclusive = (flags & kDisclExclusive) != 0;
    return kDiOk;
}

InputResult InputDevice::SetBufferSize(std::uint32_t events) {
    if (devType_ != kDiDevTypeKeyboard)
        return kDiErrInvalidParam;
    Input().bufferSize = events;
    return kDiOk;
}

InputResult InputDevice::Acquire() {
    InputState& state = Input();
    DeviceState& device = DeviceOf(devType_);
    Pump();
    if (state.acquireFailures > 0) {
        --state.acquireFailures;
        return state.acquireFailure;
    }
    if (!state.focused)
        return kDiErrOtherAppHasPrio;
    if (device.acquired)
        return kSFalse;
    device.acquired = true;
    device.lost = false;
    if (devType_ == kDiDevTypeMouse) {
        DropMouseMotion();
        if (device.exclusive)
            CurrentWindowBackend().SetRelativeMouse(true);
    } else {
        state.buffer.clear();
        state.overflow = false;
    }
    return kDiOk;
}

InputResult InputDevice::Unacquire() {
    DeviceState& device = DeviceOf(devType_);
    if (!device.acquired)
        return kSFalse;
    device.acquired = false;
    if (devType_ == kDiDevTypeMouse && device.exclusive)
        CurrentWindowBackend().SetRelativeMouse(false);
    return kDiOk;
}

InputResult InputDevice::GetDeviceData(KeyboardEvent* events, std::uint32_t* count) {
    InputState& state = Input();
    const DeviceState& device = DeviceOf(devType_);
    if (devType_ != kDiDevTypeKeyboard) {
        *count = 0;
        return kDiErrNotBuffered;
    }
    Pump();
    if (!device.acquired) {
        *count = 0;
        return device.lost ? kDiErrInputLost : kDiErrNotAcquired;
    }
    const std::uint32_t taken =
        std::min<std::uint32_t>(*count, static_cast<std::uint32_t>(state.buffer.size()));
    for (std::uint32_t i = 0; i < taken; ++i) {
        events[i] = state.buffer.front();
        state.buffer.pop_front();
    }
    *count = taken;
    const bool overflowed = state.overflow;
    state.overflow = false;
    return overflowed ? kDiBufferOverflow : kDiOk;
}

InputResult InputDevice::GetKeyboardState(std::array<std::uint8_t, 256>* keys) {
    const DeviceState& device = DeviceOf(devType_);
    if (devType_ != kDiDevTypeKeyboard)
        return kDiErrInvalidParam;
    Pump();
    if (!device.acquired)
        return device.lost ? kDiErrInputLost : kDiErrNotAcquired;
    for (std::size_t i = 0; i < keys->size(); ++i)
        (*keys)[i] = Input().keysDown[i] ? 0x80 : 0;
    return kDiOk;
}

InputResult InputDevice::GetMouseState(MouseState* mouse) {
    InputState& state = Input();
    const DeviceState& device = DeviceOf(devType_);
    if (devType_ != kDiDevTypeMouse)
        return kDiErrInvalidParam;
    Pump();
    if (!device.acquired)
        return device.lost ? kDiErrInputLost : kDiErrNotAcquired;
    mouse->x = state.dx;
    mouse->y = state.dy;
    mouse->z = state.dz;
    for (int i = 0; i < kMouseButtonCount; ++i)
        mouse->buttons[i] = state.buttons[i] || state.pressedSinceRead[i] ? 0x80 : 0;
    state.dx = state.dy = state.dz = 0;
    state.pointerDx = state.pointerDy = 0;
    state.pressedSinceRead.fill(false);
    return kDiOk;
}

char UsLayoutCharacter(std::uint32_t dik, bool shifted) {
    for (const KeyChars& entry : kUsLayout)
        if (entry.dik == dik)
            return shifted ? entry.shifted : entry.plain;
    return 0;
}

bool HasFocus() {
    return Input().focused;
}

void FeedFocus(bool focused) {
    InputState& state = Input();
    if (state.focused == focused)
        return;
    state.focused = focused;
    if (!focused) {
        // Foreground devices lose their input with the focus.
        if (state.mouse.acquired && state.mouse.exclusive)
            CurrentWindowBackend().SetRelativeMouse(false);
        for (DeviceState* device : {&state.keyboard, &state.mouse}) {
            if (device->acquired) {
                device->acquired = false;
                device->lost = true;
            }
        }
        state.keysDown.fill(false);
        state.buttons.fill(false);
        state.pressedSinceRead.fill(false);
    }
    PostActivation(focused);
}

void FeedKey(std::uint32_t dik, bool down) {
    if (dik > 0xFF)
        return;
    const InputState& state = Input();
    FeedKey(dik, down, UsLayoutCharacter(dik, state.keysDown[0x2A] || state.keysDown[0x36]));
}

void FeedKey(std::uint32_t dik, bool down, char typed) {
    InputState& state = Input();
    if (dik > 0xFF)
        return;
    state.keysDown[dik] = down;
    const auto code = static_cast<unsigned char>(typed);
    if (down)
        state.typed[dik] = code >= 0x20 && code <= 0x7F ? typed : 0;
    if (!state.keyboard.acquired)
        return;
    if (state.buffer.size() >= state.bufferSize) {
        state.overflow = true;
        return;
    }
    state.buffer.push_back({dik, down ? 0x80u : 0u, 0, state.sequence++, state.typed[dik]});
}

void FeedMouseMotion(int dx, int dy) {
    InputState& state = Input();
    state.positions = false;
    if (!state.mouse.acquired)
        return;
    state.dx += dx;
    state.dy += dy;
}

void FeedPointerMotion(int dx, int dy) {
    InputState& state = Input();
    FeedMouseMotion(dx, dy);
    state.positions = true;
    if (state.mouse.acquired) {
        state.pointerDx += dx;
        state.pointerDy += dy;
    }
}

void ForgetPointerMotion() {
    InputState& state = Input();
    state.pointerDx = state.pointerDy = 0;
    state.lostPointerDx = state.lostPointerDy = 0;
}

bool TakeLostPointerMotion(int* dx, int* dy) {
    InputState& state = Input();
    *dx = state.lostPointerDx;
    *dy = state.lostPointerDy;
    state.lostPointerDx = state.lostPointerDy = 0;
    return *dx != 0 || *dy != 0;
}

bool MouseMotionTaken() {
    return Input().mouse.acquired;
}

void FeedWheel(int notches) {
    InputState& state = Input();
    if (state.mouse.acquired)
        state.dz += notches * kWheelDelta;
}

void FeedMouseButton(int button, bool down) {
    if (button < 0 || button >= kMouseButtonCount)
        return;
    InputState& state = Input();
    state.buttons[button] = down;
    // The click that gives the window the focus back acts too: the mouse lost with the focus is taken
    // again only after it, and still reads it once as down.
    if (down && (state.mouse.acquired || state.mouse.lost))
        state.pressedSinceRead[button] = true;
}

void EndEventBatch() {
    // A click into a window in the background is the one that brings it to the front when the focus comes
    // while its button is held, or in the same batch as its release; a click let go and left without the
    // focus is the background's and is not read later.
    InputState& state = Input();
    if (state.focused)
        return;
    for (int button = 0; button < kMouseButtonCount; ++button)
        if (!state.buttons[button])
            state.pressedSinceRead[button] = false;
}

bool GetPointerPosition(WindowHandle window, PointerPoint* point) {
    if (!IsWindow(window) || point == nullptr)
        return false;
    Pump();
    *point = CurrentWindowBackend().PointerPosition();
    return true;
}

bool PointerReportsPositions() {
    return Input().positions || !CurrentWindowBackend().RelativeMouseOn();
}

void HoldPointerInWindow(bool held) {
    CurrentWindowBackend().HoldPointerInWindow(held);
}

bool PointerOverWindow(WindowHandle window) {
    if (!IsWindow(window))
        return false;
    Pump();
    return CurrentWindowBackend().PointerInside();
}

bool SetPointerPosition(WindowHandle window, PointerPoint point) {
    if (!IsWindow(window))
        return false;
    CurrentWindowBackend().WarpPointer(point);
    return true;
}

int ShowCursor(bool show) {
    int& counter = Input().cursorCounter;
    const bool wasShown = counter >= 0;
    counter += show ? 1 : -1;
    if ((counter >= 0) != wasShown)
        CurrentWindowBackend().ShowSystemCursor(counter >= 0);
    return counter;
}

void FailNextAcquire(InputResult result, int times) {
    Input().acquireFailure = result;
    Input().acquireFailures = times;
}

void ResetWindowAndInput() {
    ResetWindowQueue();
    InputState& state = Input();
    const DeviceState keyboard = state.keyboard;
    const DeviceState mouse = state.mouse;
    state = InputState{};
    // Devices still held keep existing, unacquired.
    state.keyboard.exists = keyboard.exists;
    state.mouse.exists = mouse.exists;
}

} // namespace platform
