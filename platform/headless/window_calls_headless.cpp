/*
 * Keeps window calls as text in one ordered list for tests to read back. The window functions and
 * other callers append through Record, and one mutex guards appending, copying and clearing.
 */
#include "platform/headless/window_calls_headless.h"

#include "platform/window_calls.h"

#include <mutex>

namespace platform {

namespace {

struct Record {
    std::mutex mutex;
    std::vector<std::string> calls;
};

Record& Recorded() {
    static auto* record = new Record;
    return *record;
}

} // namespace

std::vector<std::string> HeadlessWindowCalls::Calls() {
    // Held until the returned copy is made, so a Record on another thread cannot change the list
    // midway.
    const std::lock_guard lock(Recorded().mutex);
    return Recorded().calls;
}

void HeadlessWindowCalls::Reset() {
    const std::lock_guard lock(Recorded().mutex);
    Recorded().calls.clear();
}

void HeadlessWindowCalls::Record(std::string call) {
    const std::lock_guard lock(Recorded().mutex);
    Recorded().calls.push_back(std::move(call));
}

void headless_window_calls::Minimise() {
    HeadlessWindowCalls::Record("minimise");
}

void headless_window_calls::Restore() {
    HeadlessWindowCalls::Record("restore");
}

void headless_window_calls::Raise() {
    HeadlessWindowCalls::Record("raise");
}

void headless_window_calls::SetCursor(SystemCursor cursor) {
    // Every shape but Arrow is written as the window's own.
    HeadlessWindowCalls::Record(cursor == SystemCursor::Arrow ? "cursor arrow" : "cursor window");
}

} // namespace platform
