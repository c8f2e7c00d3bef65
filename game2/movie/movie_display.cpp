/*
 * Prepares a DirectDraw display for a movie and copies its frames there. The caller first gives
 * the movie size, window, device and any surfaces of its own, then one of the two set-ups fills
 * the gaps and works out the pixel layout; after that each frame goes through Blit and, with a
 * back surface, Flip. flags_ records what is in place and owned_ what was made or switched here,
 * and Release undoes only the latter. client_ is the target area: screen coordinates for a window,
 * the back surface from 0,0 in full screen.
 */
#include "game2/movie/movie_display.h"

#include "game2/movie/movie_codes.h"

#include <bit>

namespace {

// Counts the zeros below the mask and then the run of ones: 0xF800 gives shift 11 and width 5. An
// empty mask returns early, because its 32 trailing zeros would make the shift below undefined.
void MaskOf(std::uint32_t mask, int& shift, int& width) {
    shift = width = 0;
    if (mask == 0)
        return;
    shift = std::countr_zero(mask);
    width = std::countr_one(mask >> shift);
}

} // namespace

bool MovieAnalysePixelFormat(const platform::DDSurfaceDesc& desc, MoviePixelLayout& layout) {
    // Cleared first, so a refused format leaves an empty layout and not the previous one.
    layout = MoviePixelLayout{};
    if ((desc.flags & platform::kDdsdPixelFormat) == 0)
        return false;
    const platform::DDPixelFormat& f = desc.pixelFormat;
    if ((f.flags & platform::kDdpfPaletteIndexed8) != 0) {
        layout.bits = 8;
        layout.bytes = 1;
        layout.palettised = true;
        return true;
    }
    if ((f.flags & (platform::kDdpfPaletteIndexed1 | platform::kDdpfPaletteIndexed2 |
                    platform::kDdpfPaletteIndexed4 | platform::kDdpfPaletteIndexedTo8)) != 0)
        return false;
    layout.redMask = f.redMask;
    layout.greenMask = f.greenMask;
    layout.blueMask = f.blueMask;
    MaskOf(f.redMask, layout.redShift, layout.redWidth);
    MaskOf(f.greenMask, layout.greenShift, layout.greenWidth);
    MaskOf(f.blueMask, layout.blueShift, layout.blueWidth);
    if ((f.flags & platform::kDdpfAlphaPixels) != 0) {
        layout.alphaMask = f.alphaMask;
        MaskOf(f.alphaMask, layout.alphaShift, layout.alphaWidth);
    }
    // The depth is the sum of the channel widths, not the format's own bit count: 5+6+5 gives 16
    // and 5+5+5 gives 15, both taking 2 bytes.
    layout.bits = layout.alphaWidth + layout.redWidth + layout.greenWidth + layout.blueWidth;
    layout.bytes = layout.bits <= 8    ? 1
                   : layout.bits <= 16 ? 2
                   : layout.bits <= 24 ? 3
                   : layout.bits <= 32 ? 4
                                       : layout.bits / 8 + 1;
    return true;
}

// The width picks the mode, and the height matters only for the 320 and 640 modes: 300 x 200 gets
// 320 x 200, 600 x 420 gets 640 x 480, and 500 x 200 gets 512 x 384.
MovieDisplayMode MovieDisplayModeFor(int width, int height) {
    if (width <= 320)
        return {320, height <= 200 ? 200 : 240};
    if (width <= 400)
        return {400, 300};
    if (width <= 512)
        return {512, 384};
    if (width <= 640)
        return {640, height <= 400 ? 400 : 480};
    if (width <= 800)
        return {800, 600};
    return {1024, 768};
}

int MovieCheckWindowLongIndex(int index, int windowExtraBytes) {
    if (index == -21)
        return kMovieOk;
    // With 8 extra bytes the indexes 0 and 4 pass and 8 does not; with none the bound is -4, so
    // every index from 0 up is refused.
    if (index < 0 || index % 4 != 0 || index > windowExtraBytes - 4)
        return kMovieBadWindowIndex;
    return kMovieOk;
}

// Forgets the state without undoing it: an owned window is not destroyed and exclusive mode is not
// left. Release does that, and must come first when anything is owned.
void MovieDisplay::Reset() {
    flags_ = owned_ = 0;
    ownDevice_.reset();
    device_ = nullptr;
    window_ = nullptr;
    front_.reset();
    back_.reset();
    movie_ = client_ = {};
    movieDepth_ = 0;
    primaryDesc_ = {};
    layout_ = {};
    modeSet_ = {};
}

void MovieDisplay::SetMovieSize(int width, int height, int depth) {
    // With the corner at 0,0, right and bottom double as the movie's width and height, which the
    // window, mode and centring code rely on.
    movie_ = {0, 0, width, height};
    movieDepth_ = depth;
    flags_ |= kMovieDisplayMovieSize;
}

int MovieDisplay::CreateWindow(platform::WindowHandle window, platform::WindowProcedure procedure) {
    if ((flags_ & kMovieDisplayMovieSize) == 0)
        return kMovieNoWindowSize;
    if (window != nullptr) {
        window_ = window;
    } else {
        window_ = platform::CreateMainWindow(kMovieWindowTitle, movie_.right, movie_.bottom, procedure);
        if (window_ == nullptr)
            return kMovieNoWindow;
        owned_ |= kMovieDisplayWindow;
        platform::ShowMainWindow(window_);
    }
    client_ = platform::ClientRectOnScreen(window_);
    flags_ |= kMovieDisplayWindow;
    return kMovieOk;
}

int MovieDisplay::SetDirectDraw(platform::DisplayDevice* device) {
    if (device == nullptr) {
        // ownDevice_ keeps a created object alive, while device_ is a plain pointer in both cases;
        // an adopted object must therefore outlive its use here.
        if (platform::DirectDrawCreate(nullptr, &ownDevice_) != platform::kDdOk)
            return kMovieDirectDrawFailed;
        device = ownDevice_.get();
        owned_ |= kMovieDisplayDirectDraw;
    }
    device_ = device;
    // The second interface is the same object here: this serves as SetDirectDraw2 too.
    flags_ |= kMovieDisplayDirectDraw | kMovieDisplayDirectDraw2;
    return kMovieOk;
}

int MovieDisplay::SetSurfaces(std::shared_ptr<platform::DisplaySurface> front,
                              std::shared_ptr<platform::DisplaySurface> back) {
    // A null surface leaves the present one alone. The front is adopted only once its description
    // has been read, so a failure keeps the earlier front_.
    if (front != nullptr) {
        if (front->GetSurfaceDesc(&primaryDesc_) != platform::kDdOk)
            return kMovieDirectDrawFailed;
        front_ = std::move(front);
        flags_ |= kMovieDisplayPrimary;
    }
    if (back != nullptr) {
        back_ = std::move(back);
        flags_ |= kMovieDisplayCallerBack;
    }
    return kMovieOk;
}

// Because owned_ is not touched, a caller's exclusive mode makes SetupFullScreen leave both the
// cooperative level and the display mode as they are, and Release does not end it.
void MovieDisplay::SetExclusive(bool on) {
    if (on)
        flags_ |= kMovieDisplayExclusive;
    else
        flags_ &= ~kMovieDisplayExclusive;
}

int MovieDisplay::SetPixelFormat(const platform::DDPixelFormat* format) {
    if (format != nullptr) {
        primaryDesc_.pixelFormat = *format;
        // MovieAnalysePixelFormat refuses a description without this flag, so a format given by
        // the caller has to set it.
        primaryDesc_.flags |= platform::kDdsdPixelFormat;
    } else if (front_ == nullptr || front_->GetSurfaceDesc(&primaryDesc_) != platform::kDdOk) {
        return kMovieDirectDrawFailed;
    }
    if (!MovieAnalysePixelFormat(primaryDesc_, layout_))
        return kMovieDirectDrawFailed;
    flags_ |= kMovieDisplayLayout;
    return kMovieOk;
}

int MovieDisplay::Fill(platform::DisplaySurface& surface) {
    platform::DDBltFx fx;
    fx.fillColor = 0;
    return surface.Blt(nullptr, nullptr, nullptr, platform::kDdBltColorFill | platform::kDdBltWait, &fx) ==
                   platform::kDdOk
               ? kMovieOk
               : kMovieDirectDrawFailed;
}

int MovieDisplay::SetupWindowed() {
    if (device_ == nullptr)
        return kMovieNoDirectDraw;
    if (window_ == nullptr)
        return kMovieNoWindow;
    if (front_ == nullptr) {
        // The level is left alone when the caller has declared exclusive mode, since setting it to
        // normal would end that mode.
        if ((flags_ & kMovieDisplayExclusive) == 0 &&
            device_->SetCooperativeLevel(window_, platform::kDdsclNormal) != platform::kDdOk)
            return kMovieDirectDrawFailed;
        platform::DDSurfaceDesc desc;
        desc.flags = platform::kDdsdCaps;
        desc.caps.caps = platform::kDdsCapsPrimarySurface;
        if (device_->CreateSurface(desc, &front_) != platform::kDdOk)
            return kMovieDirectDrawFailed;
        flags_ |= kMovieDisplayPrimary;
        owned_ |= kMovieDisplayPrimary;
    }
    if (front_->GetSurfaceDesc(&primaryDesc_) != platform::kDdOk ||
        !MovieAnalysePixelFormat(primaryDesc_, layout_))
        return kMovieDirectDrawFailed;
    flags_ |= kMovieDisplayLayout;
    return kMovieOk;
}

int MovieDisplay::SetupFullScreen() {
    if (device_ == nullptr)
        return kMovieNoDirectDraw;
    if (window_ == nullptr)
        return kMovieNoWindow;
    // This bit marks a state, not an object to release: OnMove reads it to leave client_ alone.
    owned_ |= kMovieDisplayFullScreen;
    const bool callerSurfaces = front_ != nullptr;
    // Exclusive mode is taken before the surfaces are made, as DirectDraw requires it for a
    // flipping primary. A caller who brings a front surface is expected to have arranged this
    // already.
    if (!callerSurfaces && (flags_ & kMovieDisplayExclusive) == 0) {
        if (device_->SetCooperativeLevel(window_, platform::kDdsclExclusive | platform::kDdsclFullscreen |
                                                      platform::kDdsclAllowReboot) != platform::kDdOk)
            return kMovieDirectDrawFailed;
        flags_ |= kMovieDisplayExclusive;
        owned_ |= kMovieDisplayExclusive;
    }
    // Only exclusive mode taken here allows a mode change, and it precedes CreateSurface because a
    // mode switch loses existing primary surfaces.
    if ((owned_ & kMovieDisplayExclusive) != 0) {
        MovieDisplayMode mode = MovieDisplayModeFor(movie_.right, movie_.bottom);
        // DirectDraw lists 5-5-5 modes as 16 bits deep, so a depth of 15 is asked for as 16.
        const auto depth = static_cast<std::uint32_t>(movieDepth_ == 15 ? 16 : movieDepth_);
        if (device_->SetDisplayMode(static_cast<std::uint32_t>(mode.width),
                                    static_cast<std::uint32_t>(mode.height), depth, 0,
                                    0) != platform::kDdOk) {
            // A refused mode is tried again as 640 x 480, so a 320 x 200 movie can still play
            // where low modes are absent. A movie 640 wide gives up at once.
            if (movie_.right == 640)
                return kMovieDirectDrawFailed;
            mode = {640, 480};
            if (device_->SetDisplayMode(640, 480, depth, 0, 0) != platform::kDdOk)
                return kMovieDirectDrawFailed;
        }
        modeSet_ = mode;
        client_ = {0, 0, mode.width, mode.height};
    }
    if (!callerSurfaces) {
        platform::DDSurfaceDesc desc;
        desc.flags = platform::kDdsdCaps | platform::kDdsdBackBufferCount;
        desc.backBufferCount = 1;
        desc.caps.caps =
            platform::kDdsCapsPrimarySurface | platform::kDdsCapsFlip | platform::kDdsCapsComplex;
        if (device_->CreateSurface(desc, &front_) != platform::kDdOk)
            return kMovieDirectDrawFailed;
        flags_ |= kMovieDisplayPrimary;
        owned_ |= kMovieDisplayPrimary;
    }
    // A back surface from the caller is kept; otherwise the one attached to the front in its
    // flipping chain is used.
    if (back_ == nullptr &&
        front_->GetAttachedSurface({platform::kDdsCapsBackBuffer, 0}, &back_) != platform::kDdOk)
        return kMovieDirectDrawFailed;
    // A layout already set through SetPixelFormat stays in force here, whereas SetupWindowed
    // always reads the front surface again.
    if ((flags_ & kMovieDisplayLayout) == 0) {
        if (front_->GetSurfaceDesc(&primaryDesc_) != platform::kDdOk ||
            !MovieAnalysePixelFormat(primaryDesc_, layout_))
            return kMovieDirectDrawFailed;
        flags_ |= kMovieDisplayLayout;
    }
    platform::DDSurfaceDesc backDesc;
    if (back_->GetSurfaceDesc(&backDesc) != platform::kDdOk)
        return kMovieDirectDrawFailed;
    // The back surface's real size replaces the mode's rectangle, and is the only source when no
    // mode was set here. Blit centres within it.
    client_ = {0, 0, static_cast<std::int32_t>(backDesc.width), static_cast<std::int32_t>(backDesc.height)};
    return kMovieOk;
}

int MovieDisplay::Blit(platform::DisplaySurface* frame, std::uint32_t bltFastFlags) {
    if (frame == nullptr)
        return kMovieNoSurfaceRoom;
    platform::DisplaySurface* target = back_ != nullptr ? back_.get() : front_.get();
    if (target == nullptr)
        return kMovieDirectDrawFailed;
    std::int32_t x = client_.left, y = client_.top;
    // A 320 x 200 movie on a 640 x 480 back surface lands at 160,140. Without a back surface the
    // client corner is used as it stands.
    if (back_ != nullptr) {
        x += (client_.right - movie_.right) / 2;
        y += (client_.bottom - movie_.bottom) / 2;
    }
    // BltFast takes unsigned positions, so a negative one would turn into a huge coordinate.
    if (x < 0 || y < 0)
        return kMovieDirectDrawFailed;
    return target->BltFast(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), frame, &movie_,
                           bltFastFlags) == platform::kDdOk
               ? kMovieOk
               : kMovieDirectDrawFailed;
}

int MovieDisplay::Flip() {
    // With no back surface Blit has already drawn on the primary, so there is nothing to flip and
    // this counts as success.
    if (back_ == nullptr || front_ == nullptr)
        return kMovieOk;
    return front_->Flip(nullptr, platform::kDdFlipWait) == platform::kDdOk ? kMovieOk
                                                                           : kMovieDirectDrawFailed;
}

int MovieDisplay::WaitVerticalBlank() {
    if (device_ == nullptr)
        return kMovieDirectDrawFailed;
    return device_->WaitForVerticalBlank(platform::kDdWaitVbBlockBegin, nullptr) == platform::kDdOk
               ? kMovieOk
               : kMovieDirectDrawFailed;
}

int MovieDisplay::GetDepth() const {
    if (device_ == nullptr || front_ == nullptr || (flags_ & kMovieDisplayLayout) == 0)
        return 0;
    return layout_.bits == 15 || layout_.bits == 16 || layout_.bits == 24 ? layout_.bits : 0;
}

void MovieDisplay::OnMove(platform::WindowHandle window) {
    // In full screen client_ describes the back surface, and screen coordinates from a window move
    // would spoil the centring.
    if (window != window_ || (owned_ & kMovieDisplayFullScreen) != 0 || window_ == nullptr)
        return;
    client_ = platform::ClientRectOnScreen(window_);
}

void MovieDisplay::Release() {
    const bool ownWindow = (owned_ & kMovieDisplayWindow) != 0;
    // Leaving exclusive mode needs both the device and the window, so it comes before either is
    // given up.
    if ((owned_ & kMovieDisplayExclusive) != 0 && device_ != nullptr)
        device_->SetCooperativeLevel(window_, platform::kDdsclNormal);
    // Only this object's references go; surfaces the caller still holds live on. The surfaces are
    // dropped before the device that made them.
    front_.reset();
    back_.reset();
    ownDevice_.reset();
    device_ = nullptr;
    if (ownWindow && window_ != nullptr)
        platform::DestroyMainWindow(window_);
    window_ = nullptr;
    // With no owner bits left, a second Release, such as the destructor's, does nothing more.
    flags_ = owned_ = 0;
}
