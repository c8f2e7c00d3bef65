// The script's text: loading, lines, tokens and their classes.
#include "game2/core/data_file.h"
#include "game2/script/blanks.h"
#include "game2/script/script.h"
#include "game2/script/script_lines.h"
#include "platform/code_page.h"
#include "platform/debug_sink.h"
#include "platform/memory.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <set>
#include <tuple>

// The order of the words in these tables must match the enums in script.h, because a word's place
// becomes the index in its token code. The closing null ends the loops of BuildVocabulary and
// FindWord.
const char* const Script::kBlockWords[] = {"begin", "end", "if", "then", "else", "elif", "endif", nullptr};
const char* const Script::kArithOps[] = {"+", "-", "*", "/", "%", nullptr};
const char* const Script::kLogicOps[] = {"and", "or", "not", nullptr};
const char* const Script::kCompareOps[] = {"=", "<>", "<", ">", "<=", ">=", "in", nullptr};
const char* const Script::kDefaultCommands[] = {"set", "debug", nullptr};

namespace {

// Only ASCII letters are letters: bytes above 127 are operator characters, as in the "C" locale.
bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsWordChar(char c) {
    return IsLetter(c) || IsDigit(c) || c == '_';
}
// The NUL counts as a line end so that a scan stops at the end of the text.
bool IsLineEnd(char c) {
    return c == '\0' || c == '\r' || c == '\n';
}

// Copies at most 255 bytes and ends them with a NUL.
void CopyCut(char* out, const char* from, std::size_t length) {
    if (length > std::size_t(Script::kTokenBytes - 1))
        length = Script::kTokenBytes - 1;
    std::memcpy(out, from, length);
    out[length] = '\0';
}

} // namespace

Script::Script() {
    BuildVocabulary();
}

Script::~Script() {
    platform::FreeBlock(text_);
}

// The order of the tables decides between equal words: NameIndex::Add ignores a name it already
// holds, so a command spelled like a block word gets the block word's code. "elif" is stored as
// class 2, index 5, which is 131077.
void Script::BuildVocabulary() {
    vocabulary_.Clear();
    const struct {
        TokenClass tokenClass;
        const char* const* words;
    } tables[] = {{BlockWord, kBlockWords},
                  {Command, commands_},
                  {ArithOp, kArithOps},
                  {LogicOp, kLogicOps},
                  {CompareOp, kCompareOps}};
    for (const auto& table : tables)
        for (std::int32_t i = 0; table.words != nullptr && table.words[i] != nullptr; ++i)
            vocabulary_.Add(table.words[i], Code(table.tokenClass, i));
}

// The old text and the positions pointing into it go first, so a load that fails leaves a script
// without text, though already under the new file name.
bool Script::LoadText(const char* name) {
    platform::FreeBlock(text_);
    text_ = nullptr;
    size_ = 0;
    position_ = nullptr;
    resume_ = nullptr;
    ResetState();
    told_.clear();
    metThisRun_.clear();
    textIsClean_ = true;
    fileName_.assign(name, std::min<std::size_t>(std::strlen(name), kTokenBytes - 1));
    DataFile file;
    if (!file.Open(name, DataFile::OpenRead, platform::bounds::kScript))
        return false;
    const std::int32_t size = file.GetSize();
    // The extra byte is for the closing NUL that NextLine and CutToken stop at.
    char* text =
        size >= 0 ? static_cast<char*>(platform::AllocateBlock(std::size_t(size) + 1, false)) : nullptr;
    if (text == nullptr)
        return false;
    const std::int32_t got = file.Read(text, size);
    // The NUL goes after the bytes really read, which may be fewer than the file's size; size_
    // follows the same count.
    text[got > 0 ? got : 0] = '\0';
    text_ = text;
    size_ = std::size_t(got > 0 ? got : 0);
    // The text ends at a NUL: what follows a byte no script holds is lost, and is told.
    textIsClean_ = DataFile_CheckText("script", name, text_, size_);
    LoadSources();
    return true;
}

void Script::LoadSources() {
    sources_.clear();
    linesMissing_ = false;
    const std::string name = fileName_ + ".lines";
    DataFile file(name.c_str(), DataFile::OpenRead);
    // A script need not have a line file, so its absence is only noted here; TellMissingLineFile
    // reports it when a caller asks.
    if (!file.IsOpen()) {
        linesMissing_ = true;
        return;
    }
    // A line file holds a line a description: one far larger than any script's is no line file, and its
    // size, the one reason, is told once with the bound (script errors then name the script's own lines).
    constexpr platform::FileBound kLineFile{std::uint64_t{1} << 20, "a line file"};
    if (!file.WithinLimit(kLineFile))
        return;
    const std::int32_t size = file.GetSize();
    std::string why, bytes;
    {
        bytes.assign(std::size_t(std::max(size, 0)), '\0');
        // Cuts the buffer to what was read, so that a short read leaves no NUL bytes at its end to
        // be parsed as a line.
        bytes.resize(std::size_t(std::max(file.Read(bytes.data(), std::int32_t(bytes.size())), 0)));
        std::vector<ScriptLinesRun> runs;
        if (ScriptLines_Read(bytes, std::string_view(text_, size_), runs, why))
            for (ScriptLinesRun& run : runs)
                sources_.push_back({run.first, run.count, std::move(run.description), run.line});
    }
    // One that does not fit the script would name wrong lines: it is told, once, and not used.
    if (!why.empty())
        TellLineFile(name, why, bytes);
}

void Script::TellLineFile(const std::string& name, const std::string& why, const std::string& bytes) {
    // The game loads its script again for each new game or saved game: each line file is told once.
    static std::set<std::tuple<std::string, std::string, std::size_t>> told;
    // The hash of the bytes is part of the key, so a line file that changed between two loads is
    // told again even when the reason is the same.
    if (told.emplace(name, why, std::hash<std::string>{}(bytes)).second)
        platform::OutputDebugString("Warning: line file " + name + " cannot be used: " + why +
                                        "; script errors name " + fileName_ + "'s own lines\n",
                                    platform::DebugKind::Warning);
}

void Script::TellMissingLineFile() {
    if (linesMissing_)
        TellLineFile(fileName_ + ".lines", "it is not there", {});
}

std::string Script::SourcePlace(std::int32_t line) const {
    const auto after = std::upper_bound(sources_.begin(), sources_.end(), line,
                                        [](std::int32_t l, const SourceRun& run) { return l < run.first; });
    if (after == sources_.begin() || line >= (after - 1)->first + (after - 1)->count)
        return {};
    const SourceRun& run = *(after - 1);
    return run.description + ":" + std::to_string(run.line + (line - run.first));
}

std::string Script::DescribedPlace() const {
    const std::string source = SourcePlace(GetCurrentLine());
    return source.empty() ? CurrentPlace() : CurrentPlace() + ", " + source;
}

void Script::Unload() {
    platform::FreeBlock(text_);
    text_ = nullptr;
    size_ = 0;
    position_ = nullptr;
    resume_ = nullptr;
    fileName_.clear();
    sources_.clear();
    linesMissing_ = false;
    told_.clear();
    metThisRun_.clear();
}

void Script::SetCommands(const char* const* commands) {
    Unload();
    commands_ = commands;
    // The vocabulary holds the codes of the former commands until it is built again from the new
    // table.
    BuildVocabulary();
}

const char* Script::NextLine(const char* p, char* line) {
    if (p == nullptr || *p == '\0')
        return nullptr;
    const char* end = p;
    while (!IsLineEnd(*end))
        ++end;
    // Only the copy is cut at 255 bytes; the returned pointer still passes the whole line.
    if (line != nullptr)
        CopyCut(line, p, std::size_t(end - p));
    // The pairs must be taken as in script_lines.cpp, or the line numbers here would drift from
    // those in the line file.
    if (*end == '\r')
        end += end[1] == '\n' ? 2 : 1;
    else if (*end == '\n')
        end += end[1] == '\r' ? 2 : 1;
    return end;
}

bool Script::GotoLine(std::int32_t n) {
    line_ = 1;
    position_ = text_;
    if (n <= 0 || text_ == nullptr)
        return false;
    while (line_ < n && *position_ != '\0') {
        position_ = NextLine(position_, nullptr);
        ++line_;
    }
    return line_ == n && *position_ != '\0';
}

const char* Script::CutToken(const char* text, char* out, bool argument, const char** start) {
    out[0] = '\0';
    if (text == nullptr)
        return nullptr;
    const char* p = text;
    while (IsBlank(*p))
        ++p;
    if (start != nullptr)
        *start = p;
    if (*p == '\0')
        return nullptr;
    // A token takes at least one byte, so a caller's loop over the text moves on.
    const char* end = p + 1;
    // A dot continues a word but does not begin one. "-5" is a single token for an argument, while
    // NextToken gives "-" and then "5".
    if (IsWordChar(*p) || (argument && (*p == '+' || *p == '-'))) {
        while (IsWordChar(*end) || *end == '.')
            ++end;
    } else if (*p == '"') {
        // The quotes stay in the token, as ClassifyToken knows a string by its first one. A string
        // left open runs to the end of the text given and raises error 4.
        while (*end != '\0' && *end != '"')
            ++end;
        if (*end == '"')
            ++end;
        else
            Error(4);
    } else {
        // Other characters are taken as one run, which keeps "<=" and "<>" whole; two operators
        // with no blank between them also come out as one token.
        while (*end != '\0' && !IsWordChar(*end) && !IsBlank(*end) && *end != '"')
            ++end;
    }
    CopyCut(out, p, std::size_t(end - p));
    return end;
}

const char* Script::NextToken(const char* text, char* out) {
    return CutToken(text, out, false, nullptr);
}

const char* Script::NextArgToken(const char* text, char* out) {
    return CutToken(text, out, true, nullptr);
}

std::int32_t Script::FindWord(const char* word, const char* const* table) {
    for (std::int32_t i = 0; table != nullptr && table[i] != nullptr; ++i)
        if (platform::CompareTextNoCase(word, table[i]) == 0)
            return i;
    return -1;
}

// The order of the lookups is the precedence: vocabulary, system integers, system strings, lists,
// then user variables, so a user variable named like a system one is not reached. The vocabulary
// already stores full codes, while the variable tables give bare indexes that need their class
// added.
std::int32_t Script::ClassifyToken(const char* word) const {
    if (word[0] == '\0')
        return Code(Empty, 0);
    LoweredName lowered;
    // The name is lowered and hashed once for all five lookups. One too long for a LoweredName
    // skips them and is judged by its first characters alone.
    if (lowered.Set(word)) {
        std::int32_t i = vocabulary_.Find(lowered);
        if (i >= 0)
            return i;
        if ((i = SystemIntVars().Find(lowered)) >= 0)
            return Code(SystemInt, i);
        if ((i = SystemStrVars().Find(lowered)) >= 0)
            return Code(SystemString, i);
        if ((i = ListVars().Find(lowered)) >= 0)
            return Code(ListVar, i);
        if ((i = UserIntVars().Find(lowered)) >= 0)
            return Code(UserInt, i);
    }
    if (word[0] == '"')
        return Code(StringLiteral, 0);
    if (IsDigit(word[0])) {
        std::uint32_t value = 0;
        // The value shares the code with the class and has 16 bits there, so it wraps at 65536:
        // "70000" gives 4464. Digits are read up to the first other character.
        for (const char* p = word; IsDigit(*p); ++p)
            value = (value * 10 + std::uint32_t(*p - '0')) & 0xffff;
        return Code(Number, std::int32_t(value));
    }
    if (word[0] == ';' || (word[0] == '/' && word[1] == '/'))
        return Code(Comment, 0);
    return Code(Other, 0);
}
