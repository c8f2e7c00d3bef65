// Writes the spider web's file of cell positions ("toile.vue"): one block a cell, the word "frame" and the
// cell's view id on its line, the identity rotation "1 0 0 0 1 0 0 0 1" on the next, then the cell's x, y
// and z (z vertical). The n-th block is the cell of view 201 + n. Broken forms give each fault the reader
// reports, a short file and blocks out of order.
#pragma once

#include "engine/3d/vector.h"

#include <span>
#include <string>

namespace araig_tool {

inline constexpr int kToileFirstView = 201;

// The blocks of the positions, views 201 on in their order.
std::string ToileText(std::span<const Velkgen::Vec3> positions);

enum class ToileBreak {
    Empty,            // no byte at all
    NoBlock,          // text without the word "frame"
    ViewOutside,      // the block's view id is 200
    NoIdentity,       // the block's rotation is not the identity
    CutAfterRotation, // the text ends right after the block's rotation
    CutPosition,      // the text ends after the block's x
    Short,            // only the blocks before the given one
    OutOfOrder,       // the given block and the next one swapped
    Extra,            // one more block after the last, of view 265 at the origin
};

// The positions' text broken at the block given (counted from 0).
std::string BrokenToileText(std::span<const Velkgen::Vec3> positions, ToileBreak fault, int block);

} // namespace araig_tool
