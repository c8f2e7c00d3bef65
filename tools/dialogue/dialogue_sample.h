// The first world's dialogue: the hero "H1" and "Mara" in dialogue 1 of three replies (the hero on
// screen, Mara on screen through her face's second camera, the hero as a voice over the panorama), with
// their voices and body videos.
//
// Written under the install root (the game's working folder):
//   loc\dialIR.txt, scenar\comIR.txt, scenar\infoIR.txt
// and under the root of data disc 1:
//   datas_t2\apc\dial\001001.apc, 001002.apc, 001003.apc   the voices, syllables and pauses
//   datas_t2\hnm\dial\H1s1c1.hnm, Mas1c1.hnm, Mas1c2.hnm  the body videos of stand 1, cameras 1 and 2,
//                                                         with alpha
#pragma once

#include "tools/apc/apc_writer.h"
#include "tools/dialogue/dialogue_writer.h"
#include "tools/hnm/picture.h"

#include <filesystem>
#include <string_view>

namespace DialogueTool {

inline constexpr int kSampleDialogue = 1;
inline constexpr int kSampleReplies = 3;
inline constexpr int kSampleBodyFrames = 4;

// The description the sample's three files are written from.
const char* SampleDescriptionText();

// A speech-like voice at 22050 Hz mono: voiced syllables on a fundamental with harmonics, some with a
// hissing onset, between pauses; the same for the same seed.
apc_tool::PcmSound SpeechLikeVoice(unsigned seed, double seconds);

// A 640 x 480 body seen from the front, in the cloth's colour: a head over a torso that reaches the bottom
// of the frame, its edges soft over a few pixels, the rest transparent. sway moves it sideways.
void BodyPicture(int sway, const std::uint8_t (&cloth)[3], Velkgen::HnmTool::RgbPicture& picture,
                 Velkgen::HnmTool::GreyPicture& alpha);

// Writes the three dialogue files of a description and a speech-like voice for each of its replies
// (datas_t2\apc\dial under the disc root). Throws Error when the description does not parse or a file
// cannot be made.
void WriteDialogueWithVoices(std::string_view descriptionText, const std::filesystem::path& installRoot,
                             const std::filesystem::path& discRoot);

// Writes every file of the sample; the descriptions of the world's other dialogues, if any, join the
// sample's in the dialogue files, with their voices. Throws Error (or std::runtime_error) when one cannot
// be made.
void WriteFirstWorldDialogue(const std::filesystem::path& installRoot, const std::filesystem::path& discRoot,
                             std::string_view otherDialogues = {});

} // namespace DialogueTool
