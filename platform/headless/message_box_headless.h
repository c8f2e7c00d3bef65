// The headless message box: each box writes its line (MessageBoxLine) to the debug output, is kept for
// the tests, and answers with the next answer a test gave, or with the first button (OK or Yes) when
// none is left. A box with other buttons than OK and Yes/No answers 0 and takes no answer.
#pragma once

#include "platform/message_box.h"

#include <string>
#include <vector>

namespace platform {

struct ShownMessageBox {
    WindowHandle owner = nullptr;
    std::string caption;
    std::string text;
    std::uint32_t type = 0;
    int answer = 0;
};

class HeadlessMessageBox {
public:
    // No answers waiting, no box kept.
    static void Reset();
    // Answers for the next boxes, in order, after those still waiting.
    static void Answer(const std::vector<int>& answers);
    // Every box shown since the last reset, in order.
    static std::vector<ShownMessageBox> Shown();
};

} // namespace platform
