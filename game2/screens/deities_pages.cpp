// The encyclopaedia's page view: one page of the page file with its buttons, pictures, caption, text
// blocks and links, the related list, and the history of the pages seen.
#include "engine/3d/surface.h"
#include "game2/core/bitmap_font.h"
#include "game2/core/game.h"
#include "game2/scenes/jpeg.h"
#include "game2/screens/deities_screen.h"
#include "game2/screens/hyper_text.h"
#include "game2/script/color_table.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::array<std::int32_t, 3> kBlack{0, 0, 0};
constexpr std::array<std::int32_t, 3> kLinkColor{150, 0, 50};

// The subject a parent key's third character gives: '1'-'9' 0-8, 'A'-'Z' and 'a'-'z' 9-34; -1 for
// any other character.
std::int32_t SubjectOfKey(const MbString& key) {
    const unsigned char c = key.GetByteAt(2);
    if (c >= '1' && c <= '9')
        return c - '1';
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 9;
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 9;
    return -1;
}

} // namespace

// Fills slot i from the same slot of the page parsed last, so that page must still be the current
// one. Size and pixels are emptied before decoding, and a failed load leaves a picture without
// pixels, which DrawPagePicture answers with false.
bool DeitiesScreen::LoadPagePicture(std::int32_t i, const MbString& name) {
    PagePicture& picture = pictures_[static_cast<std::size_t>(i)];
    const HyperText::PictureRecord& record = GameHyperText().Current().pictures[static_cast<std::size_t>(i)];
    picture.x = record.x;
    picture.y = record.y;
    picture.width = picture.height = 0;
    picture.pixels.clear();
    const MbString path = FolderDoczone.JoinPath(name + ".jpg");
    std::int32_t width = 0, height = 0;
    if (!Jpeg_LoadPicture(path.GetText(), rgb565_, picture.pixels, width, height)) {
        picture.pixels.clear();
        // One that is missing, empty or does not decode is named; the page goes on without it.
        DataFile_WarnNotLoaded("encyclopaedia picture", path.GetText());
        return false;
    }
    picture.width = width;
    picture.height = height;
    return true;
}

// Only the part of the picture that lies on the surface is copied; the page file places it anywhere.
bool DeitiesScreen::DrawPagePicture(std::int32_t i) {
    const PagePicture& picture = pictures_[static_cast<std::size_t>(i)];
    if (picture.pixels.empty())
        return false;
    Velkgen::CSurface& surface = Surface();
    const auto surfaceWidth = static_cast<std::int64_t>(surface.width);
    const auto surfaceHeight = static_cast<std::int64_t>(surface.height);
    // The visible part is worked out in the picture's own columns and rows. A picture 100 wide at
    // x -20 on a surface 640 wide gives x0 20 and x1 100, so 80 pixels land in surface columns 0
    // to 79. The 64-bit values keep the negation and the sums from overflowing for extreme
    // positions.
    const std::int64_t x0 = std::max<std::int64_t>(0, -static_cast<std::int64_t>(picture.x));
    const std::int64_t y0 = std::max<std::int64_t>(0, -static_cast<std::int64_t>(picture.y));
    const std::int64_t x1 = std::min<std::int64_t>(picture.width, surfaceWidth - picture.x);
    const std::int64_t y1 = std::min<std::int64_t>(picture.height, surfaceHeight - picture.y);
    // A picture wholly off the surface still counts as drawn; false would make RunPage fall back
    // to the index.
    if (x0 >= x1 || y0 >= y1)
        return true;
    for (std::int64_t row = y0; row < y1; ++row) {
        auto* target =
            reinterpret_cast<std::uint16_t*>(surface.Row(static_cast<std::uint32_t>(picture.y + row)));
        // Picture rows follow one another without padding, while surface rows are found through
        // Row. Both hold two bytes per pixel.
        const std::uint16_t* source = picture.pixels.data() + row * picture.width;
        std::memcpy(target + picture.x + x0, source + x0, static_cast<std::size_t>(x1 - x0) * 2);
    }
    return true;
}

// Takes over what drawing needs from the page just parsed, so it must follow a successful
// ParsePage. Clearing relatedBuilt_ makes RunRelatedList collect its list again for the new page.
void DeitiesScreen::TakePage() {
    HyperText& hyper = GameHyperText();
    relatedBuilt_ = false;
    titleWidth_ = GameFonts[3].GetTextWidth(hyper.Current().title.GetText());
    for (std::int32_t i = 0; i < 2; ++i) {
        PagePicture& picture = pictures_[static_cast<std::size_t>(i)];
        picture.name = hyper.Current().pictures[static_cast<std::size_t>(i)].file;
        picture.pixels.clear();
        picture.width = picture.height = 0;
        // A picture that failed to load loses its name, so RunPage passes over it instead of
        // leaving the page.
        if (!picture.name.IsEmpty() && !LoadPagePicture(i, picture.name))
            picture.name.Empty();
    }
}

// A parent that names no page is no parent; a grandparent that is not one of the tab pages 1-6 leaves
// tab and subject; a parent key too short to hold a subject leaves the subject.
std::int32_t DeitiesScreen::PlacePage(std::int32_t page) {
    // Returns the parent's page number, or the page itself when it has no usable parent; ShowPage
    // stores it for the related list. A grandparent on page 3 selects tab_ 2, and a parent key
    // whose third character is "4" selects subject_ 3.
    HyperText& hyper = GameHyperText();
    const MbString parentKey = hyper.Current().parent;
    if (parentKey.IsEmpty())
        return page;
    const std::int32_t parent = hyper.FindPage(parentKey.GetText());
    if (parent < 0)
        return page;
    MbString grandKey;
    if (!hyper.GetPageFrom(parent, grandKey))
        return parent;
    const std::int32_t grand = hyper.FindPage(grandKey.GetText());
    if (grand < 1 || grand > kShownTabs)
        return parent;
    tab_ = grand - 1;
    if (parentKey.GetByteLength() >= 3) {
        const std::int32_t subject = SubjectOfKey(parentKey);
        if (subject >= 0)
            subject_ = subject;
    }
    return parent;
}

// historyPosition_ is one past the record being shown and historyEnd_ one past the last record
// kept. Storing a new record drops the ones that lay ahead: with position 2 and end 4, the record
// goes to index 2 and both become 3.
void DeitiesScreen::PushHistory(const HistoryRecord& record) {
    if (historyPosition_ >= kHistorySize) {
        // A full history loses its oldest record, and the freed last slot takes the new one.
        std::copy(history_.begin() + 1, history_.end(), history_.begin());
        historyPosition_ = kHistorySize - 1;
    }
    if (historyEnd_ > historyPosition_)
        historyEnd_ = historyPosition_;
    history_[static_cast<std::size_t>(historyPosition_)] = record;
    ++historyPosition_;
    historyEnd_ = std::max(historyEnd_, historyPosition_);
}

// Loads the page background, parses the page and enters it in the history. The history is touched
// after both have succeeded, so a failure adds no record; the background may already have changed
// by then, which is why PageToIndex loads the index picture again.
bool DeitiesScreen::ShowPage(std::int32_t page) {
    if (!LoadBackground("DFbg.jpg") || !GameHyperText().ParsePage(page))
        return false;
    panel_ = NoPanel;
    TakePage();
    shownPage_ = page;
    const std::int32_t parent = PlacePage(page);
    // PlacePage has to run first, since the record keeps the tab and subject it may have changed.
    PushHistory({page, parent, tab_ + 1, subject_});
    return true;
}

// Shows a page from the history with the tab and subject stored for it. It neither calls PlacePage
// nor pushes a record, so stepping back keeps the records that lie ahead.
bool DeitiesScreen::ShowRecord(const HistoryRecord& record) {
    if (!GameHyperText().ParsePage(record.page))
        return false;
    TakePage();
    shownPage_ = record.page;
    tab_ = record.tabPlusOne - 1;
    subject_ = record.subject;
    return true;
}

bool DeitiesScreen::HistoryBack() {
    // The shown record is at position - 1, so the one before it is at position - 2. At position 3
    // the record at index 1 is shown and the position becomes 2; it moves after success, so a
    // failure leaves it alone.
    if (historyPosition_ < 2 || !ShowRecord(history_[static_cast<std::size_t>(historyPosition_ - 2)]))
        return false;
    --historyPosition_;
    return true;
}

bool DeitiesScreen::HistoryForward() {
    // The record after the shown one is at historyPosition_ itself, and it exists while the
    // position is below historyEnd_.
    if (historyPosition_ >= historyEnd_ || !ShowRecord(history_[static_cast<std::size_t>(historyPosition_)]))
        return false;
    ++historyPosition_;
    return true;
}

// Draws the pages listed by the parent of the shown page and returns the one under the mouse, or
// -1. The list is collected on the first call after TakePage and kept for the following frames.
std::int32_t DeitiesScreen::RunRelatedList(std::int32_t x, std::int32_t y) {
    HyperText& hyper = GameHyperText();
    BitmapFont& font = GameFonts[0];
    const std::int32_t h = font.GetLineHeight();
    if (!relatedBuilt_) {
        const std::int32_t parent = historyPosition_ > 0
                                        ? history_[static_cast<std::size_t>(historyPosition_ - 1)].parent
                                        : shownPage_;
        relatedCount_ = 0;
        relatedTitle_.Empty();
        if (hyper.ParsePage(parent)) {
            relatedTitle_ = hyper.Current().title;
            relatedTitle_.MakeUpper();
            std::array<std::int32_t, HyperText::kMaxGoto> pages{};
            relatedCount_ = std::min(hyper.GetGotoList(pages.data()), kMaxRelated);
            for (std::int32_t i = 0; i < relatedCount_; ++i) {
                const auto k = static_cast<std::size_t>(i);
                relatedPages_[k] = pages[k];
                hyper.GetGotoTitle(relatedTitles_[k], i);
                relatedWidths_[k] = font.GetTextWidth(relatedTitles_[k].GetText());
            }
        }
        // The panel ends at y 428 and grows upwards. With h 20 and 5 entries the top is 408 - 140
        // = 268, the title's baseline 298, and the entries run from 338 to 418.
        relatedTop_ = 408 - h * (relatedCount_ + 2);
        std::int32_t widest = font.GetTextWidth(relatedTitle_.GetText());
        for (std::int32_t i = 0; i < relatedCount_; ++i)
            widest = std::max(widest, relatedWidths_[static_cast<std::size_t>(i)]);
        // This leaves 10 pixels on either side of the widest text: 200 wide gives a half width of
        // 110, a panel from 215 to 435 and entries starting at 225.
        relatedHalfWidth_ = widest / 2 + 10;
        // Parsing the parent replaced the current page, so the shown page is parsed again;
        // otherwise RunPage would draw the parent's title and text in the next frame.
        hyper.ParsePage(shownPage_);
        relatedBuilt_ = true;
    }
    Velkgen::CSurface& surface = Surface();
    EncyclopediaColorTable().ApplyRect(surface, 325 - relatedHalfWidth_, relatedTop_, 2 * relatedHalfWidth_,
                                       428 - relatedTop_, false);
    font.DrawText(relatedTitle_.GetText(), 325 - font.GetTextWidth(relatedTitle_.GetText()) / 2,
                  relatedTop_ + h + 10, 255, 255, 255, surface, false, -1);
    std::int32_t result = -1;
    const std::int32_t left = 335 - relatedHalfWidth_;
    for (std::int32_t i = 0; i < relatedCount_; ++i) {
        const auto k = static_cast<std::size_t>(i);
        const std::int32_t baseline = relatedTop_ + h * (i + 3) + 10;
        // The page already on show is listed but cannot be picked.
        const bool hovered = relatedPages_[k] != shownPage_ && font.LineHolds(baseline, y) && x > left &&
                             x < left + relatedWidths_[k];
        if (hovered) {
            result = relatedPages_[k];
            font.DrawText(relatedTitles_[k].GetText(), left, baseline, 200, 200, 0, surface, false, -1);
        } else {
            font.DrawText(relatedTitles_[k].GetText(), left, baseline, 255, 255, 255, surface, false, -1);
        }
    }
    return result;
}

// Runs one frame of the page view, drawing and reacting in the same pass. PageStay keeps the view,
// PageToIndex makes Run return to the index, and PageClose ends the screen.
std::int32_t DeitiesScreen::RunPage(std::int32_t x, std::int32_t y, bool held) {
    HyperText& hyper = GameHyperText();
    Velkgen::CSurface& surface = Surface();
    const bool click = held && !previousLeft_;
    // Noted before a click outside can close the panels. The buttons lie below the panels, so a
    // click on one closes its open panel; without these notes the same click would open it again.
    const bool alphaWasOpen = panel_ == AlphaPanel;
    const bool relatedWasOpen = panel_ == RelatedPanel;
    if (click && panel_ == AlphaPanel && !(Within(x, 620 - listWidth_, 620) && Within(y, 48, 428)))
        panel_ = NoPanel;
    if (click && panel_ == RelatedPanel &&
        !(Within(x, 325 - relatedHalfWidth_, 325 + relatedHalfWidth_) && Within(y, relatedTop_, 428)))
        panel_ = NoPanel;
    linkHint_.Empty();

    // Buttons, in order.
    const bool exitHovered = Within(x, 18, 53) && Within(y, 439, 468);
    DrawButton(pageOut_, exitHovered);
    if (exitHovered && click)
        return PageClose;
    const bool mainHovered = Within(x, 74, 107) && Within(y, 438, 471);
    DrawButton(pageMain_, mainHovered);
    if (mainHovered && click)
        return PageToIndex;
    const bool alphaHovered = Within(x, 584, 619) && Within(y, 434, 470);
    if (alphaHovered && click && !alphaWasOpen)
        panel_ = AlphaPanel;
    DrawButton(pageIndex_, alphaHovered);
    const bool relatedHovered = Within(x, 300, 341) && Within(y, 427, 471);
    if (relatedHovered && click && !relatedWasOpen)
        panel_ = RelatedPanel;
    DrawButton(relatedButtons_[static_cast<std::size_t>(std::clamp(tab_, 0, kShownTabs - 1))],
               relatedHovered);
    const bool backHovered = Within(x, 255, 288) && Within(y, 430, 470);
    // The step is taken before the pictures and texts are drawn, so they already belong to the
    // page arrived at.
    if (backHovered && click)
        HistoryBack();
    DrawButton(arrows_[0], backHovered);
    const bool forwardHovered = Within(x, 354, 386) && Within(y, 430, 469);
    if (forwardHovered && click)
        HistoryForward();
    DrawButton(arrows_[1], forwardHovered);

    // Pictures, title and caption.
    for (std::int32_t i = 0; i < 2; ++i)
        if (!pictures_[static_cast<std::size_t>(i)].name.IsEmpty() && !DrawPagePicture(i))
            return PageToIndex;
    const HyperText::Page& page = hyper.Current();
    GameFonts[3].DrawText(page.title.GetText(), 320 - titleWidth_ / 2, 40, 0, 0, 0, surface, false, -1);
    const PagePicture& first = pictures_[0];
    // The caption's baseline is 25 pixels below the first picture: one at y 60 with height 200
    // puts it at 285. Without a picture it is at 373.
    const std::int32_t captionY = first.height != 0 ? first.y + first.height + 25 : 373;
    GameFonts[2].DrawText(page.caption.GetText(), 19, captionY, 0, 0, 0, surface, false, 298);

    // Text blocks and their links.
    bool onLink = false;
    std::int32_t linkPage = 0;
    for (std::int32_t b = 0; b < HyperText::kMaxBlocks; ++b) {
        const HyperText::TextBlock& block = page.blocks[static_cast<std::size_t>(b)];
        if (block.text.IsEmpty())
            continue;
        BitmapFont& font = b == 0 ? GameFonts[5] : GameFonts[2];
        font.DrawLinkText(block.text.GetText(), block.x, block.y, kBlack, kLinkColor, surface, false,
                          block.width, true);
        // An open panel has the mouse to itself, so links are not tested behind it. The text of
        // the remaining blocks is still drawn.
        if (panel_ != NoPanel || onLink)
            continue;
        const BitmapFont::LinkZone* zones = nullptr;
        // The zones are read straight after the font has drawn this block, because the blocks
        // after the first share one font.
        font.GetLinkZones(zones);
        // A zone with link 0 ends the zones, just as a link with page 0 ends the page's link list
        // below.
        for (const BitmapFont::LinkZone* zone = zones; zone != nullptr && zone->link != 0; ++zone) {
            if (!(x >= zone->xFrom && x <= zone->xTo && font.LineHolds(zone->y, y)))
                continue;
            linkPage = 0;
            for (const HyperText::Link& link : page.links) {
                if (link.page == 0)
                    break;
                if (link.number == zone->link) {
                    linkPage = link.page;
                    break;
                }
            }
            MbString title;
            // A number missing from the link list, or a page without a title to be found, does not
            // count as a link: there is no hint, no cursor change and no click.
            if (linkPage != 0 && hyper.GetPageTitle(linkPage, title)) {
                onLink = true;
                linkHint_ = title;
            }
            break;
        }
    }
    if (onLink) {
        GameFonts[5].DrawText(linkHint_.GetText(), 333, 421, kLinkColor[0], kLinkColor[1], kLinkColor[2],
                              surface, false, -1);
        GetGame()->cursor.Set(GameCursor::CursorKind, 9);
        // linkPage is a copy, so it stays valid while ShowPage parses another page over the
        // current one.
        if (click)
            return ShowPage(linkPage) ? PageStay : PageToIndex;
    }

    // Panels.
    if (panel_ == AlphaPanel || panel_ == RelatedPanel) {
        const std::int32_t target = panel_ == AlphaPanel ? RunAlphaList(x, y, held) : RunRelatedList(x, y);
        if (click && target >= 0)
            return ShowPage(target) ? PageStay : PageToIndex;
    }
    GetGame()->cursor.Set(GameCursor::CursorKind, onLink ? 9 : 0);
    return PageStay;
}
