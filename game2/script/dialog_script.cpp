/*
 * Indexes the bracketed headers of the dialogue text and runs one section at a time. Load reads
 * the text and fills the table of sections, GotoSection moves the reading position to the line
 * after a header, and Run steps through the block found from there. Replies and the following line
 * go back through the caller's buffers, while the remaining commands are passed to
 * RunSharedCommand of the main script. Names in the table and ids read from arguments are both cut
 * to 12 characters, so that long ones still match.
 */
#include "game2/script/dialog_script.h"

#include "game2/core/data_file.h"
#include "game2/core/game_time.h"
#include "game2/script/blanks.h"
#include "game2/script/main_script.h"
#include "game2/script/script_hooks.h"
#include "game2/script/script_vars.h"

#include <cstring>
#include <strings.h>

// The position of a word is its command number, so the order has to match the Command enum. The
// first five words also have to stand as in the main script's table, because Run hands their
// numbers on unchanged. The null ends the list.
const char* const DialogScript::kCommands[] = {"set",    "debug",  "music", "sound",
                                               "minute", "choice", "goto",  nullptr};

namespace {

// The text between the first and last character, without blanks at either end, cut to 12 characters.
void CopyTrimmed(const char* begin, const char* end, char* out) {
    while (begin < end && IsBlank(*begin))
        ++begin;
    while (end > begin && IsBlank(end[-1]))
        --end;
    std::size_t n = std::size_t(end - begin);
    if (n > static_cast<std::size_t>(DialogScript::kNameLength))
        n = DialogScript::kNameLength;
    std::memcpy(out, begin, n);
    out[n] = '\0';
}

} // namespace

DialogScript::DialogScript() {
    SetCommands(kCommands);
}

DialogScript& TheDialogScript() {
    static DialogScript script;
    return script;
}

void DialogScript::Unload() {
    Script::Unload();
    sections_ = {};
    count_ = 0;
}

bool DialogScript::Load(const char* path) {
    sections_ = {};
    count_ = 0;
    if (!LoadText(path))
        return false;
    const bool indexed = IndexSections();
    if (count_ == 0 && TextIsClean())
        DataFile_WarnDamaged("script", path, "it holds no section");
    return indexed;
}

bool DialogScript::IndexSections() {
    sections_ = {};
    count_ = 0;
    char line[kTokenBytes];
    std::int32_t counter = 2;
    for (const char* p = GetText(); p != nullptr && *p != '\0' && count_ < kMaxSections; ++counter) {
        p = NextLine(p, line);
        const char* s = SkipBlanks(line);
        const char* e = s + std::strlen(s);
        while (e > s && IsBlank(e[-1]))
            --e;
        // The length is tested first, so that an empty line is not read before its start; "[]"
        // passes and gives an empty name.
        if (e - s < 2 || *s != '[' || e[-1] != ']')
            continue;
        Section& section = sections_[static_cast<std::size_t>(count_++)];
        CopyTrimmed(s + 1, e - 1, section.name);
        section.line = counter;
    }
    return count_ < kMaxSections;
}

bool DialogScript::GotoSection(const char* name) {
    // Back to the start first, so that a failed search does not leave the position inside an
    // earlier section.
    GotoLine(1);
    if (name == nullptr)
        return false;
    for (std::int32_t i = 0; i < count_; ++i) {
        const Section& section = sections_[static_cast<std::size_t>(i)];
        if (strncasecmp(section.name, name, kNameLength) == 0)
            return GotoLine(section.line);
    }
    return false;
}

void DialogScript::ReadId(const char* arguments, char* out) {
    char token[kTokenBytes] = {};
    NextArgToken(arguments, token);
    const char* begin = token;
    const char* end = token + std::strlen(token);
    if (ClassOf(ClassifyToken(token)) == StringLiteral) {
        begin = token + 1;
        const char* close = std::strchr(begin, '"');
        end = close != nullptr ? close : end;
    }
    // The display's buffers hold 12 characters: a longer token is cut there.
    std::size_t n = std::size_t(end - begin);
    if (n > static_cast<std::size_t>(kNameLength))
        n = kNameLength;
    std::memcpy(out, begin, n);
    out[n] = '\0';
}

void DialogScript::Run(char* const choices[kChoices], char* next) {
    if (GetText() == nullptr)
        return;
    next[0] = '\0';
    for (std::int32_t i = 0; i < kChoices; ++i)
        choices[i][0] = '\0';
    SystemIntVars().SetValue(SystemIntVars().Find("RANDOM"),
                             static_cast<std::int32_t>(NextRandom() & 0x7fffffffu));
    GetScriptHooks().refreshVariables();
    const char* p = FindBegin(GetPosition() != nullptr ? GetPosition() : GetText());
    char arguments[kTokenBytes];
    for (bool done = p == nullptr; !done;) {
        std::int32_t command = -1;
        p = Step(p, command, arguments);
        if (command < 0)
            break;
        switch (command) {
        case Choice:
            for (std::int32_t i = 0; i < kChoices; ++i) {
                // A reply takes the first empty slot, so a ninth is dropped, and one with an empty
                // id leaves its slot to the next.
                if (choices[i][0] != '\0')
                    continue;
                ReadId(arguments, choices[i]);
                if (i + 1 < kChoices)
                    choices[i + 1][0] = '\0';
                break;
            }
            break;
        case Goto:
            ReadId(arguments, next);
            done = true;
            break;
        default:
            RunSharedCommand(*this, command, arguments);
            break;
        }
        // Tested after the switch, so that a command ending the text is still carried out.
        if (p == nullptr)
            done = true;
    }
    ResetState();
    GetScriptHooks().refreshVariables();
}
