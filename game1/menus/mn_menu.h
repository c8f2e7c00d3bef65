// One page of the first game's menus: a full-screen background and the controls on it, drawn each tick
// and then asked in turn for the command of the last click; and the credits show, which turns a page
// into a slide show of text pages laid over background pictures and cross-faded one into the next.
#pragma once

#include "engine/3d/surface.h"
#include "game1/menus/mn_control.h"
#include "game1/menus/mn_listbox.h"
#include "game1/menus/mn_slider.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Commands the page itself answers.
inline constexpr int kMnCommandNoControl = 19;
inline constexpr int kMnCommandCreditsInterrupted = 23;
inline constexpr int kMnCommandCreditsEnded = 26;

// The size of the menus' pictures: the menus draw at 640 x 480 whatever the screen.
inline constexpr unsigned kMnPictureWidth = 640;
inline constexpr unsigned kMnPictureHeight = 480;

// The credits' timing, in seconds: a page stays, then fades into the next.
inline constexpr double kMnCreditsHold = 5.0;
inline constexpr double kMnCreditsFade = 2.0;

// The product table of the cross-fade: entry [a][v] = floor(a x v / 256).
using MnBlendTable = std::vector<std::uint8_t>;
MnBlendTable MnMakeBlendTable();

// BlendPages: pageA and pageB (24-bit, blue green red) mixed by alpha (0 all A, 255 all B) into the 16-bit
// target, packed as RGB565 or RGB555, over the part all three cover.
void MnBlendPages(Velkgen::CSurface& target, Velkgen::CSurface& pageA, Velkgen::CSurface& pageB, int alpha,
                  bool rgb565);

class CMnMenu {
public:
    CMnMenu();
    CMnMenu(const CMnMenu&) = delete;
    CMnMenu& operator=(const CMnMenu&) = delete;
    virtual ~CMnMenu();

    void SetName(const std::string& name) { this->name = name; }
    void LoadBackground(const std::string& file) { LoadTga(file, background); }
    // The background becomes a half-brightness copy of the 16-bit source (black at 800 wide).
    void DimBackground(Velkgen::CSurface& source);
    void StartCredits(std::vector<std::string> backgrounds, std::string file, int left);

    // Builders: each appends one control; name is also its bank in the menu sprite folder.
    void AddPicture(const std::string& name, int x, int y);
    void AddButton(const std::string& name, const std::string& text, int x, int y, int command);
    void AddHoverButton(const std::string& name, const std::string& text, int x, int y, int command);
    void AddAnimButton(const std::string& name, const std::string& text, int frameCount, int x, int y,
                       int command);
    void AddLabelToggle(const std::string& name, const std::string& offText, const std::string& onText, int x,
                        int y, bool state, int command);
    void AddToggle(const std::string& name, const std::string& text, int x, int y, bool on, int command);
    void AddSoundSlider(const std::string& name, const std::string& text, int x, int y, float* value,
                        int command);
    // The list of the player's saves and its scroll slider; the number of saves listed.
    int AddSaveList(const std::string& name, const std::string& text, int x, int y, int width, int height,
                    CMnListEntry* output, int player);

    // By name: the first control of that name only; none does nothing.
    void MoveControl(const std::string& name, int dx, int dy);
    void SetControlRect(const std::string& name, int left, int top, int right, int bottom);
    void SetControlText(const std::string& name, const std::string& text);
    void SetControlValue(const std::string& name, int value);
    void EnableControl(const std::string& name);
    void ShowControl(const std::string& name);
    void HideControl(const std::string& name);
    void DisableAll();
    void EnableAll();

    void Draw();
    int Click();

    // A TGA of the menu sprite folder onto the target, converted to its format. A missing file and a
    // paletted picture are fatal reports.
    static void LoadTga(const std::string& file, Velkgen::CSurface& target);

    // The credits text into pages of lines, placed from left (a line starting with '#' centred between
    // left and the screen's right edge); StartCredits reads its file through it. Reports name path.
    void ReadCredits(const std::string& text, int left, const std::string& path);

    std::string name;
    Velkgen::CSystemMemorySurface background;
    std::vector<std::unique_ptr<CMnControl>> controls;
    bool creditsMode = false;
    bool creditsDone = false;
    // The credits' outgoing and incoming page images, 24-bit.
    Velkgen::CSystemMemorySurface pageA;
    Velkgen::CSystemMemorySurface pageB;
    std::vector<std::string> backgrounds;
    std::int32_t pageIndex = 0;
    double fadeStart = 0.0;
    bool fadeDone = false;
    std::vector<std::vector<std::unique_ptr<CMnControl>>> pages;
    MnBlendTable blendTable;

private:
    CMnControl* Find(const std::string& name);
    template <class Control> Control& Add(const std::string& name);
    void DrawCredits();
    int ClickCredits();
    // The background of credits page i onto pageB; black without backgrounds.
    void LoadCreditsBackground(std::size_t i);
    static void DrawPage(Velkgen::CSurface& target, const std::vector<std::unique_ptr<CMnControl>>& page);
};
