// The scripts' data: the system int, system string and list variables, the user int variables of the
// .var file, and the definitions of the .def file. Names are compared without regard to case; each table
// keeps an index of its names, built as it is filled, that finds the first of equal names.
#pragma once

#include "game2/core/mb_string.h"

#include <cstdint>
#include <string>
#include <vector>

// A name in lower case (see platform::MakeLower), cut to 255 bytes, and its hash.
struct LoweredName {
    char text[256];
    std::uint32_t length = 0;
    std::uint32_t hash = 0;
    // False, the name left unset, for a text longer than 255 bytes, which no table holds.
    bool Set(const char* name);
};

// Names to the first index holding them, compared in lower case; an open-addressed table, so that one
// lowered name and its hash serve the lookups in every table.
class NameIndex {
public:
    void Clear();
    // Keeps the first index of a name.
    void Add(const char* name, std::int32_t index);
    // -1 when absent.
    std::int32_t Find(const char* name) const;
    std::int32_t Find(const LoweredName& name) const;

private:
    struct Slot {
        std::uint32_t hash = 0;
        std::int32_t index = -1; // -1: empty
        std::uint32_t key = 0;   // where the lowered name starts in keys_
        std::uint32_t length = 0;
    };
    void Grow();
    std::vector<Slot> slots_;
    std::string keys_;
    std::size_t used_ = 0;
};

inline constexpr std::int32_t kVarNameSize = 64;
inline constexpr std::int32_t kVarValueSize = 32;
inline constexpr std::int32_t kListItems = 32;
inline constexpr std::int32_t kMaxUserVars = 512;

// Names longer than the field are cut to it.
void CopyField(char* field, std::int32_t size, const char* text);

class ListValue {
public:
    // False when 32 items are held; an item equal to one held (ignoring case) is not added again.
    bool Add(const char* item);
    // False when absent.
    bool Remove(const char* item);
    std::int32_t Find(const char* item) const;
    // The empty item at or past the count.
    const char* GetItem(std::int32_t i) const { return i >= 0 && i < count_ ? items_[i] : ""; }
    std::int32_t GetCount() const { return count_; }
    void Clear() { count_ = 0; }

private:
    friend class ListVarTable;
    char items_[kListItems][kVarValueSize] = {};
    std::int32_t count_ = 0;
};

struct StrValue {
    char text[kVarValueSize] = {};
};

// What the three tables share: records of a name (at most 63 characters) and a value, in load order,
// found by name; an index at or past the count reads a spare record with an empty name and value.
template <typename Value> class VarTable {
public:
    VarTable() = default;
    virtual ~VarTable() = default;
    VarTable(const VarTable&) = delete;
    VarTable& operator=(const VarTable&) = delete;

    virtual void Clear() {
        records_.clear();
        records_.shrink_to_fit();
        index_.Clear();
    }
    // A record per name (null-terminated list), every value empty.
    void InitNames(const char* const* names) {
        Clear();
        for (auto p = names; p != nullptr && *p != nullptr; ++p)
            Append(*p, Value{});
    }
    void ResetValues() {
        for (Record& record : records_)
            record.value = Value{};
    }

    std::int32_t Find(const char* name) const { return index_.Find(name); }
    std::int32_t Find(const LoweredName& name) const { return index_.Find(name); }
    std::int32_t GetCount() const { return std::int32_t(records_.size()); }
    const char* GetName(std::int32_t i) const { return At(i).name; }

protected:
    struct Record {
        char name[kVarNameSize];
        Value value;
    };
    void Append(const char* name, const Value& value) {
        Record record{};
        CopyField(record.name, kVarNameSize, name);
        record.value = value;
        index_.Add(record.name, GetCount());
        records_.push_back(record);
    }
    const Record& At(std::int32_t i) const {
        static const Record spare{};
        return i >= 0 && i < GetCount() ? records_[std::size_t(i)] : spare;
    }
    Record* Writable(std::int32_t i) {
        return i >= 0 && i < GetCount() ? &records_[std::size_t(i)] : nullptr;
    }

    std::vector<Record> records_;
    NameIndex index_;
};

// The variables' and definitions' files are read in lines of at most this many bytes; a longer line comes
// in pieces.
inline constexpr std::int32_t kVariableLineBytes = 256;

// The system int variables (built from names) and the user int variables (read from a .var file).
class IntVarTable : public VarTable<std::int32_t> {
public:
    // Remembers the path and reads the file; a file that does not open leaves the table empty.
    bool Load(const char* path);
    // Reads the remembered file again.
    bool Reload() { return ReadFile(path_.GetText()); }
    bool ReadFile(const char* path);

    std::int32_t GetValue(std::int32_t i) const { return At(i).value; }
    // Nothing past the count.
    void SetValue(std::int32_t i, std::int32_t value) {
        if (Record* record = Writable(i))
            record->value = value;
    }

    std::int32_t GetSaveSize() const { return GetCount() * 4; }
    void SaveValues(unsigned char* block) const;
    // False, nothing changed, for a block too short for the table.
    bool LoadValues(const unsigned char* block, std::size_t length);

private:
    MbString path_;
};

class StrVarTable : public VarTable<StrValue> {
public:
    const char* GetValue(std::int32_t i) const { return At(i).value.text; }
    // Cut to 31 characters; nothing past the count.
    void SetValue(std::int32_t i, const char* value);

    std::int32_t GetSaveSize() const;
    void SaveValues(unsigned char* block) const;
    // False, nothing changed, when a value's NUL lies outside the block.
    bool LoadValues(const unsigned char* block, std::size_t length);
};

class ListVarTable : public VarTable<ListValue> {
public:
    // Past the count: a spare empty list, emptied again on every call.
    ListValue& GetList(std::int32_t i);
    const ListValue& GetList(std::int32_t i) const { return At(i).value; }

    std::int32_t GetSaveSize() const;
    void SaveValues(unsigned char* block) const;
    // False, nothing changed, when the block ends before a count byte or an item's NUL.
    bool LoadValues(const unsigned char* block, std::size_t length);

private:
    ListValue spare_;
};

class DefTable {
public:
    enum Category : std::int32_t { Characters = 0, Objects = 1, ClickZones = 2, CategoryCount = 3 };
    static constexpr std::int32_t kMaxEntries = 256;

    virtual ~DefTable() = default;
    virtual void Nothing() {}

    // False, the table empty, when the file does not open, a category's header is missing or a
    // category holds more than 256 entries.
    bool Load(const char* path);
    void Clear();

    bool Find(const char* name, std::int32_t& category, std::int32_t& index) const;
    // The first category holding the name, -1 when none.
    std::int32_t FindCategory(const char* name) const;
    std::int32_t GetCount(std::int32_t category) const;
    const char* GetName(std::int32_t category, std::int32_t index) const;
    std::int32_t GetNumber(std::int32_t category, std::int32_t index) const;

private:
    struct Entry {
        std::string name;
        std::int32_t number;
    };
    std::vector<Entry> entries_[CategoryCount];
    NameIndex index_[CategoryCount];
};

// The fixed names of the system tables, null-terminated.
extern const char* const kSystemIntNames[];
extern const char* const kSystemStrNames[];
extern const char* const kListNames[];

// The game's tables.
IntVarTable& SystemIntVars();
StrVarTable& SystemStrVars();
ListVarTable& ListVars();
IntVarTable& UserIntVars();
DefTable& Definitions();

// Builds the three system tables from their names (start-up).
void InitSystemVars();

// A decimal int32 as the .var and .def files write it: blanks and tabs, an optional sign, the leading
// digits (0 when none); beyond int32 it clamps.
std::int32_t ParseDecimal(const char* text);
