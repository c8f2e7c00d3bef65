// Any bytes as a text file of the second game: its lines read in the four ways (text or binary, stream
// or memory) with a small and an unbounded length, each line and its line end being the next bytes of
// the data; and the bytes as a string under each code page, whose operations keep their counts true.
#include "fuzz/scratch_folder.h"
#include "game2/core/data_file.h"
#include "game2/core/mb_string.h"
#include "platform/code_page.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using fuzz_files::Check;

void CheckCounts(const MbString& s) {
    Check(s.GetByteLength() == std::int32_t(std::strlen(s.GetText())));
    Check(s.GetLength() == std::int32_t(platform::CharacterCount(s.GetText())));
}

// The data a way reads: the file, or in text memory mode the file with its CR-LF pairs as LF.
std::string DataOf(const std::string& raw, bool textInMemory) {
    if (!textInMemory)
        return raw;
    std::string out;
    for (std::size_t i = 0; i < raw.size(); ++i)
        if (!(raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n'))
            out += raw[i];
    return out;
}

void ReadLines(const std::string& raw, std::int32_t flags, std::int32_t n) {
    DataFile file("fuzz.txt", flags);
    Check(file.IsOpen());
    const bool text = (flags & DataFile::OpenText) != 0;
    const std::string data = DataOf(raw, text && (flags & DataFile::OpenInMemory) != 0);
    Check(file.GetSize() == std::int32_t(data.size()));
    std::vector<char> buffer(n > 0 ? n + 1 : 1);
    std::int32_t before = 0;
    for (int lines = 0;; ++lines) {
        Check(lines <= std::int32_t(data.size()) + 1);
        std::string line;
        if (n == -1) {
            MbString s;
            if (!file.ReadLine(s, -1))
                break;
            line = s.GetText();
        } else {
            if (file.ReadLine(buffer.data(), n) == nullptr)
                break;
            line = buffer.data();
            Check(line.size() <= std::size_t(n));
        }
        const std::int32_t after = file.Tell();
        Check(after > before && after <= std::int32_t(data.size()));
        // What was taken is the whole line, without a line end character, then its line end.
        const std::string taken = data.substr(before, after - before);
        const bool textMemory = text && (flags & DataFile::OpenInMemory) != 0;
        std::size_t endBytes = 0;
        if (!textMemory && taken.size() >= 2 && taken.compare(taken.size() - 2, 2, "\r\n") == 0)
            endBytes = 2;
        else if (!taken.empty() && taken.back() == (text ? '\n' : '\r'))
            endBytes = 1;
        const std::string whole = taken.substr(0, taken.size() - endBytes);
        Check(whole.find(text ? '\n' : '\r') == std::string::npos);
        // A NUL ends the line's text early.
        Check(line == whole.substr(0, whole.find('\0')));
        before = after;
    }
    Check(before == std::int32_t(data.size()) && file.IsEof());
}

void StringOperations(const std::string& text, unsigned seed) {
    const MbString s(text.c_str());
    CheckCounts(s);
    const std::int32_t count = s.GetLength();
    // A few indexes, inside and outside, so that long inputs stay quick.
    for (std::int32_t i :
         {-1, 0, 1, count / 2, count - 1, count, std::int32_t(seed % std::uint32_t(count + 1))}) {
        const std::int32_t value = s.GetAt(i);
        Check((i >= 0 && i < count) == (value != 0));
        if (i >= 0 && i < count)
            Check(s.Find(value, i) == i && s.ReverseFind(value) >= i);
    }
    const std::int32_t a = std::int32_t(seed % (count + 2)) - 1, b = std::int32_t((seed / 7) % (count + 2));
    for (const MbString& piece : {s.Left(a), s.Right(b), s.Mid(a, b), s.MidBytes(a, b), s.LeftBytes(b),
                                  s.RightBytes(a), s.JoinPath(s.GetText()), s + s, s.JoinPath("\\x")})
        CheckCounts(piece);
    MbString changed = s;
    changed.Delete(a, b);
    CheckCounts(changed);
    changed = s;
    changed.TrimRight();
    changed.TrimLeft(s.GetAt(0));
    changed.TrimRight(s.GetAt(count - 1));
    CheckCounts(changed);
    changed = s;
    changed.SetByteAt(a, char(seed));
    changed += char(seed >> 8);
    changed.AppendMbChar(std::int32_t(seed & 0xffff));
    CheckCounts(changed);
    changed.MakeUpper();
    CheckCounts(changed);
    changed.MakeLower();
    CheckCounts(changed);
    const MbString half = s.Left(count / 2);
    Check((s.Compare(half.GetText()) == 0) == (s == half.GetText()));
    Check(s.CompareNoCase(s.GetText()) == 0 && s.Compare(s.GetText()) == 0);
    Check(s.Compare(half.GetText()) == -half.Compare(s.GetText()) || half.IsEmpty() || s.IsEmpty());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const fuzz_files::InsideScratchFolder inside;
    const unsigned options = data[0];
    const std::string raw(reinterpret_cast<const char*>(data) + 1, size - 1);
    fuzz_files::WriteScratchFile("fuzz.txt", raw);

    const std::int32_t small = std::int32_t(options % 8) + 1;
    const std::int32_t ways[] = {DataFile::OpenRead | DataFile::OpenText,
                                 DataFile::OpenRead | DataFile::OpenText | DataFile::OpenInMemory,
                                 DataFile::OpenRead, DataFile::OpenRead | DataFile::OpenInMemory};
    for (std::int32_t flags : ways)
        for (std::int32_t n : {small, std::int32_t(-1)})
            ReadLines(raw, flags, n);

    const std::string text = raw.substr(0, raw.find('\0'));
    for (int codePage : {1252, 932, 936, 949, 950}) {
        platform::SelectCodePage(codePage);
        StringOperations(text, options * 2654435761u);
    }
    platform::SelectCodePage(platform::kDefaultCodePage);
    return 0;
}
