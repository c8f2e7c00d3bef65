/*
 * Passes a message box request to the back end in use and formats the one-line report of a box.
 * MessageBox asks SelectedBackend at each call, while MessageBoxLine shows nothing and only builds
 * text from the quoted strings and the bit fields of type.
 */
#include "platform/message_box.h"

#include "platform/backend.h"

namespace platform {

namespace {

// The backslash is escaped as well as the quote, so an escaped quote cannot be confused with the
// closing one. Bytes without a case here, those of UTF-8 sequences included, pass unchanged.
void AppendQuoted(std::string* line, std::string_view text) {
    *line += '"';
    for (const char c : text) {
        switch (c) {
        case '\\':
            *line += "\\\\";
            break;
        case '"':
            *line += "\\\"";
            break;
        case '\n':
            *line += "\\n";
            break;
        case '\r':
            *line += "\\r";
            break;
        case '\t':
            *line += "\\t";
            break;
        default:
            *line += c;
        }
    }
    *line += '"';
}

std::string ButtonsName(std::uint32_t type) {
    // The mask drops the icon and placing bits: 0x40034 leaves 4 and gives "Yes/No", while 0x31
    // leaves 1 and gives "1".
    switch (type & kMbTypeMask) {
    case kMbOk:
        return "OK";
    case kMbYesNo:
        return "Yes/No";
    default:
        return std::to_string(type & kMbTypeMask);
    }
}

const char* IconName(std::uint32_t type) {
    switch (type & kMbIconMask) {
    case kMbIconStop:
        return "stop";
    case kMbIconExclamation:
        return "exclamation";
    case kMbIconInformation:
        return "information";
    default:
        return "none";
    }
}

} // namespace

std::string MessageBoxLine(std::string_view text, std::string_view caption, std::uint32_t type) {
    std::string line = "MessageBox caption=";
    AppendQuoted(&line, caption);
    line += " text=";
    AppendQuoted(&line, text);
    line += " buttons=" + ButtonsName(type) + " icon=" + IconName(type) + "\n";
    return line;
}

int MessageBox(WindowHandle owner, std::string_view text, std::string_view caption, std::uint32_t type) {
    if (SelectedBackend() == Backend::Headless)
        return headless_message_box::Show(owner, text, caption, type);
    return sdl_message_box::Show(owner, text, caption, type);
}

} // namespace platform
