// The main menu (mode 13): three pages on one screen. The main page offers resume or continue, new game,
// the saved games, visit, the encyclopaedia, the options and the credits, and a quit button; the
// options page changes the five settings, each written and applied at once; the saved-games page lists,
// names, loads, saves and deletes saves. Questions go through the game's confirm box. RunMenu answers
// what the game is to do:
//   -1 back to the game (a page failed to open), 0 quit, 1 stay, 2 return to the game in progress,
//    3 new game, 4 load the chosen save, 5 save under the chosen name, 6 visit, 7 encyclopaedia,
//    8 credits, 9 continue from the automatic save.
#pragma once

#include "game2/core/mb_string.h"
#include "game2/screens/screen.h"

#include <array>
#include <cstdint>
#include <vector>

class SaveLoadScreen : public Screen {
public:
    enum Page : std::int32_t { PageMain = 0, PageOptions = 1, PageFiles = 2 };
    enum Question : std::int32_t {
        NoQuestion = 0,
        QuitQuestion,
        NewGameQuestion,
        VisitQuestion,
        DeleteQuestion,
        OverwriteQuestion,
        LoadQuestion
    };
    static constexpr std::int32_t kChoices = 7;
    static constexpr std::int32_t kOptions = 5;
    static constexpr std::int32_t kButtons = 4;
    static constexpr std::int32_t kRows = 10;
    static constexpr std::int32_t kNameWidthLimit = 280;
    // The width of the list of saves, and what stands in a shown name for a character the page cannot show.
    static constexpr std::int32_t kListWidth = 290;
    static constexpr char kPlaceholder = '?';
    // The message the empty name field shows while no game is in progress.
    static constexpr std::int32_t kOnlyInGame = 44;
    static constexpr std::int32_t kDoubleClickMs = 300;
    static constexpr std::int32_t kBlinkMs = 300;

    // Key codes of the framework's key table that the name field reads.
    static constexpr std::int32_t kKeyErase = 14;
    static constexpr std::int32_t kKeyHome = 108;
    static constexpr std::int32_t kKeyLeft = 111;
    static constexpr std::int32_t kKeyRight = 112;
    static constexpr std::int32_t kKeyEnd = 113;

    struct SaveRecord {
        MbString name;     // the file name without its last four characters
        std::int32_t time; // the last write, seconds
    };
    // One hover rectangle's corner and the message it shows.
    struct Item {
        std::int32_t message;
        std::int32_t x;
        std::int32_t y;
    };
    // Where an entry answers the pointer, bounds included.
    struct Box {
        std::int32_t left;
        std::int32_t top;
        std::int32_t right;
        std::int32_t bottom;
        bool Holds(std::int32_t x, std::int32_t y) const {
            return x >= left && x <= right && y >= top && y <= bottom;
        }
    };
    static const std::array<Item, kChoices> kChoiceTable;
    static const std::array<Item, kOptions> kOptionTable;

    // Opens the main page; false, nothing kept, when the background or a bank is missing.
    bool Open(bool gameInProgress, bool canContinue);
    // One frame of the page; the menu's result (-1 when the menu is not open).
    std::int32_t RunMenu(std::int32_t x, std::int32_t y, std::int32_t buttons);
    void Leave() override;
    // The save name followed by ".sav".
    MbString GetSaveFileName() const;

    bool ShowMain();
    bool ShowOptions();
    bool ShowFiles();
    // The saves of "Data\Savegame" (unless automatic only) and "Data\Savegame\Auto", newest first; the name
    // and the list are replaced. Files whose names hold a '\' are not listed.
    std::int32_t ScanSaves(bool automaticOnly);
    static std::vector<SaveRecord> ListSaves(bool automaticOnly);
    // A save's name as the page shows it, in the game's code page and cut with "..." to the width.
    static MbString ShownName(const MbString& name, std::int32_t width);

    std::int32_t RunMain(std::int32_t x, std::int32_t y, bool held);
    bool RunOptions(std::int32_t x, std::int32_t y, bool held);
    std::int32_t RunFiles(std::int32_t x, std::int32_t y, bool held);

    // State, for the game and for tests.
    std::int32_t GetPage() const { return page_; }
    bool IsChoiceEnabled(std::int32_t choice) const;
    std::int32_t GetHoveredChoice() const { return hoveredChoice_; }
    bool IsQuitHovered() const { return quitHovered_; }
    std::int32_t GetHoveredOption() const { return hoveredOption_; }
    std::int32_t GetHoveredButton() const { return hoveredButton_; }
    Question GetQuestion() const { return question_; }
    bool GetNoSaves() const { return noSaves_; }
    bool GetCanContinue() const { return canContinue_; }
    // The option's value: the number of the message that shows it; the volume in percent.
    std::int32_t GetOptionValue(std::int32_t option) const {
        return values_[static_cast<std::size_t>(option)];
    }
    const std::vector<SaveRecord>& GetSaves() const { return saves_; }
    std::int32_t GetSelected() const { return selected_; }
    std::int32_t GetListTop() const { return listTop_; }
    const MbString& GetSaveName() const { return saveName_; }
    std::int32_t GetCaret() const { return caret_; }
    bool IsButtonEnabled(std::int32_t button) const;
    const Box& ChoiceBox(std::int32_t choice) const { return choiceBoxes_[static_cast<std::size_t>(choice)]; }
    const Box& OptionBox(std::int32_t option) const { return optionBoxes_[static_cast<std::size_t>(option)]; }
    // The knob's y on the saved-games page (with more than ten saves).
    std::int32_t KnobY() const;

private:
    bool LoadPage(const char* picture, Page page);
    void Release();
    void ReadOptions();
    void MeasureOption(std::int32_t option);
    MbString OptionText(std::int32_t option) const;
    void WriteOption(std::int32_t option);
    void RecomputeNoSaves();
    bool Ask(std::int32_t message, Question question);
    // One frame of the open question: the question when its left answer (which acts) was given; else
    // NoQuestion, while it stays open or after its right answer.
    Question AnswerQuestion(std::int32_t x, std::int32_t y, bool held);
    bool AutoSaveOn() const;
    void Type(std::int32_t key);
    void DrawItem(std::int32_t font, const MbString& text, std::int32_t x, std::int32_t y, bool hovered,
                  bool enabled);

    bool opened_ = false;
    bool gameInProgress_ = false;
    // Its pages' pictures are as needed as its own: opened with nothing beneath it, the menu stops
    // without one.
    bool picturesNeeded_ = false;
    bool canContinue_ = false;
    Page page_ = PageMain;
    std::array<SprBank, kChoices> choiceBanks_;
    std::array<SprBank, 2> quitBanks_;
    std::array<SprBank, kOptions> optionBanks_;
    std::array<SprBank, 2> backBanks_;
    SprBank knob_;
    std::array<SprBank, 4> arrowBanks_; // up normal, up hovered, down normal, down hovered
    std::array<Box, kChoices> choiceBoxes_{};
    std::array<Box, kOptions> optionBoxes_{};
    std::array<std::int32_t, kButtons> buttonWidths_{};
    std::array<std::int32_t, kOptions> values_{};
    bool noSaves_ = false;
    Question question_ = NoQuestion;
    std::int32_t hoveredChoice_ = -1;
    bool quitHovered_ = false;
    std::int32_t hoveredOption_ = -1;
    std::int32_t hoveredButton_ = -1; // 0-3 the buttons, 4 up arrow, 5 down arrow
    std::uint8_t optionsButton_ = 0;
    std::uint8_t filesButton_ = 0;
    // The saved-games page.
    MbString saveName_;
    std::int32_t caret_ = 0;
    std::vector<SaveRecord> saves_;
    std::int32_t selected_ = -1;
    std::int32_t listTop_ = 0;
    std::int32_t doubleClickState_ = 0;
    std::int32_t doubleClickTime_ = 0;
    std::int32_t doubleClickRecord_ = -1;
    bool rescan_ = false;
};
