// The dialogue texts "Nelom.dlg": entries headed by "[name]" whose text lines follow, indexed once when
// the file opens and read back from the file each time a line is asked for. The file stays open while
// the game runs.
#pragma once

#include "game2/core/data_file.h"
#include "game2/core/mb_string.h"

#include <array>
#include <cstdint>
#include <set>
#include <string>

class DialogFile {
public:
    static constexpr std::int32_t kMaxEntries = 2048;
    static constexpr std::int32_t kNameSize = 16;
    // The start of the comment line that marks an entry voiceless.
    static constexpr char kVoicelessMark[] = "; no voice";

    DialogFile() = default;
    ~DialogFile() { Close(); }
    DialogFile(const DialogFile&) = delete;
    DialogFile& operator=(const DialogFile&) = delete;

    // Keeps the path and indexes the file.
    bool Open(const char* path);
    // Opens the file in text mode and indexes every entry header; false when it does not open, or when it
    // holds 2048 headers or more (the index then stops at the 2048th).
    bool Load(const char* path);
    // Moves the file to the first entry of that name (ASCII letters in any case); false when none.
    bool Seek(const char* name);
    // The entry's first text line, then its later non-empty lines each after a line break; empty when
    // the entry is absent, which is a warning the first time that name is asked for.
    MbString GetText(const char* name);
    // Whether the entry says it has no voice: a comment line of it starting "; no voice", which the world's
    // builder takes for a line shown in silence on purpose. False for an absent entry.
    bool IsVoiceless(const char* name);
    void Close();

    bool IsOpen() const { return file_.IsOpen(); }
    std::int32_t GetCount() const { return count_; }
    const char* GetName(std::int32_t i) const { return i >= 0 && i < count_ ? entries_[i].name : ""; }
    const MbString& GetFileName() const { return fileName_; }

    // The line rules, after trimming: a comment, and the name of an entry header (false for none).
    static bool IsComment(const MbString& line);
    static bool IsHeader(const MbString& line, MbString& name);

private:
    struct Entry {
        char name[kNameSize];
        std::int32_t position;
    };
    MbString fileName_;
    DataFile file_;
    std::array<Entry, kMaxEntries> entries_{};
    std::int32_t count_ = 0;
    std::set<std::string> toldMissing_;
};
