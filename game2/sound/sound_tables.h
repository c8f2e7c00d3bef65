// The two text files that name what the sound player plays: the ambience table, which maps the names
// scripts use to ambience files (a section header names the file, the lines under it its names), and the
// music list, whose bracketed sections group music names that the game picks from at random after a
// silence of 30 to 60 seconds.
#pragma once

#include "game2/core/data_file.h"
#include "game2/core/mb_string.h"

#include <cstdint>

class SoundPlayer;

class AmbientTable {
public:
    static constexpr std::int32_t kMaxEntries = 256;

    // Indexes the file, which stays open for the lookups. False when it cannot be opened, or when it
    // holds more names than the table has room for.
    bool Load(const char* path);
    void Close();
    // The file of the section that holds the key (blanks around it and case do not count).
    bool Lookup(const char* key, MbString& file);
    bool Lookup(const MbString& key, MbString& file) { return Lookup(key.GetText(), file); }
    std::int32_t GetCount() const { return count_; }
    // The path it was loaded from; empty when closed.
    MbString GetPath() const;

private:
    // The line at that offset, trimmed.
    MbString LineAt(std::int32_t offset);

    DataFile file_;
    std::int16_t count_ = 0;
    struct Entry {
        std::int32_t line = 0;
        std::int32_t section = 0;
    } entries_[kMaxEntries];
};

class MusicList {
public:
    // The player that plays what the list picks.
    explicit MusicList(SoundPlayer* player = nullptr) : player_(player) {}

    bool Open(const char* path);
    void Close();
    bool FindSection(const char* name);
    std::int32_t CountEntries();
    MbString FirstEntry(const char* section);
    MbString NextEntry();
    // The path it was opened from; empty when closed.
    MbString GetPath() const;
    // Plays a piece of the section once nothing has played for a random 30 to 60 s of AppClock (at once
    // when forced).
    bool PlayRandom(const char* section, bool rememberIfNone, bool force);

    bool IsArmed() const { return armed_; }
    std::uint32_t DueTime() const { return dueTime_; }

    // The section the last PlayRandom looked for, shared by every list; reset by Open.
    static const MbString& RememberedSection();
    static std::int32_t RememberedPosition();

private:
    SoundPlayer* player_;
    DataFile file_;
    bool armed_ = false;
    std::uint32_t dueTime_ = 0;
};
