/*
 * Runs an encyclopaedia with two views, an index of tabs, subjects and entries and a page view;
 * shownPage_ chooses between them, 0 being the index. Open loads the sprites, reads the tabs from
 * the index page and builds the alphabetical list. Run draws the background, locks the surface and
 * passes the mouse to RunIndex or RunPage, whose result keeps, switches or closes the view. Both
 * views share the one current page of GameHyperText, so FillLevel must directly follow the parse
 * of the page it lists.
 */
#include "game2/screens/deities_screen.h"

#include "engine/3d/surface.h"
#include "game2/core/bitmap_font.h"
#include "game2/core/game.h"
#include "game2/screens/hyper_text.h"
#include "game2/screens/screen_clock.h"
#include "game2/script/color_table.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstdlib>

namespace {

// The height in pixels shared out among the rows of the alphabetical list: a line height of 18
// gives 20 rows.
constexpr std::int32_t kRowsHeight = 360;

BitmapFont& Font1() {
    return GameFonts[0];
}

// Open divides by this value, so the font must be loaded before the screen is opened.
std::int32_t LineHeight() {
    const std::int32_t h = Font1().GetLineHeight();
    assert(h > 0);
    return h;
}

// The title's first character, a-z folded to upper case.
char Letter(const MbString& title) {
    char c = static_cast<char>(title.GetByteAt(0));
    if (c >= 'a' && c <= 'z')
        c = static_cast<char>(c - 'a' + 'A');
    return c;
}

} // namespace

// The screen is built on the first call and lives until the program ends.
DeitiesScreen& GameDeitiesScreen() {
    static DeitiesScreen screen;
    return screen;
}

DeitiesScreen::~DeitiesScreen() {
    UnloadAll();
}

// There must be a game by now; Open and Run test for it before they get here.
Velkgen::CSurface& DeitiesScreen::Surface() {
    return GetGame()->Surface();
}

bool DeitiesScreen::LoadBackground(const char* name) {
    return Picture::Load(GetFolder().JoinPath(name).GetText());
}

// Collects banks and file names in two lists that run in step, then loads them in one loop, so a
// failure needs handling in one place. A name and its bank must be added together, or the later
// pairs would shift against each other.
bool DeitiesScreen::LoadBanks() {
    const MbString& folder = GetFolder();
    std::vector<SprBank*> banks;
    std::vector<MbString> names;
    auto add = [&](SprBank& bank, const char* name) {
        banks.push_back(&bank);
        names.push_back(name);
    };
    auto addPair = [&](BankPair& pair, const char* base) {
        for (int s = 0; s < 2; ++s) {
            MbString name;
            name.Format("%s%d.spr", base, s);
            // The last digit of the name is the index in the pair, and DrawButton uses 1 for the
            // hovered look.
            banks.push_back(&pair[static_cast<std::size_t>(s)]);
            names.push_back(name);
        }
    };
    auto addTabs = [&](std::array<BankPair, kShownTabs>& pairs, const char* base) {
        for (int t = 0; t < kShownTabs; ++t)
            for (int s = 0; s < 2; ++s) {
                MbString name;
                // Tabs count from 1 in the file names and from 0 in the array: the base "DSi"
                // gives "DSi10.spr" and "DSi11.spr" for tab 0.
                name.Format("%s%d%d.spr", base, t + 1, s);
                banks.push_back(&pairs[static_cast<std::size_t>(t)][static_cast<std::size_t>(s)]);
                names.push_back(name);
            }
    };
    add(hide_, "DShide.spr");
    addPair(out_, "DSout");
    addPair(index_, "DSidx");
    addTabs(tabButtons_, "DSi");
    for (int s = 0; s < 3; ++s) {
        MbString name;
        name.Format("%s%d.spr", "DSl", s);
        banks.push_back(&sliders_[static_cast<std::size_t>(s)]);
        names.push_back(name);
    }
    addPair(pageOut_, "DFout");
    addPair(pageMain_, "DFmain");
    addPair(pageIndex_, "DFidx");
    addTabs(relatedButtons_, "DFi");
    // Arrows 0 and 1 step back and forward through the history; 2 and 3 scroll the alphabetical
    // list up and down.
    for (int a = 0; a < 4; ++a)
        for (int s = 0; s < 2; ++s) {
            MbString name;
            name.Format("%s%d%d.spr", "DFa", a, s);
            banks.push_back(&arrows_[static_cast<std::size_t>(a)][static_cast<std::size_t>(s)]);
            names.push_back(name);
        }
    for (std::size_t i = 0; i < banks.size(); ++i)
        if (!banks[i]->Load(folder.JoinPath(names[i]))) {
            // The banks loaded so far are dropped too, so a failure does not leave half a set
            // behind.
            UnloadBanks();
            return false;
        }
    return true;
}

void DeitiesScreen::UnloadBanks() {
    hide_.Unload();
    for (BankPair* pair : {&out_, &index_, &pageOut_, &pageMain_, &pageIndex_})
        for (SprBank& bank : *pair)
            bank.Unload();
    for (auto* pairs : {&tabButtons_, &relatedButtons_})
        for (BankPair& pair : *pairs)
            for (SprBank& bank : pair)
                bank.Unload();
    for (SprBank& bank : sliders_)
        bank.Unload();
    for (BankPair& pair : arrows_)
        for (SprBank& bank : pair)
            bank.Unload();
}

// Clearing open_ makes Run return false from now on. Open begins with this call and also ends its
// later failures with it, so it has to work on a screen that is partly loaded.
void DeitiesScreen::UnloadAll() {
    open_ = false;
    Picture::Unload();
    dei_.Close();
    UnloadBanks();
    rowTexts_.clear();
    rowKeys_.clear();
    rowWidths_.clear();
    items_.clear();
    for (PagePicture& picture : pictures_) {
        picture.pixels.clear();
        picture.width = picture.height = 0;
    }
}

// Resets the state, loads the pictures and banks, reads the tabs, then loads the list. A null or
// empty page name starts at the index, and so does a name that FindPage does not know.
bool DeitiesScreen::Open(const char* page) {
    UnloadAll();
    firstItem_ = 0;
    refilledFirst_ = -1;
    hoveredRow_ = -1;
    hoveredRowPage_ = -1;
    tab_ = subject_ = 0;
    drag_ = NoDrag;
    panel_ = NoPanel;
    shownPage_ = 0;
    historyPosition_ = historyEnd_ = 0;
    previousLeft_ = false;
    arrowHeld_ = {};
    hoveredEntry_ = hoveredTab_ = -1;
    linkHint_.Empty();
    if (GetGame() == nullptr)
        return false;
    const std::int32_t rows = kRowsHeight / LineHeight();

    GetGame()->cursor.Set(GameCursor::CursorKind, 0);
    if (!LoadBackground("DSbg.jpg"))
        return false;
    {
        // The surface is locked just to read its pitch and format; the inner scope gives the lock
        // back before the banks are loaded.
        Velkgen::CSurface& surface = Surface();
        Velkgen::SurfaceLock lock(surface, Velkgen::kSurfaceLockRead);
        pitch_ = surface.pitch;
        // Adding the mask widths tells the two 16-bit layouts apart: 5 + 6 + 5 is 16, while 5 + 5
        // + 5 is 15. LoadPagePicture decodes its pictures accordingly.
        rgb565_ = Velkgen::MaskWidth(surface.format.redMask) + Velkgen::MaskWidth(surface.format.greenMask) +
                      Velkgen::MaskWidth(surface.format.blueMask) ==
                  16;
    }
    if (!LoadBanks()) {
        UnloadAll();
        return false;
    }
    HyperText& hyper = GameHyperText();
    if (!hyper.GotoPage("IDX")) {
        // Every screen of the encyclopaedia opens at its index page: without it none can be shown.
        if (hyper.IsLoaded())
            DataFile_WarnDamaged("encyclopaedia", hyper.GetPath().GetText(), "it has no page [IDX]");
        UnloadAll();
        return false;
    }
    // This reads the list of the index page, so it must come before ShowTab, which makes another
    // page current.
    FillLevel(tabs_, kMaxTabs);
    for (std::int32_t m = 0; m < tabs_.count; ++m) {
        const std::int32_t w = tabs_.widths[static_cast<std::size_t>(m)];
        // Titles are centred on their tab, 97 pixels apart, and pushed inwards at the screen
        // edges. A title 200 wide on tab 0 moves its centre from 79 to 100 and starts at 0; on tab
        // 5 the centre moves from 564 to 539 and the title starts at 439.
        std::int32_t c = 79 + 97 * m;
        if (c < w / 2)
            c = w / 2;
        if (c + w / 2 > 639)
            c = 639 - w / 2;
        tabTitleX_[static_cast<std::size_t>(m)] = c - w / 2;
    }
    ShowTab(0);
    if (!LoadAlphaIndex(FolderGame.JoinPath("nelom.dei").GetText(), rows)) {
        UnloadAll();
        return false;
    }
    open_ = true;
    if (page != nullptr && page[0] != '\0') {
        const std::int32_t n = hyper.FindPage(page);
        // A page that cannot be shown closes the screen, as it does from the index.
        if (n >= 0 && !ShowPage(n)) {
            UnloadAll();
            return false;
        }
    }
    return true;
}

void DeitiesScreen::Leave() {
    UnloadAll();
}

// Copies page numbers, titles and widths of the current page's list. Entries beyond most are left
// out, since the caller passes the room its level has.
void DeitiesScreen::FillLevel(Level& level, std::int32_t most) {
    HyperText& hyper = GameHyperText();
    std::array<std::int32_t, HyperText::kMaxGoto> pages{};
    const std::int32_t count = std::min(hyper.GetGotoList(pages.data()), most);
    level.count = count;
    for (std::int32_t i = 0; i < count; ++i) {
        const auto k = static_cast<std::size_t>(i);
        level.pages[k] = pages[k];
        hyper.GetGotoTitle(level.titles[k], i);
        level.widths[k] = Font1().GetTextWidth(level.titles[k].GetText());
    }
}

// Makes tab i current and fills its subjects, then the entries of its first subject. A tab outside
// the list or one that does not parse changes neither tab_ nor the lists.
bool DeitiesScreen::ShowTab(std::int32_t i) {
    if (i < 0 || i >= tabs_.count || !GameHyperText().ParsePage(tabs_.pages[static_cast<std::size_t>(i)]))
        return false;
    tab_ = i;
    FillLevel(subjects_, kMaxSubjects);
    subject_ = 0;
    // Emptied first, so a tab without subjects does not keep the entries of the tab before it.
    entries_.count = 0;
    // A tab without subjects keeps subject 0 and no entries.
    return subjects_.count == 0 || ShowSubject(0);
}

bool DeitiesScreen::ShowSubject(std::int32_t i) {
    if (i < 0 || i >= subjects_.count ||
        !GameHyperText().ParsePage(subjects_.pages[static_cast<std::size_t>(i)]))
        return false;
    subject_ = i;
    FillLevel(entries_, kMaxEntries);
    return true;
}

// A negative offset reads on from where the file stands, which is how a title is read straight
// after its key.
bool DeitiesScreen::ReadDeiLine(std::int32_t offset, MbString& line, std::int32_t* next) {
    line.Empty();
    if (offset >= 0 && dei_.Seek(offset, 0) < 0)
        return false;
    if (!dei_.ReadLine(line, -1))
        return false;
    if (next != nullptr)
        *next = dei_.Tell();
    line.Trim();
    return true;
}

// The first line holds the number of entries; after it come pairs of lines, a key and a title.
// items_ receives the file offset of each titled entry, with -1 put in front wherever the first
// letter changes. Titles "Ant", "Ape" and "Bee" give -1, offset, offset, -1, offset.
bool DeitiesScreen::BuildAlphaList(const char* path) {
    items_.clear();
    MbString first;
    dei_.Seek(0, 0);
    if (!ReadDeiLine(-1, first, nullptr) || first.IsEmpty())
        return false;
    // The count must be digits and no larger than the list can be.
    std::int32_t n = 0;
    for (std::int32_t i = 0; i < first.GetByteLength(); ++i) {
        const unsigned char c = first.GetByteAt(i);
        if (c < '0' || c > '9')
            return false;
        n = n * 10 + (c - '0');
        // The limit is tested after each digit, so a long run of digits stops here before n can
        // overflow.
        if (n > kMaxAlphaEntries)
            return false;
    }
    // At worst each entry has a heading of its own, which makes two items per entry.
    items_.reserve(static_cast<std::size_t>(2 * n));
    std::int32_t entries = 0;
    char previous = 0;
    bool hasPrevious = false;
    // The entries read, those with an empty title too.
    std::int32_t read = 0;
    MbString key, title;
    while (entries < n && !dei_.IsEof()) {
        const std::int32_t offset = dei_.Tell();
        if (!ReadDeiLine(-1, key, nullptr) || key.IsEmpty())
            break;
        if (!ReadDeiLine(-1, title, nullptr))
            break;
        ++read;
        // An entry without a title counts as read but not as listed, so the loop may go through
        // more than n pairs to list n.
        if (title.IsEmpty())
            continue;
        const char letter = Letter(title);
        if (!hasPrevious || letter != previous)
            items_.push_back(-1);
        items_.push_back(offset);
        previous = letter;
        hasPrevious = true;
        ++entries;
    }
    // A file that ends before the entries its count announces was cut short: the list holds those read.
    if (read < n && dei_.IsEof())
        DataFile_WarnDamaged("encyclopaedia index", path,
                             "it ends after " + std::to_string(read) + " of the " + std::to_string(n) +
                                 " entries its first line announces");
    dei_.Seek(0, 0);
    return true;
}

// Sizes the row buffers, then opens and indexes the file. It returns false when the file is
// missing, or when its first line is not a usable count.
bool DeitiesScreen::LoadAlphaIndex(const char* path, std::int32_t rows) {
    dei_.Close();
    rowCount_ = std::max(rows, 0);
    rowTexts_.assign(static_cast<std::size_t>(rowCount_), MbString());
    rowKeys_.assign(static_cast<std::size_t>(rowCount_), MbString());
    rowWidths_.assign(static_cast<std::size_t>(rowCount_), 0);
    firstItem_ = 0;
    // -1 differs from any first item, so the first RunAlphaList call fills the rows.
    refilledFirst_ = -1;
    if (!DataFile_CheckNeeded("encyclopaedia index", path))
        return false;
    if (!dei_.Open(path, DataFile::OpenRead | DataFile::OpenText, platform::bounds::kEncyclopaediaIndex))
        return false;
    dei_.LoadIntoMemory();
    // Damaged bytes would list as garbage entries, untold.
    DataFile_CheckTextFile("encyclopaedia index", path);
    if (BuildAlphaList(path))
        return true;
    DataFile_WarnUnreadable("encyclopaedia index", path);
    return false;
}

void DeitiesScreen::ScrollAlphaList(std::int32_t first) {
    // The last item may stand at the top of the list; an empty list gives 0.
    firstItem_ = std::clamp(first, 0, std::max(static_cast<std::int32_t>(items_.size()) - 1, 0));
    RefillRows();
}

// Reads the texts of the visible rows from the file, starting at firstItem_. Rows past the end
// become empty, and a row with an empty key does not react to the mouse.
void DeitiesScreen::RefillRows() {
    const auto count = static_cast<std::int32_t>(items_.size());
    MbString key, title;
    for (std::int32_t r = 0; r < rowCount_; ++r) {
        const auto k = static_cast<std::size_t>(r);
        rowTexts_[k].Empty();
        rowKeys_[k].Empty();
        const std::int32_t item = firstItem_ + r;
        if (item >= count)
            continue;
        const std::int32_t offset = items_[static_cast<std::size_t>(item)];
        if (offset < 0) {
            // A letter heading: the letter of the entry that follows it.
            if (item + 1 < count && ReadDeiLine(items_[static_cast<std::size_t>(item) + 1], key, nullptr) &&
                ReadDeiLine(-1, title, nullptr))
                rowTexts_[k].Format("- %c -", Letter(title));
        } else if (ReadDeiLine(offset, key, nullptr) && ReadDeiLine(-1, title, nullptr)) {
            rowKeys_[k] = key;
            rowTexts_[k] = title;
        }
        rowWidths_[k] = Font1().GetTextWidth(rowTexts_[k].GetText());
        // The width grows to the widest row met so far plus 10 and does not shrink while
        // scrolling, so the panel does not jump to and fro.
        listWidth_ = std::max(listWidth_, rowWidths_[k] + 10);
    }
    refilledFirst_ = firstItem_;
    // Row numbers now stand for other entries, so the page remembered for the hovered row no
    // longer holds.
    hoveredRow_ = -1;
    hoveredRowPage_ = -1;
}

// One arrow's repeat: a step on the first held frame, then every 150 ms, and every 50 ms once 2 s have
// passed since the press.
bool DeitiesScreen::ArrowStep(std::int32_t arrow, bool active, bool held) {
    bool step = false;
    bool& last = arrowHeld_[static_cast<std::size_t>(arrow)];
    if (held && active) {
        if (!last) {
            step = true;
            // Both arrows share these times. That works because they lie far apart and the mouse
            // can be over one of them at most.
            pressTime_ = lastStepTime_ = ScreenNow();
            fast_ = false;
        } else {
            if (!fast_ && ScreenSince(pressTime_) >= 2000)
                fast_ = true;
            if (ScreenSince(lastStepTime_) >= (fast_ ? 50 : 150)) {
                step = true;
                lastStepTime_ = ScreenNow();
            }
        }
    }
    // Leaving the arrow ends the press, so coming back with the button still down steps at once
    // and starts slowly again.
    last = held && active;
    return step;
}

// Draws the panel, scrolls it and returns the page of the row under the mouse, or -1. The caller
// decides whether a click opens it.
std::int32_t DeitiesScreen::RunAlphaList(std::int32_t x, std::int32_t y, bool held) {
    Velkgen::CSurface& surface = Surface();
    // The panel spans x 620 - listWidth_ to 620 and y 48 to 428. RunIndex and RunPage use the same
    // bounds to close it on a click outside.
    EncyclopediaColorTable().ApplyRect(surface, 620 - listWidth_, 48, listWidth_, 380, false);
    const std::int32_t middle = 620 - listWidth_ / 2;
    const auto count = static_cast<std::int32_t>(items_.size());
    const bool overArrows = std::abs(x - middle) <= 11;
    // Up stops at the first item and down once the last item is in view, so firstItem_ stays
    // within the list without a clamp.
    const bool up = overArrows && firstItem_ > 0 && std::abs(y - 53) <= 6;
    const bool down = overArrows && firstItem_ + rowCount_ < count && std::abs(y - 423) <= 6;
    if (ArrowStep(0, up, held))
        --firstItem_;
    if (ArrowStep(1, down, held))
        ++firstItem_;
    DrawSprite(arrows_[2][up ? 1 : 0], middle, 55);
    DrawSprite(arrows_[3][down ? 1 : 0], middle, 421);
    // The rows are read from the file again just when the first item has changed, not in each
    // frame.
    if (firstItem_ != refilledFirst_)
        RefillRows();
    const std::int32_t h = LineHeight();
    const std::int32_t left = 625 - listWidth_;
    std::int32_t result = -1;
    BitmapFont& font = Font1();
    for (std::int32_t i = 0; i < rowCount_; ++i) {
        const auto k = static_cast<std::size_t>(i);
        const std::int32_t baseline = 58 + (i + 1) * h;
        const bool hovered =
            !rowKeys_[k].IsEmpty() && font.LineHolds(baseline, y) && x >= left && x <= left + rowWidths_[k];
        if (hovered) {
            // The page is looked up when the mouse reaches another row and remembered while it
            // stays there. Brackets around the key are cut off first, so "[IDX]" is looked up as
            // "IDX".
            if (hoveredRow_ != i) {
                hoveredRow_ = i;
                MbString key = rowKeys_[k];
                key.TrimLeft('[');
                key.TrimRight(']');
                hoveredRowPage_ = GameHyperText().FindPage(key.GetText());
            }
            result = hoveredRowPage_;
            font.DrawText(rowTexts_[k].GetText(), left, baseline, 200, 200, 0, surface, false, -1);
        } else {
            font.DrawText(rowTexts_[k].GetText(), left, baseline, 255, 255, 255, surface, false, -1);
        }
    }
    return result;
}

// The entries start level with the chosen subject and move up when they would pass y 440. With h
// 16 and subject 3 the top is 8 + 84 + 160 = 252; 12 entries would end at 492, so the top becomes
// 440 - 240 = 200.
std::int32_t DeitiesScreen::GetEntryTop() const {
    const std::int32_t h = GameFonts[0].GetLineHeight();
    std::int32_t top = h / 2 + 28 * subject_ + 160;
    if (top + 20 * entries_.count > 440)
        top = 440 - 20 * entries_.count;
    return top;
}

bool DeitiesScreen::RunIndex(std::int32_t x, std::int32_t y, bool held) {
    // A click is the first frame of a press. The exit and index buttons, the list and the start of
    // a drag need one, while tabs, subjects and entries react to a held button.
    const bool click = held && !previousLeft_;
    const bool alphaWasOpen = panel_ == AlphaPanel;
    if (panel_ == AlphaPanel && click && !(Within(x, 620 - listWidth_, 620) && Within(y, 48, 428)))
        panel_ = NoPanel;
    GetGame()->cursor.Set(GameCursor::CursorKind, 0);
    bool result = true;

    // Tab slider.
    if (drag_ != DragTab && click && Within(y, 105, 140) && Within(x, 97 * tab_ + 56, 97 * tab_ + 102))
        drag_ = DragTab;
    if (drag_ == DragTab) {
        // Picks the tab whose centre, 79 + 97 * t, is nearest: x 127 gives 193 / 194 = 0, and x
        // 128 gives 195 / 194 = 1.
        const std::int32_t t = std::clamp((2 * x - 61) / 194, 0, kShownTabs - 1);
        if (t != tab_) {
            // ShowTab refuses a tab beyond the index page's list. tab_ still follows the slider,
            // which is why DrawIndex compares tab_ with tabs_.count before it draws a title.
            if (!ShowTab(t))
                tab_ = t;
        }
        // Letting go or leaving the strip ends the drag, and the slider is then drawn at its tab's
        // resting place below. The offset 511 makes both agree: x 79 gives -432, the place for tab
        // 0.
        if (held && Within(y, 105, 140) && Within(x, 55, 588))
            DrawSprite(sliders_[0], std::clamp(x - 511, -432, 53), 107);
        else
            drag_ = NoDrag;
    }
    // Subject slider; a tab without subjects leaves it still.
    const std::int32_t subjects = subjects_.count;
    if (drag_ != DragSubject && click && subjects > 0 && Within(x, 35, 65) &&
        Within(y, 28 * subject_ + 145, 28 * subject_ + 175))
        drag_ = DragSubject;
    if (drag_ == DragSubject) {
        // Rows are 28 pixels high around centres 160 + 28 * i, so y 146 to 173 is subject 0. A
        // drag needs at least one subject to begin, which keeps the upper bound from falling below
        // 0.
        const std::int32_t s = std::clamp((y - 146) / 28, 0, subjects - 1);
        if (s != subject_)
            ShowSubject(s);
        if (held && Within(x, 35, 65) && Within(y, 130, 28 * subjects + 160))
            DrawSprite(sliders_[1], 41, std::clamp(y - 286, -126, 28 * subjects - 154));
        else
            drag_ = NoDrag;
    }
    if (drag_ != DragTab)
        DrawSprite(sliders_[0], 97 * tab_ - 432, 107);
    if (drag_ != DragSubject)
        DrawSprite(sliders_[1], 41, 28 * subject_ - 126);
    // Drawn after the sliders, so it lies over them, and before the buttons, which lie over it.
    DrawSprite(hide_, 0, 0);

    // Exit and index buttons.
    const bool exitHovered = Within(x, 12, 54) && Within(y, 430, 469);
    if (exitHovered && click)
        result = false;
    DrawButton(out_, exitHovered);
    const bool indexHovered = Within(x, 585, 628) && Within(y, 429, 470);
    if (indexHovered && click && !alphaWasOpen)
        panel_ = AlphaPanel;
    DrawButton(index_, indexHovered);

    // Subjects picked by their text.
    const std::int32_t h = LineHeight();
    if (held && x >= 65 && Within(y, 133, 28 * subjects + 188)) {
        for (std::int32_t i = 0; i < subjects; ++i) {
            const std::int32_t centre = 160 + 28 * i;
            if (x < 65 + subjects_.widths[static_cast<std::size_t>(i)] && std::abs(y - centre) <= h / 2) {
                if (i != subject_)
                    ShowSubject(i);
                break;
            }
        }
    }
    // Entries: a held entry opens its page.
    hoveredEntry_ = -1;
    const std::int32_t top = GetEntryTop();
    if (panel_ != AlphaPanel && x >= 320 && Within(y, 81, 440)) {
        for (std::int32_t i = 0; i < entries_.count; ++i) {
            const std::int32_t baseline = top + 20 * i;
            if (x < 320 + entries_.widths[static_cast<std::size_t>(i)] &&
                GameFonts[0].LineHolds(baseline, y)) {
                hoveredEntry_ = i;
                break;
            }
        }
        if (hoveredEntry_ >= 0 && held) {
            // Moving to the end first keeps the records that lay ahead: with position 2 and end 5
            // the new page goes to index 5. PushHistory would otherwise cut them off.
            historyPosition_ = historyEnd_;
            return ShowPage(entries_.pages[static_cast<std::size_t>(hoveredEntry_)]) && result;
        }
    }
    // Tabs picked by their buttons.
    hoveredTab_ = -1;
    if (panel_ != AlphaPanel && Within(y, 19, 80)) {
        for (std::int32_t i = 0; i < kShownTabs; ++i)
            if (Within(x, 55 + 97 * i, 103 + 97 * i)) {
                hoveredTab_ = i;
                break;
            }
        if (hoveredTab_ >= 0 && held && hoveredTab_ != tab_) {
            if (!ShowTab(hoveredTab_))
                tab_ = hoveredTab_;
        }
    }
    // Comes after the mouse has been dealt with, so the frame shows the new choice; the
    // alphabetical list then goes on top.
    DrawIndex(x, y);

    if (panel_ == AlphaPanel) {
        const std::int32_t page = RunAlphaList(x, y, held);
        if (click && page >= 0 && !ShowPage(page))
            result = false;
    }
    return result;
}

// Buttons share this one drawing point, so their place on the screen comes from the sprites. The
// mouse zones are separate numbers in RunIndex and RunPage and must be changed along with the
// pictures.
void DeitiesScreen::DrawButton(BankPair& banks, bool hovered) {
    DrawSprite(banks[hovered ? 1 : 0], 320, 240);
}

void DeitiesScreen::DrawIndex(std::int32_t, std::int32_t) {
    Velkgen::CSurface& surface = Surface();
    BitmapFont& font = Font1();
    const std::int32_t h = LineHeight();
    for (std::int32_t i = 0; i < kShownTabs; ++i)
        DrawButton(tabButtons_[static_cast<std::size_t>(i)], i == hoveredTab_);
    if (tab_ < tabs_.count)
        font.DrawText(tabs_.titles[static_cast<std::size_t>(tab_)].GetText(),
                      tabTitleX_[static_cast<std::size_t>(tab_)], 107, 255, 255, 255, surface, false, -1);
    for (std::int32_t i = 0; i < subjects_.count; ++i) {
        const std::int32_t c = i == subject_ ? 255 : 0;
        font.DrawText(subjects_.titles[static_cast<std::size_t>(i)].GetText(), 65, 160 + 28 * i + h / 2, c, c,
                      c, surface, false, -1);
    }
    if (subject_ < subjects_.count) {
        const std::int32_t end = subjects_.widths[static_cast<std::size_t>(subject_)] + 70;
        // A row of dots runs from x 290 leftwards to the chosen subject's text. A text 100 wide
        // gives the end 170, and the eight dots stand at 290, 273 and so on down to 171.
        for (std::int32_t dot = 290; dot > end; dot -= 17)
            DrawSprite(sliders_[2], dot, 160 + 28 * subject_);
    }
    const std::int32_t top = GetEntryTop();
    for (std::int32_t i = 0; i < entries_.count; ++i) {
        const std::int32_t c = i == hoveredEntry_ ? 255 : 0;
        font.DrawText(entries_.titles[static_cast<std::size_t>(i)].GetText(), 320, top + 20 * i, c, c, c,
                      surface, false, -1);
    }
}

bool DeitiesScreen::Run(std::int32_t x, std::int32_t y, std::int32_t buttons) {
    if (!open_ || GetGame() == nullptr)
        return false;
    // The background is drawn before the surface is locked; the lock then lasts until Run returns
    // and covers whatever the two views draw.
    DrawBackground();
    Velkgen::CSurface& surface = Surface();
    Velkgen::SurfaceLock lock(surface, Velkgen::kSurfaceLockWrite);
    const bool held = (buttons & 1) != 0;
    bool result = true;
    if (shownPage_ != 0) {
        const std::int32_t r = RunPage(x, y, held);
        if (r == PageToIndex) {
            // The index is drawn for its own picture; a subject past the tab's subjects starts it again.
            shownPage_ = 0;
            panel_ = NoPanel;
            // ShowTab sets subject_ back to 0, so the subject the page left behind is saved and
            // then shown again.
            const std::int32_t subject = subject_;
            if (!LoadBackground("DSbg.jpg"))
                result = false;
            ShowTab(tab_);
            if (subject > 0 && subject < subjects_.count)
                ShowSubject(subject);
        } else if (r == PageClose) {
            result = false;
        }
    } else {
        result = RunIndex(x, y, held);
    }
    // Stored last, because RunPage and RunIndex compare the button with its state in the frame
    // before.
    previousLeft_ = held;
    return result;
}
