// Any bytes as the second game's script data, by the first byte: a script run from each of its first
// lines with "set" and "debug" carried out and every error answered Yes; a .var file; a .def file; or
// save blocks for the variable tables and the script's state. Blocks are handed over in buffers of
// their own size so that a read past one shows.
#include "fuzz/scratch_folder.h"
#include "game2/script/script.h"
#include "game2/script/script_hooks.h"
#include "game2/script/script_vars.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

void Check(bool condition) {
    if (!condition)
        std::abort();
}

bool AnswerYes(const char*, const char*) {
    return true;
}

constexpr const char* kCommands[] = {"set", "debug", "warp", nullptr};
constexpr const char* kUserNames[] = {"A", "B", "Score", nullptr};
constexpr std::int32_t kStartLines = 48;

void SetUpTables() {
    GetScriptHooks().askRunTimeError = AnswerYes;
    InitSystemVars();
    UserIntVars().InitNames(kUserNames);
}

void RunScript(const std::string& text) {
    fuzz_files::WriteScratchFile("fuzz.scp", text);
    Script script;
    script.SetCommands(kCommands);
    Check(script.LoadText("fuzz.scp"));
    for (std::int32_t line = 1; line <= kStartLines && script.GotoLine(line); ++line) {
        const char* p = script.FindBegin(script.GetPosition());
        std::int32_t command = -1;
        char arguments[Script::kTokenBytes];
        char debug[Script::kTokenBytes];
        while (p != nullptr) {
            const char* next = script.Step(p, command, arguments);
            Check(next == nullptr || next > p);
            Check(script.GetDepth() >= -1);
            Check(std::strlen(arguments) < std::size_t(Script::kTokenBytes));
            if (command == 0)
                script.DoSet(arguments);
            else if (command == 1)
                script.FormatDebug(arguments, debug);
            p = next;
        }
        for (std::int32_t i = 0; i < SystemStrVars().GetCount(); ++i)
            Check(std::strlen(SystemStrVars().GetValue(i)) < std::size_t(kVarValueSize));
        Check(ListVars().GetList(0).GetCount() <= kListItems);
    }
}

void ReadVar(const std::string& text) {
    fuzz_files::WriteScratchFile("fuzz.var", text);
    IntVarTable table;
    Check(table.Load("fuzz.var"));
    Check(table.GetCount() <= kMaxUserVars);
    for (std::int32_t i = 0; i < table.GetCount(); ++i)
        Check(std::strlen(table.GetName(i)) < std::size_t(kVarNameSize));
}

void ReadDef(const std::string& text) {
    fuzz_files::WriteScratchFile("fuzz.def", text);
    DefTable table;
    if (table.Load("fuzz.def"))
        for (std::int32_t c = 0; c < DefTable::CategoryCount; ++c)
            Check(table.GetCount(c) <= DefTable::kMaxEntries);
    else
        Check(table.GetCount(0) == 0 && table.GetCount(1) == 0 && table.GetCount(2) == 0);
}

// Every table takes the block, or refuses it unchanged; what it took saves back within its fields.
void LoadBlocks(const std::string& bytes) {
    const std::size_t size = bytes.size();
    // A copy of its own, so that a read past the end is the sanitizer's to see.
    const std::vector<unsigned char> block(bytes.begin(), bytes.end());
    const unsigned char* data = size > 0 ? block.data() : nullptr;
    const char* const names[] = {"a", "b", "c", nullptr};

    IntVarTable ints;
    ints.InitNames(names);
    Check(ints.LoadValues(data, size) == (size >= 12));
    StrVarTable strs;
    strs.InitNames(names);
    if (strs.LoadValues(data, size))
        Check(strs.GetSaveSize() <= std::int32_t(size) && strs.GetSaveSize() <= 3 * kVarValueSize);
    else
        Check(strs.GetSaveSize() == 3);
    ListVarTable lists;
    lists.InitNames(names);
    if (lists.LoadValues(data, size)) {
        for (std::int32_t i = 0; i < 3; ++i)
            Check(lists.GetList(i).GetCount() <= kListItems);
        Check(lists.GetSaveSize() <= std::int32_t(size));
    } else {
        Check(lists.GetSaveSize() == 3);
    }

    fuzz_files::WriteScratchFile("state.scp", "begin\nif 1 then\nwarp a\nendif\nend\n");
    Script script;
    script.SetCommands(kCommands);
    Check(script.LoadText("state.scp"));
    // A paused run is taken even when its script file changed since the save; false then tells the
    // reader so.
    const bool loaded = script.LoadState(data, size);
    if (loaded || script.GetResumePosition() != nullptr) {
        Check(size >= std::size_t(Script::kSaveSize) && script.GetDepth() >= -1);
        // Running on from where the block said stays inside the text.
        std::int32_t command = -1;
        char arguments[Script::kTokenBytes];
        const char* p =
            script.GetResumePosition() != nullptr ? script.GetResumePosition() : script.GetPosition();
        for (int steps = 0; p != nullptr && steps < 8; ++steps)
            p = script.Step(p, command, arguments);
    } else {
        Check(script.GetDepth() == -1 && script.GetLine() == 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const fuzz_files::InsideScratchFolder inside;
    SetUpTables();
    const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 4) {
    case 0:
        RunScript(rest);
        break;
    case 1:
        ReadVar(rest);
        break;
    case 2:
        ReadDef(rest);
        break;
    default:
        LoadBlocks(rest);
        break;
    }
    return 0;
}
