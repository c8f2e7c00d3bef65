#include "game1/dialogue/dlg_dialog.h"

#include "engine/base/file.h"
#include "engine/base/log.h"
#include "engine/base/paths.h"
#include "engine/base/report.h"
#include "engine/base/text_scanner.h"
#include "engine/tol3d/file_stream.h"
#include "game1/dialogue/dlg_perso_info.h"
#include "platform/date_format.h"

#include <cstdlib>
#include <sstream>
#include <utility>

namespace {

dlg_DialogHooks g_hooks;

constexpr const char* kMissingDialogue =
    "dlg_Dialog::Initialise(unsigned long) ERROR: Le numéro de dialogue demandé n'existe pas dans le scipt";

// A whole file of the file layer as text; false when it does not open.
bool ReadText(const std::string& path, std::string& text, const platform::FileBound& bound) {
    std::vector<std::uint8_t> bytes;
    if (!Velkgen::Tol3D_ReadFile(path, bytes, bound))
        return false;
    text.assign(bytes.begin(), bytes.end());
    return true;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

dlg_DialogHooks dlg_Dialog_SetHooks(const dlg_DialogHooks& hooks) {
    const dlg_DialogHooks previous = g_hooks;
    g_hooks = hooks;
    return previous;
}

void dlg_Dialog::LoadScript(const std::string& textFile, const std::string& commandFile,
                            const std::string& persoFile) {
    const std::string textPath = TolFile_GetPathLoc(textFile);
    textPath_ = textPath;
    text_.clear();
    if (!ReadText(textPath, text_, platform::bounds::kDialogueTexts))
        TolDebug_Fatal("Script de dialogue introuvable: %s", textPath.c_str());
    const std::string commandPath = TolFile_GetPathScenar(commandFile);
    commandPath_ = commandPath;
    command_.clear();
    if (!ReadText(commandPath, command_, platform::bounds::kDialogueScript))
        TolDebug_Fatal("Script de dialogue introuvable: %s", commandPath.c_str());
    g_PersoInfo.clear();
    std::string persos;
    const std::string persoPath = TolFile_GetPathScenar(persoFile);
    persoPath_ = persoPath;
    if (ReadText(persoPath, persos, platform::bounds::kDialogueInfo) && !persos.empty())
        dlg_ParsePersoInfo(persos, persoPath);
    else
        // Without it no line's character is known and the dialogue stops: the file is named.
        TolFile_CheckNeeded(persoPath, "dlg_Dialog::LoadScript");
}

void dlg_Dialog::TakeScripts(std::string text, std::string command, const std::string& textPath,
                             const std::string& commandPath) {
    text_ = std::move(text);
    command_ = std::move(command);
    textPath_ = textPath;
    commandPath_ = commandPath;
}

void dlg_Dialog::FreeScripts() {
    text_.clear();
    text_.shrink_to_fit();
    command_.clear();
    command_.shrink_to_fit();
    g_PersoInfo.clear();
}

bool dlg_Dialog::AddPerso(const std::string& name, int stand) {
    return g_hooks.addPerso ? g_hooks.addPerso(name, stand) : AddPersoNow(name, stand);
}

void dlg_Dialog::AddReplique(const std::string& name, int stand, int camera, int mood,
                             const std::string& text, int kind) {
    if (g_hooks.addReplique)
        g_hooks.addReplique(name, stand, camera, mood, text, kind);
    else
        AddRepliqueNow(name, stand, camera, mood, text, kind);
}

// Reads the line pairs of the two copies and turns those of one dialogue into replies.
class dlg_Dialog::Reader {
public:
    Reader(dlg_Dialog& dialog, std::int32_t n)
        : dialog_(dialog), n_(n), text_(dialog.text_), command_(dialog.command_) {}

    void Run() {
        // The first pair of the dialogue.
        for (;;) {
            if (!ReadPair())
                return Missing();
            TakeStem();
            if (!SameDialogue())
                return;
            if (dialogue_ == n_)
                break;
        }
        std::int32_t count = 0;
        for (;;) {
            if (!AddReply(count++))
                return;
            // The next pair: short lines are skipped with their partner, keys that are no numbers warned.
            for (;;) {
                if (!ReadPair())
                    return;
                if (textLine_.size() < 5 || commandLine_.size() < 5)
                    continue;
                TakeStem();
                if (!IsDigit(commandLine_[0]) || !IsDigit(commandLine_[1]) || !IsDigit(commandLine_[2])) {
                    TolDebug_Warning(
                        "DIALOG SCRIPT ERROR: (dial:%d,repl:%d) Numéro de réplique incorrect!!%s", dialogue_,
                        reply_, Place().c_str());
                    continue;
                }
                break;
            }
            if (!SameDialogue() || dialogue_ != n_)
                return;
        }
    }

private:
    // One line of a copy, without its line feed; false at the end of the copy. A line that does not fit
    // the line buffer is a fatal report.
    bool ReadLine(std::istringstream& in, std::string& line, int& lineNumber) {
        std::getline(in, line);
        ++lineNumber;
        if (line.size() > kDlgMaxLine) {
            TolDebug_Fatal("DIALOG SCRIPT ERROR: (dial:%d,repl:%d) Texte trop long!!%s", dialogue_, reply_,
                           Place().c_str());
            stopped_ = true;
            return false;
        }
        if (in.eof() || in.fail())
            return false;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        return true;
    }
    bool ReadPair() {
        return !stopped_ && ReadLine(text_, textLine_, textLineNumber_) &&
               ReadLine(command_, commandLine_, commandLineNumber_);
    }

    // The lines of the two files being read, for the reports: a damaged file is named with its line.
    std::string Place() const {
        return " (" + dialog_.textPath_ + ", ligne " + std::to_string(textLineNumber_) + "; " +
               dialog_.commandPath_ + ", ligne " + std::to_string(commandLineNumber_) + ")";
    }

    void TakeStem() { dialog_.voiceStem_ = TextScanner(commandLine_).NextToken(); }

    // The dialogue number of a line: its first three characters.
    static std::int32_t DialogueNumber(const std::string& line) {
        return TextScanner(line.substr(0, 3)).ToInt();
    }
    // The rest of a line after its fourth character, where the reply number starts.
    static TextScanner AfterKey(const std::string& line) {
        return TextScanner(line.size() > 4 ? line.substr(4) : std::string());
    }

    // Both lines give the same dialogue number, which becomes the current one; else the fatal report.
    bool SameDialogue() {
        const std::int32_t text = DialogueNumber(textLine_);
        dialogue_ = DialogueNumber(commandLine_);
        if (text != dialogue_)
            return Incompatible();
        return true;
    }
    bool Incompatible() {
        TolDebug_Fatal("DIALOG SCRIPT ERROR: (dial:%d,repl:%d) les scripts de dialogues sont incompatibles "
                       "entre eux!!%s",
                       dialogue_, reply_, Place().c_str());
        return false;
    }
    bool Fatal(const char* what, const std::string& token) {
        TolDebug_Fatal("DIALOG SCRIPT ERROR: (dial:%d,repl:%d) %s%s%s", dialogue_, reply_, what,
                       token.c_str(), Place().c_str());
        return false;
    }

    // The reply of the current pair, the count-th of the dialogue; false after a fatal report.
    bool AddReply(std::int32_t count) {
        TextScanner text = AfterKey(textLine_);
        TextScanner command = AfterKey(commandLine_);
        std::int32_t textReply = 0;
        text.ReadInt(textReply);
        command.ReadInt(reply_);
        if (textReply != reply_)
            return Incompatible();
        if (reply_ != count + 1) {
            TolDebug_Fatal("DIALOG SCRIPT ERROR: (dial:%d,repl:%d) numéro de réplique incorrect. Numéro de "
                           "réplique attendu: %d%s",
                           dialogue_, reply_, count + 1, Place().c_str());
            return false;
        }
        const std::string name = command.NextToken();
        if (name.empty())
            return Fatal("le nom du personnage n'est pas renseigné.", "");
        if (g_PersoInfo.find(name) == g_PersoInfo.end()) {
            // A line names a character the world's informations describe: left out for their size, they
            // are needed here, which their warning now says.
            if (!dialog_.persoPath_.empty())
                TolFile_TellNeeded(dialog_.persoPath_, platform::bounds::kDialogueInfo);
            return Fatal("nom de personnage inconnu: ", name);
        }

        std::int32_t stand = 0, camera = -1, mood = 1, kind = kDlgKindOnScreen;
        dialog_.from_ = dialog_.to_ = 0;
        while (!command.IsEnd()) {
            TextScanner token;
            command.ReadToken(token);
            token.MakeLower();
            const std::string word = token.GetString();
            const std::string key = token.WithoutDigits().GetString();
            if (word.size() == 6 && word.compare(0, 5, "stand") == 0) {
                const std::int32_t value = TextScanner(word.substr(5)).ToInt();
                if (value < 1 || value > 8)
                    return Fatal("paramètre STAND incorrect: ", word);
                stand = value - 1;
            } else if (word.size() == 7 && word.compare(0, 6, "camera") == 0) {
                const std::int32_t value = TextScanner(word.substr(6)).ToInt();
                if (value < 1)
                    return Fatal("paramètre CAMERA incorrect: ", word);
                camera = value - 1;
            } else if (word.size() == 7 && word.compare(0, 6, "humeur") == 0) {
                const std::int32_t value = TextScanner(word.substr(6)).ToInt();
                if (value < 1 || value > 5)
                    return Fatal("paramètre HUMEUR incorrect: ", word);
                mood = value;
            } else if (word == "voixoff") {
                kind = kDlgKindVoiceOver;
                stand = -1;
            } else if (word == "voixoff0") {
                kind = kDlgKindVoiceOverCloseUp;
                stand = -1;
            } else if (word == "cinema") {
                kind = kDlgKindCinema;
                stand = -1;
            } else if (key == "from") {
                dialog_.from_ = token.DigitsOnly().ToInt();
            } else if (key == "to") {
                dialog_.to_ = token.DigitsOnly().ToInt();
            }
        }

        // The subtitle: everything after the one separator that ends the speaker's name.
        text.NextToken();
        const std::string subtitle = text.IsEnd() ? std::string() : text.GetString().substr(text.GetPos());

        if (!dialog_.AddPerso(name, stand))
            TolDebug_Warning(
                "DIALOG SCRIPT ERROR: (dial:%d,repl:%d) problème lors de l'ajout du personnage: %d%s",
                dialogue_, reply_, stand, Place().c_str());
        dialog_.AddReplique(name, stand, camera, mood, subtitle, kind);
        return true;
    }

    void Missing() {
        if (stopped_)
            return;
        TolDebug_Warning("%s (NoDialog=%d). (%s; %s)", kMissingDialogue, n_, dialog_.textPath_.c_str(),
                         dialog_.commandPath_.c_str());
        dialog_.AddPerso("Dummy", -1);
        // The report is written here in UTF-8, which the debug output takes; the subtitle's font draws
        // the game's code page.
        dialog_.AddReplique("Dummy", -1, -1, 1, platform::ToWindows1252(kMissingDialogue, "UTF-8"),
                            kDlgKindVoiceOver);
    }

    dlg_Dialog& dialog_;
    std::int32_t n_;
    std::istringstream text_, command_;
    std::string textLine_, commandLine_;
    int textLineNumber_ = 0, commandLineNumber_ = 0; // of the lines last read
    std::int32_t dialogue_ = 0, reply_ = 0;
    bool stopped_ = false; // a fatal report ended the reading
};

bool dlg_Dialog::Initialise(unsigned long n) {
    const auto number = static_cast<std::int32_t>(n);
    if (active_) {
        TolDebug_Warning(
            "dlg_Dialog::Initialise(unsigned long) ERROR : le dialogue est déja initialisé (dial:%d)",
            number);
        return true;
    }
    debug_log("DIALOG: Initialisation (dial:%d)", number);
    frameCounter_ = -1;
    active_ = true;
    current_ = -1;
    finished_ = true;
    cameraMemory_ = CameraMemory();
    from_ = to_ = 0;
    Reader(*this, number).Run();
    return true;
}
