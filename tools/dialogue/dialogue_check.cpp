#include "game1/dialogue/dlg_dialog.h"
#include "game1/dialogue/dlg_perso_info.h"
#include "tools/dialogue/dialogue_writer.h"
#include "tools/dialogue/game_reports.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <utility>

namespace DialogueTool {

namespace {

// The game's report without its "ERREUR: " or "erreur: " and without the place in the written files that
// ends it: the description's line is named instead.
std::string Quoted(const std::string& report) {
    std::string text = report.substr(report.find(": ") == std::string::npos ? 0 : report.find(": ") + 2);
    if (const std::size_t place = text.rfind(" (");
        place != std::string::npos && text.back() == ')' && text.find("ligne", place) != std::string::npos)
        text.erase(place);
    return "\"" + text + "\"";
}

// The line of the written character file a report names ("..., ligne N)"), 0 when none.
int WrittenLine(const std::string& report) {
    const std::size_t at = report.rfind("ligne ");
    return at == std::string::npos ? 0 : std::atoi(report.c_str() + at + 6);
}

// The character whose block of the written character file holds that line.
const Character* CharacterAt(const Description& description, const std::string& written, int line) {
    std::istringstream in(written);
    const Character* found = nullptr;
    std::size_t next = 0;
    int number = 0;
    for (std::string text; std::getline(in, text) && ++number <= line;)
        if (text.starts_with("[Perso] ") && next < description.characters.size())
            found = &description.characters[next++];
    return found;
}

// Reads the character file as the game loads it; the first fault, if any.
std::optional<GameFault> PersoFault(const Description& description, const std::string& persos,
                                    const std::string& path) {
    const std::vector<std::string> reports =
        Velkgen::Tools::GameReports([&] { dlg_ParsePersoInfo(persos, path); });
    if (reports.empty())
        return std::nullopt;
    const Character* character = CharacterAt(description, persos, WrittenLine(reports.front()));
    return GameFault{character != nullptr ? character->line : 0,
                     "the game's load of the characters says " + Quoted(reports.front())};
}

// Starts dialogue n as the game does; the first fault, if any.
std::optional<GameFault> DialogueFault(const Description& description, dlg_Dialog& dialog, int n) {
    const std::vector<std::string> reports = Velkgen::Tools::GameReports([&] {
        dialog.Initialise(static_cast<unsigned long>(n));
        dialog.SetInactive();
    });
    if (reports.empty())
        return std::nullopt;
    const std::string& report = reports.front();
    int dialogue = n, reply = 0;
    if (const std::size_t at = report.find("(dial:"); at != std::string::npos)
        std::sscanf(report.c_str() + at, "(dial:%d,repl:%d)", &dialogue, &reply);
    // The reply the report is about: the one the game expected by its place in the dialogue when the
    // numbering is wrong, else the one of its number, else the dialogue's first.
    std::vector<const Reply*> replies;
    for (const Reply& r : description.replies)
        if (r.dialogue == dialogue)
            replies.push_back(&r);
    const Reply* found = replies.empty() ? nullptr : replies.front();
    for (const Reply* r : replies)
        if (r->reply == reply) {
            found = r;
            break;
        }
    if (const std::size_t at = report.find("attendu: "); at != std::string::npos) {
        const int expected = std::atoi(report.c_str() + at + 9);
        if (expected >= 1 && static_cast<std::size_t>(expected) <= replies.size())
            found = replies[static_cast<std::size_t>(expected) - 1];
    }
    std::string what = "the game stops when dialogue " + std::to_string(n) + " starts: " + Quoted(report);
    if (found != nullptr && report.find("nom de personnage inconnu") != std::string::npos)
        what = "the reply " + ReplyKey(found->dialogue, found->reply) + " is spoken by " + found->speaker +
               ", whom no perso block declares (" + what + ")";
    return GameFault{found != nullptr ? found->line : 0, what};
}

} // namespace

std::optional<GameFault> FindGameFault(const Description& description, const std::string& language) {
    const std::string textPath = "loc\\dial" + language + ".txt";
    const std::string commandPath = "scenar\\com" + language + ".txt";
    const std::string persoPath = "scenar\\info" + language + ".txt";
    // The game's character table is the reader's own: what the build held is given back.
    std::map<std::string, dlg_PersoInfo> held;
    held.swap(g_PersoInfo);
    dlg_DialogHooks quiet;
    quiet.addPerso = [](const std::string&, int) { return true; };
    quiet.addReplique = [](const std::string&, int, int, int, const std::string&, int) {};
    const dlg_DialogHooks hooks = dlg_Dialog_SetHooks(quiet);
    std::optional<GameFault> fault;
    try {
        const std::string persos = PersoFileText(description);
        fault = PersoFault(description, persos, persoPath);
        if (!fault) {
            dlg_Dialog dialog;
            dialog.TakeScripts(TextFileText(description), CommandFileText(description), textPath,
                               commandPath);
            std::set<int> started;
            for (const Reply& reply : description.replies)
                if (!fault && started.insert(reply.dialogue).second)
                    fault = DialogueFault(description, dialog, reply.dialogue);
        }
    } catch (...) {
        dlg_Dialog_SetHooks(hooks);
        g_PersoInfo.swap(held);
        throw;
    }
    dlg_Dialog_SetHooks(hooks);
    g_PersoInfo.swap(held);
    return fault;
}

} // namespace DialogueTool
