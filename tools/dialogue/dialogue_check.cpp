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

// Reads the character file as the game loads it; a fault for each report.
std::vector<GameFault> PersoFaults(const Description& description, const std::string& persos,
                                   const std::string& path) {
    std::vector<GameFault> faults;
    for (const std::string& report : Velkgen::Tools::GameReports([&] { dlg_ParsePersoInfo(persos, path); })) {
        const Character* character = CharacterAt(description, persos, WrittenLine(report));
        faults.push_back({character != nullptr ? character->line : 0,
                          "the game's load of the characters says " + Quoted(report)});
    }
    return faults;
}

// A speaker no line of the game's character table could be: the replies of unknown speakers are given to it
// once named, so that the game's reader goes on to the next fault.
constexpr const char* kStandIn = "<checked>";

// Starts dialogue n as the game does; the first fault, if any, and the reply it is about (to be mended in
// the copy being read, so that the next start goes past it).
std::optional<GameFault> DialogueFault(Description& description, dlg_Dialog& dialog, int n, Reply** about) {
    const std::vector<std::string> reports = Velkgen::Tools::GameReports([&] {
        dialog.Initialise(static_cast<unsigned long>(n));
        dialog.SetInactive();
    });
    *about = nullptr;
    if (reports.empty())
        return std::nullopt;
    const std::string& report = reports.front();
    int dialogue = n, reply = 0;
    if (const std::size_t at = report.find("(dial:"); at != std::string::npos)
        std::sscanf(report.c_str() + at, "(dial:%d,repl:%d)", &dialogue, &reply);
    // The reply the report is about: the one the game expected by its place in the dialogue when the
    // numbering is wrong, else the one of its number, else the dialogue's first.
    std::vector<Reply*> replies;
    for (Reply& r : description.replies)
        if (r.dialogue == dialogue)
            replies.push_back(&r);
    Reply* found = replies.empty() ? nullptr : replies.front();
    for (Reply* r : replies)
        if (r->reply == reply) {
            found = r;
            break;
        }
    std::string what = "the game stops when dialogue " + std::to_string(n) + " starts: " + Quoted(report);
    if (const std::size_t at = report.find("attendu: "); at != std::string::npos) {
        const int expected = std::atoi(report.c_str() + at + 9);
        if (expected >= 1 && static_cast<std::size_t>(expected) <= replies.size()) {
            found = replies[static_cast<std::size_t>(expected) - 1];
            const GameFault fault{found->line, what};
            found->reply = expected;
            *about = found;
            return fault;
        }
    }
    if (found != nullptr && report.find("nom de personnage inconnu") != std::string::npos)
        what = "the reply " + ReplyKey(found->dialogue, found->reply) + " is spoken by " + found->speaker +
               ", whom no perso block declares (" + what + ")";
    const GameFault fault{found != nullptr ? found->line : 0, what};
    if (found != nullptr) {
        found->speaker = kStandIn;
        found->tokens.clear();
        *about = found;
    }
    return fault;
}

} // namespace

std::vector<GameFault> FindGameFaults(const Description& description, const std::string& language) {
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
    std::vector<GameFault> faults;
    try {
        const std::string persos = PersoFileText(description);
        faults = PersoFaults(description, persos, persoPath);
        if (faults.empty()) {
            // Each fault is mended in a copy once named, and the dialogue started again: every fault of
            // every dialogue is named in one reading.
            Description mended = description;
            g_PersoInfo.emplace(kStandIn, dlg_PersoInfo::ForName(kStandIn));
            std::set<int> started;
            for (const Reply& reply : description.replies) {
                if (!started.insert(reply.dialogue).second)
                    continue;
                for (std::size_t tries = 0; tries <= mended.replies.size(); ++tries) {
                    dlg_Dialog dialog;
                    dialog.TakeScripts(TextFileText(mended), CommandFileText(mended), textPath, commandPath);
                    Reply* about = nullptr;
                    const auto fault = DialogueFault(mended, dialog, reply.dialogue, &about);
                    if (!fault)
                        break;
                    faults.push_back(*fault);
                    if (about == nullptr)
                        break;
                }
            }
        }
    } catch (...) {
        dlg_Dialog_SetHooks(hooks);
        g_PersoInfo.swap(held);
        throw;
    }
    dlg_Dialog_SetHooks(hooks);
    g_PersoInfo.swap(held);
    return faults;
}

std::optional<GameFault> FindGameFault(const Description& description, const std::string& language) {
    std::vector<GameFault> faults = FindGameFaults(description, language);
    if (faults.empty())
        return std::nullopt;
    return faults.front();
}

} // namespace DialogueTool
