/*
 * Turns pictures and their alpha masks into an HNM video whose blocks pair an image chunk with a
 * run-length alpha chunk. MakeBodyVideo premultiplies the pictures, encodes them together, then
 * wraps encoded frame k with the runs of mask k. The scaling and the runs both go through
 * AlphaLevel, so colour and stored alpha agree on a pixel's level.
 */
#include "tools/hnm/hnm_alpha.h"

#include "tools/hnm/hnm6_encoder.h"

#include <stdexcept>

namespace Velkgen::HnmTool {

int AlphaLevel(std::uint8_t alpha) {
    // Adding 127 before the division rounds to the nearest level: 128 gives 4095 / 255 = 16.
    return (alpha * kAlphaTopLevel + 127) / 255;
}

Bytes EncodeAlphaRuns(const GreyPicture& alpha) {
    Bytes runs;
    const std::size_t count = alpha.value.size();
    for (std::size_t i = 0; i < count;) {
        const int level = AlphaLevel(alpha.value[i]);
        std::size_t n = 1;
        // Levels are compared, not raw alphas, so slightly different alphas share a run. The limit
        // keeps n - 1 within a byte: 300 equal pixels become runs of 256 and 44.
        while (n < 256 && i + n < count && AlphaLevel(alpha.value[i + n]) == level)
            ++n;
        runs.push_back(static_cast<std::uint8_t>(n - 1));
        runs.push_back(static_cast<std::uint8_t>(level));
        i += n;
    }
    return runs;
}

RgbPicture Premultiply(const RgbPicture& picture, const GreyPicture& alpha) {
    if (picture.width != alpha.width || picture.height != alpha.height)
        throw std::invalid_argument("Premultiply: the picture and its alpha differ in size");
    RgbPicture out = picture;
    for (std::size_t i = 0; i < alpha.value.size(); ++i) {
        const int level = AlphaLevel(alpha.value[i]);
        if (level == kAlphaTopLevel)
            continue;
        // Level 0 is set apart because level + 1 would leave 1/32 of the colour. At level 15 a
        // part of 200 becomes (200 * 16 + 16) / 32 = 100.
        const int share = level == 0 ? 0 : level + 1;
        for (int c = 0; c < 3; ++c) {
            std::uint8_t& part = out.rgb[i * 3 + c];
            part = static_cast<std::uint8_t>((part * share + 16) / 32);
        }
    }
    return out;
}

Bytes MakeBodyVideo(const std::vector<RgbPicture>& pictures, const std::vector<GreyPicture>& alphas,
                    int quality) {
    if (pictures.empty() || pictures.size() != alphas.size())
        throw std::invalid_argument("MakeBodyVideo: one alpha mask for each picture is needed");
    std::vector<RgbPicture> premultiplied;
    for (std::size_t k = 0; k < pictures.size(); ++k)
        premultiplied.push_back(Premultiply(pictures[k], alphas[k]));
    const std::vector<Bytes> frames = EncodeVideo(premultiplied, quality);
    std::vector<Bytes> blocks;
    for (std::size_t k = 0; k < frames.size(); ++k)
        blocks.push_back(
            MakeBlock({{ChunkTag("IV"), frames[k]}, {ChunkTag("AL"), EncodeAlphaRuns(alphas[k])}}));
    HeaderFields fields;
    fields.width = static_cast<std::uint16_t>(pictures[0].width);
    fields.height = static_cast<std::uint16_t>(pictures[0].height);
    return MakeHnmFile(fields, blocks);
}

} // namespace Velkgen::HnmTool
