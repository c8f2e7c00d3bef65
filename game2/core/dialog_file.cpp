/*
 * Turns a text file of "[name]" sections into an index of names and file positions, and answers
 * questions about a section by seeking to its position and reading on to the next header. Load
 * fills the index; GetText and IsVoiceless both start with Seek on the one open file, so neither
 * depends on where the other left the read position. Lines are trimmed before they are tested,
 * because the header and comment rules look at the first and last bytes.
 */
#include "game2/core/dialog_file.h"

#include "platform/debug_sink.h"

#include <cstring>
#include <string>
#include <strings.h>

bool DialogFile::IsComment(const MbString& line) {
    const char* text = line.GetText();
    return text[0] == ';' || (text[0] == '/' && text[1] == '/');
}

// Sets the name only when the line is a header. "[ A12 ]" has 7 bytes, so the 5 between the
// brackets are taken and trimmed to "A12"; "[]" passes too, with an empty name.
bool DialogFile::IsHeader(const MbString& line, MbString& name) {
    const std::int32_t bytes = line.GetByteLength();
    if (bytes < 2 || line.GetByteAt(0) != '[' || line.GetByteAt(bytes - 1) != ']')
        return false;
    name = line.MidBytes(1, bytes - 2);
    name.Trim();
    return true;
}

bool DialogFile::Open(const char* path) {
    fileName_ = MbString(path).LeftBytes(255);
    return Load(path);
}

bool DialogFile::Load(const char* path) {
    count_ = 0;
    if (path == nullptr ||
        !file_.Open(path, DataFile::OpenRead | DataFile::OpenText, platform::bounds::kDialogueFile))
        return false;
    const bool text = DataFile_CheckTextFile("dialogue file", path);
    MbString line, name;
    while (file_.ReadLine(line, -1)) {
        line.Trim();
        if (!IsHeader(line, name))
            continue;
        Entry& entry = entries_[static_cast<std::size_t>(count_)];
        // Zeroed first and filled with at most 15 bytes, so the name always ends in a zero.
        std::memset(entry.name, 0, sizeof entry.name);
        const MbString cut = name.LeftBytes(kNameSize - 1);
        std::memcpy(entry.name, cut.GetText(), static_cast<std::size_t>(cut.GetByteLength()));
        // The header line has just been read, so this is the start of the line below it, where
        // GetText and IsVoiceless begin.
        entry.position = file_.Tell();
        if (++count_ == kMaxEntries)
            return false;
    }
    if (count_ == 0 && text)
        DataFile_WarnDamaged("dialogue file", path, "it holds no entry");
    return true;
}

bool DialogFile::Seek(const char* name) {
    if (!file_.IsOpen() || name == nullptr)
        return false;
    for (std::int32_t i = 0; i < count_; ++i)
        if (strcasecmp(entries_[static_cast<std::size_t>(i)].name, name) == 0)
            return file_.Seek(entries_[static_cast<std::size_t>(i)].position, 0) >= 0;
    return false;
}

MbString DialogFile::GetText(const char* name) {
    MbString text;
    if (!Seek(name)) {
        // A line the scripts name that the file lacks (a goto's, or one past where a file was cut) would
        // only be skipped: named, once.
        if (file_.IsOpen() && name != nullptr && name[0] != '\0' && toldMissing_.insert(name).second)
            platform::OutputDebugString("Warning: dialogue file " + std::string(fileName_.GetText()) +
                                            " has no entry [" + name + "]\n",
                                        platform::DebugKind::Warning);
        return text;
    }
    MbString line, ignored;
    bool first = true;
    while (file_.ReadLine(line, -1)) {
        line.Trim();
        if (IsHeader(line, ignored))
            break;
        if (IsComment(line))
            continue;
        // The first line that is not a comment is taken even when empty, so a blank line followed
        // by "Hello" gives a line break and then "Hello".
        if (first) {
            text = line;
            first = false;
        } else if (!line.IsEmpty()) {
            text += "\n";
            text += line;
        }
    }
    return text;
}

bool DialogFile::IsVoiceless(const char* name) {
    if (!Seek(name))
        return false;
    MbString line, ignored;
    while (file_.ReadLine(line, -1)) {
        line.Trim();
        if (IsHeader(line, ignored))
            break;
        // The length leaves out the mark's ending zero, so more words may follow it on the line;
        // the case must match.
        if (std::strncmp(line.GetText(), kVoicelessMark, sizeof kVoicelessMark - 1) == 0)
            return true;
    }
    return false;
}

void DialogFile::Close() {
    file_.Close();
}
