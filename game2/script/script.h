// The engine of both script kinds. It holds a script file's text, cuts it into lines and tokens, runs
// the lines of a block between "begin" and "end" with "if", "elif", "else" and "endif" nested up to 16
// levels, evaluates conditions and expressions, carries out "set", and stops at every other command
// line, handing the command's index and arguments to its caller.
//
// Errors go to the "Script RunTime Error" box (script_hooks.h): Yes goes on where the script was, No
// posts the quit message.
#pragma once

#include "game2/script/script_vars.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

class Script {
public:
    // Token classes: a token's code is (class << 16) | index.
    enum TokenClass : std::int32_t {
        Other = 0,
        Empty = 1,
        BlockWord = 2,
        Command = 3,
        StringLiteral = 4,
        Number = 5,
        SystemInt = 6,
        SystemString = 7,
        ListVar = 8,
        UserInt = 9,
        ArithOp = 10,
        LogicOp = 11,
        CompareOp = 12,
        Comment = 13,
    };
    enum BlockWords : std::int32_t { Begin, End, If, Then, Else, Elif, Endif };
    enum ArithOps : std::int32_t { Plus, Minus, Times, Divide, Modulo };
    enum LogicOps : std::int32_t { And, Or, Not };
    enum CompareOps : std::int32_t { Equal, NotEqual, Less, Greater, LessEqual, GreaterEqual, In };

    static constexpr std::int32_t kMaxDepth = 16;
    static constexpr std::int32_t kTokenBytes = 256; // a token or line buffer, its NUL included
    static constexpr std::int32_t kSaveSize = 49;

    static const char* const kBlockWords[];
    static const char* const kArithOps[];
    static const char* const kLogicOps[];
    static const char* const kCompareOps[];
    static const char* const kDefaultCommands[];

    static constexpr std::int32_t ClassOf(std::int32_t code) { return code >> 16; }
    static constexpr std::int32_t IndexOf(std::int32_t code) { return code & 0xffff; }
    static constexpr std::int32_t Code(std::int32_t tokenClass, std::int32_t index) {
        return tokenClass << 16 | index;
    }

    Script();
    virtual ~Script();
    Script(const Script&) = delete;
    Script& operator=(const Script&) = delete;

    // ---- text, lines and tokens

    // Reads the file whole; false, with no text, when it does not open.
    bool LoadText(const char* name);
    virtual void Unload();
    // Unloads, then keeps the command table (null-terminated; it must outlive the script).
    void SetCommands(const char* const* commands);

    // Copies the line at p (at most 255 bytes) into line (256 bytes, may be null) and returns the start
    // of the next line, the closing NUL after the last one, or null when p is null or at the NUL.
    static const char* NextLine(const char* p, char* line);
    bool GotoLine(std::int32_t n);
    // Cut the next token into out (256 bytes); null when only blanks remain.
    const char* NextToken(const char* text, char* out);
    // The same for command arguments, where '+' and '-' also begin a word.
    const char* NextArgToken(const char* text, char* out);
    static std::int32_t FindWord(const char* word, const char* const* table);
    std::int32_t ClassifyToken(const char* word) const;

    // ---- running

    void ResetState();
    const char* FindBegin(const char* p);
    // Runs control lines from p up to a command line: its index and argument text (256 bytes) out, -1
    // and "" when none. The start of the line after the last one handled, null at the end of the text.
    const char* Step(const char* p, std::int32_t& command, char* arguments);
    void DoSet(const char* arguments);
    // The text of the "debug" command into out (256 bytes).
    void FormatDebug(const char* arguments, char* out);
    void Error(std::int32_t code);
    static const char* ErrorText(std::int32_t code);

    virtual std::int32_t Unary(std::int32_t op, std::int32_t value);
    virtual std::int32_t Arith(std::int32_t op, std::int32_t a, std::int32_t b);
    virtual std::int32_t EvalInt(const char* text);
    // The value into out (256 bytes).
    virtual void EvalString(const char* text, char* out);
    virtual bool CompareStrings(std::int32_t op, const char* a, const char* b);
    virtual bool CompareInts(std::int32_t op, std::int32_t a, std::int32_t b);
    virtual bool TestInList(std::int32_t op, const char* value, const char* text);
    virtual bool EvalComparison(const char* text);
    virtual bool EvalCondition(const char* text);
    virtual std::int32_t AssignList(const char* text);
    virtual void ShowRunTimeError(const char* message);

    // ---- save and restore

    static std::int32_t GetSaveSize() { return kSaveSize; }
    void SaveState(unsigned char* block) const;
    // False, nothing changed, for a block that is too short, a depth below -1, a position past the
    // text, or a pending run whose script file's size or date differ.
    bool LoadState(const unsigned char* block, std::size_t length);
    struct FileInfo {
        std::int32_t size = 0;
        std::int32_t day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0;
        bool operator==(const FileInfo&) const = default;
    };
    static bool GetFileInfo(const char* path, FileInfo& info);
    static FileInfo GetSavedFileInfo(const unsigned char* block);

    // ---- fields

    const char* GetText() const { return text_; }
    std::size_t GetTextSize() const { return size_; }
    const char* GetFileName() const { return fileName_.c_str(); }
    // False when the loaded text holds a byte no script holds (already told).
    bool TextIsClean() const { return textIsClean_; }
    std::int32_t GetLine() const { return line_; }
    // The number of the line in hand, as errors show it.
    std::int32_t GetCurrentLine() const { return line_ - 1; }
    // The line in hand as errors name it: "file(line)".
    std::string CurrentPlace() const { return fileName_ + "(" + std::to_string(GetCurrentLine()) + ")"; }
    // The description a joined script's line came from, as its line file tells ("Map.scp:7"); empty when
    // the script has no line file.
    std::string SourcePlace(std::int32_t line) const;
    // A script the builder joined has its line file: one that is not there is told, once.
    void TellMissingLineFile();
    // The line in hand with the description it came from: "Nelom.scp(140), Map.scp:7".
    std::string DescribedPlace() const;
    std::int32_t GetDepth() const { return depth_; }
    bool IsRunning() const { return running_; }
    bool GetFlag(std::int32_t level) const { return flags_[level]; }
    const char* GetPosition() const { return position_; }
    void SetPosition(const char* p) { position_ = p; }
    const char* GetResumePosition() const { return resume_; }
    void SetResumePosition(const char* p) { resume_ = p; }
    void* GetOwner() const { return owner_; }
    void SetOwner(void* owner) { owner_ = owner; }

private:
    // The start of the token, past the blanks, into start when given.
    const char* CutToken(const char* text, char* out, bool argument, const char** start);
    // The line where a skip in mode 0 (to "else", "elif" or "endif") or 1 (to "endif") stops.
    const char* Skip(const char* p, bool toEndif, bool afterElse);
    // The condition of an "if" or "elif" line, after its first word, into out.
    void ExtractCondition(const char* text, char* out);
    std::int32_t OperandValue(std::int32_t code) const;
    // The joined script's line file beside the text, when there is one and it fits the text.
    void LoadSources();
    void TellLineFile(const std::string& name, const std::string& why, const std::string& bytes);
    void BuildVocabulary();

    bool flags_[kMaxDepth] = {};
    std::int32_t depth_ = -1;
    bool running_ = false;
    std::int32_t line_ = 1;
    const char* const* commands_ = kDefaultCommands;
    std::string fileName_;
    char* text_ = nullptr;
    std::size_t size_ = 0;
    bool textIsClean_ = true;
    const char* position_ = nullptr;
    void* owner_ = nullptr;
    const char* resume_ = nullptr;
    // The runs of a joined script: its first line, the description and that description's line.
    struct SourceRun {
        std::int32_t first = 0;
        std::int32_t count = 0;
        std::string description;
        std::int32_t line = 0;
    };
    std::vector<SourceRun> sources_;
    bool linesMissing_ = false;
    // The errors met by line and text, how many in one run at most and in the run in hand: those a run
    // meets again as an earlier run did (a loop section run on every pass) are not told again.
    std::map<std::pair<std::int32_t, std::string>, std::int32_t> told_, metThisRun_;

    // Block words, commands and operators to their codes, the first of equal words kept.
    NameIndex vocabulary_;
};
