#include "platform/sdl/window_system.h"

#include "platform/process.h"

#include <poll.h>

#include <csignal>

#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xutil.h>
#endif

namespace platform::sdl_window {

#if defined(SDL_VIDEO_DRIVER_X11)

namespace {

Display* g_display = nullptr;
::Window g_window = 0;
::Window g_root = 0;
bool g_screenResized = false;
bool g_windowMoved = false;
int g_screenWidth = 0, g_screenHeight = 0;
bool g_lost = false;
int (*g_previousErrorHandler)(Display*, XErrorEvent*) = nullptr;

// An error about the window, or any once it has gone, tells of its loss; others go to the handler before.
// SDL replacing the window for its renderer meets the errors about the one another client destroyed in
// its own round trips, before the new one is known here.
int OnError(Display* display, XErrorEvent* error) {
    if (display == g_display && (g_lost || error->resourceid == g_window)) {
        g_lost = true;
        return 0;
    }
    return g_previousErrorHandler != nullptr ? g_previousErrorHandler(display, error) : 0;
}

// Xlib ends the process once this returns, and the libraries in the middle of a call on the connection
// (SDL, the graphics driver) cannot carry on with it: the program ends here, as at a quit.
[[noreturn]] int OnConnectionLost(Display*) {
    EndOnLostDisplay();
}

} // namespace

void WatchDisplayLoss() {
    // A request written to a server that has gone would end the process by the broken pipe's signal
    // before Xlib learns of the loss: the write fails instead, and the loss is met as above.
    struct sigaction pipe {};
    if (sigaction(SIGPIPE, nullptr, &pipe) == 0 && pipe.sa_handler == SIG_DFL)
        signal(SIGPIPE, SIG_IGN);
    XSetIOErrorHandler(OnConnectionLost);
}

void MakeApplicationWindow(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE ||
        info.subsystem != SDL_SYSWM_X11)
        return;
    const bool again = g_display == info.info.x11.display && g_window != 0;
    g_display = info.info.x11.display;
    g_window = info.info.x11.window;
    if (!again)
        g_lost = false;
    // With the atom there, SDL asks for a frame or none by the Motif hints, which managers read, and
    // never again by a transient mark.
    XInternAtom(g_display, "_MOTIF_WM_HINTS", False);
    XDeleteProperty(g_display, g_window, XA_WM_TRANSIENT_FOR);
    // SDL asks the name of every root property that changes, and reads the null name a display gone in
    // between gives: a manager leaving with the display changes many. The games need none of them.
    XWindowAttributes attributes;
    if (XGetWindowAttributes(g_display, g_window, &attributes) != 0) {
        XWindowAttributes root;
        // The root's own size changes (RandR) are watched, for a full-screen window to follow.
        if (XGetWindowAttributes(g_display, attributes.root, &root) != 0) {
            XSelectInput(g_display, attributes.root,
                         (root.your_event_mask & ~PropertyChangeMask) | StructureNotifyMask);
            g_root = attributes.root;
            g_screenWidth = root.width;
            g_screenHeight = root.height;
        }
    }
    const auto previous = XSetErrorHandler(OnError);
    if (previous != OnError)
        g_previousErrorHandler = previous;
    WatchDisplayLoss();
    // The window's destruction comes as one of the window system's events, before any error about it.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void NameWindow(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (g_lost || window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE ||
        info.subsystem != SDL_SYSWM_X11)
        return;
    // Latin-1 where the title is all Latin-1, else compound text: what those managers decode.
    char* title = const_cast<char*>(SDL_GetWindowTitle(window));
    XTextProperty name{};
    if (Xutf8TextListToTextProperty(info.info.x11.display, &title, 1, XStdICCTextStyle, &name) < Success)
        return;
    XSetWMName(info.info.x11.display, info.info.x11.window, &name);
    XFree(name.value);
}

bool TakeWindowSystemEvent(const SDL_Event& event) {
    if (event.type != SDL_SYSWMEVENT)
        return false;
    const SDL_SysWMmsg* message = event.syswm.msg;
    if (message != nullptr && message->subsystem == SDL_SYSWM_X11 &&
        message->msg.x11.event.type == ConfigureNotify &&
        message->msg.x11.event.xconfigure.window == g_root && g_root != 0 &&
        (message->msg.x11.event.xconfigure.width != g_screenWidth ||
         message->msg.x11.event.xconfigure.height != g_screenHeight)) {
        g_screenWidth = message->msg.x11.event.xconfigure.width;
        g_screenHeight = message->msg.x11.event.xconfigure.height;
        g_screenResized = true;
    }
    // The window's place or size on the screen changed, also to where SDL asked it to be (SDL tells no
    // move there, though a manager may make it long after the asking).
    if (message != nullptr && message->subsystem == SDL_SYSWM_X11 &&
        message->msg.x11.event.type == ConfigureNotify &&
        message->msg.x11.event.xconfigure.window == g_window && g_window != 0)
        g_windowMoved = true;
    if (message != nullptr && message->subsystem == SDL_SYSWM_X11 &&
        message->msg.x11.event.type == DestroyNotify &&
        message->msg.x11.event.xdestroywindow.window == g_window && g_window != 0)
        g_lost = true;
    return true;
}

bool WindowSystemLost() {
    return g_lost;
}

bool WindowStillThere() {
    if (g_lost)
        return false;
    if (g_display == nullptr || g_window == 0)
        return true;
    // A round trip: an error about the window that is still on its way comes in here too.
    XWindowAttributes attributes;
    if (XGetWindowAttributes(g_display, g_window, &attributes) == 0)
        g_lost = true;
    return !g_lost;
}

bool DisplayGone() {
    return g_display != nullptr && ConnectionClosed(ConnectionNumber(g_display));
}

bool TakeScreenResize(int* width, int* height) {
    if (!g_screenResized)
        return false;
    g_screenResized = false;
    *width = g_screenWidth;
    *height = g_screenHeight;
    return true;
}

bool TakeWindowMoved() {
    const bool moved = g_windowMoved;
    g_windowMoved = false;
    return moved;
}

void SettleWindowSystem() {
    if (g_lost && g_display != nullptr)
        XSync(g_display, False);
    g_window = 0;
}

namespace {

int g_guardedConnection = -1;
struct sigaction g_previousSegv {};
struct sigaction g_previousBus {};

void OnDriverFault(int signal, siginfo_t*, void*) {
    if (g_guardedConnection >= 0 && ConnectionClosed(g_guardedConnection))
        EndOnLostDisplay();
    // Not the display's loss: the fault is met again, by the handler that was there before.
    sigaction(signal, signal == SIGBUS ? &g_previousBus : &g_previousSegv, nullptr);
}

} // namespace

DriverFaultGuard::DriverFaultGuard() {
    if (g_display == nullptr)
        return;
    g_guardedConnection = ConnectionNumber(g_display);
    struct sigaction action {};
    action.sa_sigaction = OnDriverFault;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    sigaction(SIGSEGV, &action, &g_previousSegv);
    sigaction(SIGBUS, &action, &g_previousBus);
}

DriverFaultGuard::~DriverFaultGuard() {
    if (g_guardedConnection < 0)
        return;
    sigaction(SIGSEGV, &g_previousSegv, nullptr);
    sigaction(SIGBUS, &g_previousBus, nullptr);
    g_guardedConnection = -1;
}

namespace {

bool AskServer(SDL_Window* window, int* x, int* y) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (g_lost || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11)
        return false;
    ::Window root = 0, child = 0;
    int rootX = 0, rootY = 0;
    unsigned int mask = 0;
    return XQueryPointer(info.info.x11.display, info.info.x11.window, &root, &child, &rootX, &rootY, x, y,
                         &mask) == True;
}

} // namespace

#else

namespace {

bool AskServer(SDL_Window*, int*, int*) {
    return false;
}

} // namespace

void WatchDisplayLoss() {}

void MakeApplicationWindow(SDL_Window*) {}

void NameWindow(SDL_Window*) {}

bool WindowSystemLost() {
    return false;
}

bool WindowStillThere() {
    return true;
}

bool TakeWindowMoved() {
    return false;
}

bool TakeWindowSystemEvent(const SDL_Event& event) {
    return event.type == SDL_SYSWMEVENT;
}

bool DisplayGone() {
    return false;
}

bool TakeScreenResize(int*, int*) {
    return false;
}

void SettleWindowSystem() {}

DriverFaultGuard::DriverFaultGuard() = default;
DriverFaultGuard::~DriverFaultGuard() = default;

#endif

bool ConnectionClosed(int socket) {
    pollfd connection{socket, POLLIN | POLLRDHUP, 0};
    return poll(&connection, 1, 0) == 1 && (connection.revents & (POLLHUP | POLLRDHUP | POLLERR)) != 0;
}

void SystemPointer(SDL_Window* window, int* x, int* y) {
    if (window == nullptr || AskServer(window, x, y))
        return;
    int screenX = 0, screenY = 0, windowX = 0, windowY = 0;
    SDL_GetGlobalMouseState(&screenX, &screenY);
    SDL_GetWindowPosition(window, &windowX, &windowY);
    *x = screenX - windowX;
    *y = screenY - windowY;
}

} // namespace platform::sdl_window
