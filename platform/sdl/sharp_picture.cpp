#include "platform/sdl/sharp_picture.h"

#include "platform/picture_fit.h"

namespace platform::sdl_display {

void SharpPicture::Draw(SDL_Renderer* renderer, SDL_Texture* picture, int width, int height,
                        const DisplayRect& fit) {
    const SDL_Rect target{fit.left, fit.top, fit.right - fit.left, fit.bottom - fit.top};
    const SharpScaling scaling = SharpScalingFor(fit, width, height);
    SDL_SetTextureScaleMode(picture, scaling.multiple > 0 ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    SDL_SetTextureBlendMode(picture, SDL_BLENDMODE_NONE);
    Uint32 format = SDL_PIXELFORMAT_UNKNOWN;
    SDL_QueryTexture(picture, &format, nullptr, nullptr, nullptr);
    if (scaling.multiple <= 1 || !scaling.smoothLast ||
        !Enlarged(renderer, format, width * scaling.multiple, height * scaling.multiple)) {
        SDL_RenderCopy(renderer, picture, nullptr, &target);
        return;
    }
    SDL_Texture* const drawnInto = SDL_GetRenderTarget(renderer);
    SDL_SetRenderTarget(renderer, enlarged_);
    SDL_RenderCopy(renderer, picture, nullptr, nullptr);
    SDL_SetRenderTarget(renderer, drawnInto);
    SDL_RenderCopy(renderer, enlarged_, nullptr, &target);
}

void SharpPicture::DrawFitted(SDL_Renderer* renderer, SDL_Texture* picture, int width, int height,
                              int outputWidth, int outputHeight) {
    const DisplayRect fit = FitPicture(outputWidth, outputHeight, width, height);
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
    Draw(renderer, picture, width, height, fit);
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

bool SharpPicture::Enlarged(SDL_Renderer* renderer, Uint32 format, int width, int height) {
    if (enlarged_ != nullptr && format_ == format && width_ == width && height_ == height)
        return true;
    Release();
    // Of the picture's own format the enlargement is a plain copy of pixels on the processor; a renderer
    // that cannot draw into that format draws into its usual one.
    enlarged_ = SDL_CreateTexture(renderer, format, SDL_TEXTUREACCESS_TARGET, width, height);
    if (enlarged_ == nullptr)
        enlarged_ = SDL_CreateTexture(renderer, kTextureFormat, SDL_TEXTUREACCESS_TARGET, width, height);
    if (enlarged_ == nullptr)
        return false;
    SDL_SetTextureScaleMode(enlarged_, SDL_ScaleModeLinear);
    SDL_SetTextureBlendMode(enlarged_, SDL_BLENDMODE_NONE);
    format_ = format;
    width_ = width;
    height_ = height;
    return true;
}

void SharpPicture::Release() {
    if (enlarged_ != nullptr)
        SDL_DestroyTexture(enlarged_);
    Forget();
}

void SharpPicture::Forget() {
    enlarged_ = nullptr;
    width_ = height_ = 0;
}

} // namespace platform::sdl_display
