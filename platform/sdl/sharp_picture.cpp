/*
 * Draws a picture either by one direct copy or through enlarged_, a texture of the whole-multiple
 * size that is then scaled linearly into place. DrawFitted and DrawChanges share one path for
 * whole drawings: borders first, then DrawChanged, which asks Enlarge for the enlargement when one
 * is needed. enlargedFresh_ ties the calls together: changed boxes are enough only while enlarged_
 * still holds the picture before, otherwise it is filled whole. DrawChanges can also draw single
 * boxes, and goes back to the whole drawing when a box cannot be done on its own. The uploads and
 * DrawBeyondEdges are static and use no kept texture.
 */
#include "platform/sdl/sharp_picture.h"

#include "platform/picture_fit.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numeric>

namespace platform::sdl_display {

// A default PictureChanges has all set, so the enlargement, if one is used, is made from the whole
// picture.
void SharpPicture::Draw(SDL_Renderer* renderer, SDL_Texture* picture, int width, int height,
                        const DisplayRect& fit) {
    DrawChanged(renderer, picture, width, height, fit, PictureChanges{});
}

// The changes matter only to the enlargement: the rectangle itself is covered whole on either
// path. The direct copy is taken for a multiple of 1 or less, when nothing is left to smooth, or
// when no enlargement can be made.
void SharpPicture::DrawChanged(SDL_Renderer* renderer, SDL_Texture* picture, int width, int height,
                               const DisplayRect& fit, const PictureChanges& changes) {
    const SDL_Rect target{fit.left, fit.top, fit.right - fit.left, fit.bottom - fit.top};
    const SharpScaling scaling = SharpScalingFor(fit, width, height);
    SDL_SetTextureScaleMode(picture, scaling.multiple > 0 ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    SDL_SetTextureBlendMode(picture, SDL_BLENDMODE_NONE);
    if (scaling.multiple <= 1 || !scaling.smoothLast ||
        !Enlarge(renderer, picture, width, height, scaling.multiple, changes)) {
        SDL_SetTextureScaleMode(picture, scaling.multiple > 0 ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
        SDL_RenderCopy(renderer, picture, nullptr, &target);
        return;
    }
    // The enlargement was set to linear scaling when it was created, so this copy does the
    // smoothing. A 320x200 picture with multiple 4 is 1280x800 here and may be stretched to
    // 1400x875.
    SDL_RenderCopy(renderer, enlarged_, nullptr, &target);
}

// Fails only before the render target or any pixel is touched, so the caller can still draw
// straight from the picture. On success enlarged_ holds the whole current picture, which needs the
// boxes to cover everything that changed since the last call.
bool SharpPicture::Enlarge(SDL_Renderer* renderer, SDL_Texture* picture, int width, int height, int multiple,
                           const PictureChanges& changes) {
    Uint32 format = SDL_PIXELFORMAT_UNKNOWN;
    SDL_QueryTexture(picture, &format, nullptr, nullptr, nullptr);
    if (!Enlarged(renderer, format, width * multiple, height * multiple))
        return false;
    SDL_SetTextureScaleMode(picture, SDL_ScaleModeNearest);
    SDL_SetTextureBlendMode(picture, SDL_BLENDMODE_NONE);
    // The caller may itself be drawing into a texture, so its target is put back afterwards; null
    // stands for the renderer's default target.
    SDL_Texture* const drawnInto = SDL_GetRenderTarget(renderer);
    SDL_SetRenderTarget(renderer, enlarged_);
    // A new texture, or one whose pixels were lost, has nothing for the boxes to add to, so it is
    // filled whole whatever the changes say.
    if (changes.all || !enlargedFresh_) {
        SDL_RenderCopy(renderer, picture, nullptr, nullptr);
    } else {
        for (const PictureBox& box : changes.boxes) {
            const SDL_Rect from{box.left, box.top, box.right - box.left, box.bottom - box.top};
            // Whole multiples keep box edges on pixel edges: with multiple 3 the box (10, 20)-(30,
            // 25) goes to x 30, y 60, 60 wide and 15 high.
            const SDL_Rect to{from.x * multiple, from.y * multiple, from.w * multiple, from.h * multiple};
            SDL_RenderCopy(renderer, picture, &from, &to);
        }
    }
    SDL_SetRenderTarget(renderer, drawnInto);
    enlargedFresh_ = true;
    return true;
}

namespace {

// One side of a box smoothed on its own: the source pixels [from, to) of a side `size` long shown over
// `span` target pixels. The target pixels the change reaches come from the source pixels inner (the box
// and one beside it); the smoothing of those reads outer (inner and a step more). Both are whole steps of
// q source pixels (p target pixels), so each target pixel is smoothed from where a whole drawing takes it.
struct SmoothSpan {
    int innerFrom = 0, innerTo = 0, outerFrom = 0, outerTo = 0, p = 1, q = 1;

    // Exact for whole steps of q, where the remainder is 0; anything between is rounded down. The
    // division comes first, which also keeps the products small.
    int Target(int source) const { return source / q * p + (source % q) * p / q; }
};

// False when the span would be most of the side: the whole picture is drawn then.
bool SmoothSpanOf(int from, int to, int size, int span, SmoothSpan* out) {
    // The greatest common divisor gives the shortest step at which source and target pixel edges
    // meet. A side of 640 over 1000 has g 40, so 16 source pixels make exactly 25 target pixels.
    // With no common divisor the step is the whole side, and the box is refused.
    const int g = std::gcd(size, span);
    SmoothSpan s;
    s.q = size / g;
    s.p = span / g;
    // One pixel is added on each side, then the edges go outwards to whole steps. With q 16, the
    // box 100 to 110 becomes 96 to 112, and the outer span 80 to 128. Clamping to 0 and size keeps
    // whole steps, since size is a multiple of q.
    s.innerFrom = std::max(0, (from - 1) / s.q * s.q);
    s.innerTo = std::min(size, (to + 1 + s.q - 1) / s.q * s.q);
    s.outerFrom = std::max(0, s.innerFrom - s.q);
    s.outerTo = std::min(size, s.innerTo + s.q);
    *out = s;
    return (s.outerTo - s.outerFrom) * 2 <= size;
}

} // namespace

// Smooths the outer span into the scratch texture, then copies only the inner part to the target.
// The outer rim is left out because linear scaling there lacks the neighbours beyond the cut and
// would show a seam. Both false returns come before any drawing, and drawn is set only on success.
bool SharpPicture::DrawSmoothBox(SDL_Renderer* renderer, SDL_Texture* source, int width, int height,
                                 const DisplayRect& fit, const PictureBox& box, SDL_Rect* drawn) {
    SmoothSpan x, y;
    if (!SmoothSpanOf(box.left, box.right, width, fit.right - fit.left, &x) ||
        !SmoothSpanOf(box.top, box.bottom, height, fit.bottom - fit.top, &y))
        return false;
    const int outerWidth = x.Target(x.outerTo) - x.Target(x.outerFrom);
    const int outerHeight = y.Target(y.outerTo) - y.Target(y.outerFrom);
    if (!Scratch(renderer, outerWidth, outerHeight))
        return false;
    SDL_SetTextureScaleMode(source, SDL_ScaleModeLinear);
    SDL_SetTextureBlendMode(source, SDL_BLENDMODE_NONE);
    SDL_Texture* const drawnInto = SDL_GetRenderTarget(renderer);
    SDL_SetRenderTarget(renderer, scratch_);
    // Both sides of this copy are whole steps, q source pixels to p target pixels, so its scale is
    // exactly that of the whole picture.
    const SDL_Rect outer{x.outerFrom, y.outerFrom, x.outerTo - x.outerFrom, y.outerTo - y.outerFrom};
    const SDL_Rect smoothed{0, 0, outerWidth, outerHeight};
    SDL_RenderCopy(renderer, source, &outer, &smoothed);
    SDL_SetRenderTarget(renderer, drawnInto);
    // The inner span's place within the scratch texture, counted from the outer span's start. With
    // outer 80 to 128 and inner 96 to 112 at 25 for 16, it starts at 150 - 125 = 25 and is 25
    // wide.
    const SDL_Rect middle{
        x.Target(x.innerFrom) - x.Target(x.outerFrom), y.Target(y.innerFrom) - y.Target(y.outerFrom),
        x.Target(x.innerTo) - x.Target(x.innerFrom), y.Target(y.innerTo) - y.Target(y.innerFrom)};
    *drawn = {fit.left + x.Target(x.innerFrom), fit.top + y.Target(y.innerFrom), middle.w, middle.h};
    // Source and target have the same size, so the smoothed pixels are copied one to one and not
    // scaled again.
    SDL_RenderCopy(renderer, scratch_, &middle, drawn);
    return true;
}

// The texture only grows, each side to the largest asked for so far, so boxes of changing sizes do
// not make it anew each time. Callers must use their own width and height, as the texture may be
// larger.
bool SharpPicture::Scratch(SDL_Renderer* renderer, int width, int height) {
    if (scratch_ != nullptr && scratchWidth_ >= width && scratchHeight_ >= height)
        return true;
    if (scratch_ != nullptr)
        SDL_DestroyTexture(scratch_);
    scratchWidth_ = std::max(width, scratchWidth_);
    scratchHeight_ = std::max(height, scratchHeight_);
    scratch_ =
        SDL_CreateTexture(renderer, kTextureFormat, SDL_TEXTUREACCESS_TARGET, scratchWidth_, scratchHeight_);
    if (scratch_ == nullptr) {
        // The sizes are cleared so that the next request starts from its own size and not from the
        // one that just failed.
        scratchWidth_ = scratchHeight_ = 0;
        return false;
    }
    SDL_SetTextureScaleMode(scratch_, SDL_ScaleModeNearest);
    SDL_SetTextureBlendMode(scratch_, SDL_BLENDMODE_NONE);
    return true;
}

// The rectangles returned cover all that was drawn, so a whole drawing gives the whole output and
// an unchanged picture on a kept target gives none. Box drawing relies on the borders and the rest
// of the picture still being on the target.
std::vector<SDL_Rect> SharpPicture::DrawChanges(SDL_Renderer* renderer, SDL_Texture* picture, int width,
                                                int height, int outputWidth, int outputHeight,
                                                const PictureChanges& changes, bool targetKept) {
    if (changes.None() && targetKept)
        return {};
    const std::vector<SDL_Rect> whole{{0, 0, outputWidth, outputHeight}};
    // A target that is not kept needs every pixel again, but the changes are still passed on, so
    // the enlargement is redone only in its boxes.
    if (changes.all || !targetKept) {
        DrawFittedChanged(renderer, picture, width, height, outputWidth, outputHeight, changes);
        return whole;
    }
    const DisplayRect fit = FitPicture(outputWidth, outputHeight, width, height);
    const SharpScaling scaling = SharpScalingFor(fit, width, height);
    SDL_Texture* source = picture;
    int sourceWidth = width, sourceHeight = height, step = 1;
    if (scaling.multiple > 1 && scaling.smoothLast) {
        if (!Enlarge(renderer, picture, width, height, scaling.multiple, changes)) {
            DrawFittedChanged(renderer, picture, width, height, outputWidth, outputHeight, PictureChanges{});
            return whole;
        }
        // From here the enlargement plays the picture's part: sizes and boxes are multiplied by
        // step, while the rectangle on the target stays the same.
        source = enlarged_;
        step = scaling.multiple;
        sourceWidth *= step;
        sourceHeight *= step;
    }
    std::vector<SDL_Rect> drawn;
    for (const PictureBox& box : changes.boxes) {
        SDL_Rect rect{};
        // With nothing to smooth, a box maps straight to the target: with k 2 and fit.left 160, a
        // box from 10 to 30 lands at 180 and is 40 wide.
        if (!scaling.smoothLast) {
            const int k = scaling.multiple;
            SDL_SetTextureScaleMode(picture, SDL_ScaleModeNearest);
            SDL_SetTextureBlendMode(picture, SDL_BLENDMODE_NONE);
            const SDL_Rect from{box.left, box.top, box.right - box.left, box.bottom - box.top};
            rect = {fit.left + from.x * k, fit.top + from.y * k, from.w * k, from.h * k};
            SDL_RenderCopy(renderer, picture, &from, &rect);
        } else if (!DrawSmoothBox(renderer, source, sourceWidth, sourceHeight, fit,
                                  {box.left * step, box.top * step, box.right * step, box.bottom * step},
                                  &rect)) {
            // Boxes already drawn are simply covered by the whole drawing, so the list collected
            // so far is dropped and the whole output is returned.
            DrawFittedChanged(renderer, picture, width, height, outputWidth, outputHeight, changes);
            return whole;
        }
        drawn.push_back(rect);
    }
    return drawn;
}

void SharpPicture::DrawFitted(SDL_Renderer* renderer, SDL_Texture* picture, int width, int height,
                              int outputWidth, int outputHeight) {
    DrawFittedChanged(renderer, picture, width, height, outputWidth, outputHeight, PictureChanges{});
}

void SharpPicture::DrawFittedChanged(SDL_Renderer* renderer, SDL_Texture* picture, int width, int height,
                                     int outputWidth, int outputHeight, const PictureChanges& changes) {
    const DisplayRect fit = FitPicture(outputWidth, outputHeight, width, height);
    // The strips above and below take the full width and the side strips only the height between
    // them, so none overlap. A picture from 240 to 1680 in a 1920x1080 output, touching top and
    // bottom, leaves two side strips of 240.
    const SDL_Rect borders[] = {
        {0, 0, outputWidth, fit.top},
        {0, fit.bottom, outputWidth, outputHeight - fit.bottom},
        {0, fit.top, fit.left, fit.bottom - fit.top},
        {fit.right, fit.top, outputWidth - fit.right, fit.bottom - fit.top},
    };
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
    for (const SDL_Rect& border : borders)
        if (border.w > 0 && border.h > 0)
            SDL_RenderFillRect(renderer, &border);
    DrawChanged(renderer, picture, width, height, fit, changes);
}

SDL_Rect SharpPicture::DrawBeyondEdges(SDL_Renderer* renderer, SDL_Texture* arrow, int arrowWidth,
                                       int arrowHeight, int left, int top, int width, int height,
                                       int outputWidth, int outputHeight) {
    const DisplayRect fit = FitPicture(outputWidth, outputHeight, width, height);
    if (fit.right <= fit.left || fit.bottom <= fit.top)
        return {};
    // Rounds down for negative places too, where a cast alone would round towards zero. With 640
    // shown over 1000, -4 gives -6.25 and so -7.
    const auto onto = [](int v, int from, int span, int size) {
        return from + static_cast<int>(std::floor(static_cast<double>(v) * span / size));
    };
    const int x0 = onto(left, fit.left, fit.right - fit.left, width);
    const int y0 = onto(top, fit.top, fit.bottom - fit.top, height);
    // The size is the difference of two mapped edges, not a scaled size: an arrow 32 wide at -4
    // runs from -7 to 43 in that example, 50 pixels.
    const SDL_Rect to{x0, y0, onto(left + arrowWidth, fit.left, fit.right - fit.left, width) - x0,
                      onto(top + arrowHeight, fit.top, fit.bottom - fit.top, height) - y0};
    const SDL_Rect bars[] = {
        {0, 0, outputWidth, fit.top},
        {0, fit.bottom, outputWidth, outputHeight - fit.bottom},
        {0, fit.top, fit.left, fit.bottom - fit.top},
        {fit.right, fit.top, outputWidth - fit.right, fit.bottom - fit.top},
    };
    SDL_SetTextureScaleMode(arrow, SDL_ScaleModeNearest);
    SDL_SetTextureBlendMode(arrow, SDL_BLENDMODE_NONE);
    for (const SDL_Rect& bar : bars) {
        SDL_Rect over{};
        if (SDL_IntersectRect(&bar, &to, &over) != SDL_TRUE)
            continue;
        // The whole arrow is drawn for each bar and clipped to it, so its pixels fall at the same
        // places in every bar and none land on the picture.
        SDL_RenderSetClipRect(renderer, &over);
        SDL_RenderCopy(renderer, arrow, nullptr, &to);
    }
    // Clipping is off on return, also when the caller had a clip rectangle set.
    SDL_RenderSetClipRect(renderer, nullptr);
    return to;
}

// pixels is the start of the whole picture, not of the box. The box is not clipped here, so it
// must lie within both the picture and the texture.
void SharpPicture::UploadBox(SDL_Texture* texture, const void* pixels, Uint32 format, int pitch,
                             const PictureBox& box) {
    const SDL_Rect rect{box.left, box.top, box.right - box.left, box.bottom - box.top};
    if (rect.w <= 0 || rect.h <= 0)
        return;
    const auto* from = static_cast<const std::uint8_t*>(pixels) +
                       static_cast<std::ptrdiff_t>(pitch) * rect.y +
                       static_cast<std::ptrdiff_t>(rect.x) * SDL_BYTESPERPIXEL(format);
    Uint32 own = SDL_PIXELFORMAT_UNKNOWN;
    SDL_QueryTexture(texture, &own, nullptr, nullptr, nullptr);
    if (own == format) {
        SDL_UpdateTexture(texture, &rect, from, pitch);
        return;
    }
    // Locking the rectangle gives a pointer to its first pixel, so the conversion writes from
    // there with the texture's own pitch. If the lock fails, the texture keeps what it had.
    void* into = nullptr;
    int intoPitch = 0;
    if (SDL_LockTexture(texture, &rect, &into, &intoPitch) != 0)
        return;
    SDL_ConvertPixels(rect.w, rect.h, format, from, pitch, own, into, intoPitch);
    SDL_UnlockTexture(texture);
}

void SharpPicture::Upload(SDL_Texture* texture, const void* pixels, Uint32 format, int pitch, int width,
                          int height) {
    Uint32 own = SDL_PIXELFORMAT_UNKNOWN;
    SDL_QueryTexture(texture, &own, nullptr, nullptr, nullptr);
    if (own == format) {
        SDL_UpdateTexture(texture, nullptr, pixels, pitch);
        return;
    }
    void* into = nullptr;
    int intoPitch = 0;
    if (SDL_LockTexture(texture, nullptr, &into, &intoPitch) != 0)
        return;
    SDL_ConvertPixels(width, height, format, pixels, pitch, own, into, intoPitch);
    SDL_UnlockTexture(texture);
}

// Keeps the texture while size and requested format stay the same. A new one has no picture yet,
// so enlargedFresh_ is cleared for Enlarge to fill it whole.
bool SharpPicture::Enlarged(SDL_Renderer* renderer, Uint32 format, int width, int height) {
    if (enlarged_ != nullptr && format_ == format && width_ == width && height_ == height)
        return true;
    if (enlarged_ != nullptr)
        SDL_DestroyTexture(enlarged_);
    enlarged_ = nullptr;
    enlargedFresh_ = false;
    // Of the picture's own format the enlargement is a plain copy of pixels on the processor; a renderer
    // that cannot draw into that format draws into its usual one.
    enlarged_ = SDL_CreateTexture(renderer, format, SDL_TEXTUREACCESS_TARGET, width, height);
    if (enlarged_ == nullptr)
        enlarged_ = SDL_CreateTexture(renderer, kTextureFormat, SDL_TEXTUREACCESS_TARGET, width, height);
    if (enlarged_ == nullptr)
        return false;
    SDL_SetTextureScaleMode(enlarged_, SDL_ScaleModeLinear);
    SDL_SetTextureBlendMode(enlarged_, SDL_BLENDMODE_NONE);
    // The format asked for is kept, even when the texture was made in the usual one; otherwise the
    // next call would not match and would make it again for every picture.
    format_ = format;
    width_ = width;
    height_ = height;
    return true;
}

// Textures must go before their renderer. Forget then clears the pointers, so the destructor's own
// call frees nothing twice.
void SharpPicture::Release() {
    if (enlarged_ != nullptr)
        SDL_DestroyTexture(enlarged_);
    if (scratch_ != nullptr)
        SDL_DestroyTexture(scratch_);
    Forget();
}

// Destroying a renderer frees its textures as well, so the pointers are only dropped. The sizes go
// with them, and the next drawing makes both textures anew as needed.
void SharpPicture::Forget() {
    enlarged_ = nullptr;
    scratch_ = nullptr;
    enlargedFresh_ = false;
    width_ = height_ = 0;
    scratchWidth_ = scratchHeight_ = 0;
}

} // namespace platform::sdl_display
