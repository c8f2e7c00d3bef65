/*
 * Indexes a text file of numbered entries once and then serves single entries by seeking to them.
 * Load notes for an entry the position just after its header and how many lines before the next
 * header are not comments. GetText seeks there and GetNextLine reads on from wherever the file
 * stands, so the two share the read position and the current entry, and a GetText for another
 * entry ends the walk through the first. Separately from the texts, Mark keeps a flag per entry
 * and a list in marking order, and the save block is made from the list.
 */
#include "game2/core/text_table.h"

#include "platform/debug_sink.h"

#include <cstring>
#include <string>

TextTable MessageTable;
TextTable MinTable;

namespace {

void PutLittle32(std::uint8_t* out, std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

std::int32_t GetLittle32(const std::uint8_t* in) {
    return static_cast<std::int32_t>(std::uint32_t{in[0]} | (std::uint32_t{in[1]} << 8) |
                                     (std::uint32_t{in[2]} << 16) | (std::uint32_t{in[3]} << 24));
}

// Nothing left on the line counts as a comment too, so blank lines are neither counted nor
// delivered. A single slash is ordinary text.
bool IsCommentStart(const char* text) {
    return text[0] == '\0' || text[0] == ';' || (text[0] == '/' && text[1] == '/');
}

} // namespace

std::int32_t TextTable::SkipBlanks(const char* text, std::int32_t index) {
    while (text[index] == ' ' || text[index] == '\t')
        ++index;
    return index;
}

bool TextTable::IsCommentLine(const char* text) {
    return IsCommentStart(text + SkipBlanks(text, 0));
}

// " [ 12 ] ; note" gives 12, while "[12] text" gives -1 and is therefore read as a text line of
// the entry before it.
std::int64_t TextTable::ParseEntryHeader(const char* text) {
    std::int32_t i = SkipBlanks(text, 0);
    if (text[i] != '[')
        return -1;
    i = SkipBlanks(text, i + 1);
    std::int64_t number = 0;
    std::int32_t digits = 0;
    while (text[i] >= '0' && text[i] <= '9') {
        // Eighteen digits always fit in 64 bits, so the sum below cannot overflow; a longer number
        // makes the line no header.
        if (++digits > 18)
            return -1;
        number = number * 10 + (text[i++] - '0');
    }
    if (digits == 0)
        return -1;
    i = SkipBlanks(text, i);
    if (text[i] != ']')
        return -1;
    i = SkipBlanks(text, i + 1);
    return IsCommentStart(text + i) ? number : -1;
}

// The old numbers in markedList_ may stay, because only the first markedCount_ of them are read. A
// position of -1 stands for an entry the file does not have.
void TextTable::Clear() {
    marked_.fill(0);
    markedCount_ = 0;
    positions_.fill(-1);
    lineCounts_.fill(0);
    current_ = -1;
    delivered_ = 0;
    toldMissing_.fill(false);
}

bool TextTable::Load(const char* name, const std::int32_t* marks, const platform::FileBound& bound) {
    path_ = name;
    constexpr std::int32_t kText = DataFile::OpenRead | DataFile::OpenText;
    // Bounded before it is read; one that cannot be held in memory is read from the file.
    if (!file_.Open(name, kText, bound))
        return false;
    if (readIntoMemory_ && !file_.LoadIntoMemory() && !file_.Open(name, kText))
        return false;
    // A byte no text holds is named with its place; the entries load as they are.
    DataFile_CheckTextFile("text file", name);
    Clear();
    file_.Seek(0, 0);

    MbString line;
    std::int64_t header = -1;
    // Lines ahead of the first usable header are passed over, among them headers numbered 1024 or
    // more.
    while (header < 0 || header >= kEntries) {
        if (!file_.ReadLine(line, -1))
            return false;
        header = ParseEntryHeader(line.GetText());
    }
    // An entry runs to the next header; a header numbered past the table ends it, and the lines up to
    // the next valid header belong to no entry.
    std::int32_t entry = static_cast<std::int32_t>(header);
    // The lines "[5]", "a", "; b", "c", "[7]" give entry 5 a count of 2 and the position of the
    // line "a".
    while (true) {
        if (entry >= 0) {
            // A position already set means the number came earlier in the file, and the load
            // fails.
            if (positions_[entry] >= 0)
                return false;
            positions_[entry] = file_.Tell();
        }
        std::int64_t next = -1;
        bool more = false;
        while (file_.ReadLine(line, -1)) {
            next = ParseEntryHeader(line.GetText());
            if (next >= 0) {
                more = true;
                break;
            }
            if (entry >= 0 && !IsCommentLine(line.GetText()))
                ++lineCounts_[entry];
        }
        if (!more)
            break;
        entry = next < kEntries ? static_cast<std::int32_t>(next) : -1;
    }
    // These marks set only the flag, so GetMarks and SaveMarks leave them out, and a later Mark of
    // such an entry returns true without listing it.
    if (marks != nullptr)
        for (const std::int32_t* m = marks; *m != -1; ++m) {
            if (*m < 0 || *m >= kEntries)
                return false;
            marked_[*m] = 1;
        }
    return true;
}

// This does not stop at a header line; the callers keep inside the entry, GetNextLine by its count
// and GetText by testing what it got.
bool TextTable::ReadTextLine(MbString& line) {
    while (file_.ReadLine(line, -1)) {
        if (IsCommentLine(line.GetText()))
            continue;
        const std::int32_t start = SkipBlanks(line.GetText(), 0);
        if (start > 0)
            line = line.MidBytes(start, line.GetByteLength() - start);
        return true;
    }
    line = "";
    return false;
}

bool TextTable::GetText(std::int32_t entry, MbString& text) {
    text = "";
    current_ = entry >= 0 && entry < kEntries ? entry : -1;
    // The first line counts as delivered here, so GetNextLine goes on with the second. An entry
    // without lines has a count of 0 and gives nothing more.
    delivered_ = 1;
    if (current_ < 0)
        return false;
    if (positions_[entry] < 0 || lineCounts_[entry] <= 0) {
        // A text the game asks for that the file lacks (one cut short, say) would show as nothing.
        if (file_.IsOpen() && !toldMissing_[entry]) {
            toldMissing_[entry] = true;
            platform::OutputDebugString("Warning: text file " + std::string(path_.GetText()) +
                                            " has no text [" + std::to_string(entry) + "]\n",
                                        platform::DebugKind::Warning);
        }
        return false;
    }
    if (file_.Seek(positions_[entry], 0) != positions_[entry] || !ReadTextLine(text))
        return false;
    // The index counted a text line ahead of the next header, so meeting a header first means the
    // file does not read as it was indexed.
    if (ParseEntryHeader(text.GetText()) >= 0) {
        text = "";
        return false;
    }
    return true;
}

MbString TextTable::GetTextString(std::int32_t entry) {
    MbString text;
    GetText(entry, text);
    return text;
}

bool TextTable::GetNextLine(MbString& line) {
    line = "";
    // For an entry of three lines GetText gives the first, two calls here give the others, and the
    // third call returns false.
    if (current_ < 0 || delivered_ >= lineCounts_[current_])
        return false;
    ++delivered_;
    return ReadTextLine(line);
}

std::int32_t TextTable::LineCount(std::int32_t entry) const {
    return entry >= 0 && entry < kEntries ? lineCounts_[entry] : 0;
}

bool TextTable::Mark(std::int32_t entry) {
    if (entry < 0 || entry >= kEntries || positions_[entry] < 0)
        return false;
    if (marked_[entry] == 0) {
        marked_[entry] = 1;
        markedList_[markedCount_++] = entry;
    }
    return true;
}

bool TextTable::IsMarked(std::int32_t entry) const {
    return entry >= 0 && entry < kEntries && marked_[entry] != 0;
}

void TextTable::ClearMarks() {
    marked_.fill(0);
    markedCount_ = 0;
}

// The result ends in -1 like the mark list that Load takes; without marks it is just the -1.
bool TextTable::GetMarks(std::vector<std::int32_t>& marks) const {
    marks.assign(markedList_.begin(), markedList_.begin() + markedCount_);
    marks.push_back(-1);
    return true;
}

// Entries 3 and 7, marked in that order, give 12 bytes: the numbers 2, 3 and 7.
bool TextTable::SaveMarks(std::vector<std::uint8_t>& block) const {
    block.assign(static_cast<std::size_t>(GetMarksSaveSize()), 0);
    PutLittle32(block.data(), markedCount_);
    for (std::int32_t i = 0; i < markedCount_; ++i)
        PutLittle32(block.data() + 4 + 4 * i, markedList_[i]);
    return true;
}

bool TextTable::RestoreMarks(const std::uint8_t* block, std::int32_t length) {
    if (block == nullptr || length < 4)
        return false;
    const std::int32_t count = GetLittle32(block);
    // The bound on the count comes first, so 4 * count + 4 cannot overflow; three numbers need a
    // length of 16.
    if (count < 0 || count > kEntries || length != 4 * count + 4)
        return false;
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int32_t entry = GetLittle32(block + 4 + 4 * i);
        if (entry < 0 || entry >= kEntries)
            return false;
    }
    // The block has passed all checks by now, so a refused one changes nothing. The flags set from
    // Load's mark list are cleared as well.
    marked_.fill(0);
    markedCount_ = count;
    for (std::int32_t i = 0; i < count; ++i) {
        markedList_[i] = GetLittle32(block + 4 + 4 * i);
        marked_[markedList_[i]] = 1;
    }
    return true;
}
