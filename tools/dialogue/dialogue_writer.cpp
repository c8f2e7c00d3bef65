/*
 * Turns a line-based description into the text of three files and writes them. The parser checks
 * the code page of the whole text, then gathers statements into a local Description that reaches
 * the caller only on success. The text functions build their output in UTF-8 and convert it once
 * at the end, and WriteDialogueFiles puts it on disk. DescriptionFaults runs the same parser again
 * and again, blanking what was refused, to collect more than the first fault. Parsing reports
 * failure by its return value, while converting and writing throw Error.
 */
#include "tools/dialogue/dialogue_writer.h"

#include "game1/dialogue/dlg_perso_info.h"
#include "tools/code_page/code_page.h"
#include "tools/description_lines.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace DialogueTool {

namespace {

// The whole word read by the parser (std::stoi, std::stof), or Error naming what it should be.
template <class Parse> auto Whole(const std::string& word, Parse parse, const char* what) {
    // The count of characters used catches trailing rubbish: "12abc" parses as 12 with 2
    // characters used out of 5 and is refused. A word with no number or one out of range makes the
    // parser throw, which ends in the same Error.
    try {
        std::size_t used = 0;
        const auto value = parse(word, &used);
        if (used == word.size())
            return value;
    } catch (const std::exception&) {
    }
    throw Error("\"" + word + "\" is not " + what);
}

int Number(const std::string& word) {
    // The lambda is needed because std::stoi is overloaded and cannot be deduced as a template
    // argument by its bare name.
    return Whole(
        word, [](const std::string& w, std::size_t* used) { return std::stoi(w, used); }, "a whole number");
}

float Decimal(const std::string& word) {
    return Whole(
        word, [](const std::string& w, std::size_t* used) { return std::stof(w, used); }, "a number");
}

// args leaves out the keyword itself, so "matrix" expects 8: the row and its seven weights.
void Expect(const std::vector<std::string>& args, std::size_t count, const std::string& keyword) {
    if (args.size() != count)
        throw Error(keyword + " takes " + std::to_string(count) + " argument(s)");
}

// Numbers written as the reader's atof reads them back.
std::string Format(float value) {
    char text[32];
    // Six significant digits hide the float's rounding: 0.45 is written as 0.45, not 0.449999988.
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

void WriteText(const std::filesystem::path& path, const std::string& text) {
    // A folder that cannot be made is not reported here; the open below then fails and the Error
    // names the file.
    std::error_code ignored;
    std::filesystem::create_directories(path.parent_path(), ignored);
    // Binary mode keeps the CR LF already in the text from becoming CR CR LF on Windows.
    std::ofstream out(path, std::ios::binary);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!out)
        throw Error(path.string() + ": cannot write");
}

} // namespace

bool ParseDescription(std::string_view text, Description* description, std::string* error) {
    // The texts go to the game in its code page: a character it does not have is named at its line here.
    try {
        // Only the check is wanted, so the result is dropped. It covers the whole text, comment
        // lines included.
        Velkgen::Tools::Utf8ToWindows1252(text);
    } catch (const std::runtime_error& e) {
        *error = e.what();
        return false;
    }
    Description d;
    // Points into d.characters. Growing that vector could move its elements, but a character is
    // added only while no block is open, so the pointer stays valid for the length of its block.
    Character* open = nullptr;
    const bool ok = description_text::ForEachStatement<Error>(
        text, *error, [&](const std::string& keyword, const std::vector<std::string>& args, int line) {
            if (keyword == "perso") {
                if (open)
                    throw Error("perso inside the block of " + open->name);
                Expect(args, 1, keyword);
                // Filled by position: a field added to or moved in Character must be matched here.
                d.characters.push_back(Character{args[0], {}, {}, {}, {}, {}, {}, line, {}});
                open = &d.characters.back();
            } else if (keyword == "end") {
                if (!open)
                    throw Error("end outside a perso block");
                open = nullptr;
            } else if (keyword == "reply") {
                if (open)
                    throw Error("reply inside the block of " + open->name);
                Reply r;
                r.line = line;
                if (args.size() < 3)
                    throw Error("reply takes a dialogue, a reply number and a speaker");
                r.dialogue = Number(args[0]);
                r.reply = Number(args[1]);
                // The upper limit keeps the dialogue at three digits in ReplyKey; the reply number
                // may grow beyond two.
                if (r.dialogue < 0 || r.dialogue > 999 || r.reply < 0)
                    throw Error("dialogue numbers go from 0 to 999, reply numbers from 0");
                r.speaker = args[2];
                // Words up to a lone "|" are tokens, the rest is the subtitle: "stand1 camera2 |
                // Bonjour Mara" gives two tokens and "Bonjour Mara". Without a bar the subtitle
                // stays empty, and a second bar belongs to it.
                std::size_t i = 3;
                for (; i < args.size() && args[i] != "|"; ++i) {
                    // Tokens are taken in any case, as the game takes them.
                    std::string token = args[i];
                    std::transform(token.begin(), token.end(), token.begin(),
                                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
                    if (token == "voiceless")
                        r.voiceless = true;
                    else
                        r.tokens.push_back(args[i]);
                }
                for (++i; i < args.size(); ++i)
                    r.text += (r.text.empty() ? "" : " ") + args[i];
                d.replies.push_back(r);
            } else if (!open) {
                // Every branch after this one may use open without a test, so statements that
                // belong in a block must stay below it.
                throw Error("unknown statement \"" + keyword + "\"");
            } else if (keyword == "mesh") {
                Expect(args, 1, keyword);
                open->mesh = args[0];
            } else if (keyword == "idtext") {
                Expect(args, 1, keyword);
                // The two lists run in parallel, so a name and its line must be added together.
                open->idTexts.push_back(args[0]);
                open->idTextLines.push_back(line);
            } else if (keyword == "smooth" || keyword == "offset") {
                Expect(args, 1, keyword);
                (keyword == "smooth" ? open->smooth : open->offset) = Decimal(args[0]);
            } else if (keyword == "focal") {
                if (args.empty())
                    throw Error("focal takes a stand and its focals");
                const int stand = Number(args[0]);
                if (stand < 1 || stand > 4)
                    throw Error("focal stands go from 1 to 4");
                // Values are appended: "focal 1 70" followed by "focal 1 50" equals "focal 1 70
                // 50".
                for (std::size_t i = 1; i < args.size(); ++i)
                    open->focal[static_cast<std::size_t>(stand - 1)].push_back(Decimal(args[i]));
            } else if (keyword == "matrix") {
                Expect(args, 8, keyword);
                const int row = Number(args[0]);
                if (row < 0 || row > 9)
                    throw Error("matrix rows go from 0 to 9");
                std::array<float, 7> weights{};
                for (int i = 0; i < 7; ++i)
                    weights[static_cast<std::size_t>(i)] = Decimal(args[static_cast<std::size_t>(i) + 1]);
                open->matrixRows.emplace_back(row, weights);
            } else {
                throw Error("unknown statement \"" + keyword + "\" in a perso block");
            }
        });
    // Tested only after a successful pass, so that an earlier message is not overwritten. This one
    // carries no line number, which DescriptionFaults takes as its sign to stop.
    if (ok && open) {
        *error = "the block of " + open->name + " has no end";
        return false;
    }
    if (ok)
        *description = std::move(d);
    return ok;
}

// Each round either returns or empties a line that still had text, so the loop ends.
std::vector<std::string> DescriptionFaults(std::string_view text) {
    std::vector<std::string> faults;
    std::string rest(text);
    for (;;) {
        Description unused;
        std::string error;
        if (ParseDescription(rest, &unused, &error))
            return faults;
        faults.push_back(error);
        // The line refused is emptied, its line end kept, so that the others keep their numbers; a fault of
        // no line (a block left open at the end) is the last.
        int line = 0;
        if (std::sscanf(error.c_str(), "line %d:", &line) != 1 || line < 1)
            return faults;
        std::size_t start = 0;
        for (int n = 1; n < line && start != std::string::npos; ++n)
            start =
                rest.find('\n', start) == std::string::npos ? std::string::npos : rest.find('\n', start) + 1;
        if (start == std::string::npos || start >= rest.size())
            return faults;
        // npos is the largest size_t, so min gives the end of the text when the last line has no
        // line end.
        const std::size_t end = std::min(rest.find('\n', start), rest.size());
        if (end == start)
            return faults; // nothing left to pass over
        const auto firstWord = [&](std::size_t from, std::size_t to) {
            std::istringstream words(rest.substr(from, to - from));
            std::string word;
            words >> word;
            return word;
        };
        // A block whose perso line is refused is passed over whole, to its end: its statements belong to no
        // block, and would each be named again as such.
        const bool block = firstWord(start, end) == "perso";
        rest.erase(start, end - start);
        // Lines are emptied up to and including "end". A "perso" or "reply" met first means the
        // block was never closed; it is kept for the next round.
        for (std::size_t at = start; block && at < rest.size();) {
            at = rest.find('\n', at);
            if (at == std::string::npos)
                break;
            const std::size_t from = at + 1;
            const std::size_t to = std::min(rest.find('\n', from), rest.size());
            const std::string word = firstWord(from, to);
            if (word == "perso" || word == "reply")
                break;
            rest.erase(from, to - from);
            at = from;
            if (word == "end")
                break;
        }
    }
}

std::string ReplyKey(int dialogue, int reply) {
    char key[32];
    // Dialogue 12, reply 5 gives "012005"; reply 100 gives "0120100".
    std::snprintf(key, sizeof key, "%03d0%02d", dialogue, reply);
    return key;
}

std::string ToWindows1252(std::string_view utf8) {
    try {
        return Velkgen::Tools::Utf8ToWindows1252(utf8);
    } catch (const std::runtime_error& e) {
        // Rethrown as Error so that callers have one type to catch.
        throw Error(e.what());
    }
}

std::string PersoFileText(const Description& description) {
    std::ostringstream out;
    out << "// Characters of the dialogues\r\n";
    for (const Character& c : description.characters) {
        out << "[Perso] " << c.name << "\r\n";
        if (c.mesh)
            out << "[Mesh] " << *c.mesh << "\r\n";
        for (const std::string& id : c.idTexts)
            out << "[IdText] " << id << "\r\n";
        if (c.smooth)
            out << "[Smooth] " << Format(*c.smooth) << "\r\n";
        if (c.offset)
            out << "[Offset] " << Format(*c.offset) << "\r\n";
        for (std::size_t stand = 0; stand < c.focal.size(); ++stand) {
            // A stand without focals gets no line; index 0 is written as [Focale1].
            if (c.focal[stand].empty())
                continue;
            out << "[Focale" << stand + 1 << "]";
            for (float f : c.focal[stand])
                out << ' ' << Format(f);
            out << "\r\n";
        }
        if (!c.matrixRows.empty()) {
            // The reader takes all ten rows at once: rows not given keep the defaults they replace.
            const dlg_PersoInfo defaults;
            std::array<std::array<float, 7>, 10> rows;
            for (int r = 0; r < 10; ++r)
                for (int i = 0; i < 7; ++i)
                    rows[r][i] = defaults.matrix[r][i];
            // Applied in the order of the description, so a row given twice keeps its last
            // weights.
            for (const auto& [row, weights] : c.matrixRows)
                rows[static_cast<std::size_t>(row)] = weights;
            for (int r = 0; r < 10; ++r) {
                out << (r == 0 ? "[Matrice]" : "         ");
                for (float w : rows[static_cast<std::size_t>(r)])
                    out << ' ' << Format(w);
                out << "\r\n";
            }
        }
        out << "[FinPerso]\r\n\r\n";
    }
    return ToWindows1252(out.str());
}

std::string TextFileText(const Description& description) {
    std::string out;
    // For example "001002 Mara " and then the subtitle; an empty subtitle leaves the blank after
    // the speaker.
    for (const Reply& r : description.replies)
        out += ReplyKey(r.dialogue, r.reply) + " " + r.speaker + " " + r.text + "\r\n";
    return ToWindows1252(out);
}

std::string CommandFileText(const Description& description) {
    std::string out;
    for (const Reply& r : description.replies) {
        // Key and speaker match the subtitle file's line for the same reply, and both files keep
        // the description's order.
        out += ReplyKey(r.dialogue, r.reply) + " " + r.speaker;
        for (const std::string& token : r.tokens)
            out += " " + token;
        out += "\r\n";
    }
    return ToWindows1252(out);
}

void WriteDialogueFiles(const Description& description, const std::string& languageFolder,
                        const std::string& scriptFolder, const std::string& language) {
    // The text is built before WriteText opens the file, so a failed conversion leaves that file
    // as it was, though files written earlier in this call remain.
    WriteText(std::filesystem::path(languageFolder) / ("dial" + language + ".txt"),
              TextFileText(description));
    WriteText(std::filesystem::path(scriptFolder) / ("com" + language + ".txt"),
              CommandFileText(description));
    WriteText(std::filesystem::path(scriptFolder) / ("info" + language + ".txt"), PersoFileText(description));
}

} // namespace DialogueTool
