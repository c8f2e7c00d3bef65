// message_box_show ok|yesno TEXT CAPTION: shows a message box through the platform layer on the back end
// chosen (SDL2 by default: SDL's own box) and prints the answer's code, "answer N", on stdout.
#include "platform/message_box.h"

#include <cstdio>
#include <string_view>

int main(int argc, char** argv) {
    if (argc != 4 || (std::string_view(argv[1]) != "ok" && std::string_view(argv[1]) != "yesno")) {
        std::fputs("usage: message_box_show ok|yesno TEXT CAPTION\n", stderr);
        return 2;
    }
    const std::uint32_t type = std::string_view(argv[1]) == "ok"
                                   ? platform::kMbOk | platform::kMbIconStop
                                   : platform::kMbYesNo | platform::kMbIconExclamation;
    const int answer = platform::MessageBox(nullptr, argv[2], argv[3], type);
    std::printf("answer %d\n", answer);
    return 0;
}
