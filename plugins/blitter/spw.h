// Animation banks: one face of one frame drawn, converted or compared.
#pragma once

#include "engine/media/spr.h"
#include "engine/media/spw_directory.h"
#include "plugins/blitter/pixel_ops.h"

#include <cstdint>

namespace Velkgen::Blitter {

// A frame's rectangle on one face: {width, height, x, y}, the pixel data behind it.
struct SpwFace {
    bool present = false;
    int width = 0, height = 0, x = 0, y = 0;
    const std::uint8_t* data = nullptr;
};

// The frame count, or -1 when the bank is not a readable animation bank.
int SpwFrameCount(const SpwBankData* bank);
// The face of the frame; false when the frame or its tables lie outside the bank.
bool FindSpwFace(const SpwBankData* bank, int frame, int face, SpwFace& out);

bool DrawSpwFace(const SpwBankData* bank, const SprDest& dest, int frame, int face, const PixelLanes& lanes);
// RGB555 colour words of every frame to RGB565, in place.
bool ConvertSpwColours(SpwBankData* bank);
// True when a face rectangle of one frame overlaps the same face's rectangle of the other.
bool SpwFramesOverlap(const SpwBankData* a, int aFrame, const SpwBankData* b, int bFrame);

} // namespace Velkgen::Blitter
