/*
 * Keeps the named values that scripts read and write, and finds names for the tokenizer and the
 * definitions. A name is lowered and hashed once into a LoweredName, which an open-addressed
 * NameIndex turns into an index. The variable tables save their values in record order and without
 * names, so a save block fits only a table filled with the same variables in the same order. The
 * game's tables are function-local statics shared by all callers; InitSystemVars names the system
 * ones, while user variables and definitions are read from files by Load.
 */
#include "game2/script/script_vars.h"

#include "game2/core/data_file.h"
#include "game2/script/blanks.h"
#include "game2/script/le_bytes.h"
#include "game2/script/script_hooks.h"
#include "platform/code_page.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// A .var or .def line of up to 256 bytes is read whole; a longer one comes in pieces.
constexpr std::int32_t kLineBytes = kVariableLineBytes;

// Empty, ";" and "//" lines say nothing.
bool IsCommentOrEmpty(const char* p) {
    // Tests the first characters only, so callers skip leading blanks before asking.
    return *p == '\0' || *p == '\r' || *p == '\n' || *p == ';' || (p[0] == '/' && p[1] == '/');
}

// Returns the bytes written, the NUL included, so that callers can move their block pointer by it.
std::size_t CopyOut(const char* text, std::size_t length, unsigned char* block) {
    std::memcpy(block, text, length);
    block[length] = 0;
    return length + 1;
}

// The NUL-terminated text at offset in the block, or null when its NUL lies outside.
const char* TextAt(const unsigned char* block, std::size_t length, std::size_t offset) {
    if (offset >= length)
        return nullptr;
    // The search is bounded by the block, so the strlen and copy that callers do afterwards stay
    // inside it.
    const void* end = std::memchr(block + offset, 0, length - offset);
    return end != nullptr ? reinterpret_cast<const char*>(block + offset) : nullptr;
}

} // namespace

// Fails for a name that does not fit with its NUL. The text then holds a part of the name while
// length and hash are not updated, so the object must not be used for a lookup.
bool LoweredName::Set(const char* name) {
    std::uint32_t n = 0;
    while (name[n] != '\0') {
        if (n == sizeof text - 1)
            return false;
        text[n] = name[n];
        ++n;
    }
    text[n] = '\0';
    platform::MakeLower(text);
    // FNV-1a.
    std::uint32_t h = 2166136261u;
    // Hashing comes after lowering, which is what makes lookups ignore case. The cast gives bytes
    // above 127 the same hash whether char is signed or not.
    for (std::uint32_t i = 0; i < n; ++i)
        h = (h ^ std::uint8_t(text[i])) * 16777619u;
    length = n;
    hash = h;
    return true;
}

void NameIndex::Clear() {
    slots_.clear();
    keys_.clear();
    used_ = 0;
}

// Sizes start at 16 and double, so they stay powers of two and size - 1 works as a mask. Each slot
// is placed again because the mask has changed; its key offset stays good, as keys_ is untouched.
void NameIndex::Grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 16 : old.size() * 2, Slot{});
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
        if (slot.index < 0)
            continue;
        std::size_t at = slot.hash & mask;
        while (slots_[at].index >= 0)
            at = (at + 1) & mask;
        slots_[at] = slot;
    }
}

void NameIndex::Add(const char* name, std::int32_t index) {
    LoweredName lowered;
    // The first index given to a name is kept: a later equal name is dropped without a sign, and
    // so is one too long to lower.
    if (!lowered.Set(name) || Find(lowered) >= 0)
        return;
    // Keeps at least half of the slots free: with 16 slots the ninth name makes 18 > 16 and
    // doubles the table. Find relies on a free slot to end its search.
    if ((used_ + 1) * 2 > slots_.size())
        Grow();
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = lowered.hash & mask;
    while (slots_[at].index >= 0)
        at = (at + 1) & mask;
    slots_[at] = Slot{lowered.hash, index, std::uint32_t(keys_.size()), lowered.length};
    keys_.append(lowered.text, lowered.length);
    ++used_;
}

std::int32_t NameIndex::Find(const char* name) const {
    LoweredName lowered;
    return lowered.Set(name) ? Find(lowered) : -1;
}

std::int32_t NameIndex::Find(const LoweredName& name) const {
    if (slots_.empty())
        return -1;
    const std::size_t mask = slots_.size() - 1;
    // Walks from the slot the hash points at, wrapping at the end, until the name or a free slot.
    // Stopping at a free slot is right because names are not removed one by one, so no gap can
    // open within a chain.
    for (std::size_t at = name.hash & mask;; at = (at + 1) & mask) {
        const Slot& slot = slots_[at];
        if (slot.index < 0)
            return -1;
        // Hash and length rule out nearly all other names cheaply; the bytes decide, since
        // different names can share a hash.
        if (slot.hash == name.hash && slot.length == name.length &&
            std::memcmp(keys_.data() + slot.key, name.text, name.length) == 0)
            return slot.index;
    }
}

// Cuts the text to size - 1 bytes and fills the rest with zeros, so the field ends in a NUL and
// nothing of a longer former value remains. With size 4, "abcdef" becomes "abc".
void CopyField(char* field, std::int32_t size, const char* text) {
    std::size_t n = 0;
    while (n + 1 < std::size_t(size) && text[n] != '\0') {
        field[n] = text[n];
        ++n;
    }
    std::memset(field + n, 0, std::size_t(size) - n);
}

std::int32_t ParseDecimal(const char* text) {
    const char* p = SkipBlanks(text);
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    std::int64_t value = 0;
    // Capping at 2^32 at each digit keeps value * 10 far from overflowing 64 bits, and is still
    // large enough for the clamp below to see: "99999999999" gives 2147483647, and with a minus
    // -2147483648. Text without digits gives 0.
    for (; *p >= '0' && *p <= '9'; ++p)
        value = std::min<std::int64_t>(value * 10 + (*p - '0'), std::int64_t(1) << 32);
    value = negative ? -value : value;
    return std::int32_t(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                 std::numeric_limits<std::int32_t>::max()));
}

// ---- IntVarTable

bool IntVarTable::Load(const char* path) {
    path_ = path;
    // Whatever it holds is loaded, but a file that is missing, empty or not text is named: the script's
    // lines that then miss its variables would not say why.
    if (DataFile_CheckNeeded("variable file", path))
        DataFile_CheckTextFile("variable file", path);
    return ReadFile(path);
}

bool IntVarTable::ReadFile(const char* path) {
    Clear();
    records_.reserve(kMaxUserVars);
    DataFile file;
    // A missing file leaves an empty table and still counts as success; Load has reported it by
    // then.
    if (!file.Open(path, DataFile::OpenRead | DataFile::OpenText, platform::bounds::kVariables))
        return true;
    char line[kLineBytes + 1];
    while (file.ReadLine(line, kLineBytes) != nullptr) {
        const char* p = SkipBlanks(line);
        if (IsCommentOrEmpty(p))
            continue;
        char name[kLineBytes + 1];
        std::size_t n = 0;
        // The name runs to the first blank or line end and the rest is parsed as its value, so
        // "SCORE 12" gives 12 and "SCORE" alone 0. The buffer is as large as the line's, so the
        // name fits.
        while (p[n] != '\0' && !IsBlank(p[n]) && p[n] != '\r' && p[n] != '\n') {
            name[n] = p[n];
            ++n;
        }
        name[n] = '\0';
        // Variables beyond the limit are passed over, while those already read stay.
        if (GetCount() < kMaxUserVars)
            Append(name, ParseDecimal(p + n));
    }
    return true;
}

// Writes four bytes for each record, lowest first; the caller provides a block of GetSaveSize()
// bytes.
void IntVarTable::SaveValues(unsigned char* block) const {
    for (const Record& record : records_) {
        PutLe32(block, record.value);
        block += 4;
    }
}

bool IntVarTable::LoadValues(const unsigned char* block, std::size_t length) {
    // Checked before the first write, so a short block changes no value. Bytes beyond the needed
    // size are ignored.
    if (length < std::size_t(GetSaveSize()))
        return false;
    for (Record& record : records_) {
        // The bytes are widened to unsigned first, as a byte of 128 or more shifted by 24 would
        // not fit a signed int.
        record.value = std::int32_t(std::uint32_t(block[0]) | std::uint32_t(block[1]) << 8 |
                                    std::uint32_t(block[2]) << 16 | std::uint32_t(block[3]) << 24);
        block += 4;
    }
    return true;
}

// ---- StrVarTable

void StrVarTable::SetValue(std::int32_t i, const char* value) {
    // An index for which Writable gives no record is ignored.
    if (Record* record = Writable(i))
        CopyField(record->value.text, kVarValueSize, value);
}

// Each value takes its own length and a NUL, so the size changes with the values and must be asked
// again before each save.
std::int32_t StrVarTable::GetSaveSize() const {
    std::int32_t size = 0;
    for (const Record& record : records_)
        size += std::int32_t(std::strlen(record.value.text)) + 1;
    return size;
}

void StrVarTable::SaveValues(unsigned char* block) const {
    for (const Record& record : records_)
        block += CopyOut(record.value.text, std::strlen(record.value.text), block);
}

// Gathers pointers to all the values first and copies only when the block has proved complete, so
// a false return leaves the table as it was.
bool StrVarTable::LoadValues(const unsigned char* block, std::size_t length) {
    std::vector<const char*> values;
    std::size_t offset = 0;
    for (std::size_t i = 0; i < records_.size(); ++i) {
        const char* text = TextAt(block, length, offset);
        if (text == nullptr)
            return false;
        values.push_back(text);
        offset += std::strlen(text) + 1;
    }
    for (std::size_t i = 0; i < records_.size(); ++i)
        CopyField(records_[i].value.text, kVarValueSize, values[i]);
    return true;
}

// ---- ListValue and ListVarTable

std::int32_t ListValue::Find(const char* item) const {
    for (std::int32_t i = 0; i < count_; ++i)
        if (platform::CompareTextNoCase(items_[i], item) == 0)
            return i;
    return -1;
}

// False means the list is full, and a full list answers so even for an item it holds. An item
// already there gives true and is not added twice.
bool ListValue::Add(const char* item) {
    if (count_ >= kListItems)
        return false;
    char cut[kVarValueSize];
    // The item is cut before the search so that it is compared in the form it would be stored in;
    // otherwise a long item could be added again and again.
    CopyField(cut, kVarValueSize, item);
    if (Find(cut) < 0)
        std::memcpy(items_[count_++], cut, kVarValueSize);
    return true;
}

bool ListValue::Remove(const char* item) {
    const std::int32_t i = Find(item);
    if (i < 0)
        return false;
    // Closes the gap and keeps the order: removing item 1 of 4 moves items 2 and 3 down by one,
    // and the last slot is then cleared.
    std::memmove(items_[i], items_[i + 1], std::size_t(count_ - i - 1) * kVarValueSize);
    --count_;
    std::memset(items_[count_], 0, kVarValueSize);
    return true;
}

ListValue& ListVarTable::GetList(std::int32_t i) {
    if (Record* record = Writable(i))
        return record->value;
    // A bad index gets an empty list that is emptied again at the next such call, so callers
    // always have a reference to work on, but what they put there is lost.
    spare_ = ListValue{};
    return spare_;
}

// One byte for the count of each list, then each item with its NUL; SaveValues writes the same
// layout.
std::int32_t ListVarTable::GetSaveSize() const {
    std::int32_t size = 0;
    for (const Record& record : records_) {
        size += 1;
        for (std::int32_t i = 0; i < record.value.count_; ++i)
            size += std::int32_t(std::strlen(record.value.items_[i])) + 1;
    }
    return size;
}

void ListVarTable::SaveValues(unsigned char* block) const {
    for (const Record& record : records_) {
        *block++ = std::uint8_t(record.value.count_);
        for (std::int32_t i = 0; i < record.value.count_; ++i)
            block += CopyOut(record.value.items_[i], std::strlen(record.value.items_[i]), block);
    }
}

bool ListVarTable::LoadValues(const unsigned char* block, std::size_t length) {
    // The lists are built aside and copied into the records at the end, so a block that stops
    // short changes nothing.
    std::vector<ListValue> lists(records_.size());
    std::size_t offset = 0;
    for (ListValue& list : lists) {
        if (offset >= length)
            return false;
        // The cap keeps a count from the block from leading past the end of items_.
        list.count_ = std::min<std::int32_t>(block[offset++], kListItems);
        for (std::int32_t i = 0; i < list.count_; ++i) {
            const char* text = TextAt(block, length, offset);
            if (text == nullptr)
                return false;
            CopyField(list.items_[i], kVarValueSize, text);
            offset += std::strlen(text) + 1;
        }
    }
    for (std::size_t i = 0; i < records_.size(); ++i)
        records_[i].value = lists[i];
    return true;
}

// ---- DefTable

namespace {

// The places here are the category numbers used throughout DefTable. Load requires a header for
// each of these names.
constexpr const char* kCategoryNames[] = {"PERSONNAGES", "OBJETS", "ZONES_CLIC"};

// A header line "#NAME#": true with the name; a line beginning with '#' without its second '#' is none.
bool ReadHeader(const char* line, std::string& name) {
    const char* p = SkipBlanks(line);
    if (*p != '#')
        return false;
    const char* end = std::strchr(p + 1, '#');
    if (end == nullptr)
        return false;
    name.assign(p + 1, end);
    return true;
}

} // namespace

void DefTable::Clear() {
    for (std::int32_t c = 0; c < CategoryCount; ++c) {
        entries_[c].clear();
        index_[c].Clear();
    }
}

// Reads the file once for each category. A failure on the way clears the whole table, so callers
// find all the categories or none, and the debug dialog's hook is called only for a complete
// table.
bool DefTable::Load(const char* path) {
    Clear();
    DataFile file;
    if (!file.Open(path, DataFile::OpenRead | DataFile::OpenText, platform::bounds::kDefinitions))
        return false;
    char line[kLineBytes + 1];
    std::string header;
    for (std::int32_t c = 0; c < CategoryCount; ++c) {
        // Starting again from the top lets the sections stand in any order in the file. Only the
        // first section of a given name is read.
        file.Seek(0, 0);
        bool found = false;
        while (!found && file.ReadLine(line, kLineBytes) != nullptr)
            found = ReadHeader(line, header) &&
                    platform::CompareTextNoCase(header.c_str(), kCategoryNames[c]) == 0;
        if (!found) {
            Clear();
            return false;
        }
        while (file.ReadLine(line, kLineBytes) != nullptr) {
            const char* p = SkipBlanks(line);
            // A line that begins with '#' ends the section even when it is no full header.
            if (*p == '#')
                break;
            if (IsCommentOrEmpty(p))
                continue;
            // Unlike the variable files, a section with too many entries fails the load instead of
            // being cut.
            if (std::int32_t(entries_[c].size()) >= kMaxEntries) {
                Clear();
                return false;
            }
            std::size_t n = 0;
            while (p[n] != '\0' && !IsBlank(p[n]) && p[n] != '\r' && p[n] != '\n' && p[n] != ',')
                ++n;
            const char* after = SkipBlanks(p + n);
            // The number counts only after a comma: "DOOR , 12" gives 12, "DOOR 12" gives 0.
            const std::int32_t number = *after == ',' ? ParseDecimal(after + 1) : 0;
            Entry entry{std::string(p, n), number};
            // Taken before the push_back, the size is the new entry's index. A repeated name still
            // gets an entry, but Find answers with the first.
            index_[c].Add(entry.name.c_str(), std::int32_t(entries_[c].size()));
            entries_[c].push_back(std::move(entry));
        }
    }
    GetScriptHooks().setObjectList(*this);
    return true;
}

// Categories are searched in their order, so a name present in two of them is found in the earlier
// one. The outputs are left untouched when the name is unknown.
bool DefTable::Find(const char* name, std::int32_t& category, std::int32_t& index) const {
    for (std::int32_t c = 0; c < CategoryCount; ++c) {
        const std::int32_t i = index_[c].Find(name);
        if (i >= 0) {
            category = c;
            index = i;
            return true;
        }
    }
    return false;
}

std::int32_t DefTable::FindCategory(const char* name) const {
    std::int32_t category = -1;
    std::int32_t index = -1;
    return Find(name, category, index) ? category : -1;
}

// A category out of range counts as empty, so the index checks in GetName and GetNumber cover a
// bad category too.
std::int32_t DefTable::GetCount(std::int32_t category) const {
    return category >= 0 && category < CategoryCount ? std::int32_t(entries_[category].size()) : 0;
}

const char* DefTable::GetName(std::int32_t category, std::int32_t index) const {
    if (index < 0 || index >= GetCount(category))
        return "";
    return entries_[category][std::size_t(index)].name.c_str();
}

std::int32_t DefTable::GetNumber(std::int32_t category, std::int32_t index) const {
    // The 0 for a bad index looks the same as an entry without a number; callers that must tell
    // them apart have to check the index first.
    if (index < 0 || index >= GetCount(category))
        return 0;
    return entries_[category][std::size_t(index)].number;
}

// ---- the game's tables

const char* const kSystemIntNames[] = {
    "TIME1",     "TIME2",         "TIME3",         "TIME4",      "RANDOM",    "WARP_CURRENT", "WARP_TO",
    "WARP_FROM", "WARP_BETA_MAX", "WARP_BETA_MIN", "WARP_ALPHA", "WARP_BETA", nullptr};
const char* const kSystemStrNames[] = {"HAND", "MOUSE_CLICK", "MOUSE_OVER", nullptr};
const char* const kListNames[] = {"INVENT", nullptr};

// Built at the first call, so the table is ready even for code that runs during static
// initialisation. ClassifyToken of each script searches this same table.
IntVarTable& SystemIntVars() {
    static IntVarTable table;
    return table;
}

StrVarTable& SystemStrVars() {
    static StrVarTable table;
    return table;
}

ListVarTable& ListVars() {
    static ListVarTable table;
    return table;
}

IntVarTable& UserIntVars() {
    static IntVarTable table;
    return table;
}

DefTable& Definitions() {
    static DefTable table;
    return table;
}

// Until this has run, ClassifyToken finds none of the system names and takes them for user
// variables or unknown words.
void InitSystemVars() {
    SystemIntVars().InitNames(kSystemIntNames);
    SystemStrVars().InitNames(kSystemStrNames);
    ListVars().InitNames(kListNames);
}
