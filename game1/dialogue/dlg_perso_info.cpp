/*
 * Turns the text of a character file into records of g_PersoInfo and answers a camera's field of
 * view from a record. The reader goes line by line with at most one record open: [Perso] starts it
 * from the defaults, the keyword lines that follow overwrite or extend its fields, and [FinPerso]
 * or the end of the text stores it in the table.
 */
#include "game1/dialogue/dlg_perso_info.h"

#include "engine/base/report.h"
#include "engine/base/text_scanner.h"

#include <cstdlib>
#include <optional>

std::map<std::string, dlg_PersoInfo> g_PersoInfo;

dlg_PersoInfo dlg_PersoInfo::ForName(std::string_view name) {
    dlg_PersoInfo info;
    info.mesh = std::string(name.substr(0, 2));
    return info;
}

float dlg_PersoInfo::GetFocal(int stand, int camera) const {
    if (stand < 0 || stand >= kDlgStands || camera < 0)
        return kDlgDefaultFocal;
    const std::vector<float>& list = focal[stand];
    if (static_cast<std::size_t>(camera) >= list.size())
        return kDlgDefaultFocal;
    // The test below is written as a negation so that a NaN, which fails both comparisons, also
    // gives the default.
    const float value = list[static_cast<std::size_t>(camera)];
    // A camera needs a field of view strictly between 0 and 180 degrees.
    if (!(value > 0.0f && value < 180.0f))
        return kDlgDefaultFocal;
    return value;
}

namespace {

// The numbers of the rest of a line, up to its end: a separator left before the end yields one more
// number, read as 0.
std::vector<float> NumbersToEnd(TextScanner& line) {
    std::vector<float> numbers;
    while (!line.IsEnd()) {
        // Fresh on each round, so no number can carry over from the read before.
        float value = 0;
        line.ReadFloat(value);
        numbers.push_back(value);
    }
    return numbers;
}

class PersoFileReader {
public:
    PersoFileReader(std::string_view text, std::string_view path) : file_(std::string(text)), path_(path) {}

    void Read() {
        while (!file_.IsEnd()) {
            TextScanner line;
            NextLine(line);
            // Taken before the first token is read, so that a report can quote the line.
            const std::string text = line.GetString();
            const std::string keyword = line.NextToken();
            // Blank lines are skipped, and so are lines whose first token has a slash as its first
            // or second character. Matrix rows after the first are read elsewhere and get no such
            // skipping.
            if (keyword.empty() || keyword[0] == '/' || (keyword.size() > 1 && keyword[1] == '/'))
                continue;
            if (!current_)
                OutsideBlock(keyword, line, text);
            else
                InsideBlock(keyword, line, text);
        }
        // Stores a last block that has no [FinPerso] before the text ends.
        Close();
    }

private:
    void OutsideBlock(const std::string& keyword, TextScanner& line, const std::string& text) {
        if (keyword != "[Perso]") {
            ReportLine(text);
            return;
        }
        name_ = line.NextToken();
        // Without a name no record is opened, so the block's remaining lines are treated as lines
        // outside a block and reported one by one.
        if (name_.empty()) {
            TolDebug_Fatal("void dlg_Dialog::LoadScript() SCRIPT ERROR: Nom de personnage incorrect.%s",
                           Where().c_str());
            return;
        }
        current_ = dlg_PersoInfo::ForName(name_);
    }

    void InsideBlock(const std::string& keyword, TextScanner& line, const std::string& text) {
        dlg_PersoInfo& info = *current_;
        if (keyword == "[Mesh]") {
            info.mesh = line.NextToken();
        } else if (keyword == "[IdText]") {
            info.idTexts.push_back(line.NextToken());
        } else if (keyword == "[Smooth]") {
            line.ReadFloat(info.smooth);
        } else if (keyword == "[Offset]") {
            line.ReadFloat(info.offset);
        } else if (keyword == "[Matrice]") {
            // The first row stands on the keyword's own line and the other nine on the lines right
            // after it. Those are taken whatever they hold: a blank or comment line in between
            // would count as a row.
            for (int row = 0; row < kDlgLipSyncClasses; ++row) {
                TextScanner numbers;
                if (row == 0)
                    numbers = line;
                else
                    NextLine(numbers);
                for (float& weight : info.matrix[row])
                    numbers.ReadFloat(weight);
            }
        } else if (keyword.size() == 9 && keyword.compare(0, 7, "[Focale") == 0 && keyword[8] == ']' &&
                   keyword[7] >= '1' && keyword[7] <= '4') {
            // The digit picks the stand: "[Focale2]" has nine characters with '2' at position 7,
            // which gives list 1. Values are appended, so a second line for the same stand extends
            // its list.
            std::vector<float>& list = info.focal[keyword[7] - '1'];
            for (float value : NumbersToEnd(line))
                list.push_back(value);
        } else if (keyword == "[FinPerso]") {
            Close();
        } else {
            ReportLine(text);
        }
    }

    void NextLine(TextScanner& line) {
        file_.ReadLine(line);
        ++lineNumber_;
    }

    // The file and line a report names, so that a damaged file can be found.
    std::string Where() const { return " (" + path_ + ", ligne " + std::to_string(lineNumber_) + ")"; }

    void ReportLine(const std::string& line) const {
        TolDebug_Warning("void dlg_Dialog::LoadScript() SCRIPT ERROR: Ligne incorrecte: \"%s\"%s",
                         line.c_str(), Where().c_str());
    }

    // Does nothing when no block is open. The reset is what ends the block: a moved-from optional
    // still holds a value, and the reader would go on treating lines as part of it.
    void Close() {
        if (current_)
            g_PersoInfo[name_] = std::move(*current_);
        current_.reset();
    }

    TextScanner file_;
    std::string path_;
    int lineNumber_ = 0;
    std::string name_;
    std::optional<dlg_PersoInfo> current_;
};

} // namespace

void dlg_ParsePersoInfo(std::string_view text, std::string_view path) {
    PersoFileReader(text, path).Read();
}
