// Inside the media library: calls of the hooks a game sets, any of which may be unset.
#pragma once

// Calls the hook when it is set.
inline void CallHook(void (*hook)()) {
    if (hook != nullptr)
        hook();
}

// The hook's answer; false when it is unset.
inline bool CallHook(bool (*hook)()) {
    return hook != nullptr && hook();
}
