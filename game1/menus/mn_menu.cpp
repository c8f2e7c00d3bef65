/*
 * Builds a menu page from named controls, paints it and turns a click into a command number. The
 * builders append to one list, and that order is both the drawing order and the order in which
 * controls are asked about a click. Draw first lays the background over the display surface, so
 * LoadBackground or DimBackground must have filled it by then. Click stops at the first control
 * that answers something other than 0 and uses up the click. In credits mode both calls go to the
 * credits' own methods and leave the controls alone.
 */
#include "game1/menus/mn_menu.h"

#include "engine/3d/convert.h"
#include "engine/3d/exception.h"
#include "engine/3d/pixel_format.h"
#include "engine/3d/tga.h"
#include "engine/base/display.h"
#include "engine/base/file.h"
#include "engine/base/paths.h"
#include "engine/base/report.h"
#include "engine/framework/key_tables.h"
#include "engine/tol3d/file_stream.h"
#include "game1/menus/tol_savegame.h"
#include "game1/menus/tol_savegame_blocks.h"
#include "game1/scene/tol_input.h"

#include <algorithm>
#include <exception>

CMnMenu::CMnMenu() {
    // The background has the display's own size and pixel format; DimBackground depends on this
    // when it picks its mask from the display's format.
    background.Create(static_cast<std::uint32_t>(TolDisplay_GetScreenWidth()),
                      static_cast<std::uint32_t>(TolDisplay_GetScreenHeight()),
                      Velkgen::CPixelFormat().SetNamed(TolDisplay_GetDisplayFormat()));
}

CMnMenu::~CMnMenu() = default;

CMnControl* CMnMenu::Find(const std::string& name) {
    for (const auto& control : controls)
        if (control->GetName() == name)
            return control.get();
    return nullptr;
}

template <class Control> Control& CMnMenu::Add(const std::string& name) {
    auto control = std::make_unique<Control>();
    // Taken before the move, which leaves control null. The reference stays good as more controls
    // are added, because the vector moves the pointers and not the controls.
    Control& made = *control;
    controls.push_back(std::move(control));
    made.SetName(name);
    return made;
}

void CMnMenu::AddPicture(const std::string& name, int x, int y) {
    auto& c = Add<CMnPicture>(name);
    c.LoadBank(name);
    c.SetPos(x, y);
}

void CMnMenu::AddButton(const std::string& name, const std::string& text, int x, int y, int command) {
    auto& c = Add<CMnSpriteButton>(name);
    c.LoadBank(name);
    c.SetText(text);
    c.SetPos(x, y);
    c.SetCommand(command);
    c.FitToSprite();
}

void CMnMenu::AddHoverButton(const std::string& name, const std::string& text, int x, int y, int command) {
    auto& c = Add<CMnHoverButton>(name);
    c.LoadBank(name);
    c.SetText(text);
    c.SetPos(x, y);
    c.SetCommand(command);
    c.FitToSprite();
}

void CMnMenu::AddAnimButton(const std::string& name, const std::string& text, int frameCount, int x, int y,
                            int command) {
    auto& c = Add<CMnAnimButton>(name);
    c.LoadBank(name);
    c.SetText(text);
    c.SetFrameCount(frameCount);
    c.SetPos(x, y);
    c.SetCommand(command);
    c.FitToSprite();
}

void CMnMenu::AddLabelToggle(const std::string& name, const std::string& offText, const std::string& onText,
                             int x, int y, bool state, int command) {
    auto& c = Add<CMnLabelToggle>(name);
    c.LoadBank(name);
    c.SetTexts(offText, onText);
    c.SetPos(x, y);
    c.SetState(state);
    c.SetCommand(command);
    c.FitToSprite();
}

void CMnMenu::AddToggle(const std::string& name, const std::string& text, int x, int y, bool on,
                        int command) {
    auto& c = Add<CMnToggleButton>(name);
    c.LoadBank(name);
    c.SetText(text);
    c.SetPos(x, y);
    c.SetOn(on);
    c.SetCommand(command);
    c.FitToSprite();
}

void CMnMenu::AddSoundSlider(const std::string& name, const std::string& text, int x, int y, float* value,
                             int command) {
    auto& c = Add<CMnHSlider>(name);
    // The two banks are fixed, so here the name serves only to find the control again, unlike in
    // the button builders.
    c.LoadBanks("m_son.spr", "g_son.spr");
    c.SetText(text);
    c.SetPos(x, y);
    c.SetTrackOrigin(-65, -6);
    c.SetKnobOffset(10, 6);
    c.SetTrackSize(115, 15);
    // The slider is handed the caller's float by address, so that float must stay alive while the
    // page uses it.
    c.SetValuePointer(value);
    c.SetCommand(command);
}

int CMnMenu::AddSaveList(const std::string& name, const std::string& text, int x, int y, int width,
                         int height, CMnListEntry* output, int player) {
    auto& list = Add<CMnListBox>(name);
    list.LoadBank(name);
    list.SetText(text);
    list.SetPos(x, y);
    list.SetSize(width, height);
    // Click writes the chosen entry through this pointer, so it must outlive the list; with null
    // the list still answers its command but copies nothing.
    list.SetOutput(output);
    // The player is set before the scan, since the slot numbers below are looked up among that
    // player's saves.
    TolSaveGame_SetPlayer(player);
    int count = 0;
    for (int slot = 0; slot < 99; ++slot) {
        // A successful scan leaves its result in the shared TolSaveGame_ListHeader, so the fields
        // are copied out before the next slot is scanned. Slots 0 to 98 are tried, and those that
        // fail are neither listed nor counted.
        if (!scan_savegame_file(slot))
            continue;
        CMnListEntry entry;
        entry.sprite = TolSaveGame_ListHeader.thumbnail;
        entry.time = TolSaveGame_ListHeader.saveTime;
        // AddEntry reorders the entries by time, so the slot number travels in the payload; the
        // row alone would not tell which save was clicked.
        entry.payload = slot;
        list.AddEntry(entry);
        ++count;
    }
    // The slider's name is the same for each save list, so on a page with two of them a lookup by
    // name reaches only the first slider.
    auto& slider = Add<CMnVSlider>("Glisse");
    slider.LoadBanks("m_load.spr", "g_load.spr");
    slider.SetText(text);
    slider.SetPos(x + width, y + height / 2);
    slider.SetTrackOrigin(-10, -106);
    slider.SetKnobOffset(10, 6);
    slider.SetTrackSize(20, 200);
    // List and slider work on the same float inside the list. Both are held by controls, and the
    // list does not move when the vector grows, so the pointer stays valid for the page's life.
    slider.SetValuePointer(list.GetScrollPointer());
    // Click takes 0 as no answer, so the slider has no command of its own to give the page.
    slider.SetCommand(0);
    return count;
}

void CMnMenu::MoveControl(const std::string& name, int dx, int dy) {
    if (CMnControl* c = Find(name))
        c->MoveBy(dx, dy);
}

void CMnMenu::SetControlRect(const std::string& name, int left, int top, int right, int bottom) {
    if (CMnControl* c = Find(name))
        c->SetRect(left, top, right, bottom);
}

void CMnMenu::SetControlText(const std::string& name, const std::string& text) {
    if (CMnControl* c = Find(name))
        c->SetText(text);
}

void CMnMenu::SetControlValue(const std::string& name, int value) {
    if (CMnControl* c = Find(name))
        c->SetValue(value);
}

void CMnMenu::EnableControl(const std::string& name) {
    if (CMnControl* c = Find(name))
        c->Enable();
}

void CMnMenu::ShowControl(const std::string& name) {
    if (CMnControl* c = Find(name))
        c->Show();
}

void CMnMenu::HideControl(const std::string& name) {
    if (CMnControl* c = Find(name))
        c->Hide();
}

void CMnMenu::DisableAll() {
    for (const auto& c : controls)
        c->Disable();
}

// Nothing remembers the state from before DisableAll: controls that had been disabled one by one
// come back enabled too.
void CMnMenu::EnableAll() {
    for (const auto& c : controls)
        c->Enable();
}

void CMnMenu::DimBackground(Velkgen::CSurface& source) {
    // The source is locked only if its caller does not hold a lock already; the background is
    // locked here in any case.
    Velkgen::SurfaceLock sourceLock = Velkgen::SurfaceLock::IfUnlocked(source, Velkgen::kSurfaceLockWrite);
    Velkgen::SurfaceLock backgroundLock(background, Velkgen::kSurfaceLockWrite);
    const std::uint32_t height = background.height;
    const std::uint32_t width = background.width;
    if (TolDisplay_GetScreenWidth() == 640) {
        // Every channel at half brightness: each shifted down, the bit shifted in from the next cleared.
        const std::uint16_t mask = TolDisplay_IsRGB565() ? 0x7BEF : 0x3DEF;
        // Only the part both surfaces cover is written; background pixels beyond a smaller source
        // keep what they held.
        const std::uint32_t rows = std::min(height, source.height);
        const std::uint32_t columns = std::min(width, source.width);
        for (std::uint32_t y = 0; y < rows; ++y) {
            const auto* from = reinterpret_cast<const std::uint16_t*>(source.Row(y));
            auto* to = reinterpret_cast<std::uint16_t*>(background.Row(y));
            // RGB565 white, 0xFFFF, shifts to 0x7FFF and is masked to 0x7BEF, which is 15, 31, 15
            // in place of 31, 63, 31.
            for (std::uint32_t x = 0; x < columns; ++x)
                to[x] = static_cast<std::uint16_t>((from[x] >> 1) & mask);
        }
    } else {
        // Any screen width other than 640 comes here, and the source's pixels are not read.
        for (std::uint32_t y = 0; y < height; ++y)
            std::fill_n(reinterpret_cast<std::uint16_t*>(background.Row(y)), width, std::uint16_t{0});
    }
}

void CMnMenu::LoadTga(const std::string& file, Velkgen::CSurface& target) {
    const std::string path = TolFile_GetPathSprMenu(file);
    if (!TolFile_Exists(path)) {
        TolDebug_Fatal(
            "void CMnMenu::LoadTga(const string&,CSystemMemorySurface&) ERROR: impossible de trouver "
            "le fichier %s",
            path.c_str());
        // Loading ends here even if the report returns, and the target keeps its old picture.
        return;
    }
    Velkgen::TolFileInputStream stream(path, platform::bounds::kMenuPicture);
    if (!stream.Opened())
        return;
    // A picture that cannot be read is a fatal report naming it and what is wrong, where it lies.
    try {
        Velkgen::TgaHeader header;
        // Reading the header moves the stream on to what follows it, and TgaRead continues from
        // there, so the order of the two is fixed.
        Velkgen::TgaReadHeader(stream, header, path);
        const Velkgen::CPixelFormat format = Velkgen::TgaPixelFormat(header);
        if ((format.flags & Velkgen::kPixelPaletted) != 0) {
            TolDebug_Fatal(
                "void CMnMenu::LoadTga(const string&,CSystemMemorySurface&) ERROR: la TGA %s est au format "
                "paletté.",
                path.c_str());
            return;
        }
        // The menus draw at 640 x 480, scaled when the screen is wider: a picture of another size is not
        // one of theirs. It is named once, and drawn as far as it goes.
        if ((header.width != kMnPictureWidth || header.height != kMnPictureHeight) &&
            TolDebug_FirstDamageOf(path))
            TolDebug_Warning("void CMnMenu::LoadTga(const string&,CSystemMemorySurface&) ERROR: %s: image de "
                             "%u x %u, les menus sont de %u x %u",
                             path.c_str(), header.width, header.height, kMnPictureWidth, kMnPictureHeight);
        // The file is read into a surface of its own size and format first, so a read that throws
        // leaves the target untouched.
        Velkgen::CSystemMemorySurface picture;
        picture.Create(header.width, header.height, format);
        {
            // The inner block releases the lock before ConvertSurface takes the picture.
            Velkgen::SurfaceLock lock(picture, Velkgen::kSurfaceLockReadWrite);
            Velkgen::TgaRead(stream, header, picture);
        }
        Velkgen::ConvertSurface(target, picture);
    } catch (const std::exception& e) {
        TolDebug_Fatal("void CMnMenu::LoadTga(const string&,CSystemMemorySurface&) ERROR: %s",
                       Velkgen::NamingFile(path, e).c_str());
    }
}

void CMnMenu::Draw() {
    if (creditsMode) {
        DrawCredits();
        return;
    }
    Velkgen::ConvertSurface(TolDisplay_GetSurface(), background);
    for (const auto& c : controls)
        c->Draw();
    // Cleared after the last control has drawn, so a control that looks at the tick while drawing
    // can still find it set. The credits path returns earlier and does not pass here.
    TolClock_TickFlag = 0;
}

int CMnMenu::Click() {
    if (creditsMode)
        return ClickCredits();
    // Where two controls overlap, the one added first gets the click, although the later one is
    // drawn over it.
    for (const auto& c : controls) {
        const int command = c->Click();
        if (command != 0) {
            // Some controls, such as the list box, clear the flag themselves; doing it here covers
            // the rest, so one click gives one command.
            TolMouse_ClicFlag = 0;
            return command;
        }
    }
    // The flag is still set only when no control used the click, which the page reports as 19. A
    // control that clears it and answers 0 leads to 0 instead.
    if (TolMouse_ClicFlag != 0) {
        TolMouse_ClicFlag = 0;
        return kMnCommandNoControl;
    }
    return 0;
}

int CMnMenu::ClickCredits() {
    // The interruption is tested first, so 23 wins over 26 when both hold. The click flag is read
    // here but not cleared.
    if (Velkgen::IsKeyDown(kTolKeyEscape) || TolMouse_ClicFlag != 0)
        return kMnCommandCreditsInterrupted;
    return creditsDone ? kMnCommandCreditsEnded : 0;
}
