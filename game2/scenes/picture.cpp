/*
 * Keeps one background image, as decoded 16-bit pixels or as a sprite bank, and draws it with a
 * stack of overlay banks on top. Load picks the form from the name and records it in isSprite_,
 * which freeing and drawing then follow. Init has to come before a JPEG is loaded, since the pixel
 * layout and the size it is checked against are set there. Overlays have a life of their own:
 * loading another image leaves them in place, while Unload and the destructor delete them.
 */
#include "game2/scenes/picture.h"

#include "engine/3d/surface.h"
#include "game2/core/data_file.h"
#include "game2/scenes/jpeg.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <strings.h>

namespace {

// The text after the first '.' that follows the last '\': "jpg", "jpe" or "jpeg".
bool IsJpegName(const char* name) {
    const char* slash = std::strrchr(name, '\\');
    if (slash == nullptr)
        return false;
    // The first dot counts, not the last: "a\b.old.jpg" gives "old.jpg", matches nothing and is
    // taken for a sprite bank.
    const char* dot = std::strchr(slash + 1, '.');
    if (dot == nullptr)
        return false;
    for (const char* extension : {"jpg", "jpe", "jpeg"})
        if (strcasecmp(dot + 1, extension) == 0)
            return true;
    return false;
}

} // namespace

Picture::~Picture() {
    FreeOverlays();
    FreeImage();
}

bool Picture::Init(bool rgb565, std::int32_t width, std::int32_t height) {
    Unload();
    rgb565_ = rgb565;
    width_ = width;
    height_ = height;
    return true;
}

bool Picture::Load(const char* name) {
    // Goes before isSprite_ changes, because FreeImage looks at that flag to know which of the two
    // forms to release.
    FreeImage();
    if (name == nullptr)
        return false;
    name_ = MbString(name).LeftBytes(255);
    if (IsJpegName(name))
        return LoadJpeg(name);
    isSprite_ = true;
    return imageBank_.Load(name);
}

bool Picture::LoadJpeg(const char* name) {
    isSprite_ = false;
    DataFile file;
    std::int32_t w = 0, h = 0;
    std::unique_ptr<std::uint16_t[]> pixels;
    if (name == nullptr || !DataFile_OpenNeeded(file, "picture", name))
        return false;
    const bool read = Jpeg_ReadFileSize(&file, w, h);
    // BlitPixels steps through the buffer by width_, so a picture of another width would come out
    // sheared.
    if (read && (w != width_ || h != height_)) {
        file.Close();
        DataFile_WarnDamaged("picture", name,
                             "it is " + std::to_string(w) + " x " + std::to_string(h) + ", not the " +
                                 std::to_string(width_) + " x " + std::to_string(height_) + " of its place");
        return false;
    }
    // Reading the size moved the file position, so the decode needs the file rewound.
    if (!read || file.Seek(0, 0) != 0 || !Jpeg_LoadFile(&file, w, h, rgb565_, pixels)) {
        file.Close();
        DataFile_WarnUnreadable("picture", name);
        return false;
    }
    pixels_ = std::move(pixels);
    return true;
}

void Picture::Unload() {
    FreeOverlays();
    FreeImage();
}

SprBank* Picture::NewSprBank() {
    return new SprBank();
}

bool Picture::AddOverlay(SprBank* bank) {
    if (bank == nullptr || overlayCount_ >= kMaxOverlays)
        return false;
    // From here the picture owns the bank and deletes it in FreeOverlays; after a false answer it
    // still belongs to the caller.
    overlays_[static_cast<std::size_t>(overlayCount_++)] = bank;
    return true;
}

void Picture::FreeOverlays() {
    for (std::int32_t i = 0; i < overlayCount_; ++i) {
        SprBank*& bank = overlays_[static_cast<std::size_t>(i)];
        bank->Unload();
        delete bank;
        bank = nullptr;
    }
    overlayCount_ = 0;
}

void Picture::FreeImage() {
    if (isSprite_)
        imageBank_.Unload();
    else
        pixels_.reset();
}

std::int32_t Picture::Draw(Velkgen::CSurface* surface) {
    if (surface == nullptr)
        return 0;
    return DrawTo(*surface);
}

std::int32_t Picture::DrawTo(Velkgen::CSurface& surface) {
    const auto cx = static_cast<std::int32_t>(surface.width / 2),
               cy = static_cast<std::int32_t>(surface.height / 2);
    if (isSprite_)
        imageBank_.Draw(surface, cx, cy, 0, true);
    else
        BlitPixels(surface);
    for (std::int32_t i = 0; i < overlayCount_; ++i)
        overlays_[static_cast<std::size_t>(i)]->Draw(surface, cx, cy, 0, true);
    return overlayCount_;
}

void Picture::BlitPixels(Velkgen::CSurface& surface) {
    if (pixels_ == nullptr || surface.BytesPerPixel() != 2)
        return;
    Velkgen::SurfaceLock lock(surface, Velkgen::kSurfaceLockWrite);
    // A surface smaller than the picture takes what fits.
    const std::uint32_t rows = std::min<std::uint32_t>(static_cast<std::uint32_t>(height_), surface.height);
    const std::size_t columns = std::min<std::uint32_t>(static_cast<std::uint32_t>(width_), surface.width);
    // Source rows lie width_ pixels apart even when fewer are copied: for a picture 640 wide on a
    // surface 320 wide, row 2 starts at pixel 1280 and 640 bytes of it go over.
    for (std::uint32_t y = 0; y < rows; ++y)
        std::memcpy(surface.Row(y),
                    pixels_.get() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_),
                    columns * 2);
}
