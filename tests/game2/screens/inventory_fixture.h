// The inventory's world in a folder: a legend file with objects in group 3, their label messages, and the
// script's INVENT and HAND linked to the game's inventory.
#pragma once

#include "game2/core/legend_file.h"
#include "game2/core/text_table.h"
#include "game2/screens/inventory.h"
#include "game2/script/script_vars.h"
#include "tests/platform/temp_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace screens_testing {

inline std::string CrLf(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

// Objects: Key (picture "photo", label 10, id 1), Coin (counter "@Cacao", label 11, id 2), Map (puzzle 3,
// id 0), Flute (puzzle 9), Stone (puzzle 0), Ring (label, no picture, id 3), Odd ("#text", no id).
class InventoryWorld {
public:
    InventoryWorld() {
        testing_files::WriteFile(
            "Nelom.Leg",
            CrLf({"{Z",      "[Door]",  "a door", "12",  "{S",      "{O",      "[Key]",   "photo", "10",
                  "1",       "[Coin]",  "@Cacao", "11",  "2",       "[Map]",   "Puzzle3", "12",    "0",
                  "[Flute]", "puzzle9", "12",     "0",   "[Stone]", "puzzle0", "12",      "0",     "[Odd]",
                  "#text",   "-1",      "[Ring]", "***", "13",      "3",       "{X"}));
        testing_files::WriteFile("Nelom.msg", CrLf({"[10]", "A bronze key", "[11]", "Cocoa beans", "[12]",
                                                    "A map", "[13]", "A jade ring"}));
        GameLegendFile.Close();
        EXPECT_TRUE(GameLegendFile.Open("Nelom.Leg"));
        EXPECT_TRUE(MessageTable.Load("Nelom.msg"));
        InitSystemVars();
        invent_ = &ListVars().GetList(ListVars().Find("INVENT"));
        invent_->Clear();
        hand_ = const_cast<char*>(SystemStrVars().GetValue(SystemStrVars().Find("HAND")));
        hand_[0] = '\0';
        GameInventory().Link(invent_, hand_);
        GameInventory().Clear();
    }
    ~InventoryWorld() {
        GameInventory().Clear();
        GameInventory().Link(nullptr, nullptr);
        GameLegendFile.Close();
    }
    ListValue& Invent() { return *invent_; }
    std::string Hand() const { return hand_; }
    char* HandBuffer() { return hand_; }
    const testing_files::TempFolder& Folder() const { return folder_; }

private:
    testing_files::TempFolder folder_;
    testing_files::WorkingFolder inside_{folder_.Path()};
    ListValue* invent_ = nullptr;
    char* hand_ = nullptr;
};

} // namespace screens_testing
