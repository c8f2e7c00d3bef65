// The list of saved games on the load page: one 60-pixel row per entry, a thumbnail from the list's bank
// and the entry's date and time in the user's format, newest first, scrolled by a slider that shares the
// scroll position. A click on a thumbnail copies the row's entry out and answers 20.
#pragma once

#include "engine/base/frame_clock.h"
#include "game1/menus/mn_control.h"

#include <cstdint>
#include <string>
#include <vector>

struct CMnListEntry {
    std::int32_t sprite = 0; // the thumbnail in the list's bank
    SYSTEMTIME time;         // the sort key and the row's text
    std::int32_t payload = 0;
};

inline constexpr int kMnListRowHeight = 60;
inline constexpr int kMnListCommand = 20;

// The row's text: the user's short date, a blank, the user's time.
std::string MnFormatListTime(const SYSTEMTIME& time);

class CMnListBox : public CMnControl {
public:
    ~CMnListBox() override;

    int Click() override;
    void Draw() override;
    virtual void SetSize(int width, int height);
    virtual void SetOutput(CMnListEntry* entry) { output = entry; }
    virtual float* GetScrollPointer() { return &scroll; }
    // Keeps the entries newest first; an entry as old as others goes after them.
    virtual void AddEntry(CMnListEntry entry);
    virtual void LoadBank(const std::string& file) { MnLoadMenuBank(file, &bank); }
    // The thumbnail column of the rows that hold an entry.
    virtual bool IsMouseOver() const;

    // The index of the top row's entry and the number of rows shown.
    struct Window {
        int first = 0;
        int shown = 0;
    };
    Window Shown() const;

    std::int32_t width = 0;
    std::int32_t height = 0;
    Velkgen::SprBankData* bank = nullptr;
    std::vector<CMnListEntry> entries;
    float scroll = 0.0f;
    CMnListEntry* output = nullptr;
};
