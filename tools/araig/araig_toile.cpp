/*
 * Builds the text of a list of cell positions, whole or with one chosen fault. Both public
 * functions first turn each position into a block string of its own and then join the blocks, so a
 * fault can replace, swap or drop one block while the others stay byte for byte as in the whole
 * text.
 */
#include "tools/araig/araig_toile.h"

#include <cstdio>
#include <utility>
#include <vector>

namespace araig_tool {

namespace {

constexpr const char* kIdentity = "1 0 0 0 1 0 0 0 1";

// Nine significant digits are enough for a float to read back as the same value; fewer could shift
// a cell slightly.
std::string ExactNumber(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    return text;
}

std::string Block(int view, const char* rotation, const Velkgen::Vec3& p) {
    return "frame " + std::to_string(view) + "\n" + rotation + "\n" + ExactNumber(p.x) + " " +
           ExactNumber(p.y) + " " + ExactNumber(p.z) + "\n";
}

std::vector<std::string> Blocks(std::span<const Velkgen::Vec3> positions) {
    std::vector<std::string> blocks;
    for (std::size_t i = 0; i < positions.size(); ++i)
        blocks.push_back(Block(kToileFirstView + static_cast<int>(i), kIdentity, positions[i]));
    return blocks;
}

std::string Joined(const std::vector<std::string>& blocks, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count && i < blocks.size(); ++i)
        text += blocks[i];
    return text;
}

} // namespace

std::string ToileText(std::span<const Velkgen::Vec3> positions) {
    const std::vector<std::string> blocks = Blocks(positions);
    return Joined(blocks, blocks.size());
}

std::string BrokenToileText(std::span<const Velkgen::Vec3> positions, ToileBreak fault, int block) {
    std::vector<std::string> blocks = Blocks(positions);
    const std::size_t at = block < 0 ? 0 : static_cast<std::size_t>(block);
    // Past the last block the position is the origin: the two cut forms then add their partial
    // block after the whole text, and the forms that alter a block leave the text whole.
    const Velkgen::Vec3 p = at < positions.size() ? positions[at] : Velkgen::Vec3{};
    const int view = kToileFirstView + static_cast<int>(at);
    switch (fault) {
    case ToileBreak::Empty:
        return {};
    case ToileBreak::NoBlock:
        return "cells 201 to 265\n";
    case ToileBreak::ViewOutside:
        if (at < blocks.size())
            blocks[at] = Block(200, kIdentity, p);
        return Joined(blocks, blocks.size());
    case ToileBreak::NoIdentity:
        // A quarter turn is still a proper rotation, so only a comparison with the identity tells
        // it apart.
        if (at < blocks.size())
            blocks[at] = Block(view, "0 1 0 -1 0 0 0 0 1", p);
        return Joined(blocks, blocks.size());
    case ToileBreak::CutAfterRotation:
        return Joined(blocks, at) + "frame " + std::to_string(view) + "\n" + kIdentity;
    case ToileBreak::CutPosition:
        return Joined(blocks, at) + "frame " + std::to_string(view) + "\n" + kIdentity + "\n" +
               ExactNumber(p.x);
    case ToileBreak::Short:
        return Joined(blocks, at);
    case ToileBreak::OutOfOrder:
        // A block takes its view id along, so a swap at block 0 gives the views 202, 201, 203; the
        // last block has no next one and stays in place.
        if (at + 1 < blocks.size())
            std::swap(blocks[at], blocks[at + 1]);
        return Joined(blocks, blocks.size());
    case ToileBreak::Extra:
        return Joined(blocks, blocks.size()) + Block(265, kIdentity, Velkgen::Vec3{});
    }
    return {};
}

} // namespace araig_tool
