#include "game2/screens/picture_viewer.h"

#include "game2/core/bitmap_font.h"
#include "game2/core/data_file.h"
#include "game2/core/game.h"
#include "game2/sound/pausable_clock.h"

namespace {

std::int32_t Now() {
    return static_cast<std::int32_t>(AppClock.GetElapsedTime());
}

std::int32_t Since(std::int32_t start) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(Now()) - static_cast<std::uint32_t>(start));
}

} // namespace

bool PictureViewer::Show(const char* name) {
    previousButtons_ = 0;
    startTime_ = Now();
    if (name != nullptr)
        name_ = name;
    MbString path = GetFolder().JoinPath(name_ + ".jpg");
    DataFile probe;
    if (!probe.Open(path.GetText(), DataFile::OpenRead))
        path = GetFolder().JoinPath(name_ + ".spr");
    probe.Close();
    return Load(path.GetText());
}

bool PictureViewer::Run(std::int32_t, std::int32_t, std::int32_t buttons) {
    if (GetGame() == nullptr)
        return false;
    DrawBackground();
    GetGame()->cursor.Set(GameCursor::CursorKind, 15);
    const bool released = (previousButtons_ & 1) != 0 && (buttons & 1) == 0;
    previousButtons_ = buttons;
    return !(Since(startTime_) >= kGuardMs && released);
}

bool DemoScreen::Load() {
    text_.Empty();
    DataFile file;
    if (file.Open(FolderGame.JoinPath("Demo.txt").GetText(), DataFile::OpenRead | DataFile::OpenText)) {
        MbString line;
        while (file.ReadLine(line, -1)) {
            text_ += line;
            text_ += "\n";
        }
    }
    BitmapFont& font = GameFonts[0];
    const std::int32_t lines = font.CountLines(text_.GetText(), kWrapWidth, true);
    textTop_ = (480 - lines * font.GetLineHeight()) / 2;
    Picture::Load(GetFolder().JoinPath("Wait.jpg").GetText());
    startTime_ = Now();
    return true;
}

bool DemoScreen::Run(std::int32_t, std::int32_t, std::int32_t buttons) {
    Game* game = GetGame();
    if (game == nullptr)
        return false;
    game->cursor.Set(GameCursor::CursorKind, 18);
    DrawBackground();
    BitmapFont& font = GameFonts[0];
    font.DrawText(text_.GetText(), 21, textTop_ + 1, 64, 104, 63, game->Surface(), true, kWrapWidth);
    font.DrawText(text_.GetText(), 20, textTop_, 255, 255, 255, game->Surface(), true, kWrapWidth);
    MouseInputState& input = GameInput();
    const bool key = input.lastKey != 0;
    input.lastKey = 0;
    return !(buttons != 0 || key || Since(startTime_) >= kLengthMs);
}
