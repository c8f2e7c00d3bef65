// The display on SDL2: what reaches the primary surface is uploaded to a streaming texture (converted to
// 32-bit pixels) and presented with the vertical retrace (where the graphics card gives one), scaled to the
// size the window really has (read back at every frame) with its aspect kept and black borders, sharp.
#include "platform/arrow_frame.h"
#include "platform/clock.h"
#include "platform/display_output.h"
#include "platform/picture_fit.h"
#include "platform/sdl/sharp_picture.h"
#include "platform/sdl/shown_pictures.h"
#include "platform/sdl/window_sdl.h"
#include "platform/sdl/window_system.h"

#include <SDL.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

namespace {

constexpr int kDefaultRefreshRate = 60;

// Starts SDL's video at the first call and keeps it up for the rest of the run: the window comes and
// goes with the devices, the video connection stays.
bool StartVideo() {
    sdl_window::WatchDisplayLoss();
    static const bool up = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    return up;
}

// Without a main window, the display opens a window of its own at the first presented frame, with that
// frame's size.
SDL_Window* OpenPresentationWindow(int width, int height, bool fullscreen) {
    const Uint32 flags =
        SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE | (fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    return SDL_CreateWindow("Velkgen", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
}

// The size the renderer draws into, in pixels; 0 x 0 when it cannot tell.
struct OutputSize {
    int width = 0;
    int height = 0;
};

// Whether the renderer draws through OpenGL done on the processor (Mesa's rasterisers, as on a display
// without a graphics card). Those write the frame into buffers they let go of as soon as they learn that
// the window or the display is gone, in the middle of a frame: a window destroyed by another program, or a
// session's end, would end the game inside them. SDL's own software renderer draws the same on the
// processor, into memory of its own, and only hands the window system finished pictures.
bool DrawsBySoftwareOpenGl(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0 || info.name == nullptr ||
        std::string_view(info.name).find("opengl") == std::string_view::npos)
        return false;
    using GetString = const unsigned char* (*)(unsigned int);
    constexpr unsigned int kGlRenderer = 0x1F01;
    const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* name = getString != nullptr ? getString(kGlRenderer) : nullptr;
    if (name == nullptr)
        return false;
    const std::string_view text(reinterpret_cast<const char*>(name));
    for (const std::string_view software : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast"})
        if (text.find(software) != std::string_view::npos)
            return true;
    return false;
}

// What the display keeps of the pictures it shows (one display at a time).
sdl_display::ShownPictures g_pictures;

void KeepWithoutArrow(const PictureRows& picture, const PictureBox& arrowBox) {
    g_pictures.KeepWithoutArrow(picture, arrowBox);
}

void KeepArrowBeyond(const PictureRows& arrow, int left, int top) {
    g_pictures.KeepArrowBeyondEdges(arrow, left, top);
}

OutputSize RendererOutputSize(SDL_Renderer* renderer) {
    OutputSize size;
    if (SDL_GetRendererOutputSize(renderer, &size.width, &size.height) != 0)
        return {};
    return size;
}

class SdlDisplayOutput final : public DisplayOutput {
public:
    ~SdlDisplayOutput() override {
        if (current_ == this)
            current_ = nullptr;
        LetGoOfWindow();
    }

    static std::shared_ptr<SdlDisplayOutput> Open() {
        if (!StartVideo())
            return nullptr;
        SetPictureWithoutArrowTaker(&KeepWithoutArrow);
        SetArrowBeyondEdgesTaker(&KeepArrowBeyond);
        sdl_window::SetArrowListener(&SdlDisplayOutput::ArrowChanged);
        sdl_window::SetResizeListener(&SdlDisplayOutput::MainWindowResized);
        static const bool watching = [] {
            SDL_AddEventWatch(&SdlDisplayOutput::ForgetShown, nullptr);
            return true;
        }();
        (void)watching;
        return std::shared_ptr<SdlDisplayOutput>(new SdlDisplayOutput);
    }

    std::string DriverDescription() const override {
        const char* driver = SDL_GetCurrentVideoDriver();
        return std::string("SDL display (") + (driver != nullptr ? driver : "none") + ")";
    }

    void DesktopSize(std::uint32_t* width, std::uint32_t* height) const override {
        SDL_DisplayMode mode;
        if (SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.w > 0 && mode.h > 0) {
            *width = static_cast<std::uint32_t>(mode.w);
            *height = static_cast<std::uint32_t>(mode.h);
        } else {
            DisplayOutput::DesktopSize(width, height);
        }
    }

    // The main window's mode is the window's to set; only a window of the display's own follows this.
    void CooperativeLevel(WindowHandle, std::uint32_t flags) override {
        fullscreen_ = (flags & kDdsclFullscreen) != 0;
        if (window_ != nullptr && ownWindow_)
            SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    }

    // The renderer presents with the retrace whatever is asked: the game loop paces itself on it. Over the
    // main window without the focus, or with the pointer outside it, the picture shows without the game's
    // arrow. A picture the window shows already is neither scaled nor presented again (unless the window
    // system asked for it): the pass waits for the retrace all the same, as it would have presenting.
    void Present(const DisplayFrame& frame, bool) override {
        if (sdl_window::WindowSystemLost())
            return;
        const auto w = static_cast<int>(frame.width);
        const auto h = static_cast<int>(frame.height);
        if (!Ready(w, h))
            return;
        if (ownWindow_) {
            Show(frame, sdl_display::ArrowBeyond{}, true, g_pictures.Take(frame).withArrow);
            return;
        }
        const sdl_display::TakenChanges taken = g_pictures.Take(frame);
        const bool withArrow = sdl_window::ArrowShown();
        const bool asked = sdl_window::TakeRedrawAsked();
        const sdl_display::PictureChanges& changes = withArrow ? taken.withArrow : taken.withoutArrow;
        if (changes.None() && !(withArrow && taken.beyond) && !asked && Showing(withArrow)) {
            presented_.StillShows(withArrow, g_pictures.Taken());
            WaitAtRest();
            return;
        }
        stillPasses_ = 0;
        if (!CanDraw())
            return;
        if (withArrow)
            Show(frame, g_pictures.Beyond(), true, changes);
        else
            Show(g_pictures.WithoutArrow().AsFrame(frame.format), sdl_display::ArrowBeyond{}, false, changes);
    }

    // The renderer gives no retrace of its own without a frame: the next one is reckoned from the last
    // present (which returned at one) and the display's rate; without a present it is a frame's time away.
    void WaitForRetrace() override { WaitFor(UntilRetrace()); }

private:
    SdlDisplayOutput() = default;

    double UntilRetrace() const {
        const double period = 1.0 / RefreshRate();
        const double now = MonotonicSeconds();
        if (lastPresent_ > 0 && now >= lastPresent_)
            return period - std::fmod(now - lastPresent_, period);
        return period;
    }

    // A pass that presents nothing new waits as long as a present would, for the next retrace; after half
    // a second of still pictures, for the one after (a still game at rest takes half the passes). Any
    // event of the window system (the player's input, the window exposed) ends the wait at once.
    void WaitAtRest() {
        constexpr int kRestingPasses = 30;
        // An event already waiting (one that came after this pass took its events) would end the wait at
        // once, pass after pass: the pass waits for the retrace, as a present would.
        if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_TRUE) {
            WaitFor(UntilRetrace());
            return;
        }
        double wait = UntilRetrace();
        if (++stillPasses_ > kRestingPasses)
            wait += 1.0 / RefreshRate();
        const double until = MonotonicSeconds() + wait;
        // The wait reads nothing: what came is read by the game's next pump, once.
        bool came = false, waited = false;
        for (double left = wait; !came && left >= 0.001; left = until - MonotonicSeconds()) {
            came = sdl_window::WaitForEvents(static_cast<int>(left * 1000));
            waited = true;
        }
        if (!came) {
            WaitFor(until - MonotonicSeconds());
            // Nothing came while the connection was watched: that serves as the next pump's reading.
            if (waited)
                sdl_window::NothingCame();
        }
    }

    // Drawing for a window or a display that is gone would write where the graphics driver let go: before
    // a renderer of a graphics driver draws, the window system is asked whether the window is still there.
    // SDL's own renderer draws into memory of its own and hands the window system finished pictures; a
    // window gone meanwhile only brings an error about it, which tells of the loss (as its destruction
    // event does), and the server gone ends the program where the connection meets it: nothing is asked.
    bool CanDraw() const {
        if (!ownWindow_ && window_ != nullptr && driverDraws_ && !sdl_window::WindowStillThere())
            return false;
        return !sdl_window::WindowSystemLost();
    }

    // The window shows the last picture, with the arrow or without as asked, at the renderer's size now.
    bool Showing(bool withArrow) const {
        const OutputSize size = RendererOutputSize(renderer_);
        return shownSize_.width > 0 && withArrow == shownWithArrow_ && size.width == shownSize_.width &&
               size.height == shownSize_.height;
    }

    // The arrow left the picture (the focus went, or the pointer): the last picture is shown again without
    // it at once. It comes back with the game's next frame, at the pointer.
    static void ArrowChanged(bool shown) {
        if (!shown)
            ShowLastAgain(false);
    }

    // The window's new size shows the last picture scaled to it, also when the game draws no frame for a
    // while (as while it loads).
    static void MainWindowResized() { ShowLastAgain(sdl_window::ArrowShown()); }

    static void ShowLastAgain(bool withArrow) {
        SdlDisplayOutput* output = current_;
        if (output == nullptr || output->renderer_ == nullptr || !output->CanDraw())
            return;
        const sdl_display::PackedPicture& picture =
            withArrow ? g_pictures.WithArrow() : g_pictures.WithoutArrow();
        if (picture.bytes.empty())
            return;
        // The picture of the last frame taken: what it changes of the one before is not the window's.
        output->Show(picture.AsFrame(output->shownFormat_),
                     withArrow ? g_pictures.Beyond() : sdl_display::ArrowBeyond{}, withArrow,
                     sdl_display::PictureChanges{});
    }

    // Only what changed of the picture the window shows is converted, scaled and presented: a view whose
    // arrow alone moves costs the arrow's box. Where the renderer keeps the window's pixels between
    // presents (its own, on the processor) only those rectangles reach the window system.
    // `sinceLast` is what the picture changes of the same kind's picture (with the arrow or without) of the
    // frame taken before.
    void Show(const DisplayFrame& frame, const sdl_display::ArrowBeyond& beyond, bool withArrow,
              const sdl_display::PictureChanges& sinceLast) {
        const auto w = static_cast<int>(frame.width);
        const auto h = static_cast<int>(frame.height);
        const Uint32 format =
            SDL_MasksToPixelFormatEnum(static_cast<int>(frame.format.bitCount), frame.format.redMask,
                                       frame.format.greenMask, frame.format.blueMask, frame.format.alphaMask);
        if (format == SDL_PIXELFORMAT_UNKNOWN)
            return;
        if (texture_ == nullptr || format != textureFormat_ || w != textureWidth_ || h != textureHeight_) {
            if (texture_ != nullptr)
                SDL_DestroyTexture(texture_);
            texture_ = SDL_CreateTexture(renderer_, sdl_display::SharpPicture::kTextureFormat,
                                         SDL_TEXTUREACCESS_STREAMING, w, h);
            ++texturesMade_;
            if (texture_ == nullptr)
                return;
            textureFormat_ = format;
            textureWidth_ = w;
            textureHeight_ = h;
            if (!ownWindow_)
                sdl_window::SetPictureSize(w, h);
        }
        shownFormat_ = frame.format;
        const OutputSize output = RendererOutputSize(renderer_);
        const sdl_display::PresentedAt at{output.width, output.height, texturesMade_};
        // The arrow over the bars, changed or gone, has the picture drawn whole, the bars with it.
        if (!(beyond == shownBeyond_))
            presented_.Forget();
        const sdl_display::PictureChanges changes =
            presented_.ToDraw(withArrow, g_pictures.Taken(), frame.format, at, sinceLast);
        if (changes.all)
            sdl_display::SharpPicture::Upload(texture_, frame.pixels, format, frame.pitch, w, h);
        for (const sdl_display::PictureBox& box : changes.boxes)
            sdl_display::SharpPicture::UploadBox(texture_, frame.pixels, format, frame.pitch, box);
        std::vector<SDL_Rect> drawn;
        if (output.width > 0 && output.height > 0)
            drawn = sharp_.DrawChanges(renderer_, texture_, w, h, output.width, output.height, changes,
                                       targetKept_);
        if (!beyond.arrow.bytes.empty() && output.width > 0 && (changes.all || !targetKept_) &&
            Uploaded(&beyondTexture_, beyond.arrow, format))
            sdl_display::SharpPicture::DrawBeyondEdges(renderer_, beyondTexture_, beyond.arrow.width,
                                                       beyond.arrow.height, beyond.left, beyond.top, w, h,
                                                       output.width, output.height);
        shownBeyond_ = beyond;
        shownSize_ = output;
        shownWithArrow_ = withArrow;
        presented_.Presented(withArrow, g_pictures.Taken(), frame.format, at);
        // A renderer that presents at once (SDL's own, without a retrace to wait for) is held to the
        // display's rate as one that waits for the retrace is: the game loop paces itself on the present.
        if (!presentsWithRetrace_) {
            const double now = MonotonicSeconds();
            const double retrace = retraceAt_ + 1.0 / RefreshRate();
            if (retraceAt_ > 0 && now < retrace) {
                WaitFor(retrace - now);
                retraceAt_ = retrace;
            } else {
                retraceAt_ = now;
            }
        }
        if (targetKept_ && !changes.all) {
            // SDL's own renderer has drawn into the window's pixels: only the rectangles drawn go out.
            SDL_RenderFlush(renderer_);
            if (!drawn.empty())
                SDL_UpdateWindowSurfaceRects(window_, drawn.data(), static_cast<int>(drawn.size()));
        } else {
            SDL_RenderPresent(renderer_);
        }
        lastPresent_ = MonotonicSeconds();
        SDL_PumpEvents();
        sdl_window::EventsRead();
    }

    // The picture in a texture of its size of its own, made anew when the size is another.
    bool Uploaded(SDL_Texture** texture, const sdl_display::PackedPicture& picture, Uint32 format) {
        int w = 0, h = 0;
        if (*texture != nullptr && (SDL_QueryTexture(*texture, nullptr, nullptr, &w, &h) != 0 ||
                                    w != picture.width || h != picture.height)) {
            SDL_DestroyTexture(*texture);
            *texture = nullptr;
        }
        if (*texture == nullptr)
            *texture = SDL_CreateTexture(renderer_, sdl_display::SharpPicture::kTextureFormat,
                                         SDL_TEXTUREACCESS_STREAMING, picture.width, picture.height);
        if (*texture == nullptr)
            return false;
        sdl_display::SharpPicture::Upload(*texture, picture.bytes.data(), format,
                                          picture.width * picture.pixelBytes, picture.width, picture.height);
        return true;
    }

    // What the window showed, or the textures it is drawn from, may be gone: the next picture is drawn
    // whole.
    static int ForgetShown(void*, SDL_Event* event) {
        if (sdl_display::LosesShownPicture(*event) && current_ != nullptr) {
            current_->presented_.Forget();
            if (event->type == SDL_RENDER_TARGETS_RESET || event->type == SDL_RENDER_DEVICE_RESET)
                current_->sharp_.TargetsLost();
        }
        return 1;
    }

    void SurfacesLost() override { presented_.Forget(); }

    // Frees the renderer before the window goes; a window of its own goes too. Once the window system lost
    // them, they are left to SDL as they are: the graphics driver cannot free them safely any more.
    void LetGoOfWindow() {
        if (sdl_window::WindowSystemLost()) {
            if (renderer_ != nullptr && !ownWindow_)
                sdl_window::SetPictureSize(0, 0);
            texture_ = nullptr;
            beyondTexture_ = nullptr;
            sharp_.Forget();
            renderer_ = nullptr;
            window_ = nullptr;
            shownSize_ = {};
            presented_.Forget();
            return;
        }
        sharp_.Release();
        if (texture_ != nullptr)
            SDL_DestroyTexture(texture_);
        if (beyondTexture_ != nullptr)
            SDL_DestroyTexture(beyondTexture_);
        beyondTexture_ = nullptr;
        if (renderer_ != nullptr) {
            if (!ownWindow_)
                sdl_window::SetPictureSize(0, 0);
            SDL_DestroyRenderer(renderer_);
        }
        if (window_ != nullptr && ownWindow_)
            SDL_DestroyWindow(window_);
        texture_ = nullptr;
        renderer_ = nullptr;
        window_ = nullptr;
        shownSize_ = {};
        presented_.Forget();
    }

    int RefreshRate() const {
        SDL_DisplayMode mode;
        const int display = window_ != nullptr ? SDL_GetWindowDisplayIndex(window_) : 0;
        if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) == 0 && mode.refresh_rate > 0)
            return mode.refresh_rate;
        return kDefaultRefreshRate;
    }

    static void MainWindowClosing() {
        if (current_ != nullptr && !current_->ownWindow_)
            current_->LetGoOfWindow();
    }

    bool Ready(int width, int height) {
        SDL_Window* main = sdl_window::MainWindow();
        if (main != nullptr && window_ != main) {
            LetGoOfWindow();
            window_ = main;
            ownWindow_ = false;
            current_ = this;
            sdl_window::SetDestroyListener(&SdlDisplayOutput::MainWindowClosing);
        }
        if (window_ == nullptr) {
            window_ = OpenPresentationWindow(width, height, fullscreen_);
            ownWindow_ = true;
            if (window_ == nullptr)
                return false;
        }
        if (renderer_ == nullptr) {
            // Making a renderer makes many requests on the window: a window already destroyed is found here.
            if (!ownWindow_ && !sdl_window::WindowStillThere())
                return false;
            SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
            const sdl_window::DriverFaultGuard guard;
            renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_PRESENTVSYNC);
            if (renderer_ != nullptr && DrawsBySoftwareOpenGl(renderer_)) {
                SDL_DestroyRenderer(renderer_);
                // The finished pictures go to the window system as they are: by default SDL would hand
                // them on through OpenGL again, the same software rasteriser.
                SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
                renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
            }
            // SDL's own renderer says it waits for the retrace when asked to, but its pictures go to the
            // window system at once.
            SDL_RendererInfo info;
            const bool known = renderer_ != nullptr && SDL_GetRendererInfo(renderer_, &info) == 0;
            presentsWithRetrace_ = known && (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0 &&
                                   (info.flags & SDL_RENDERER_SOFTWARE) == 0;
            // SDL's own renderer draws into the window's pixels, which stay between presents; a graphics
            // card's back buffer holds nothing sure after one.
            targetKept_ = known && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
            driverDraws_ = !targetKept_;
            presented_.Forget();
            if (renderer_ != nullptr && !ownWindow_)
                sdl_window::RendererMade();
        }
        return renderer_ != nullptr;
    }

    static inline SdlDisplayOutput* current_ = nullptr;
    bool fullscreen_ = false;
    bool ownWindow_ = false;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    bool presentsWithRetrace_ = false;
    double retraceAt_ = 0; // the retrace the last frame was held to, without a renderer that waits for it
    SDL_Texture* texture_ = nullptr;
    sdl_display::SharpPicture sharp_;
    // What the window shows, to draw again only what changed of it; the renderer keeps the window's pixels.
    sdl_display::PresentedPicture presented_;
    bool targetKept_ = false;
    // The renderer draws through a graphics driver (not SDL's own, on the processor).
    bool driverDraws_ = true;
    // The game's arrow over the bars: what the window shows of it, and its texture.
    sdl_display::ArrowBeyond shownBeyond_;
    SDL_Texture* beyondTexture_ = nullptr;
    // Textures made (a new one holds nothing shown yet).
    unsigned texturesMade_ = 0;
    Uint32 textureFormat_ = SDL_PIXELFORMAT_UNKNOWN;
    int textureWidth_ = 0;
    int textureHeight_ = 0;
    double lastPresent_ = 0;
    DDPixelFormat shownFormat_;
    // Passes in a row that presented nothing new.
    int stillPasses_ = 0;
    // What the window shows: the last picture with the arrow or without, at the renderer's size then (none
    // yet when 0 wide).
    bool shownWithArrow_ = true;
    OutputSize shownSize_;
};

} // namespace

namespace sdl_display {

DisplayResult OpenOutput(std::shared_ptr<DisplayOutput>* output) {
    static std::weak_ptr<SdlDisplayOutput> open;
    auto shared = open.lock();
    if (shared == nullptr) {
        shared = SdlDisplayOutput::Open();
        if (shared == nullptr)
            return kDdErrNoDirectDrawHw;
        open = shared;
    }
    *output = shared;
    return kDdOk;
}

std::uint32_t DirectXVersion() {
    return StartVideo() ? 0x600 : 0;
}

} // namespace sdl_display

} // namespace platform
