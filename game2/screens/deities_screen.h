// The encyclopaedia of the deities (mode 14): a full-screen screen over the page file with two views. The
// index browses six tabs, the subjects of the selected tab and the entries of the selected subject with
// two draggable sliders; the page view shows one page (title, pictures, caption, text blocks whose links
// lead on, the related pages) and moves through a history of 128 pages. An alphabetical list built from
// "nelom.dei" slides over both views.
#pragma once

#include "game2/core/data_file.h"
#include "game2/core/mb_string.h"
#include "game2/screens/screen.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Velkgen {
class CSurface;
}

class DeitiesScreen : public Screen {
public:
    static constexpr std::int32_t kMaxTabs = 8;
    static constexpr std::int32_t kShownTabs = 6;
    static constexpr std::int32_t kMaxSubjects = 16;
    static constexpr std::int32_t kMaxEntries = 16;
    static constexpr std::int32_t kHistorySize = 128;
    static constexpr std::int32_t kMaxRelated = 16;
    // A larger count in the first line of "nelom.dei" is a damaged file.
    static constexpr std::int32_t kMaxAlphaEntries = 32768;
    static constexpr std::int32_t kFirstListWidth = 250;
    enum Panel : std::int32_t { NoPanel = 0, AlphaPanel = 1, RelatedPanel = 2 };
    enum DragState : std::int32_t { NoDrag = -1, DragTab = 0, DragSubject = 1 };
    // RunPage's results.
    enum PageResult : std::int32_t { PageToIndex = 0, PageClose = 1, PageStay = 2 };

    struct HistoryRecord {
        std::int32_t page = 0;
        std::int32_t parent = 0;
        std::int32_t tabPlusOne = 0;
        std::int32_t subject = 0;
    };
    struct PagePicture {
        std::vector<std::uint16_t> pixels;
        std::int32_t x = 0, y = 0, width = 0, height = 0;
        MbString name; // emptied when the picture failed to load
    };
    // One level of the index: page numbers with their titles and widths in game font 1.
    struct Level {
        std::int32_t count = 0;
        std::array<std::int32_t, kMaxTabs * 2> pages{};
        std::array<MbString, kMaxTabs * 2> titles;
        std::array<std::int32_t, kMaxTabs * 2> widths{};
    };

    ~DeitiesScreen() override;

    // Loads the pictures and banks, builds the index and the alphabetical list, and shows the named page
    // when one is given and found; false on any failure (the screen then closes on its first frame).
    bool Open(const char* page);
    // One frame; false to close the screen.
    bool Run(std::int32_t x, std::int32_t y, std::int32_t buttons) override;
    void Leave() override;

    bool ShowTab(std::int32_t i);
    bool ShowSubject(std::int32_t i);
    bool BuildAlphaList(const char* path);
    // Opens the alphabetical index file (a copy in memory, else from disk) with rows for that many
    // entries and builds its items; false when it does not open or is damaged.
    bool LoadAlphaIndex(const char* path, std::int32_t rows);
    // The list from that item on (held within the items), its rows refilled.
    void ScrollAlphaList(std::int32_t first);
    bool RunIndex(std::int32_t x, std::int32_t y, bool held);
    // The page of the hovered row, or -1.
    std::int32_t RunAlphaList(std::int32_t x, std::int32_t y, bool held);

    bool ShowPage(std::int32_t page);
    std::int32_t RunPage(std::int32_t x, std::int32_t y, bool held);
    std::int32_t RunRelatedList(std::int32_t x, std::int32_t y);
    bool HistoryBack();
    bool HistoryForward();
    bool LoadPagePicture(std::int32_t i, const MbString& name);
    bool DrawPagePicture(std::int32_t i);

    // What the tests and the walk look at.
    bool IsOpen() const { return open_; }
    std::int32_t GetShownPage() const { return shownPage_; }
    std::int32_t GetTab() const { return tab_; }
    std::int32_t GetSubject() const { return subject_; }
    std::int32_t GetDrag() const { return drag_; }
    std::int32_t GetPanel() const { return panel_; }
    std::int32_t GetListWidth() const { return listWidth_; }
    std::int32_t GetRowCount() const { return rowCount_; }
    std::int32_t GetFirstItem() const { return firstItem_; }
    const std::vector<std::int32_t>& GetItems() const { return items_; }
    const MbString& GetRowText(std::int32_t i) const { return rowTexts_[static_cast<std::size_t>(i)]; }
    const MbString& GetRowKey(std::int32_t i) const { return rowKeys_[static_cast<std::size_t>(i)]; }
    std::int32_t GetHoveredEntry() const { return hoveredEntry_; }
    std::int32_t GetHoveredTab() const { return hoveredTab_; }
    std::int32_t GetHistoryPosition() const { return historyPosition_; }
    std::int32_t GetHistoryEnd() const { return historyEnd_; }
    const HistoryRecord& GetHistory(std::int32_t i) const { return history_[static_cast<std::size_t>(i)]; }
    const Level& GetTabs() const { return tabs_; }
    const Level& GetSubjects() const { return subjects_; }
    const Level& GetEntries() const { return entries_; }
    std::int32_t GetTabTitleX(std::int32_t m) const { return tabTitleX_[static_cast<std::size_t>(m)]; }
    const PagePicture& GetPagePicture(std::int32_t i) const { return pictures_[static_cast<std::size_t>(i)]; }
    std::int32_t GetEntryTop() const;
    std::int32_t GetRelatedTop() const { return relatedTop_; }
    std::int32_t GetRelatedHalfWidth() const { return relatedHalfWidth_; }
    const MbString& GetRelatedTitle() const { return relatedTitle_; }
    std::int32_t GetRelatedCount() const { return relatedCount_; }
    // The last link hint drawn, empty when none.
    const MbString& GetLinkHint() const { return linkHint_; }

private:
    // A bank per state: normal and hovered (or active).
    using BankPair = std::array<SprBank, 2>;

    // Whether v lies in [low, high].
    static bool Within(std::int32_t v, std::int32_t low, std::int32_t high) { return v >= low && v <= high; }

    bool LoadBanks();
    void UnloadBanks();
    void UnloadAll();
    bool LoadBackground(const char* name);
    void FillLevel(Level& level, std::int32_t most);
    void RefillRows();
    // The line of the .dei file at the offset, trimmed; false when it cannot be read.
    bool ReadDeiLine(std::int32_t offset, MbString& line, std::int32_t* next);
    // Tab, subject and parent of the page just parsed, as its parent and grandparent say.
    std::int32_t PlacePage(std::int32_t page);
    void PushHistory(const HistoryRecord& record);
    // The parsed page's title width and pictures, after a parse.
    void TakePage();
    bool ShowRecord(const HistoryRecord& record);
    void DrawButton(BankPair& banks, bool hovered);
    void DrawIndex(std::int32_t x, std::int32_t y);
    bool ArrowStep(std::int32_t arrow, bool active, bool held);
    Velkgen::CSurface& Surface();

    bool open_ = false;
    // Banks.
    SprBank hide_;
    BankPair out_, index_;
    std::array<BankPair, kShownTabs> tabButtons_;
    std::array<SprBank, 3> sliders_;
    BankPair pageOut_, pageMain_, pageIndex_;
    std::array<BankPair, kShownTabs> relatedButtons_;
    std::array<BankPair, 4> arrows_;
    // Index.
    Level tabs_, subjects_, entries_;
    std::array<std::int32_t, kMaxTabs> tabTitleX_{};
    std::int32_t tab_ = 0;
    std::int32_t subject_ = 0;
    std::int32_t drag_ = NoDrag;
    std::int32_t hoveredEntry_ = -1;
    std::int32_t hoveredTab_ = -1;
    // Alphabetical list.
    DataFile dei_;
    std::vector<std::int32_t> items_;
    std::int32_t firstItem_ = 0;
    std::int32_t refilledFirst_ = -1;
    std::int32_t rowCount_ = 0;
    std::vector<MbString> rowTexts_, rowKeys_;
    std::vector<std::int32_t> rowWidths_;
    std::int32_t hoveredRow_ = -1;
    std::int32_t hoveredRowPage_ = -1;
    std::int32_t lastStepTime_ = 0;
    std::int32_t pressTime_ = 0;
    bool fast_ = false;
    std::array<bool, 2> arrowHeld_{};
    std::int32_t listWidth_ = kFirstListWidth; // kept across openings
    // Views.
    std::int32_t panel_ = NoPanel;
    std::int32_t shownPage_ = 0;
    bool previousLeft_ = false;
    bool rgb565_ = true;
    std::int32_t pitch_ = 0;
    // Page view.
    std::array<PagePicture, 2> pictures_;
    std::int32_t titleWidth_ = 0;
    std::array<HistoryRecord, kHistorySize> history_{};
    std::int32_t historyPosition_ = 0;
    std::int32_t historyEnd_ = 0;
    MbString relatedTitle_;
    std::array<std::int32_t, kMaxRelated> relatedPages_{};
    std::array<MbString, kMaxRelated> relatedTitles_;
    std::array<std::int32_t, kMaxRelated> relatedWidths_{};
    std::int32_t relatedCount_ = 0;
    bool relatedBuilt_ = false;
    std::int32_t relatedTop_ = 0;
    std::int32_t relatedHalfWidth_ = 0;
    MbString linkHint_;
};

// The game's encyclopaedia.
DeitiesScreen& GameDeitiesScreen();
