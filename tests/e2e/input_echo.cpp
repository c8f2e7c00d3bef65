// A small program on the framework for the end-to-end check: opens the DirectDraw window at 640x480,
// windowed, presents a cleared frame every pass, and prints the name of every key (and the character its
// press typed, when it typed one) and the mask of every mouse button its input callbacks receive. The escape
// key, or the window's close button, ends it; so does a time limit, so that a failed check never leaves it
// running.
#include "engine/framework/application.h"
#include "engine/framework/direct_draw.h"
#include "engine/framework/direct_draw_window.h"
#include "engine/framework/direct_input.h"
#include "engine/framework/key_tables.h"
#include "engine/framework/program.h"
#include "engine/framework/scheduler.h"

#include <cstdio>
#include <exception>

const Velkgen::Program Velkgen::kThisProgram = Velkgen::Program::Tolvaren2;

namespace {

using namespace Velkgen;

CDirectDrawInit g_init;
CDirectDrawWindow g_window;
TimedEvent g_frame;
TimedEvent g_limit;

// Long enough for a busy machine: a check that fails ends the program itself.
constexpr double kTimeLimitSeconds = 600.0;

void Say(const char* what, const std::string& detail) {
    std::printf("%s %s\n", what, detail.c_str());
    std::fflush(stdout);
}

void KeyDown(KeyEvent) {
    const KeyCode key = CurrentReverseKeyTable()[LastKey & 0xFF];
    Say("key down", KeyName(key));
    if (const char typed = GetLastKeyChar(); typed != 0)
        Say("typed", std::string(1, typed));
    if (key == 1)
        CApplication().Terminate(0);
}

void KeyUp(KeyEvent) {
    Say("key up", KeyName(CurrentReverseKeyTable()[LastKey & 0xFF]));
}

void ButtonDown(MouseEvent) {
    Say("button down", std::to_string(LastMouseButton));
}

void ButtonUp(MouseEvent) {
    Say("button up", std::to_string(LastMouseButton));
}

void Frame(TimedEvent*) {
    if (!g_window.IsActive())
        return;
    g_window.Clear(0xFF204060, false);
    g_window.Flip();
}

void TimeUp(TimedEvent*) {
    Say("time", "up");
    CApplication().Terminate(2);
}

void Start(CApplication*) {
    CDirectDraw::Driver(*CDirectDraw::DriverListBegin());
    g_window.Open(640, 480, CPixelFormat().SetNamed(138), kWindow3D, CPixelFormat().SetNamed(161),
                  "Input echo");
    KeyDownCallback = &KeyDown;
    KeyUpCallback = &KeyUp;
    MouseButtonDownCallback = &ButtonDown;
    MouseButtonUpCallback = &ButtonUp;
    g_frame.period = 1.0 / 60.0;
    g_frame.onPeriod = &Frame;
    g_frame.StartNow();
    g_limit.duration = 0;
    g_limit.onEnd = &TimeUp;
    g_limit.Start(kTimeLimitSeconds);
    Say("window", "open");
}

void Failed(std::exception& e) {
    std::fprintf(stderr, "input_echo: %s\n", e.what());
}

} // namespace

int main(int argc, char** argv) {
    CApplication::SetStartHook(ApplicationHolder(FunctionCallback<CApplication*>(&Start)));
    CApplication::SetExceptionHook(ExceptionHolder(FunctionCallback<std::exception&>(&Failed)));
    return StartProcess(argc, argv);
}
