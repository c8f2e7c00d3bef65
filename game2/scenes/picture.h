// A full-screen background: a JPEG picture decoded to the game's 16-bit pixels, or a sprite bank drawn
// centred, with overlay sprite banks drawn centred on top. Still pictures, puzzles and screens stand on it.
#pragma once

#include "game2/core/mb_string.h"
#include "game2/scenes/spr_bank.h"

#include <array>
#include <cstdint>
#include <memory>

namespace Velkgen {
class CSurface;
}

class Picture {
public:
    static constexpr std::int32_t kMaxOverlays = 16;

    Picture() = default;
    virtual ~Picture();
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    // Empties the picture and keeps the pixel layout (true: RGB565) and the size a JPEG must have.
    bool Init(bool rgb565, std::int32_t width, std::int32_t height);
    // Frees the image (not the overlays). A name with a '\' whose extension after the last '\' is "jpg",
    // "jpe" or "jpeg" is a JPEG picture; any other name a sprite bank.
    bool Load(const char* name);
    // Decodes the JPEG; refused unless it has the picture's size.
    bool LoadJpeg(const char* name);
    virtual void Unload();
    // A new empty bank; the caller adds it with AddOverlay.
    virtual SprBank* NewSprBank();
    // Takes the bank as the next overlay; false when there are 16 already.
    bool AddOverlay(SprBank* bank);
    void FreeOverlays();
    void FreeImage();
    // Draws on the surface: 0 for a null surface, else the overlay count.
    std::int32_t Draw(Velkgen::CSurface* surface);
    std::int32_t DrawTo(Velkgen::CSurface& surface);
    // Copies the pixels into the surface, within both.
    void BlitPixels(Velkgen::CSurface& surface);

    std::int32_t GetOverlayCount() const { return overlayCount_; }
    bool IsSprite() const { return isSprite_; }
    const std::uint16_t* GetPixels() const { return pixels_.get(); }
    const SprBank& GetImageBank() const { return imageBank_; }

private:
    std::int32_t overlayCount_ = 0;
    std::array<SprBank*, kMaxOverlays> overlays_{};
    SprBank imageBank_;
    bool rgb565_ = true;
    std::int32_t width_ = 0, height_ = 0;
    bool isSprite_ = false;
    std::unique_ptr<std::uint16_t[]> pixels_;
    MbString name_;
};
