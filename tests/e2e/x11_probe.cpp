// x11_probe QUERY...: reads the screen (the root window) once and answers each query on a line of its own,
// so that a check waiting for something on the screen pays for one short process a look.
//   pixel X Y                       "r g b" of the screen's pixel
//   box R G B X Y W H OX OY PW PH   "left top right bottom" of the pixels of the colour (within 24 a
//                                   channel) in the area W x H at (X, Y), in the pixels of a 640 x 480
//                                   picture lying at OX OY PW PH on the screen; "none" when there are none
//   sum X Y W H                     a digest of the area's pixels, equal for equal areas
//   mean X Y W H                    the area's mean grey level, 0 to 1, as ImageMagick's 16-bit
//                                   "-colorspace Gray" and "%[fx:mean]" give it ("0" only when all black)
// Points and areas outside the screen read nothing: a pixel there is an error, an area is clipped.
// x11_probe window NAME: "x y width height" on the screen of the first shown window whose name matches the
// extended regular expression NAME (as xdotool's search by name, without regard to case, and xwininfo
// give them); fails when none shows.
// x11_probe geometry ID: "x y width height" of the window ID (decimal or 0x hexadecimal) on the screen, as
// xwininfo gives them.
// x11_probe area: "x y width height" of the desktop's work area: the manager's (its first desktop's), cut to
// the screen, else the whole screen.
// x11_probe placed NAME: on one line, the first shown window named NAME (as x11_probe window finds it) as
// geometry gives it, then its manager's frame (its ancestor just below the root; the window itself when it
// has none), then the work area: twelve numbers; fails when none shows. One process for what a check of
// the window's place looks at each time.
// x11_probe cursor: "shown" when the cursor at the pointer draws any pixel, "blank" when it draws none (a
// program that hides the system's cursor over its window); fails when the server cannot tell.
// x11_probe panel HEIGHT: a panel along the screen's top, HEIGHT pixels high, which a manager keeps out of
// its work area (a dock window with its strut). Says "ready" once shown and stays until ended.
// x11_probe deaf-manager: takes the window manager's place and answers no request: a window asked to show
// is never mapped, as under a manager that hangs or lost the request. Says "ready" once in place and holds
// it until ended; fails when another manager is there.
// x11_probe manager SECONDS: waits until a window manager has taken the screen and answers: a window of
// its own, mapped as a client maps one (before the manager came or after), is framed by the manager and
// shown. Says "ready" and the manager's name ("unnamed" when it names no supporting window), then takes
// the window away; after SECONDS says what was missing and fails. While it waits, a property of the root
// changes twice a second: openbox may read a map request into its queue while it starts and then sleep on
// its connection with the request unhandled until another event comes (a client's window mapped then
// stays unmapped, unmanaged); the change is that event.
// x11_probe tree: what the server has, for a failed check's folder: the root's manager, focus and active
// window, then every window, a line each, indented by depth: its ID, map state, whether it redirects its
// map past the manager, its place and size, its manager's state (WM_STATE) and its name.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>
#include <regex.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace {

// The part of the screen that the queries read.
struct Shot {
    int width = 0; // of the screen
    int height = 0;
    int left = 0; // of the part read
    int top = 0;
    int columns = 0;
    std::vector<std::uint8_t> rgb; // 3 bytes a pixel, rows top down
};

// The area W x H at (X, Y) clipped to the screen, as x0 <= x < x1, y0 <= y < y1.
struct Area {
    int x0, y0, x1, y1;
};

Area clip(const Shot& screen, long x, long y, long w, long h) {
    auto limit = [](long v, int top) { return static_cast<int>(v < 0 ? 0 : v > top ? top : v); };
    return {limit(x, screen.width), limit(y, screen.height), limit(x + w, screen.width),
            limit(y + h, screen.height)};
}

int channel(unsigned long pixel, unsigned long mask) {
    if (mask == 0) {
        return 0;
    }
    int shift = 0;
    while (((mask >> shift) & 1) == 0) {
        ++shift;
    }
    const unsigned long top = mask >> shift;
    return static_cast<int>((((pixel & mask) >> shift) * 255 + top / 2) / top);
}

// The display, or nothing, said on stderr.
Display* open_display() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fputs("x11_probe: no display\n", stderr);
    }
    return display;
}

// Reads the part of the screen the areas cover; an empty part reads nothing.
bool read_screen(Display* display, Shot& screen, const std::vector<Area>& areas) {
    Area part{screen.width, screen.height, 0, 0};
    for (const Area& area : areas) {
        if (area.x0 < area.x1 && area.y0 < area.y1) {
            part = {std::min(part.x0, area.x0), std::min(part.y0, area.y0), std::max(part.x1, area.x1),
                    std::max(part.y1, area.y1)};
        }
    }
    if (part.x0 >= part.x1 || part.y0 >= part.y1) {
        return true;
    }
    XImage* image = XGetImage(display, DefaultRootWindow(display), part.x0, part.y0,
                              static_cast<unsigned>(part.x1 - part.x0),
                              static_cast<unsigned>(part.y1 - part.y0), AllPlanes, ZPixmap);
    if (image == nullptr) {
        std::fputs("x11_probe: cannot read the screen\n", stderr);
        return false;
    }
    screen.left = part.x0;
    screen.top = part.y0;
    screen.columns = part.x1 - part.x0;
    const int rows = part.y1 - part.y0;
    screen.rgb.resize(static_cast<std::size_t>(screen.columns) * static_cast<std::size_t>(rows) * 3);
    std::uint8_t* out = screen.rgb.data();
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < screen.columns; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            *out++ = static_cast<std::uint8_t>(channel(pixel, image->red_mask));
            *out++ = static_cast<std::uint8_t>(channel(pixel, image->green_mask));
            *out++ = static_cast<std::uint8_t>(channel(pixel, image->blue_mask));
        }
    }
    XDestroyImage(image);
    return true;
}

const std::uint8_t* at(const Shot& screen, int x, int y) {
    return &screen.rgb[(static_cast<std::size_t>(y - screen.top) * static_cast<std::size_t>(screen.columns) +
                        static_cast<std::size_t>(x - screen.left)) *
                       3];
}

bool near(int a, long b) {
    return a - b <= 24 && b - a <= 24;
}

void box(const Shot& screen, const long* v) {
    const Area area = clip(screen, v[3], v[4], v[5], v[6]);
    const long ox = v[7], oy = v[8], pw = v[9], ph = v[10];
    bool found = false;
    long left = 0, top = 0, right = 0, bottom = 0;
    for (int y = area.y0; y < area.y1; ++y) {
        for (int x = area.x0; x < area.x1; ++x) {
            const std::uint8_t* p = at(screen, x, y);
            if (!near(p[0], v[0]) || !near(p[1], v[1]) || !near(p[2], v[2])) {
                continue;
            }
            const long px = x - ox, py = y - oy;
            if (!found || px < left)
                left = px;
            if (!found || px > right)
                right = px;
            if (!found || py < top)
                top = py;
            if (!found || py > bottom)
                bottom = py;
            found = true;
        }
    }
    if (!found || pw <= 0 || ph <= 0) {
        std::puts("none");
        return;
    }
    std::printf("%ld %ld %ld %ld\n", left * 640 / pw, top * 480 / ph, right * 640 / pw, bottom * 480 / ph);
}

void sum(const Shot& screen, const long* v) {
    const Area area = clip(screen, v[0], v[1], v[2], v[3]);
    std::uint64_t digest = 14695981039346656037u; // FNV-1a
    auto add = [&digest](std::uint64_t byte) { digest = (digest ^ byte) * 1099511628211u; };
    add(static_cast<std::uint64_t>(area.x1 - area.x0));
    add(static_cast<std::uint64_t>(area.y1 - area.y0));
    for (int y = area.y0; y < area.y1; ++y) {
        for (int x = area.x0; x < area.x1; ++x) {
            const std::uint8_t* p = at(screen, x, y);
            add(p[0]);
            add(p[1]);
            add(p[2]);
        }
    }
    std::printf("%016llx\n", static_cast<unsigned long long>(digest));
}

void mean(const Shot& screen, const long* v) {
    const Area area = clip(screen, v[0], v[1], v[2], v[3]);
    double total = 0;
    for (int y = area.y0; y < area.y1; ++y) {
        for (int x = area.x0; x < area.x1; ++x) {
            const std::uint8_t* p = at(screen, x, y);
            // Rec. 709 luma of the 16-bit channels, rounded to a 16-bit level.
            const double luma =
                0.212656 * (p[0] * 257.0) + 0.715158 * (p[1] * 257.0) + 0.072186 * (p[2] * 257.0);
            total += std::floor(luma + 0.5);
        }
    }
    const double count = static_cast<double>(area.x1 - area.x0) * static_cast<double>(area.y1 - area.y0);
    std::printf("%g\n", count > 0 ? total / count / 65535.0 : 0.0);
}

// The first window in the tree under WINDOW (itself, then its children in stacking order, each with its
// own children) that is shown and has a name matching PATTERN.
Window shown_named(Display* display, Window window, const regex_t& pattern) {
    XTextProperty text{};
    if (XGetWMName(display, window, &text) != 0 && text.value != nullptr) {
        char** list = nullptr;
        int count = 0;
        bool matches = false;
        if (XmbTextPropertyToTextList(display, &text, &list, &count) >= Success && list != nullptr) {
            matches = count > 0 && regexec(&pattern, list[0], 0, nullptr, 0) == 0;
            XFreeStringList(list);
        }
        XFree(text.value);
        XWindowAttributes attributes{};
        if (matches && XGetWindowAttributes(display, window, &attributes) != 0 &&
            attributes.map_state == IsViewable) {
            return window;
        }
    }
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count) != 0) {
        for (unsigned i = 0; i < count && found == 0; ++i) {
            found = shown_named(display, children[i], pattern);
        }
        XFree(children);
    }
    return found;
}

// The errors of requests about windows that went meanwhile are no faults of the probe.
int ignore_errors(Display*, XErrorEvent*) {
    return 0;
}

// "x y width height" of a window on the screen.
struct Place {
    int x = 0, y = 0, width = 0, height = 0;
};

// Where the window lies on the screen: the outer corner of its border, as xwininfo's absolute upper-left
// corner, and its size.
std::optional<Place> place_of(Display* display, Window window) {
    XWindowAttributes attributes{};
    Place place;
    Window child = 0;
    if (window == 0 || XGetWindowAttributes(display, window, &attributes) == 0 ||
        XTranslateCoordinates(display, window, DefaultRootWindow(display), -attributes.border_width,
                              -attributes.border_width, &place.x, &place.y, &child) == 0) {
        return std::nullopt;
    }
    place.width = attributes.width;
    place.height = attributes.height;
    return place;
}

// The manager's frame around the window: its ancestor just below the root, looked for six levels up; the
// window itself when it has none.
Window frame_of(Display* display, Window window) {
    for (int level = 0; level < 6; ++level) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (XQueryTree(display, window, &root, &parent, &children, &count) == 0) {
            break;
        }
        if (children != nullptr) {
            XFree(children);
        }
        if (parent == 0 || parent == root) {
            break;
        }
        window = parent;
    }
    return window;
}

// The desktop's work area: the first four numbers of the root's _NET_WORKAREA cut to the screen, else the
// whole screen.
Place work_area(Display* display) {
    const Window root = DefaultRootWindow(display);
    XWindowAttributes screen{};
    XGetWindowAttributes(display, root, &screen);
    Place area{0, 0, screen.width, screen.height};
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, root, XInternAtom(display, "_NET_WORKAREA", False), 0, 4, False,
                           XA_CARDINAL, &type, &format, &items, &after, &data) == Success &&
        data != nullptr && type == XA_CARDINAL && format == 32 && items >= 4) {
        const long* values = reinterpret_cast<const long*>(data);
        area = {static_cast<int>(values[0]), static_cast<int>(values[1]), static_cast<int>(values[2]),
                static_cast<int>(values[3])};
        area.width = std::min(area.width, screen.width - area.x);
        area.height = std::min(area.height, screen.height - area.y);
    }
    if (data != nullptr) {
        XFree(data);
    }
    return area;
}

void print_place(const Place& place, const char* end) {
    std::printf("%d %d %d %d%s", place.x, place.y, place.width, place.height, end);
}

// The first shown window named by the extended regular expression NAME, or 0; false when NAME is none.
bool find_named(Display* display, const char* name, Window& window) {
    regex_t pattern;
    if (regcomp(&pattern, name, REG_EXTENDED | REG_ICASE | REG_NOSUB) != 0) {
        std::fprintf(stderr, "x11_probe: \"%s\" is no regular expression\n", name);
        return false;
    }
    window = shown_named(display, DefaultRootWindow(display), pattern);
    regfree(&pattern);
    return true;
}

// x11_probe window NAME, or x11_probe placed NAME with its frame and the work area.
int window_place(const char* name, bool placed) {
    Display* display = open_display();
    if (display == nullptr) {
        return 1;
    }
    XSetErrorHandler(ignore_errors);
    Window window = 0;
    if (!find_named(display, name, window)) {
        XCloseDisplay(display);
        return 2;
    }
    const std::optional<Place> place = place_of(display, window);
    const std::optional<Place> frame = placed && place ? place_of(display, frame_of(display, window)) : place;
    const Place area = placed && frame ? work_area(display) : Place{};
    XCloseDisplay(display);
    if (!place || !frame) {
        return 1;
    }
    if (placed) {
        print_place(*place, " ");
        print_place(*frame, " ");
        print_place(area, "\n");
    } else {
        print_place(*place, "\n");
    }
    return 0;
}

// x11_probe geometry ID.
int window_geometry(const char* id) {
    char* end = nullptr;
    const unsigned long window = std::strtoul(id, &end, 0);
    if (end == id || *end != '\0') {
        std::fprintf(stderr, "x11_probe: geometry: \"%s\" is no window\n", id);
        return 2;
    }
    Display* display = open_display();
    if (display == nullptr) {
        return 1;
    }
    XSetErrorHandler(ignore_errors);
    const std::optional<Place> place = place_of(display, static_cast<Window>(window));
    XCloseDisplay(display);
    if (!place) {
        return 1;
    }
    print_place(*place, "\n");
    return 0;
}

// x11_probe area.
int desktop_area() {
    Display* display = open_display();
    if (display == nullptr) {
        return 1;
    }
    print_place(work_area(display), "\n");
    XCloseDisplay(display);
    return 0;
}

bool number(const char* text, long& value) {
    char* end = nullptr;
    value = std::strtol(text, &end, 10);
    return end != text && *end == '\0';
}

// What the server draws at the pointer now: any pixel not wholly transparent is a cursor seen.
int cursor_shown() {
    Display* display = open_display();
    if (display == nullptr) {
        return 1;
    }
    int event = 0, error = 0;
    XFixesCursorImage* image =
        XFixesQueryExtension(display, &event, &error) ? XFixesGetCursorImage(display) : nullptr;
    if (image == nullptr) {
        std::fputs("x11_probe: the server tells no cursor\n", stderr);
        XCloseDisplay(display);
        return 1;
    }
    bool drawn = false;
    for (long i = 0; i < static_cast<long>(image->width) * image->height && !drawn; ++i)
        drawn = (image->pixels[i] >> 24 & 0xFF) != 0;
    std::puts(drawn ? "shown" : "blank");
    XFree(image);
    XCloseDisplay(display);
    return 0;
}

// Says "ready" once the server has taken what was asked, then takes the server's events until it is killed.
[[noreturn]] void ReadyUntilKilled(Display* display) {
    XSync(display, False);
    std::puts("ready");
    std::fflush(stdout);
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
    }
}

int panel(long height) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr || height <= 0)
        return 1;
    const ::Window root = DefaultRootWindow(display);
    const int width = DisplayWidth(display, DefaultScreen(display));
    const ::Window window = XCreateSimpleWindow(display, root, 0, 0, width, height, 0, 0, 0);
    const Atom type = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DOCK", False);
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&type), 1);
    // Left, right, top, bottom, then the start and end of each along its edge.
    const long strut[12] = {0, 0, height, 0, 0, 0, 0, 0, 0, width - 1, 0, 0};
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_STRUT_PARTIAL", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(strut), 12);
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_STRUT", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(strut), 4);
    // Placed where it is made: a manager that knows no docks (twm) would otherwise ask the user where to put
    // it, holding the server until a click.
    XSizeHints hints{};
    hints.flags = USPosition | USSize;
    hints.width = width;
    hints.height = static_cast<int>(height);
    XSetWMNormalHints(display, window, &hints);
    XMapWindow(display, window);
    ReadyUntilKilled(display);
}

int deaf_manager() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return 1;
    XSelectInput(display, DefaultRootWindow(display), SubstructureRedirectMask);
    ReadyUntilKilled(display);
}

// The first 32-bit item of a window property (a window ID, a state); nothing when there is none.
std::optional<unsigned long> property_item(Display* display, Window window, const char* name, Atom type) {
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    std::optional<unsigned long> item;
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1, False, type, &actual,
                           &format, &count, &left, &data) == Success &&
        data != nullptr && format == 32 && count == 1) {
        item = *reinterpret_cast<unsigned long*>(data);
    }
    if (data != nullptr) {
        XFree(data);
    }
    return item;
}

std::string window_name(Display* display, Window window) {
    XTextProperty text{};
    std::string name;
    if (XGetWMName(display, window, &text) != 0 && text.value != nullptr) {
        char** list = nullptr;
        int count = 0;
        if (XmbTextPropertyToTextList(display, &text, &list, &count) >= Success && list != nullptr) {
            if (count > 0) {
                name = list[0];
            }
            XFreeStringList(list);
        }
        XFree(text.value);
    }
    return name;
}

// The manager's supporting window (_NET_SUPPORTING_WM_CHECK of the root, naming itself too) and its name:
// "none" when the root names none, "stale" when the window named is gone or does not name itself.
std::string supporting_manager(Display* display) {
    const Window root = DefaultRootWindow(display);
    const Window check = property_item(display, root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).value_or(0);
    if (check == 0) {
        return "none";
    }
    char id[32];
    std::snprintf(id, sizeof id, "0x%lx", check);
    if (property_item(display, check, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW) !=
        std::optional<unsigned long>(check)) {
        return std::string("stale ") + id;
    }
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    std::string name = "unnamed";
    if (XGetWindowProperty(display, check, XInternAtom(display, "_NET_WM_NAME", False), 0, 64, False,
                           XInternAtom(display, "UTF8_STRING", False), &actual, &format, &count, &left,
                           &data) == Success &&
        data != nullptr && format == 8 && count > 0) {
        name.assign(reinterpret_cast<const char*>(data), count);
    }
    if (data != nullptr) {
        XFree(data);
    }
    return name + " " + id;
}

const char* map_state(int state) {
    return state == IsViewable ? "viewable" : state == IsUnviewable ? "unviewable" : "unmapped";
}

// Whether a client holds the root's SubstructureRedirect: the one a manager takes to hear of every map.
bool redirect_held(Display* display) {
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display, DefaultRootWindow(display), &attributes) != 0 &&
           (attributes.all_event_masks & SubstructureRedirectMask) != 0;
}

int manager_ready(long seconds) {
    Display* display = open_display();
    if (display == nullptr) {
        return 1;
    }
    XSetErrorHandler(ignore_errors);
    const Window root = DefaultRootWindow(display);
    const Window window = XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0);
    XStoreName(display, window, "velkgen manager probe");
    // Placed by itself (twm would otherwise wait for a hand to place it), and never given the focus.
    XSizeHints size{};
    size.flags = USPosition | USSize;
    size.width = 1;
    size.height = 1;
    XSetWMNormalHints(display, window, &size);
    XWMHints hints{};
    hints.flags = InputHint;
    hints.input = False;
    XSetWMHints(display, window, &hints);
    XMapWindow(display, window);
    XSync(display, False);
    Window parent = root;
    XWindowAttributes attributes{};
    const Atom nudge = XInternAtom(display, "_VELKGEN_MANAGER_PROBE", False);
    for (long tries = seconds * 20; tries >= 0; --tries) {
        if (tries % 10 == 0) {
            XChangeProperty(display, root, nudge, XA_CARDINAL, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&tries), 1);
        }
        Window top = 0, *children = nullptr;
        unsigned count = 0;
        if (XQueryTree(display, window, &top, &parent, &children, &count) != 0 && children != nullptr) {
            XFree(children);
        }
        XGetWindowAttributes(display, window, &attributes);
        if (parent != root && attributes.map_state == IsViewable) {
            break;
        }
        struct timespec pause = {0, 50000000};
        nanosleep(&pause, nullptr);
    }
    const bool ready = parent != root && attributes.map_state == IsViewable;
    if (ready) {
        std::printf("ready %s\n", supporting_manager(display).c_str());
    } else {
        std::printf(
            "no window manager took the screen in %ld s: a window mapped is %s, %s; the root's redirect "
            "%s; its supporting window %s\n",
            seconds, map_state(attributes.map_state), parent == root ? "unframed" : "framed",
            redirect_held(display) ? "held" : "free", supporting_manager(display).c_str());
    }
    XDeleteProperty(display, root, nudge);
    XDestroyWindow(display, window);
    XCloseDisplay(display);
    return ready ? 0 : 1;
}

// The manager's state of a client's window (WM_STATE): "-" for a window without one.
const char* manager_state(Display* display, Window window) {
    const auto state = property_item(display, window, "WM_STATE", XInternAtom(display, "WM_STATE", False));
    if (!state) {
        return "-";
    }
    return *state == NormalState      ? "normal"
           : *state == IconicState    ? "iconic"
           : *state == WithdrawnState ? "withdrawn"
                                      : "other";
}

void tree_of(Display* display, Window window, int depth) {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window, &attributes) == 0) {
        return;
    }
    std::printf("%*s0x%lx %s%s %dx%d%+d%+d %s \"%s\"\n", depth * 2, "", window,
                map_state(attributes.map_state), attributes.override_redirect ? " override" : "",
                attributes.width, attributes.height, attributes.x, attributes.y,
                manager_state(display, window), window_name(display, window).c_str());
    Window top = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, window, &top, &parent, &children, &count) != 0) {
        for (unsigned i = 0; i < count; ++i) {
            tree_of(display, children[i], depth + 1);
        }
        if (children != nullptr) {
            XFree(children);
        }
    }
}

int tree() {
    Display* display = open_display();
    if (display == nullptr) {
        return 1;
    }
    XSetErrorHandler(ignore_errors);
    const Window root = DefaultRootWindow(display);
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    std::printf("manager: supporting window %s; the root's redirect %s; WM_S0 owned by 0x%lx\n",
                supporting_manager(display).c_str(), redirect_held(display) ? "held" : "free",
                XGetSelectionOwner(display, XInternAtom(display, "WM_S0", False)));
    std::printf("focus: 0x%lx; active window: 0x%lx\n", focus,
                property_item(display, root, "_NET_ACTIVE_WINDOW", XA_WINDOW).value_or(0));
    tree_of(display, root, 0);
    XCloseDisplay(display);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    struct Query {
        std::string name;
        std::vector<long> values;
    };
    if (argc == 3 && (std::string(argv[1]) == "window" || std::string(argv[1]) == "placed")) {
        return window_place(argv[2], std::string(argv[1]) == "placed");
    }
    if (argc == 3 && std::string(argv[1]) == "geometry") {
        return window_geometry(argv[2]);
    }
    if (argc == 2 && std::string(argv[1]) == "area") {
        return desktop_area();
    }
    if (argc == 2 && std::string(argv[1]) == "cursor") {
        return cursor_shown();
    }
    if (argc == 3 && std::string(argv[1]) == "panel") {
        long height = 0;
        return number(argv[2], height) ? panel(height) : 2;
    }
    if (argc == 2 && std::string(argv[1]) == "deaf-manager") {
        return deaf_manager();
    }
    if (argc == 3 && std::string(argv[1]) == "manager") {
        long seconds = 0;
        return number(argv[2], seconds) && seconds > 0 ? manager_ready(seconds) : 2;
    }
    if (argc == 2 && std::string(argv[1]) == "tree") {
        return tree();
    }
    std::vector<Query> queries;
    for (int i = 1; i < argc;) {
        const std::string name = argv[i++];
        const int count = name == "pixel" ? 2 : name == "box" ? 11 : name == "sum" || name == "mean" ? 4 : -1;
        if (count < 0 || i + count > argc) {
            std::fprintf(stderr, "x11_probe: %s: unknown query or too few numbers\n", name.c_str());
            return 2;
        }
        Query query{name, std::vector<long>(static_cast<std::size_t>(count))};
        for (long& value : query.values) {
            if (!number(argv[i++], value)) {
                std::fprintf(stderr, "x11_probe: %s: \"%s\" is no number\n", name.c_str(), argv[i - 1]);
                return 2;
            }
        }
        queries.push_back(std::move(query));
    }
    if (queries.empty()) {
        std::fputs(
            "usage: x11_probe pixel X Y | box R G B X Y W H OX OY PW PH | sum X Y W H | mean X Y W H ...\n"
            "       x11_probe window NAME\n"
            "       x11_probe cursor\n"
            "       x11_probe panel HEIGHT\n"
            "       x11_probe deaf-manager\n"
            "       x11_probe manager SECONDS\n"
            "       x11_probe tree\n",
            stderr);
        return 2;
    }
    Display* display = open_display();
    if (display == nullptr) {
        return 1;
    }
    Shot screen;
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, DefaultRootWindow(display), &attributes);
    screen.width = attributes.width;
    screen.height = attributes.height;
    std::vector<Area> areas;
    for (const Query& query : queries) {
        const long* v = query.values.data();
        if (query.name == "pixel") {
            if (v[0] < 0 || v[1] < 0 || v[0] >= screen.width || v[1] >= screen.height) {
                std::fprintf(stderr, "x11_probe: the point %ld,%ld is off the screen\n", v[0], v[1]);
                XCloseDisplay(display);
                return 1;
            }
            areas.push_back(clip(screen, v[0], v[1], 1, 1));
        } else if (query.name == "box") {
            areas.push_back(clip(screen, v[3], v[4], v[5], v[6]));
        } else {
            areas.push_back(clip(screen, v[0], v[1], v[2], v[3]));
        }
    }
    const bool read = read_screen(display, screen, areas);
    XCloseDisplay(display);
    if (!read) {
        return 1;
    }
    for (const Query& query : queries) {
        const long* v = query.values.data();
        if (query.name == "pixel") {
            const std::uint8_t* p = at(screen, static_cast<int>(v[0]), static_cast<int>(v[1]));
            std::printf("%d %d %d\n", p[0], p[1], p[2]);
        } else if (query.name == "box") {
            box(screen, v);
        } else if (query.name == "sum") {
            sum(screen, v);
        } else {
            mean(screen, v);
        }
    }
    return 0;
}
