/*
 * Answers message boxes from a queue instead of waiting for a user. Tests fill the queue through
 * Answer, Show takes from its front and keeps each box with the answer it returned, and Reset
 * empties both lists.
 */
#include "platform/headless/message_box_headless.h"

#include "platform/debug_sink.h"
#include "platform/headless/window_calls_headless.h"

#include <deque>

namespace platform {

namespace {

struct BoxState {
    std::deque<int> answers;
    std::vector<ShownMessageBox> shown;
};

BoxState& Boxes() {
    // Never deleted, so a box shown while static objects are destroyed still finds its state.
    static auto* state = new BoxState;
    return *state;
}

} // namespace

int headless_message_box::Show(WindowHandle owner, std::string_view text, std::string_view caption,
                               std::uint32_t type) {
    OutputDebugString(MessageBoxLine(text, caption, type), DebugKind::Warning);
    HeadlessWindowCalls::Record("box " + std::string(caption));
    BoxState& state = Boxes();
    int answer = 0;
    const std::uint32_t buttons = type & kMbTypeMask;
    if (buttons == kMbOk || buttons == kMbYesNo) {
        answer = buttons == kMbOk ? kIdOk : kIdYes;
        // A waiting answer is taken unchecked against the buttons: with 7 queued, an OK box
        // returns 7.
        if (!state.answers.empty()) {
            answer = state.answers.front();
            state.answers.pop_front();
        }
    }
    state.shown.push_back({owner, std::string(caption), std::string(text), type, answer});
    return answer;
}

void HeadlessMessageBox::Reset() {
    Boxes() = BoxState{};
}

void HeadlessMessageBox::Answer(const std::vector<int>& answers) {
    Boxes().answers.insert(Boxes().answers.end(), answers.begin(), answers.end());
}

std::vector<ShownMessageBox> HeadlessMessageBox::Shown() {
    return Boxes().shown;
}

} // namespace platform
