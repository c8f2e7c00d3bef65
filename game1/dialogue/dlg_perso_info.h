// The dialogue characters of a world, as its character file ("infoIR.txt" and so on) describes them: the
// prefix of each character's data files, the panorama animations that show it, its lip-sync settings,
// the focal of each camera of each stand, and the weights of the mouth shapes per lip-sync class.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

// The mouth shapes, the columns of a lip-sync matrix: "d", "i", "a", "o", "b", "s", "v".
inline constexpr int kDlgMouthShapes = 7;
// The lip-sync classes, the rows: hiss, four voiced bands, two low bands, outside the voice, about to
// speak, silence.
inline constexpr int kDlgLipSyncClasses = 10;
inline constexpr int kDlgStands = 4;
// The focal of a camera the file does not give, in degrees (the camera's default field of view).
inline constexpr float kDlgDefaultFocal = 76.0f;

struct dlg_PersoInfo {
    std::string mesh;
    std::vector<std::string> idTexts;
    float smooth = 0.45f;
    float offset = 0.22f;
    std::vector<float> focal[kDlgStands]; // [Focale1] .. [Focale4]
    float matrix[kDlgLipSyncClasses][kDlgMouthShapes] = {
        {0.01f, 0.2f, 0.0f, 0.0f, 0.0f, 0.8f, 0.0f},  {0.01f, 0.5f, 0.15f, 0.0f, 0.0f, 0.1f, 0.0f},
        {0.01f, 0.1f, 0.5f, 0.4f, 0.0f, 0.0f, 0.0f},  {0.01f, 0.0f, 0.4f, 0.6f, 0.0f, 0.0f, 0.0f},
        {0.1f, 0.0f, 0.1f, 0.8f, 0.0f, 0.0f, 0.0f},   {0.15f, 0.0f, 0.1f, 0.65f, 0.0f, 0.0f, 0.1f},
        {0.2f, 0.0f, 0.15f, 0.5f, 0.0f, 0.0f, 0.15f}, {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
        {0.1f, 0.0f, 0.0f, 0.0f, 0.25f, 0.0f, 0.65f}, {0.8f, 0.0f, 0.1f, 0.1f, 0.0f, 0.0f, 0.0f},
    };

    // A character's record before its file lines: the defaults, with the first two characters of its
    // name as mesh.
    static dlg_PersoInfo ForName(std::string_view name);

    // The field of view of a camera of a stand (both from 0), in degrees; the default focal for a stand
    // outside 0..3, a camera the list does not hold, or a value that is no field of view (0 or less, 180
    // or more).
    float GetFocal(int stand, int camera) const;
};

// The character table, by name (compared byte by byte).
extern std::map<std::string, dlg_PersoInfo> g_PersoInfo;

// Reads a character file's text into the character table (which it does not empty first): the records
// of its blocks, each replacing a record of the same name. Bad lines are warnings; a block without a
// name is a fatal report; each report names the file's path and line.
void dlg_ParsePersoInfo(std::string_view text, std::string_view path);
