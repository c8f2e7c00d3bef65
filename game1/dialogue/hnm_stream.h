// The background video of a dialogue reply: the character's body, stepped frame by frame through the
// video player, looping, and laid over the picture on the draw surface through the video's alpha runs.
//
// Alpha runs are the payload of a block's alpha chunk: byte pairs {n - 1, level}, each a run of 1 to 256
// pixels, covering the frame row by row. Level 0 keeps the background, level 31 takes the frame pixel,
// and a level a between blends: the background keeps (31 - a) / 32 of each channel and the frame pixel,
// premultiplied, is added unchanged.
#pragma once

#include <cstdint>
#include <string>

namespace Velkgen {
class CSurface;
}

inline constexpr int kHnmStreamWidth = 640;
inline constexpr int kHnmStreamHeight = 480;
inline constexpr int kAlphaLevels = 32;
inline constexpr int kAlphaOpaque = kAlphaLevels - 1;

// The blend tables of the program: what the high and the low byte of a background pixel keep at each
// level, for r5g5b5 or r5g6b5 pixels.
struct HnmBlendTables {
    std::int32_t hi[kAlphaLevels][256];
    std::int32_t lo[kAlphaLevels][256];
};
const HnmBlendTables& HnmStream_BlendTables();

class HnmStream {
public:
    HnmStream() = default;
    HnmStream(const HnmStream&) = delete;
    HnmStream& operator=(const HnmStream&) = delete;
    ~HnmStream();

    // Opens a video and steps it to its second frame; a missing or refused video warns and leaves the
    // stream closed, one without alpha warns and is drawn whole.
    void Open(const std::string& path);
    void Close();
    // The next frame; after the last, the first again.
    void NextFrame();
    // Frames stepped since the open or the last loop; 0 right after opening.
    int GetFrame() const { return frame_ < 0 ? 0 : frame_; }
    bool IsOpen() const { return open_; }
    const std::string& GetName() const { return name_; }
    bool IsRgb555() const { return rgb555_; }
    // Lays the current frame over the target (locked or not); false when closed or when the target is
    // smaller than the frame.
    bool Display(Velkgen::CSurface& target);

    static void BuildBlendTables(bool rgb555);
    // Lays width x height source pixels over the destination through the runs (runsSize bytes); pitches in
    // pixels. A pair cut by the chunk's end ends the runs, and no run reaches past the frame.
    static void AlphaBlit(const std::uint16_t* source, std::int32_t sourcePitch, std::uint16_t* destination,
                          std::int32_t destinationPitch, const std::uint8_t* runs, std::uint32_t runsSize,
                          int width, int height);

private:
    std::string name_;
    bool open_ = false;
    std::int32_t frame_ = 0;
    bool rgb555_ = false;
};
