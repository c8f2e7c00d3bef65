// The ambience table and the music list.
#include "game2/sound/sound_tables.h"

#include "game2/core/game_time.h"
#include "game2/sound/pausable_clock.h"
#include "game2/sound/sound_player.h"

#include <string>

namespace {

// Load trims the line first, so an indented comment is recognised too. The second character is
// read only after a '/', which keeps the test within a one-character line.
bool IsComment(const MbString& line) {
    const char* text = line.GetText();
    return text[0] == ';' || (text[0] == '/' && text[1] == '/');
}

// The section shared by every music list.
MbString& SectionName() {
    // A local static is built on first use, so it does not depend on the order in which other
    // files' globals are constructed.
    static MbString name;
    return name;
}
// Offset just past the header of the section in SectionName(), or -1 when there is none. The two
// must change together.
std::int32_t sectionPosition = -1;

} // namespace

bool AmbientTable::Load(const char* path) {
    Close();
    // An empty table leaves every view without its ambience: named, as a missing one is.
    DataFile_CheckNeeded("ambience table", path);
    if (!file_.Open(path, DataFile::OpenText | DataFile::OpenRead, platform::bounds::kAmbienceTable))
        return false;
    file_.LoadIntoMemory();
    // A table that is not text still loads, but its names would match no view: the ambience would just
    // be missing.
    DataFile_CheckTextFile("ambience table", path);
    std::int32_t section = -1;
    for (;;) {
        // Taken before the read, so it points at the line's start, where LineAt can seek to read
        // it again.
        const std::int32_t start = file_.Tell();
        MbString line;
        if (!file_.ReadLine(line, -1))
            break;
        line.Trim();
        if (line.IsEmpty() || IsComment(line))
            continue;
        if (line.GetText()[0] == '[') {
            section = start;
            continue;
        }
        // 256 names fit and the 257th fails the load. Headers and comments have already been
        // skipped and take no room.
        if (count_ == kMaxEntries) {
            // The table has no room for more names: the start-up's fatal path names the file.
            Close();
            return false;
        }
        // Names above the first header belong to no file and are dropped.
        if (section >= 0)
            entries_[count_++] = {start, section};
    }
    return true;
}

MbString AmbientTable::GetPath() const {
    return file_.OpenedPath();
}

void AmbientTable::Close() {
    file_.Close();
    count_ = 0;
}

MbString AmbientTable::LineAt(std::int32_t offset) {
    MbString line;
    if (file_.Seek(offset, 0) < 0 || !file_.ReadLine(line, -1))
        return MbString();
    line.Trim();
    return line;
}

// Only offsets are indexed, so each comparison rereads its line from the file, which must still be
// open. When a name occurs twice, the first one wins.
bool AmbientTable::Lookup(const char* key, MbString& file) {
    MbString wanted(key);
    wanted.Trim();
    for (std::int32_t i = 0; i < count_; ++i) {
        if (LineAt(entries_[i].line).CompareNoCase(wanted.GetText()) != 0)
            continue;
        MbString section = LineAt(entries_[i].section);
        section.TrimLeft('[');
        section.TrimRight(']');
        file = section;
        return true;
    }
    return false;
}

const MbString& MusicList::RememberedSection() {
    return SectionName();
}

std::int32_t MusicList::RememberedPosition() {
    return sectionPosition;
}

bool MusicList::Open(const char* path) {
    armed_ = false;
    SectionName().Empty();
    sectionPosition = -1;
    // An empty list leaves every scene without its music: named, as a missing one is.
    DataFile_CheckNeeded("music list", path);
    if (!file_.Open(path, DataFile::OpenText | DataFile::OpenRead, platform::bounds::kMusicList))
        return false;
    // A list that is not text still opens, but its names would match no scene: the music would just be
    // missing.
    DataFile_CheckTextFile("music list", path);
    return true;
}

MbString MusicList::GetPath() const {
    return file_.OpenedPath();
}

void MusicList::Close() {
    armed_ = false;
    file_.Close();
}

bool MusicList::FindSection(const char* name) {
    MbString header;
    header.Format("%c%s%c", '[', name != nullptr ? name : "", ']');
    if (file_.Seek(0, 0) < 0)
        return false;
    MbString line;
    for (;;) {
        if (!file_.ReadLine(line, -1))
            return false;
        if (line.CompareNoCase(header.GetText()) == 0)
            break;
    }
    // Headers directly below each other share the entries that follow: with [a], [b], x, both a
    // and b lead to x. The loop reads one line too far, hence the seek back to the last good
    // position.
    std::int32_t position = file_.Tell();
    while (file_.ReadLine(line, -1) && line.GetText()[0] == '[')
        position = file_.Tell();
    file_.Seek(position, 0);
    return true;
}

// Counts from the current position to a blank line, a header or the end, then returns there so the
// caller can read the same entries.
std::int32_t MusicList::CountEntries() {
    const std::int32_t position = file_.Tell();
    std::int32_t count = 0;
    MbString line;
    while (file_.ReadLine(line, -1) && !line.IsEmpty() && line.GetText()[0] != '[')
        ++count;
    file_.Seek(position, 0);
    return count;
}

MbString MusicList::FirstEntry(const char* section) {
    if (!FindSection(section))
        return MbString();
    return NextEntry();
}

// An empty result means a blank line, the next header or the end. The header has then been
// consumed, so a further call would read into the next section.
MbString MusicList::NextEntry() {
    MbString line;
    if (!file_.ReadLine(line, -1))
        return MbString();
    line.Trim();
    if (line.GetText()[0] == '[')
        return MbString();
    return line;
}

bool MusicList::PlayRandom(const char* section, bool rememberIfNone, bool force) {
    if (section == nullptr || player_ == nullptr)
        return false;
    const bool remembered = SectionName().Compare(section) == 0;
    // The last search for this section failed, so the file is not scanned again until another
    // section is asked for or a list is opened.
    if (remembered && sectionPosition == -1)
        return false;
    if (!player_->IsInitialised())
        return false;
    if (!force) {
        // Playing music cancels the wait, so the silence is timed afresh once it ends.
        if (player_->IsMusicPlaying(-1)) {
            armed_ = false;
            return false;
        }
        if (!armed_) {
            // In milliseconds: a random value of 75000 leaves 15000, giving a wait of 45 seconds.
            // The wait stays below 60 seconds.
            dueTime_ = AppClock.GetElapsedTime() + 30000u + NextRandom() % 30000u;
            armed_ = true;
        }
        if (AppClock.GetElapsedTime() < dueTime_)
            return false;
    }
    if (remembered) {
        file_.Seek(sectionPosition, 0);
    } else {
        // Stored before the search so that a failure is remembered as well.
        SectionName() = section;
        if (!FindSection(section)) {
            sectionPosition = -1;
            return false;
        }
        sectionPosition = file_.Tell();
    }
    const std::int32_t count = CountEntries();
    if (count < 1)
        return false;
    // The clock serves as the random source. With 5 entries and a time of 123457, k is 2, and the
    // loop reads three lines and keeps the third. The check above prevents a division by zero.
    const std::uint32_t k = AppClock.GetElapsedTime() % static_cast<std::uint32_t>(count);
    MbString chosen;
    for (std::uint32_t i = 0; i <= k; ++i)
        file_.ReadLine(chosen, -1);
    const bool remember = rememberIfNone && player_->RememberedMusic().IsEmpty();
    return player_->PlayMusic(chosen.GetText(), false, true, remember, -1, GetPath().GetText());
}
