// The second game's text tables: files of up to 1024 numbered entries, each a header line "[n]" followed
// by text lines, indexed once at load and read back by one seek. Entries can be marked one by one, and
// the marked list goes into the save file as the marks block.
//
// Only a text asked for that the file lacks is reported here; other operations return false and callers
// report.
#pragma once

#include "game2/core/data_file.h"
#include "game2/core/mb_string.h"

#include <array>
#include <cstdint>
#include <vector>

class TextTable {
public:
    static constexpr std::int32_t kEntries = 1024;

    explicit TextTable(bool readIntoMemory = true) : readIntoMemory_(readIntoMemory) { Clear(); }
    ~TextTable() { file_.Close(); }
    TextTable(const TextTable&) = delete;
    TextTable& operator=(const TextTable&) = delete;

    // Indexes the file; the entries of the mark list (ended by -1, null for none) are marked, without
    // going into the marked list. False when the file does not open, has no entry, holds an entry twice,
    // or the mark list holds a number outside 0-1023.
    // A file past the kind's bound is named and left out.
    bool Load(const char* name, const std::int32_t* marks = nullptr,
              const platform::FileBound& bound = platform::bounds::kGameText);
    bool Load(const MbString& name, const std::int32_t* marks = nullptr,
              const platform::FileBound& bound = platform::bounds::kGameText) {
        return Load(name.GetText(), marks, bound);
    }

    // The entry's first text line, whole; the entry becomes current for GetNextLine. False and the
    // empty text when the entry is absent or has no text line: a warning naming the file and the entry,
    // the first time it is asked for.
    bool GetText(std::int32_t entry, MbString& text);
    MbString GetTextString(std::int32_t entry);
    // The current entry's next text line; false and the empty text after its last one.
    bool GetNextLine(MbString& line);
    std::int32_t LineCount(std::int32_t entry) const;

    // True when marked now or before; false for a number outside 0-1023 or an absent entry.
    bool Mark(std::int32_t entry);
    bool IsMarked(std::int32_t entry) const;
    void ClearMarks();
    // The marked numbers in marking order, then -1.
    bool GetMarks(std::vector<std::int32_t>& marks) const;
    std::int32_t GetMarksSaveSize() const { return 4 * markedCount_ + 4; }
    // The marks block: count, then the numbers, little-endian int32 each.
    bool SaveMarks(std::vector<std::uint8_t>& block) const;
    // False, the marks unchanged, for a block whose length is not 4 x count + 4, whose count is outside
    // 0-1024 or that holds a number outside 0-1023.
    bool RestoreMarks(const std::uint8_t* block, std::int32_t length);

    // Line rules: a comment line, and the number of an entry header line (-1 when it is none).
    static bool IsCommentLine(const char* text);
    static std::int64_t ParseEntryHeader(const char* text);
    static std::int32_t SkipBlanks(const char* text, std::int32_t index);

private:
    void Clear();
    // The next line that is no comment line, with its leading blanks and tabs removed.
    bool ReadTextLine(MbString& line);

    MbString path_;
    DataFile file_;
    std::array<std::uint8_t, kEntries> marked_{};
    std::array<std::int32_t, kEntries> markedList_{};
    std::int32_t markedCount_ = 0;
    std::array<std::int32_t, kEntries> positions_{};
    std::array<std::int32_t, kEntries> lineCounts_{};
    std::int32_t current_ = -1;
    std::int32_t delivered_ = 0;
    bool readIntoMemory_ = true;
    std::array<bool, kEntries> toldMissing_{};
};

// "Nelom.msg", every message by number, and "Nelom.min", the collected texts whose marks are saved.
extern TextTable MessageTable;
extern TextTable MinTable;
