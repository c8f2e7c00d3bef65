// The sample world's yard: a view of its own scene file ("Yard.wa2", an item of world.txt) whose faces carry
// animations (a guard arriving from the temple, bowing and then standing, a ring the player can pick up,
// stored packed, and a flame that swings back and forth across the edge of two faces), and the script section
// that shows them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace Velkgen::World2 {

// The yard's view and its place.
inline constexpr int kCourtView = 21;
inline constexpr const char* kCourtScene = "Yard";

// What the yard's animations are: the boxes their pictures are placed in on a face (left, top, right
// and bottom, one past the last pixel; the drawn rectangles are these less the pictures' clear borders)
// and frame counts, for the walk that checks them.
struct CourtRect {
    int face, left, top, right, bottom;
};
inline constexpr CourtRect kGuardStanding{0, 150, 150, 230, 400};
inline constexpr CourtRect kRingRect{0, 330, 320, 370, 360};
inline constexpr int kGuardArrivalFrames = 6;
inline constexpr int kGuardBowFrames = 3;
inline constexpr int kGuardStandingFrames = 2;
// Talking, his mouth opens and closes over these frames (the bank numbered kGuardTalking).
inline constexpr int kGuardTalkingFrames = 4;
inline constexpr int kGuardTalking = 4;
// His mouth, on the face, where the talking frames differ from the standing ones.
inline constexpr CourtRect kGuardMouth{0, 180, 172, 200, 184};
inline constexpr int kRingFrames = 2;
inline constexpr int kFireFrames = 4;
// The flame's part on the front face (right edge) and on the right face (left edge).
inline constexpr int kFireWidth = 40;

// Writes the faces into warp ("Data\Warp"), the banks into spw
// ("Data\Spw"), and appends the script section of descriptions' "Yard.scp" to game's "Nelom.scp".
// Throws std::runtime_error naming a file not written.
void WriteAnimations(const std::filesystem::path& descriptions, const std::filesystem::path& game,
                     const std::filesystem::path& warp, const std::filesystem::path& spw);

// A view animation's bank from the modder's pictures, one a frame (JPEG, PNG or TGA), each with its top-left
// corner at (left, top) on the face (0 front, 1 back, 2 up, 3 down, 4 left, 5 right, of 512 pixels), where
// the colour kClearColour is clear. Throws std::runtime_error naming the picture that cannot be taken.
inline constexpr std::uint8_t kClearColour[3] = {255, 0, 255};
std::vector<std::uint8_t> AnimationFromFiles(const std::vector<std::filesystem::path>& frames, int face,
                                             int left, int top);

} // namespace Velkgen::World2
