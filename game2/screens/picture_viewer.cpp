/*
 * Runs two full-screen pictures that close themselves by returning false from Run: a viewer for a
 * named picture and a demo page with text over it. Both note the time when they open, and Run
 * measures from it on each frame.
 */
#include "game2/screens/picture_viewer.h"

#include "game2/core/bitmap_font.h"
#include "game2/core/data_file.h"
#include "game2/core/game.h"
#include "game2/screens/screen_clock.h"

bool PictureViewer::Show(const char* name) {
    previousButtons_ = 0;
    startTime_ = ScreenNow();
    if (name != nullptr)
        name_ = name;
    // The JPEG first, then a bank of the name; with neither there the JPEG is the one named missing.
    const MbString jpeg = GetFolder().JoinPath(name_ + ".jpg");
    const MbString bank = GetFolder().JoinPath(name_ + ".spr");
    const auto opens = [](const MbString& path) {
        return DataFile(path.GetText(), DataFile::OpenRead).IsOpen();
    };
    const MbString& path = !opens(jpeg) && opens(bank) ? bank : jpeg;
    return Load(path.GetText());
}

bool PictureViewer::Run(std::int32_t, std::int32_t, std::int32_t buttons) {
    if (GetGame() == nullptr)
        return false;
    DrawBackground();
    GetGame()->cursor.Set(GameCursor::CursorKind, 15);
    // The buttons are remembered on every frame, even during the guard time, so a click that ends
    // too early is used up and a new press and release is needed.
    const bool released = (previousButtons_ & 1) != 0 && (buttons & 1) == 0;
    previousButtons_ = buttons;
    return !(ScreenSince(startTime_) >= kGuardMs && released);
}

bool DemoScreen::Load() {
    text_.Empty();
    DataFile file;
    if (file.Open(FolderGame.JoinPath("Demo.txt").GetText(), DataFile::OpenRead | DataFile::OpenText,
                  platform::bounds::kDemoText)) {
        MbString line;
        while (file.ReadLine(line, -1)) {
            text_ += line;
            text_ += "\n";
        }
    }
    BitmapFont& font = GameFonts[0];
    const std::int32_t lines = font.CountLines(text_.GetText(), kWrapWidth, true);
    // Ten lines of 20 pixels start at (480 - 200) / 2 = 140. A missing text file leaves the text
    // empty and the screen still opens.
    textTop_ = (480 - lines * font.GetLineHeight()) / 2;
    Picture::Load(GetFolder().JoinPath("Wait.jpg").GetText());
    startTime_ = ScreenNow();
    return true;
}

bool DemoScreen::Run(std::int32_t, std::int32_t, std::int32_t buttons) {
    Game* game = GetGame();
    if (game == nullptr)
        return false;
    game->cursor.Set(GameCursor::CursorKind, 18);
    DrawBackground();
    BitmapFont& font = GameFonts[0];
    // The dark copy goes first, one pixel right and down, so that the white text drawn over it
    // gets a shadow.
    font.DrawText(text_.GetText(), 21, textTop_ + 1, 64, 104, 63, game->Surface(), true, kWrapWidth);
    font.DrawText(text_.GetText(), 20, textTop_, 255, 255, 255, game->Surface(), true, kWrapWidth);
    MouseInputState& input = GameInput();
    const bool key = input.lastKey != 0;
    // The key is taken out of the shared input state, so it cannot act a second time after it has
    // closed this screen.
    input.lastKey = 0;
    return !(buttons != 0 || key || ScreenSince(startTime_) >= kLengthMs);
}
