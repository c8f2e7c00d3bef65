/*
 * Gives every puzzle its access to the outside: Init stores the host and the display, and drawing,
 * cursor, variable and label calls go through them. The shown code does not delete either pointer,
 * and each call tests the one it needs, so a puzzle without a host or display does nothing or
 * reads zeros. The two label methods work as a pair, one measuring and cutting the text, the other
 * drawing it.
 */
#include "game2/puzzles/puzl_base.h"

#include "engine/3d/surface.h"
#include "game2/core/bitmap_font.h"
#include "game2/script/color_table.h"

bool PuzlBase::Init(PuzzleHost* host, Velkgen::CSurface* display, std::int32_t width, std::int32_t height) {
    host_ = host;
    display_ = display;
    const bool rgb565 =
        display != nullptr && Velkgen::CPixelFormat::GetNamedId(display->format) == Velkgen::kFormatR5G6B5;
    return Picture::Init(rgb565, width, height);
}

bool PuzlBase::Enter(const std::uint8_t* block) {
    // Null leaves the state as the constructor set it; PuzlBclr overrides Enter and passes null on
    // to LoadState instead.
    if (block != nullptr)
        LoadState(block);
    return true;
}

bool PuzlBase::Run(std::int32_t, std::int32_t, std::int32_t) {
    return display_ != nullptr;
}

bool PuzlBase::CheckState(const std::uint8_t*, std::size_t length) const {
    return length == static_cast<std::size_t>(GetStateSize());
}

void PuzlBase::DrawBackground() {
    if (display_ != nullptr)
        Draw(display_);
}

void PuzlBase::DrawSprite(SprBank& bank, std::int32_t x, std::int32_t y, std::int32_t n) {
    if (display_ != nullptr)
        bank.Draw(*display_, x, y, n, true);
}

void PuzlBase::DrawSpriteNoLock(SprBank& bank, std::int32_t x, std::int32_t y, std::int32_t n) {
    if (display_ != nullptr)
        bank.Draw(*display_, x, y, n, false);
}

void PuzlBase::SetCursor(std::int32_t n) {
    if (host_ != nullptr)
        host_->SetCursor(0, n);
}

void PuzlBase::SetObjectCursor(std::int32_t kind, std::int32_t n) {
    if (host_ != nullptr)
        host_->SetCursor(kind, n);
}

std::int32_t PuzlBase::GetVariable(const char* name) const {
    return host_ != nullptr ? host_->GetVariable(name) : 0;
}

void PuzlBase::SetVariable(const char* name, std::int32_t value) {
    if (host_ != nullptr)
        host_->SetVariable(name, value);
}

bool PuzlBase::MeasureLabel(std::int32_t message, MbString& text, std::int32_t& width,
                            std::int32_t& height) const {
    width = height = 0;
    if (host_ == nullptr || !host_->MessageText(message, text))
        return false;
    // The label is the message's first line.
    const char* all = text.GetText();
    std::int32_t end = 0;
    while (all[end] != '\0' && all[end] != '\n' && all[end] != '\r')
        ++end;
    // The scan counted bytes, so the cut does too; the caller's text now holds just this line.
    text = text.LeftBytes(end);
    BitmapFont& font = host_->Font(1);
    width = font.GetTextWidth(text.GetText());
    height = font.GetLineHeight();
    return true;
}

void PuzlBase::DrawLabel(std::int32_t message, std::int32_t centreX, std::int32_t y, bool above) {
    MbString text;
    std::int32_t width = 0, height = 0;
    // A true result from MeasureLabel also proves host_ is not null, which the drawing below
    // relies on.
    if (display_ == nullptr || !MeasureLabel(message, text, width, height))
        return;
    // With a text 41 wide centred on 320, the box spans 295 to 346 and the text starts at 300.
    const std::int32_t left = centreX - (width >> 1) - 5;
    const std::int32_t top = above ? y - height : y;
    Velkgen::SurfaceLock lock(*display_, Velkgen::kSurfaceLockWrite);
    host_->Shading().ApplyRect(*display_, left, top, width + 10, height, false);
    host_->Font(1).DrawText(text.GetText(), left + 5, top + height, 255, 255, 255, *display_, false, -1);
}
