// "Menu.txt": sections of texts, each opened by its keyword and closed by "[EndMenu]".
#include "engine/base/file.h"
#include "engine/base/paths.h"
#include "engine/base/report.h"
#include "engine/base/text_scanner.h"
#include "engine/media/tol_spr.h"
#include "game1/menus/tol_menu.h"

#include <array>
#include <vector>

namespace {

// Reads the menu texts into the module's lists, one per section, and loads the menu cursor bank.
// TolMenu_ReadAndLoad fetches the file and hands its contents to TolMenu_ReadTexts, which finds
// each section through a table and fills the list that the table entry points to. Lists that come
// out short are padded, so code that picks texts by position finds at least the expected number.
constexpr const char* kEndMenu = "[EndMenu]";

// Ties a keyword to a list through a member pointer, so one loop can fill and check every section.
// The count is a minimum: longer lists keep their extra texts.
struct Section {
    const char* keyword;
    std::vector<std::string> TolMenuTexts::*list;
    std::size_t count;
    const char* warning;
};

// In the order the lists are checked.
const std::array<Section, 7> kSections = {{
    {"[MainMenu]", &TolMenuTexts::mainMenu, kTolMenuMainCount,
     "void TolMenu_MainInit(void) ATTENTION: script \"Menu.txt\": il manque des lignes de texte pour le menu "
     "principal!"},
    {"[PlayerMenu]", &TolMenuTexts::playerMenu, kTolMenuPlayerCount,
     "void TolMenu_MainInit(void) ATTENTION: script \"Menu.txt\": il manque des lignes de texte pour le menu "
     "player!"},
    {"[OptionsMenu]", &TolMenuTexts::optionsMenu, kTolMenuOptionsCount,
     "void TolMenu_MainInit(void) ATTENTION: script \"Menu.txt\": il manque des lignes de texte pour le menu "
     "options!"},
    {"[SoundMenu]", &TolMenuTexts::soundMenu, kTolMenuSoundCount,
     "void TolMenu_MainInit(void) ATTENTION: script \"Menu.txt\": il manque des lignes de texte pour le menu "
     "son!"},
    {"[LoadMenu]", &TolMenuTexts::loadMenu, kTolMenuLoadCount,
     "void TolMenu_MainInit(void) ATTENTION: script \"Menu.txt\": il manque des lignes de texte pour le menu "
     "load!"},
    {"[CDMenu]", &TolMenuTexts::cdMenu, kTolMenuCDCount,
     "void TolMenu_MainInit(void) ATTENTION: script \"Menu.txt\": il manque des lignes de texte pour le menu "
     "CD!"},
    {"[Messages]", &TolMenuTexts::messages, kTolMenuMessagesCount,
     "void TolMenu_MainInit(void) ATTENTION: script \"Menu.txt\": il manque des lignes de texte pour dans la "
     "catégorie [Messages] !"},
}};

// The match is exact, case included. The result points into the constant table, or is null for an
// unknown keyword.
const Section* FindSection(const std::string& token) {
    for (const Section& section : kSections)
        if (token == section.keyword)
            return &section;
    return nullptr;
}

} // namespace

void TolMenu_ReadTexts(const std::string& text) {
    TolMenuTexts& texts = TolMenu_Module().texts;
    // Starts from empty lists, since the loop below appends and a second read would otherwise add
    // to the first.
    texts = TolMenuTexts();
    TextScanner scanner(text);
    while (!scanner.IsEnd()) {
        TextScanner line;
        scanner.ReadLine(line);
        if (line.GetLength() == 0 || line.GetText()[0] == ';')
            continue;
        const std::string token = line.NextToken();
        if (token.empty() || token[0] == ';')
            continue;
        const Section* section = FindSection(token);
        // Only the heading of an unknown section is skipped; its lines go through this outer loop
        // one by one, so a known keyword among them still opens a section.
        if (section == nullptr)
            continue;
        std::vector<std::string>& list = texts.*(section->list);
        // A section the text ends in keeps what it read.
        while (!scanner.IsEnd()) {
            std::string entry;
            scanner.ReadLineString(entry);
            // The whole line must equal the closing mark. Blank lines and lines starting with ';'
            // are kept as texts here, because a text is known by its position.
            if (entry == kEndMenu)
                break;
            // An empty string at the very end of the file is not counted as a text, while an empty
            // line further up is.
            if (entry.empty() && scanner.IsEnd())
                break;
            list.push_back(entry);
        }
    }
    for (const Section& section : kSections) {
        std::vector<std::string>& list = texts.*(section.list);
        if (list.size() < section.count) {
            TolDebug_Warning("%s", section.warning);
            // Fills up with empty strings: 5 texts where 7 are wanted gain two empty ones at the
            // end.
            list.resize(section.count);
        }
    }
}

// Gives the live lists, not a copy; another TolMenu_ReadTexts replaces their contents under the
// caller's reference.
const TolMenuTexts& TolMenu_GetTexts() {
    return TolMenu_Module().texts;
}

void TolMenu_ReadAndLoad() {
    const std::string path = TolFile_GetPathLoc(kTolMenuTextFile);
    if (!TolFile_Exists(path)) {
        TolDebug_Fatal("void TolMenu_MainInit(void) ERREUR: le fichier \"Menu.txt\" est introuvalbe");
        return;
    }
    // A file past what the game reads whole is named, and the menus go without their texts.
    const std::uint32_t size =
        TolFile_NameWithinLimit(path, platform::bounds::kMenuTexts) ? TolFile_GetSizeByName(path) : 0;
    std::string text(size, '\0');
    // With size 0 the load is skipped and is no fatal error: TolMenu_ReadTexts then gets an empty
    // string, warns for the short lists and pads them.
    if (size > 0 && !TolFile_Load(path, text.data(), size)) {
        TolDebug_Fatal("void TolMenu_MainInit(void) ERREUR: le fichier \"Menu.txt\" est introuvalbe");
        return;
    }
    TolMenu_ReadTexts(text);
    const std::string bank = TolFile_GetPathSprMenu(kTolMenuCursorBank);
    Velkgen::TolSpr_LoadBank(bank.c_str(), &TolMenu_Module().cursorBank, true);
}
