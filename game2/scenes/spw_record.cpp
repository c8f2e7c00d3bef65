// The view's animation: its definition and entry, and its 2752-byte save record; the names of
// animation files.
#include "engine/scene/wam_records.h"
#include "game2/core/data_file.h"
#include "game2/core/trace.h"
#include "game2/scenes/spw_anim.h"
#include "game2/script/le_bytes.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Offsets of the record.
constexpr std::size_t kRecFile = 0;
// The fields are packed without alignment. The file name fills bytes 0 to 255, the definition name
// has 32 bytes up to 288, and the single state byte pushes the 32-bit values to odd offsets, so
// they go through PutLe32 and GetLe32.
constexpr std::size_t kRecDefinition = 256;
constexpr std::size_t kRecState = 288;
constexpr std::size_t kRecNumber = 289;
constexpr std::size_t kRecView = 293;
constexpr std::size_t kRecPrevious = 297;
constexpr std::size_t kRecFps = 301;
constexpr std::size_t kRecFrame = 305;
constexpr std::size_t kRecFlags = 309;
// The flags end at 313, and byte 313 belongs to no field: it stays zero from the memset in
// WriteRecord.
constexpr std::size_t kRecClick = 314;
constexpr std::size_t kRecLegend = 315;
constexpr std::size_t kRecQueueCount = 316;
constexpr std::size_t kRecQueue = 320;
// The 2752-byte record has 2432 bytes from offset 320 on, exactly eight entries of 304.
constexpr std::size_t kRecQueueEntry = 304;
// Within a queue entry.
constexpr std::size_t kQueueFlags = 256;
constexpr std::size_t kQueueFrame = 260;
constexpr std::size_t kQueueFps = 264;
constexpr std::size_t kQueueDefinition = 268;
constexpr std::size_t kQueueNumber = 300;

// Copies at most field - 1 bytes and writes no terminator: the field must already be zeroed. A
// name of 300 characters in a 256-byte field keeps its first 255.
void PutText(std::uint8_t* p, const char* text, std::size_t field) {
    const std::size_t n = std::min(std::strlen(text), field - 1);
    std::memcpy(p, text, n);
}

bool Terminated(const std::uint8_t* p, std::size_t field) {
    return std::memchr(p, 0, field) != nullptr;
}

bool Opens(const MbString& path) {
    DataFile file;
    return file.Open(path.GetText(), DataFile::OpenRead);
}

} // namespace

void ViewSpwAnim::Unload() {
    SpwAnim::Unload();
    definition = nullptr;
    entry = nullptr;
    composedName[0] = '\0';
}

// The composed name is the three-digit "w" form, whether or not such a file exists; SpwFile_Find
// may settle on another. With either pointer null the name stays empty.
void ViewSpwAnim::Attach(objet_spw* def, animation* anim) {
    definition = def;
    entry = anim;
    composedName[0] = '\0';
    if (def != nullptr && anim != nullptr) {
        const MbString name = SpwFile_Name(def->prefix, static_cast<char>(anim->state & 0xFF), anim->number,
                                           anim->vueId, anim->previousVueId, true, 'w');
        std::snprintf(composedName, sizeof composedName, "%s", name.GetText());
    }
}

void ViewSpwAnim::SetQueuedDefinition(int i, const char* name, std::int32_t number) {
    if (i < 0 || i >= kSpwQueueSize)
        return;
    // The slot is emptied first, so nothing of a longer earlier name stays behind the new one.
    QueuedDefinition& q = queued_[static_cast<std::size_t>(i)];
    q = QueuedDefinition{};
    std::snprintf(q.name, sizeof q.name, "%s", name != nullptr ? name : "");
    q.number = number;
}

// Slot i describes queue_[i], and WriteRecord saves the two as one entry, so this shift has to go
// with the removal of the queue's first entry.
void ViewSpwAnim::ShiftQueuedDefinitions() {
    for (int i = 1; i < kSpwQueueSize; ++i)
        queued_[static_cast<std::size_t>(i - 1)] = queued_[static_cast<std::size_t>(i)];
    queued_[kSpwQueueSize - 1] = QueuedDefinition{};
}

// Without a definition and an entry the buffer is left untouched, not zeroed.
void ViewSpwAnim::WriteRecord(std::uint8_t* record) const {
    if (definition == nullptr || entry == nullptr)
        return;
    // Zeroing comes first: it supplies the terminators PutText leaves out and clears the queue
    // entries past the count.
    std::memset(record, 0, kSpwRecordSize);
    PutText(record + kRecFile, fileName_.GetText(), kSpwNameSize);
    PutText(record + kRecDefinition, definition->name, kSpwDefinitionNameSize);
    record[kRecState] = static_cast<std::uint8_t>(entry->state & 0xFF);
    PutLe32(record + kRecNumber, entry->number);
    PutLe32(record + kRecView, entry->vueId);
    PutLe32(record + kRecPrevious, entry->previousVueId);
    PutLe32(record + kRecFps, fps_);
    PutLe32(record + kRecFrame, frame_);
    PutLe32(record + kRecFlags, flags_);
    record[kRecClick] = clickEnabled ? 1 : 0;
    record[kRecLegend] = legendEnabled ? 1 : 0;
    PutLe32(record + kRecQueueCount, queueCount_);
    // queueCount_ must stay within the queue's size: a ninth entry would start at 320 + 8 x 304 =
    // 2752, the end of the record.
    for (int i = 0; i < queueCount_; ++i) {
        std::uint8_t* q = record + kRecQueue + static_cast<std::size_t>(i) * kRecQueueEntry;
        const SpwQueueEntry& e = queue_[static_cast<std::size_t>(i)];
        PutText(q, e.fileName, kSpwNameSize);
        PutLe32(q + kQueueFlags, e.flags);
        PutLe32(q + kQueueFrame, e.frame);
        PutLe32(q + kQueueFps, e.fps);
        const QueuedDefinition& d = queued_[static_cast<std::size_t>(i)];
        PutText(q + kQueueDefinition, d.name, kSpwDefinitionNameSize);
        PutLe32(q + kQueueNumber, d.number);
    }
}

// Gives the name of the first bad field, or null for a good record. Only the texts and the queue
// count are judged; RestoreRecord deals with odd fps and frame values itself.
const char* ViewSpwAnim::CheckRecord(const std::uint8_t* record) {
    if (record == nullptr)
        return "record";
    if (!Terminated(record + kRecFile, kSpwNameSize))
        return "file name";
    if (!Terminated(record + kRecDefinition, kSpwDefinitionNameSize))
        return "definition name";
    // The count is checked before the loop uses it to step through the entries.
    const std::int32_t count = GetLe32(record + kRecQueueCount);
    if (count < 0 || count > kSpwQueueSize)
        return "queue count";
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint8_t* q = record + kRecQueue + static_cast<std::size_t>(i) * kRecQueueEntry;
        if (!Terminated(q, kSpwNameSize))
            return "queued file name";
        if (!Terminated(q + kQueueDefinition, kSpwDefinitionNameSize))
            return "queued definition name";
    }
    return nullptr;
}

// The definition name, state, number and view ids are not applied here: definition and entry have
// to be set through Attach.
bool ViewSpwAnim::RestoreRecord(const std::uint8_t* record) {
    // The check precedes any assignment, so a refused record leaves the animation as it was.
    if (const char* field = CheckRecord(record)) {
        Trace("Warning: animation record refused: %s\n", field);
        return false;
    }
    fileName_ = MbString(reinterpret_cast<const char*>(record + kRecFile));
    const std::int32_t fps = GetLe32(record + kRecFps);
    // A rate outside 1 to 1000, such as 0, gives the default.
    fps_ = fps >= 1 && fps <= 1000 ? fps : kSpwDefaultFps;
    flags_ = GetLe32(record + kRecFlags);
    // The frame is judged against frameCount_, which the record does not hold, so the bank must be
    // loaded before. For 20 frames, a saved -1 shows frame 19, or 0 in reverse, and a saved 25
    // restarts at 0, or 19 in reverse.
    const std::int32_t frame = GetLe32(record + kRecFrame);
    if (frame == -1 && frameCount_ > 0) {
        // It had ended: it stays ended, and a layer that keeps it shows the frame it ended on.
        frame_ = -1;
        shownFrame_ = (flags_ & kSpwReverse) ? 0 : frameCount_ - 1;
    } else {
        // Any other frame outside the bank starts as a new animation does.
        if (frame >= 0 && frame < frameCount_)
            frame_ = frame;
        else if (frameCount_ > 0)
            frame_ = (flags_ & kSpwReverse) ? frameCount_ - 1 : 0;
        shownFrame_ = frame_;
    }
    startTime_ = -1;
    clickEnabled = record[kRecClick] != 0;
    legendEnabled = record[kRecLegend] != 0;
    queueCount_ = GetLe32(record + kRecQueueCount);
    // Both arrays are emptied so that slots past the restored count keep nothing of the earlier
    // queue.
    queue_ = {};
    queued_ = {};
    for (std::int32_t i = 0; i < queueCount_; ++i) {
        const std::uint8_t* q = record + kRecQueue + static_cast<std::size_t>(i) * kRecQueueEntry;
        SpwQueueEntry& e = queue_[static_cast<std::size_t>(i)];
        std::memcpy(e.fileName, q, kSpwNameSize);
        e.flags = GetLe32(q + kQueueFlags);
        e.frame = GetLe32(q + kQueueFrame);
        e.fps = GetLe32(q + kQueueFps);
        SetQueuedDefinition(i, reinterpret_cast<const char*>(q + kQueueDefinition),
                            GetLe32(q + kQueueNumber));
    }
    return true;
}

// With prefix "AB", state 'c', number 1, view 12 and previous view 3, the three-digit form ending
// in 'w' is "ABc1012003.spw" and the two-digit form ending in 'z' is "ABc11203.spz".
MbString SpwFile_Name(const char* prefix, char state, std::int32_t number, std::int32_t view,
                      std::int32_t previousView, bool threeDigits, char last) {
    char name[96];
    std::snprintf(name, sizeof name, threeDigits ? "%s%c%d%03d%03d.sp%c" : "%s%c%d%02d%02d.sp%c", prefix,
                  state, number, view, previousView, last);
    return MbString("Data\\Spw").JoinPath(name);
}

namespace {

// The names an entry's bank may have, in the order they are looked for.
std::vector<MbString> SpwFile_Candidates(const objet_spw& definition, const animation& entry) {
    const char state = static_cast<char>(entry.state & 0xFF);
    std::vector<MbString> names;
    // Two-digit names come before three-digit ones, and within each "spz" before "spw";
    // SpwFile_Find takes the first that opens.
    for (const bool three : {false, true})
        for (const char last : {'z', 'w'})
            names.push_back(SpwFile_Name(definition.prefix, state, entry.number, entry.vueId,
                                         entry.previousVueId, three, last));
    return names;
}

} // namespace

MbString SpwFile_Find(const objet_spw& definition, const animation& entry) {
    for (const MbString& path : SpwFile_Candidates(definition, entry))
        if (Opens(path))
            return path;
    return MbString();
}

std::string SpwFile_NotThere(const objet_spw& definition, const animation& entry) {
    const std::vector<MbString> names = SpwFile_Candidates(definition, entry);
    std::string text = "none of its banks ";
    // The separators give "A, B, C or D".
    for (std::size_t i = 0; i < names.size(); ++i)
        text += std::string(i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i].GetText();
    return text + " is there";
}

MbString SpwFile_Resolve(const char* path) {
    const std::string whole = path != nullptr ? path : "";
    const std::size_t slash = whole.rfind('\\');
    const std::size_t baseStart = slash == std::string::npos ? 0 : slash + 1;
    // The search starts at the base name, so a dot in a folder name is not taken for the
    // extension.
    const std::size_t dot = whole.find('.', baseStart);
    const std::string folder = whole.substr(0, baseStart);
    const std::string base =
        whole.substr(baseStart, dot == std::string::npos ? std::string::npos : dot - baseStart);
    const std::string extension = dot == std::string::npos ? "" : whole.substr(dot);
    // The two-digit form is tried first: a ten-character base loses the first digit of each view
    // number, "ABc1012003" becoming "ABc11203". A base of another length is tried as it stands.
    std::string first = base;
    if (base.size() == 10)
        first = base.substr(0, 4) + base.substr(5, 2) + base.substr(8, 2);
    if (Opens(MbString((folder + first + extension).c_str())))
        return MbString((folder + first + extension).c_str());
    // Then the three-digit form: an eight-character base gains a zero before each view number,
    // "ABc11203" becoming "ABc1012003". A ten-character base is now tried as given.
    std::string second = base;
    if (base.size() == 8)
        second = base.substr(0, 4) + "0" + base.substr(4, 2) + "0" + base.substr(6, 2);
    if (Opens(MbString((folder + second + extension).c_str())))
        return MbString((folder + second + extension).c_str());
    return MbString();
}
