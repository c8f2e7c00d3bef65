// Message boxes shaped like the system's: a caption, a text, the OK button or the Yes and No buttons, the
// stop, exclamation or information icon; the answer is the code of the button chosen. Texts are UTF-8:
// a game's texts in its own code page are converted by the game.
//
// On SDL2 the box is SDL's, and belongs to the main window while that shows, whatever owner is given (a
// manager keeps it over the game, and gives the game the focus back after); the mouse is free and the
// system cursor shown while it is up. A desktop session's end (SIGTERM, SIGHUP) closes it as answered
// with its first button, OK or Yes, and the game's loop then ends the game. The headless back end shows
// nothing: it writes the box's line to the debug output and answers from the list a test gave (see
// headless/message_box_headless.h).
#pragma once

#include "platform/display.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// Buttons.
inline constexpr std::uint32_t kMbOk = 0x0;
inline constexpr std::uint32_t kMbYesNo = 0x4;
inline constexpr std::uint32_t kMbTypeMask = 0xF;
// Icons.
inline constexpr std::uint32_t kMbIconHand = 0x10;
inline constexpr std::uint32_t kMbIconStop = kMbIconHand;
inline constexpr std::uint32_t kMbIconError = kMbIconHand;
inline constexpr std::uint32_t kMbIconExclamation = 0x30;
inline constexpr std::uint32_t kMbIconWarning = kMbIconExclamation;
inline constexpr std::uint32_t kMbIconInformation = 0x40;
inline constexpr std::uint32_t kMbIconAsterisk = kMbIconInformation;
inline constexpr std::uint32_t kMbIconMask = 0xF0;
// Placing: every box here comes to the front and stays on top, so these change nothing.
inline constexpr std::uint32_t kMbSetForeground = 0x10000;
inline constexpr std::uint32_t kMbTopmost = 0x40000;

// Answers.
inline constexpr int kIdOk = 1;
inline constexpr int kIdYes = 6;
inline constexpr int kIdNo = 7;

// Shows the box and waits for the answer: kIdOk, kIdYes or kIdNo. A Yes/No box closed without a choice
// answers kIdNo. 0 when the box cannot be shown (other buttons than OK and Yes/No, or no display): its
// line then goes to the debug output, so the text is not lost. The owner is the main window or null.
int MessageBox(WindowHandle owner, std::string_view text, std::string_view caption, std::uint32_t type);

// The one line that reports a box, ended by '\n':
//   MessageBox caption="Error" text="No disc" buttons=OK icon=stop
// buttons is OK, Yes/No or the number of other buttons; icon is stop, exclamation, information or none
// (other icons). In caption and text '\' and '"' are escaped with '\', and line feeds, carriage returns
// and tabs are written \n, \r and \t, so the line stays one line.
std::string MessageBoxLine(std::string_view text, std::string_view caption, std::uint32_t type);

// Inside the platform layer: the back ends' boxes.
namespace sdl_message_box {
int Show(WindowHandle owner, std::string_view text, std::string_view caption, std::uint32_t type);
} // namespace sdl_message_box
namespace headless_message_box {
int Show(WindowHandle owner, std::string_view text, std::string_view caption, std::uint32_t type);
} // namespace headless_message_box

} // namespace platform
