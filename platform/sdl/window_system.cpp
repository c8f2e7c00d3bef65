#include "platform/sdl/window_system.h"

#include "platform/debug_sink.h"
#include "platform/process.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#include <X11/Xproto.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#endif

namespace platform::sdl_window {

#if defined(SDL_VIDEO_DRIVER_X11)

namespace {

Display* g_display = nullptr;
::Window g_window = 0;
::Window g_root = 0;
bool g_screenResized = false;
bool g_windowMoved = false;
// How many times the window system told the window's place or size (ConfigureNotify), since the start.
unsigned g_placesTold = 0;
int g_screenWidth = 0, g_screenHeight = 0;
bool g_lost = false;
// A connection of its own that hears of the root's property changes: on SDL's, each one would make SDL ask
// the property's name (see MakeApplicationWindow).
Display* g_propertyWatch = nullptr;
Atom g_workAreaAtom = None;
// What the waits for events saw of that connection since the watch last looked: a wait that ran and found
// it quiet spares the watch its own look. Without a wait (a game that draws each pass) it looks now and then.
bool g_watchWaited = false;
bool g_watchSeenReadable = false;
Uint64 g_watchLookedAt = 0;
constexpr Uint64 kWatchLookMs = 250;
// The request the main connection had come to at the wait's last flush, or at SDL's last pump (which ends
// by flushing and reading all there is): while none was made since, there is nothing to send, and nothing
// a reply brought along that the queue does not show.
unsigned long g_flushedAtRequest = 0;
bool g_flushed = false;

// An error about the window, or any once it has gone, tells of its loss; others end nothing (below).
// SDL replacing the window for its renderer meets the errors about the one another client destroyed in
// its own round trips, before the new one is known here.
// The connection that looks for a message box's window: windows there come and go under it.
std::atomic<Display*> g_boxDisplay = nullptr;

int OnError(Display* display, XErrorEvent* error) {
    if (display == g_boxDisplay.load())
        return 0;
    // SDL wakes a wait for events by an event sent to the window on a connection of its own: a window
    // another client destroyed meets the error about it there too, maybe first.
    const bool aboutTheWindow = g_window != 0 && error->resourceid == g_window;
    if ((display == g_display && (g_lost || aboutTheWindow)) ||
        (aboutTheWindow && error->error_code == BadWindow)) {
        g_lost = true;
        return 0;
    }
    // An event sent to a window that has gone (one made before the window of now) reached nobody.
    if (error->error_code == BadWindow && error->request_code == X_SendEvent)
        return 0;
    // Any other refusal ends nothing. The handler before (SDL's, which puts the screen's mode back and
    // then hands on to Xlib's) would end the game there and then, its settings and automatic save
    // unwritten. A window another client changed or destroyed under a request (the manager's frame,
    // which SDL looks up to place the window, as the manager ends or is replaced) is that client's doing
    // and only noted; anything else is told once a kind.
    char text[128] = "";
    XGetErrorText(display, error->error_code, text, sizeof text);
    char line[256];
    std::snprintf(line, sizeof line,
                  "the window system refused request %d.%d on 0x%lx: %s; the game goes on\n",
                  error->request_code, error->minor_code, error->resourceid, text);
    const bool othersDoing =
        error->error_code == BadWindow || error->error_code == BadDrawable || error->error_code == BadMatch;
    static std::array<std::atomic<bool>, 256 * 256> told{};
    if (othersDoing || told[error->request_code * 256u + error->error_code].exchange(true))
        OutputDebugString(line);
    else
        OutputDebugString(std::string("warning: ") + line, DebugKind::Warning);
    return 0;
}

// Xlib ends the process once this returns, and the libraries in the middle of a call on the connection
// (SDL, the graphics driver) cannot carry on with it: the program ends here, as at a quit.
[[noreturn]] int OnConnectionLost(Display*) {
    EndOnLostDisplay();
}

// The work area is watched from the first window on, for the rest of the run.
void WatchWorkArea() {
    if (g_propertyWatch != nullptr || g_display == nullptr)
        return;
    g_propertyWatch = XOpenDisplay(DisplayString(g_display));
    if (g_propertyWatch == nullptr)
        return;
    g_workAreaAtom = XInternAtom(g_propertyWatch, "_NET_WORKAREA", False);
    XSelectInput(g_propertyWatch, DefaultRootWindow(g_propertyWatch), PropertyChangeMask);
    XFlush(g_propertyWatch);
}

// Whether the server has written to the connection (or closed it) since it was last read.
bool Readable(int socket) {
    pollfd connection{socket, POLLIN, 0};
    return poll(&connection, 1, 0) == 1;
}

// The CARDINAL values of a root property, at most the count given; how many were read.
int RootCardinals(Atom property, long* values, int count) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(g_display, g_root, property, 0, count, False, XA_CARDINAL, &type, &format, &items,
                           &after, &data) != Success ||
        data == nullptr)
        return 0;
    int read = 0;
    if (type == XA_CARDINAL && format == 32)
        for (; read < count && static_cast<unsigned long>(read) < items; ++read)
            values[read] = reinterpret_cast<long*>(data)[read];
    XFree(data);
    return read;
}

Bool IsMapOf(Display*, XEvent* event, XPointer window) {
    return event->type == MapNotify && event->xmap.window == *reinterpret_cast<::Window*>(window) ? True
                                                                                                  : False;
}

::Window X11WindowOf(SDL_Window* window, Display** display) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (g_lost || window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE ||
        info.subsystem != SDL_SYSWM_X11)
        return 0;
    *display = info.info.x11.display;
    return info.info.x11.window;
}

} // namespace

namespace {

// The window's name as managers show it: the UTF-8 one, else the older one.
std::string WindowName(Display* display, ::Window window) {
    std::string name;
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False), 0, 256, False,
                           XInternAtom(display, "UTF8_STRING", False), &type, &format, &items, &after,
                           &data) == Success &&
        data != nullptr) {
        if (format == 8)
            name.assign(reinterpret_cast<char*>(data), items);
        XFree(data);
    }
    char* older = nullptr;
    if (name.empty() && XFetchName(display, window, &older) != 0 && older != nullptr) {
        name = older;
        XFree(older);
    }
    return name;
}

bool HasProperty(Display* display, ::Window window, const char* property) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    const bool has = XGetWindowProperty(display, window, XInternAtom(display, property, False), 0, 1, False,
                                        AnyPropertyType, &type, &format, &items, &after, &data) == Success &&
                     type != None;
    if (data != nullptr)
        XFree(data);
    return has;
}

void MarkAsOurs(Display* display, ::Window window) {
    const long pid = getpid();
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&pid), 1);
    if (!HasProperty(display, window, "WM_CLASS")) {
        // The program's own name, as SDL gives the game's window.
        std::error_code error;
        std::string program = std::filesystem::read_symlink("/proc/self/exe", error).filename().string();
        if (program.empty())
            program = "velkgen";
        XClassHint hint{program.data(), program.data()};
        XSetClassHint(display, window, &hint);
    }
    XFlush(display);
}

} // namespace

BoxWindowMarker::BoxWindowMarker(std::string caption) : caption_(std::move(caption)) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return;
    display_ = display;
    g_boxDisplay.store(display);
    // Errors on this connection (a window gone between two looks) are taken in quietly.
    XSetErrorHandler(OnError);
}

namespace {

// A connection the server closed is not closed again, which would meet the loss and end the program: it
// is only kept.
void LetGoOfBoxDisplay(void** display) {
    static std::vector<Display*> abandoned;
    auto* connection = static_cast<Display*>(*display);
    *display = nullptr;
    if (connection == nullptr)
        return;
    const bool closed = ConnectionClosed(ConnectionNumber(connection));
    // The errors of requests still on their way (a window gone as it was marked) come while the handler
    // still knows the connection as the box's.
    if (!closed)
        XSync(connection, False);
    g_boxDisplay.store(nullptr);
    if (closed)
        abandoned.push_back(connection);
    else
        XCloseDisplay(connection);
}

} // namespace

BoxWindowMarker::~BoxWindowMarker() {
    LetGoOfBoxDisplay(&display_);
}

bool BoxWindowMarker::Look() {
    auto* display = static_cast<Display*>(display_);
    if (seen_ || display == nullptr || ConnectionClosed(ConnectionNumber(display)))
        return seen_;
    // The box's window, or the one a manager framed it in, is a child of the root.
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0)
        return false;
    for (unsigned int i = 0; i < count && !seen_; ++i) {
        ::Window* inner = nullptr;
        unsigned int innerCount = 0;
        ::Window innerRoot = 0, innerParent = 0;
        std::vector<::Window> looked{children[i]};
        if (XQueryTree(display, children[i], &innerRoot, &innerParent, &inner, &innerCount) != 0 &&
            inner != nullptr) {
            looked.insert(looked.end(), inner, inner + innerCount);
            XFree(inner);
        }
        for (const ::Window window : looked) {
            XWindowAttributes attributes;
            // The game's own window may have the box's caption (the second game names both by its title).
            if (window == g_window || XGetWindowAttributes(display, window, &attributes) == 0 ||
                attributes.map_state != IsViewable || WindowName(display, window) != caption_)
                continue;
            seen_ = true;
            if (!HasProperty(display, window, "_NET_WM_PID"))
                MarkAsOurs(display, window);
            break;
        }
    }
    if (children != nullptr)
        XFree(children);
    // Nothing more is asked of the server once the box is found (it may go with the session).
    if (seen_)
        LetGoOfBoxDisplay(&display_);
    return seen_;
}

namespace {

// The desktop's work area over the whole screen: the screen less the manager's panels.
ScreenRect DesktopWorkArea() {
    int left = 0, top = 0, right = g_screenWidth, bottom = g_screenHeight;
    // One rectangle per desktop: the current desktop's.
    long desktop = 0;
    if (RootCardinals(XInternAtom(g_display, "_NET_CURRENT_DESKTOP", False), &desktop, 1) != 1 ||
        desktop < 0 || desktop > 63)
        desktop = 0;
    long areas[4 * 64];
    const int read = RootCardinals(XInternAtom(g_display, "_NET_WORKAREA", False), areas, 4 * 64);
    if (read >= 4 * (desktop + 1)) {
        const long* area = areas + 4 * desktop;
        // Kept inside the screen: a manager may tell the area of the screen it had before a change.
        left = std::max<long>(left, area[0]);
        top = std::max<long>(top, area[1]);
        right = std::min<long>(right, area[0] + area[2]);
        bottom = std::min<long>(bottom, area[1] + area[3]);
        if (right <= left || bottom <= top) {
            left = top = 0;
            right = g_screenWidth;
            bottom = g_screenHeight;
        }
    }
    return {left, top, right - left, bottom - top};
}

// The screen's monitors as RandR has them now, each within the screen (a monitor past a screen made smaller
// is cut, one wholly past it left out), and the primary's place among them; the whole screen where RandR
// tells no monitors.
std::vector<ScreenRect> Monitors(std::optional<std::size_t>* primary) {
    primary->reset();
    std::vector<ScreenRect> monitors;
    static int monitorsKnown = -1;
    if (monitorsKnown < 0) {
        int event = 0, error = 0, major = 0, minor = 0;
        monitorsKnown = XRRQueryExtension(g_display, &event, &error) != 0 &&
                                XRRQueryVersion(g_display, &major, &minor) != 0 &&
                                (major > 1 || (major == 1 && minor >= 5))
                            ? 1
                            : 0;
    }
    int count = 0;
    XRRMonitorInfo* info = monitorsKnown == 1 ? XRRGetMonitors(g_display, g_root, True, &count) : nullptr;
    for (int i = 0; i < count; ++i) {
        const int left = std::max(info[i].x, 0), top = std::max(info[i].y, 0);
        const int right = std::min(info[i].x + info[i].width, g_screenWidth);
        const int bottom = std::min(info[i].y + info[i].height, g_screenHeight);
        if (right <= left || bottom <= top)
            continue;
        if (info[i].primary != 0)
            *primary = monitors.size();
        monitors.push_back({left, top, right - left, bottom - top});
    }
    if (info != nullptr)
        XRRFreeMonitors(info);
    if (monitors.empty())
        monitors.push_back({0, 0, g_screenWidth, g_screenHeight});
    return monitors;
}

bool ScreenKnown() {
    return g_display != nullptr && g_root != 0 && !g_lost && g_screenWidth > 0 && g_screenHeight > 0;
}

} // namespace

bool MonitorBounds(std::optional<ScreenPoint> at, ScreenRect* bounds) {
    if (!ScreenKnown())
        return false;
    std::optional<std::size_t> primary;
    const std::vector<ScreenRect> monitors = Monitors(&primary);
    *bounds = monitors[MonitorAt(monitors, primary, at)];
    return true;
}

bool ScreenWorkArea(std::optional<ScreenPoint> at, ScreenRect* area) {
    ScreenRect monitor;
    if (!MonitorBounds(at, &monitor))
        return false;
    *area = WorkAreaOnMonitor(monitor, DesktopWorkArea());
    return true;
}

bool TakeMonitorChange(bool lookNow) {
    static std::vector<ScreenRect> last;
    static Uint64 lookedAt = 0;
    const Uint64 now = SDL_GetTicks64();
    if (!ScreenKnown() || (!last.empty() && !lookNow && now - lookedAt < 1000))
        return false;
    lookedAt = now;
    std::optional<std::size_t> primary;
    std::vector<ScreenRect> monitors = Monitors(&primary);
    const bool changed = !last.empty() && monitors != last;
    last = std::move(monitors);
    return changed;
}

bool TakeWorkAreaChange() {
    bool told = false;
    if (g_propertyWatch == nullptr)
        return false;
    // The connection is read only when the server has written to it: as the last wait saw it, or, when no
    // wait ran since the last look, as it is now (at most every quarter of a second).
    if (XEventsQueued(g_propertyWatch, QueuedAlready) == 0 && !g_watchSeenReadable) {
        const Uint64 now = SDL_GetTicks64();
        const bool waited = g_watchWaited;
        g_watchWaited = false;
        if (waited) {
            g_watchLookedAt = now;
            return false;
        }
        if (now - g_watchLookedAt < kWatchLookMs)
            return false;
        g_watchLookedAt = now;
        if (!Readable(ConnectionNumber(g_propertyWatch)))
            return false;
    }
    g_watchSeenReadable = false;
    g_watchWaited = false;
    g_watchLookedAt = SDL_GetTicks64();
    while (XPending(g_propertyWatch) > 0) {
        XEvent event;
        XNextEvent(g_propertyWatch, &event);
        if (event.type == PropertyNotify && event.xproperty.atom == g_workAreaAtom)
            told = true;
    }
    // Some managers write the area again as windows move, the same: only another area is a change.
    static std::array<int, 4> last{};
    static bool known = false;
    if (!told || !ScreenKnown())
        return false;
    const ScreenRect desktop = DesktopWorkArea();
    const std::array<int, 4> area{desktop.x, desktop.y, desktop.width, desktop.height};
    const bool changed = !known || area != last;
    last = area;
    known = true;
    return changed;
}

bool ShowWithin(SDL_Window* window, int milliseconds) {
    Display* display = nullptr;
    ::Window xwindow = X11WindowOf(window, &display);
    // A window already lost is shown by nobody: SDL's show would wait for its map for ever.
    if (g_lost)
        return false;
    XWindowAttributes attributes;
    if (xwindow != 0 && XGetWindowAttributes(display, xwindow, &attributes) == 0)
        return false;
    if (xwindow == 0 || attributes.map_state != IsUnmapped) {
        SDL_ShowWindow(window);
        return true;
    }
    // SDL's own show waits for the map without end: the window is mapped here, and SDL shows it (its
    // own wait then passes at once) only when it is.
    XMapRaised(display, xwindow);
    XFlush(display);
    const Uint64 end = SDL_GetTicks64() + static_cast<Uint64>(milliseconds);
    for (;;) {
        XEvent event;
        if (XCheckIfEvent(display, &event, IsMapOf, reinterpret_cast<XPointer>(&xwindow)) == True) {
            SDL_ShowWindow(window);
            return true;
        }
        const Uint64 now = SDL_GetTicks64();
        if (now >= end || g_lost)
            return false;
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        poll(&connection, 1, static_cast<int>(end - now));
    }
}

void WindowPlace(SDL_Window* window, int* x, int* y) {
    Display* display = nullptr;
    const ::Window xwindow = X11WindowOf(window, &display);
    ::Window child = 0;
    if (xwindow == 0 ||
        XTranslateCoordinates(display, xwindow, DefaultRootWindow(display), 0, 0, x, y, &child) == 0)
        SDL_GetWindowPosition(window, x, y);
}

bool InManagersFrame(SDL_Window* window) {
    Display* display = nullptr;
    const ::Window xwindow = X11WindowOf(window, &display);
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (xwindow == 0 || XQueryTree(display, xwindow, &root, &parent, &children, &count) == 0)
        return false;
    if (children != nullptr)
        XFree(children);
    return parent != root;
}

ScreenRect WindowOnScreen(SDL_Window* window) {
    Display* display = nullptr;
    const ::Window xwindow = X11WindowOf(window, &display);
    ::Window child = 0;
    XWindowAttributes attributes;
    ScreenRect area;
    if (xwindow != 0 && XGetWindowAttributes(display, xwindow, &attributes) != 0 &&
        XTranslateCoordinates(display, xwindow, attributes.root, 0, 0, &area.x, &area.y, &child) != 0) {
        area.width = attributes.width;
        area.height = attributes.height;
        return area;
    }
    SDL_GetWindowPosition(window, &area.x, &area.y);
    SDL_GetWindowSize(window, &area.width, &area.height);
    return area;
}

void ResizeWindowTo(SDL_Window* window, int width, int height) {
    Display* display = nullptr;
    const ::Window xwindow = X11WindowOf(window, &display);
    if (xwindow == 0 || width <= 0 || height <= 0)
        return;
    XResizeWindow(display, xwindow, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XFlush(display);
}

void MoveWindowTo(SDL_Window* window, int x, int y) {
    Display* display = nullptr;
    const ::Window xwindow = X11WindowOf(window, &display);
    if (xwindow == 0)
        return;
    XMoveWindow(display, xwindow, x, y);
    XFlush(display);
}

void TellPlaceInHints(SDL_Window* window, int frameLeft, int frameTop) {
    Display* display = nullptr;
    const ::Window xwindow = X11WindowOf(window, &display);
    ::Window child = 0;
    int x = 0, y = 0;
    XWindowAttributes attributes;
    if (xwindow == 0 || XGetWindowAttributes(display, xwindow, &attributes) == 0 ||
        XTranslateCoordinates(display, xwindow, attributes.root, 0, 0, &x, &y, &child) == 0)
        return;
    XSizeHints* hints = XAllocSizeHints();
    if (hints == nullptr)
        return;
    long supplied = 0;
    if (XGetWMNormalHints(display, xwindow, hints, &supplied) == 0)
        hints->flags = 0;
    x -= frameLeft;
    y -= frameTop;
    // Written only when the place changed: a manager reads the hints again at every writing.
    if ((hints->flags & PPosition) == 0 || hints->x != x || hints->y != y ||
        hints->width != attributes.width || hints->height != attributes.height) {
        hints->flags |= PPosition | PSize;
        hints->x = x;
        hints->y = y;
        hints->width = attributes.width;
        hints->height = attributes.height;
        XSetWMNormalHints(display, xwindow, hints);
        XFlush(display);
    }
    XFree(hints);
}

void AskShowAgain(SDL_Window* window) {
    Display* display = nullptr;
    const ::Window xwindow = X11WindowOf(window, &display);
    if (xwindow == 0)
        return;
    XMapRaised(display, xwindow);
    XFlush(display);
}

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
    // The wait's first flush on this connection is made whatever the count of requests.
    g_flushed = false;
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
    WatchWorkArea();
    XSetErrorHandler(OnError);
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
        message->msg.x11.event.xconfigure.window == g_window && g_window != 0) {
        g_windowMoved = true;
        ++g_placesTold;
    }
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

bool WaitForEvents(int milliseconds) {
    if (g_display == nullptr || g_lost)
        return SDL_WaitEventTimeout(nullptr, milliseconds) == 1;
    // What the program asked is sent before the wait, as SDL's own wait sends it; the flush also takes in
    // what came with the replies since. Without a request since the last flush it would only read the
    // connection, which the wait watches anyway.
    const unsigned long next = XNextRequest(g_display);
    if (!g_flushed || next != g_flushedAtRequest) {
        XFlush(g_display);
        g_flushedAtRequest = XNextRequest(g_display);
        g_flushed = true;
    }
    if (XEventsQueued(g_display, QueuedAlready) > 0)
        return true;
    // The work area's connection is watched too: a change there ends the wait as well.
    std::array<pollfd, 2> connections{pollfd{ConnectionNumber(g_display), POLLIN, 0}, pollfd{-1, POLLIN, 0}};
    if (g_propertyWatch != nullptr) {
        if (XEventsQueued(g_propertyWatch, QueuedAlready) > 0)
            g_watchSeenReadable = true;
        connections[1].fd = ConnectionNumber(g_propertyWatch);
    }
    if (g_watchSeenReadable)
        connections[1].fd = -1;
    const int ready = poll(connections.data(), connections.size(), g_watchSeenReadable ? 0 : milliseconds);
    if (connections[1].fd >= 0) {
        g_watchWaited = true;
        if (connections[1].revents != 0)
            g_watchSeenReadable = true;
    }
    return g_watchSeenReadable || (ready > 0 && connections[0].revents != 0);
}

void ConnectionRead() {
    if (g_display == nullptr || g_lost)
        return;
    g_flushedAtRequest = XNextRequest(g_display);
    g_flushed = true;
}

bool TakeScreenResize(int* width, int* height) {
    if (!g_screenResized)
        return false;
    g_screenResized = false;
    *width = g_screenWidth;
    *height = g_screenHeight;
    return true;
}

unsigned PlacesTold() {
    return g_placesTold;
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

unsigned PlacesTold() {
    return 0;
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

bool WaitForEvents(int milliseconds) {
    return SDL_WaitEventTimeout(nullptr, milliseconds) == 1;
}

void ConnectionRead() {}

bool TakeScreenResize(int*, int*) {
    return false;
}

bool ScreenWorkArea(std::optional<ScreenPoint>, ScreenRect*) {
    return false;
}

bool MonitorBounds(std::optional<ScreenPoint>, ScreenRect*) {
    return false;
}

bool TakeWorkAreaChange() {
    return false;
}

bool TakeMonitorChange(bool) {
    return false;
}

bool ShowWithin(SDL_Window* window, int) {
    SDL_ShowWindow(window);
    return true;
}

void AskShowAgain(SDL_Window*) {}

void TellPlaceInHints(SDL_Window*, int, int) {}

BoxWindowMarker::BoxWindowMarker(std::string caption) : caption_(std::move(caption)) {}
BoxWindowMarker::~BoxWindowMarker() = default;
bool BoxWindowMarker::Look() {
    return false;
}

void MoveWindowTo(SDL_Window* window, int x, int y) {
    SDL_SetWindowPosition(window, x, y);
}

void ResizeWindowTo(SDL_Window* window, int width, int height) {
    SDL_SetWindowSize(window, width, height);
}

void WindowPlace(SDL_Window* window, int* x, int* y) {
    SDL_GetWindowPosition(window, x, y);
}

bool InManagersFrame(SDL_Window*) {
    return false;
}

ScreenRect WindowOnScreen(SDL_Window* window) {
    ScreenRect area;
    SDL_GetWindowPosition(window, &area.x, &area.y);
    SDL_GetWindowSize(window, &area.width, &area.height);
    return area;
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
