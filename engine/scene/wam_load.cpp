// The scene-file reader. A first pass walks the chunks and sizes the block the records need; the second
// walks them again and builds the records in that block, never past it.
#include "engine/base/file.h"
#include "engine/base/memory.h"
#include "engine/base/report.h"
#include "engine/scene/decimal.h"
#include "engine/scene/wam.h"
#include "engine/scene/wam_report.h"
#include "engine/scene/zone_points.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

namespace {

char g_header[kWamHeaderSize];
void* g_block = nullptr;

// The largest payload any record reads: the 1052-byte scene header block.
constexpr std::uint32_t kLargestPayload = 1052;

std::int32_t Int32(const std::uint8_t* p) {
    const std::uint32_t v = static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                            static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
    return static_cast<std::int32_t>(v);
}
std::uint32_t UInt32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(Int32(p));
}
float Float32(const std::uint8_t* p) {
    const std::uint32_t bits = UInt32(p);
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}
// A name field of n bytes; the record's field has room for n + 1 and so is always terminated.
void Name(char* out, const std::uint8_t* p, int n) {
    std::memcpy(out, p, static_cast<std::size_t>(n));
    out[n] = '\0';
}

// The memory a record of that tag takes in the block; 0 for chunks that build none.
std::size_t RecordSize(std::uint32_t tag) {
    switch (tag) {
    case kWamTagLieu:
        return sizeof(lieu);
    case kWamTagVue:
        return sizeof(vue);
    case kWamTagDestination:
        return sizeof(destination);
    case kWamTagZclic:
        return sizeof(zclic);
    case kWamTagBruitage:
        return sizeof(bruitage);
    case kWamTagLien:
        return sizeof(lien);
    case kWamTagSon:
        return sizeof(son);
    case kWamTagPointZclic:
        return sizeof(point_zclic);
    case kWamTagObjetSpw:
        return sizeof(objet_spw);
    case kWamTagAnimation:
        return sizeof(animation);
    case kWamTagIdSpf:
        return sizeof(id_spf);
    default:
        return 0;
    }
}

std::string Hex(std::uint32_t value) {
    char text[9];
    std::snprintf(text, sizeof text, "%08X", value);
    return text;
}

struct Chunk {
    std::uint32_t tag = 0;
    std::uint32_t size = 0;
    std::uint32_t offset = 0; // of its tag in the file
    int index = 0;            // 0 for the first chunk after the header
};

// Reads an open file at any position through a window of its bytes, so that a walk over many small
// chunks costs a few system reads.
class FileWindow {
public:
    explicit FileWindow(TolFileHandle file) : file_(file) {}

    // Reads count bytes at position; false when the file holds fewer.
    bool ReadAt(std::int64_t position, std::uint8_t* buffer, std::uint32_t count) {
        if (count > sizeof bytes_)
            return ReadFile(position, buffer, count) == count;
        if (position < start_ || position + count > start_ + length_) {
            start_ = position;
            length_ = ReadFile(position, bytes_, sizeof bytes_);
            if (count > length_)
                return false;
        }
        std::memcpy(buffer, bytes_ + (position - start_), count);
        return true;
    }

private:
    std::uint32_t ReadFile(std::int64_t position, std::uint8_t* buffer, std::uint32_t count) {
        if (position > INT32_MAX || TolFile_Seek(file_, static_cast<std::int32_t>(position), 0))
            return 0;
        return TolFile_Read(file_, buffer, count);
    }

    TolFileHandle file_;
    std::uint8_t bytes_[16384];
    std::int64_t start_ = 0;
    std::uint32_t length_ = 0;
};

// Walks the chunks of an open file: each begins at the previous one's start plus its declared size.
// The walk ends at an end chunk, at the end of the file, at a chunk header cut short, and at a chunk
// whose size runs past the end of the file.
class ChunkWalk {
public:
    ChunkWalk(TolFileHandle file, std::string_view path, bool report, bool reportStrays = false)
        : window_(file), path_(path), report_(report), reportStrays_(report && reportStrays),
          left_(static_cast<std::int64_t>(TolFile_GetSize(file)) - kWamHeaderSize) {}

    bool Next(Chunk& chunk) {
        if (ended_)
            return false;
        if (left_ <= 0) {
            // The writer always closes a file with the end chunk: a file that stops at a chunk's end
            // without it was cut there, and the records past the cut are lost.
            if (reportStrays_ && index_ > 0)
                Report("the file ends without its end chunk");
            return End();
        }
        std::uint8_t head[kWamChunkHeaderSize];
        if (left_ < kWamChunkHeaderSize || !window_.ReadAt(position_, head, sizeof head)) {
            Report("truncated chunk header");
            return End();
        }
        left_ -= kWamChunkHeaderSize;
        chunk.tag = UInt32(head);
        chunk.size = UInt32(head + 4);
        chunk.offset = static_cast<std::uint32_t>(position_);
        chunk.index = index_;
        if (chunk.tag == kWamTagEnd) {
            // One changed bit turns a record's tag into the end tag: the records after it would be lost
            // without a word.
            if (const std::int64_t after = left_ - chunk.size; after > 0 && reportStrays_)
                ReportStray(std::to_string(after) + " bytes after the end chunk are not read");
            return End();
        }
        if (chunk.size > left_) {
            Report("size " + std::to_string(chunk.size) + " runs past the end of the file");
            return End();
        }
        if (reportStrays_ && (chunk.tag < kWamTagEnd || chunk.tag > kWamTagPathLast))
            ReportStray("unknown tag 0x" + Hex(chunk.tag) + " skipped");
        left_ -= chunk.size;
        position_ += kWamChunkHeaderSize + static_cast<std::int64_t>(chunk.size);
        ++index_;
        return true;
    }

    // Reads up to count bytes of the chunk's payload into buffer, zero-filling what the chunk lacks.
    void Payload(const Chunk& chunk, std::uint8_t* buffer, std::uint32_t count) {
        std::memset(buffer, 0, count);
        const std::uint32_t wanted = std::min(count, chunk.size);
        if (wanted > 0)
            window_.ReadAt(std::int64_t{chunk.offset} + kWamChunkHeaderSize, buffer, wanted);
    }

    // The text that places a report: the file, the chunk and its offset.
    std::string Where() const {
        return path_ + ", chunk " + std::to_string(index_) + " at offset " + std::to_string(position_);
    }
    std::string Where(const Chunk& chunk) const {
        return path_ + ", chunk " + std::to_string(chunk.index) + " at offset " +
               std::to_string(chunk.offset);
    }

private:
    bool End() {
        ended_ = true;
        return false;
    }
    void Report(const std::string& what) const {
        if (report_)
            wam_warning("wam_load_game(%s): %s", Where().c_str(), what.c_str());
    }
    void ReportStray(const std::string& what) const {
        wam_stray_warning("wam_load_game(%s): %s", Where().c_str(), what.c_str());
    }

    FileWindow window_;
    std::string path_;
    bool report_;
    bool reportStrays_;
    std::int64_t left_;
    std::int64_t position_ = kWamHeaderSize;
    int index_ = 0;
    bool ended_ = false;
};

// The second pass's records, laid out one after another in the block.
class BlockCursor {
public:
    BlockCursor(void* block, std::size_t size)
        : next_(static_cast<unsigned char*>(block)), end_(static_cast<unsigned char*>(block) + size) {}

    template <class T> T* Place() {
        if (static_cast<std::size_t>(end_ - next_) < sizeof(T))
            return nullptr;
        T* record = new (next_) T{};
        next_ += sizeof(T);
        return record;
    }
    unsigned char* Next() const { return next_; }

private:
    unsigned char* next_;
    unsigned char* end_;
};

// The records last read of each kind: the parents of the records that follow.
struct Parents {
    lieu* place = nullptr;
    vue* view = nullptr;
    destination* exit = nullptr;
    zclic* zone = nullptr;
    objet_spw* object = nullptr;
};

class SecondPass {
public:
    SecondPass(ChunkWalk& walk, BlockCursor& cursor, const WamReaderRules& rules)
        : walk_(walk), cursor_(cursor), rules_(rules) {}

    // Builds the record of the chunk; false when the block has no room left for it.
    bool Read(const Chunk& chunk) {
        chunk_ = chunk;
        switch (chunk.tag) {
        case kWamTagLieu:
            return wam_read_new_lieuADR();
        case kWamTagVue:
            return wam_read_new_vueADR();
        case kWamTagDestination:
            return wam_read_new_destinationADR();
        case kWamTagZclic:
            return wam_read_new_zclicADR();
        case kWamTagBruitage:
            return wam_read_new_bruitageADR();
        case kWamTagLien:
            return wam_read_new_lienADR();
        case kWamTagSon:
            return wam_read_new_sonADR();
        case kWamTagExtra:
            wam_read_extra();
            return true;
        case kWamTagPointZclic:
            return wam_read_new_point_zclicADR();
        case kWamTagObjetSpw:
            return wam_read_new_objet_spwADR();
        case kWamTagAnimation:
            return wam_read_new_animationADR();
        case kWamTagIdSpf:
            return wam_read_new_id_spfADR();
        // The path overrides (wam_read_path_warp, wam_read_path_hnm, wam_read_path_vue, wam_read_path_snd,
        // wam_read_path_scenar, wam_read_path_spw, wam_read_path_spf) are skipped, as are unknown tags.
        default:
            return true;
        }
    }

private:
    // The payload, up to count bytes; a reader with one layout reports any other size first.
    const std::uint8_t* Payload(std::uint32_t count) {
        walk_.Payload(chunk_, payload_, count);
        return payload_;
    }
    void CheckSize(const char* reader, std::uint32_t expected) {
        if (chunk_.size != expected)
            SizeError(reader);
    }
    void SizeError(const char* reader) {
        wam_warning("%s(): err taille_info %u (%s)", reader, chunk_.size, walk_.Where(chunk_).c_str());
    }

    bool wam_read_new_lieuADR() {
        lieu* r = cursor_.Place<lieu>();
        if (r == nullptr)
            return false;
        CheckSize("wam_read_new_lieuADR", 20);
        const std::uint8_t* p = Payload(20);
        Name(r->name, p, kWamNameSize);
        r->id = Int32(p + 16);
        wam_add_lieu(&wam_Root, r);
        parents_.place = r;
        return true;
    }

    bool wam_read_new_vueADR() {
        vue* r = cursor_.Place<vue>();
        if (r == nullptr)
            return false;
        const bool full = chunk_.size == 32;
        const bool shortForm = chunk_.size == 28 && rules_.shortVueForm;
        if (full || shortForm) {
            const std::uint8_t* p = Payload(chunk_.size);
            Name(r->name, p, kWamNameSize);
            r->id = Int32(p + 16);
            if (full) {
                for (int i = 0; i < 3; ++i)
                    r->further[i] = Int32(p + 20 + 4 * i);
            } else {
                r->further[1] = Int32(p + 20);
                r->further[2] = Int32(p + 24);
            }
        } else {
            SizeError("wam_read_new_vueADR");
            if (!rules_.shortVueForm) {
                // The game that knows only the 32-byte form reads that layout whatever the size.
                const std::uint8_t* p = Payload(32);
                Name(r->name, p, kWamNameSize);
                r->id = Int32(p + 16);
                for (int i = 0; i < 3; ++i)
                    r->further[i] = Int32(p + 20 + 4 * i);
            }
        }
        wam_add_vue(parents_.place, r);
        parents_.view = r;
        return true;
    }

    bool wam_read_new_destinationADR() {
        destination* r = cursor_.Place<destination>();
        if (r == nullptr)
            return false;
        CheckSize("wam_read_new_destinationADR", 44);
        const std::uint8_t* p = Payload(44);
        Name(r->video, p, kWamNameSize);
        r->targetVueId = Int32(p + 16);
        r->kept = Int32(p + 20);
        r->aimFlag = Int32(p + 24);
        r->turnYaw = Float32(p + 28);
        r->turnPitch = Float32(p + 32);
        r->arrivalYaw = Float32(p + 36);
        r->arrivalPitch = Float32(p + 40);
        wam_add_destination(parents_.view, r);
        parents_.exit = r;
        return true;
    }

    bool wam_read_new_zclicADR() {
        zclic* r = cursor_.Place<zclic>();
        if (r == nullptr)
            return false;
        const std::uint8_t* p = Payload(40);
        r->type = Int32(p);
        r->id = Int32(p + 4);
        if (chunk_.size == 40)
            Name(r->name, p + 8, kWamLongNameSize);
        wam_add_zclic(parents_.view, r);
        parents_.zone = r;
        return true;
    }

    bool wam_read_new_bruitageADR() {
        bruitage* r = cursor_.Place<bruitage>();
        if (r == nullptr)
            return false;
        CheckSize("wam_read_new_bruitageADR", 16);
        const std::uint8_t* p = Payload(16);
        r->sonId = Int32(p);
        r->p0 = Float32(p + 4);
        r->p1 = Float32(p + 8);
        r->p2 = Float32(p + 12);
        wam_add_bruitage(parents_.view, r);
        return true;
    }

    bool wam_read_new_lienADR() {
        lien* r = cursor_.Place<lien>();
        if (r == nullptr)
            return false;
        CheckSize("wam_read_new_lienADR", 28);
        const std::uint8_t* p = Payload(28);
        r->kept = Int32(p);
        r->fromVueId = Int32(p + 4);
        r->targetVueId = Int32(p + 8);
        Name(r->scene, p + 12, kWamNameSize);
        wam_add_lien(parents_.place, r);
        return true;
    }

    bool wam_read_new_sonADR() {
        son* r = cursor_.Place<son>();
        if (r == nullptr)
            return false;
        const std::uint8_t* p = Payload(132);
        r->id = Int32(p);
        Name(r->name, p + 4, kWamNameSize);
        TolSoundSource& place = r->placement;
        place.x = Float32(p + 20);
        place.y = Float32(p + 24);
        place.z = Float32(p + 28);
        place.scale = Float32(p + 32);
        place.level1 = Int32(p + 36);
        place.level2 = Int32(p + 40);
        place.copied = Int32(p + 44);
        r->kept[0] = Int32(p + 48);
        r->kept[1] = Int32(p + 52);
        std::memcpy(r->chance, p + 56, kWamWavCount);
        for (int i = 0; i < kWamWavCount; ++i)
            Name(r->wav[i], p + 60 + kWamNameSize * i, kWamNameSize);
        if (chunk_.size == 132) {
            r->extra[0] = Int32(p + 124);
            r->extra[1] = Int32(p + 128);
        }
        wam_add_son(&wam_Root, r);
        return true;
    }

    void wam_read_extra() {
        // The four texts of the long form are not kept.
        std::uint32_t values;
        if (chunk_.size == 1052)
            values = 4 * kWamPathSize;
        else if (chunk_.size == 12)
            values = 0;
        else
            return;
        const std::uint8_t* p = Payload(chunk_.size);
        std::memcpy(wam_Root.extra1, p + values, 6);
        std::memcpy(wam_Root.extra2, p + values + 6, 6);
    }

    bool wam_read_new_point_zclicADR() {
        point_zclic* r = cursor_.Place<point_zclic>();
        if (r == nullptr)
            return false;
        CheckSize("wam_read_new_point_zclicADR", 12);
        const std::uint8_t* p = Payload(12);
        r->x = Float32(p);
        r->y = Float32(p + 4);
        r->z = Float32(p + 8);
        z3d_add_point(parents_.zone, r);
        return true;
    }

    bool wam_read_new_objet_spwADR() {
        objet_spw* r = cursor_.Place<objet_spw>();
        if (r == nullptr)
            return false;
        const std::uint8_t* p = Payload(60);
        Name(r->name, p, kWamNameSize);
        Name(r->prefix, p + 16, kWamPrefixSize);
        r->defNameId = Int32(p + 20);
        switch (chunk_.size) {
        case 28:
            r->kind = Int32(p + 24);
            break;
        case 44:
            Name(r->objectName, p + 24, kWamNameSize);
            r->kind = Int32(p + 40);
            break;
        case 60:
            Name(r->objectName, p + 24, kWamLongNameSize);
            r->kind = Int32(p + 56);
            break;
        default:
            break;
        }
        wam_add_objet_spw(&wam_Root, r);
        parents_.object = r;
        return true;
    }

    bool wam_read_new_animationADR() {
        animation* r = cursor_.Place<animation>();
        if (r == nullptr)
            return false;
        const std::uint8_t* p = Payload(48);
        r->state = Int32(p);
        r->number = Int32(p + 4);
        r->vueId = Int32(p + 8);
        r->previousVueId = Int32(p + 12);
        r->kept = Int32(p + 16);
        r->pause = Int32(p + 20);
        r->clickValue = Int32(p + 24);
        Name(r->nextAnimation, p + 28, kWamPrefixSize);
        if (chunk_.size == 40 || chunk_.size == 48) {
            r->startFrame = Int32(p + 32);
            r->endValue = Int32(p + 36);
        }
        if (chunk_.size == 48) {
            r->initialState = Int32(p + 40);
            r->animatedFlag = Int32(p + 44);
        }
        wam_add_animation(parents_.object, r);
        return true;
    }

    bool wam_read_new_id_spfADR() {
        id_spf* r = cursor_.Place<id_spf>();
        if (r == nullptr)
            return false;
        CheckSize("wam_read_new_id_spfADR", 32);
        const std::uint8_t* p = Payload(32);
        Name(r->name, p, kWamLongNameSize);
        wam_add_id_spf(parents_.exit, r);
        return true;
    }

    ChunkWalk& walk_;
    BlockCursor& cursor_;
    const WamReaderRules& rules_;
    Parents parents_;
    Chunk chunk_;
    std::uint8_t payload_[kLargestPayload];
};

// A file opened for reading, closed at the end of the scope.
class ScopedFile {
public:
    explicit ScopedFile(std::string_view path) : file_(TolFile_Open(path, kTolFileRead)) {}
    ~ScopedFile() {
        if (file_ != nullptr)
            TolFile_Close(file_);
    }
    ScopedFile(const ScopedFile&) = delete;
    ScopedFile& operator=(const ScopedFile&) = delete;
    TolFileHandle Get() const { return file_; }

private:
    TolFileHandle file_;
};

} // namespace

int wam_compute_size(std::string_view path) {
    ScopedFile file(path);
    if (file.Get() == nullptr || !TolFile_WithinLimit(file.Get(), platform::bounds::kSceneFile))
        return 0;
    ChunkWalk walk(file.Get(), path, false);
    std::int64_t total = 0;
    for (Chunk chunk; walk.Next(chunk);)
        total += static_cast<std::int64_t>(RecordSize(chunk.tag));
    // Empty chunks ask for many times the file's size: a total beyond an int is cut, and the second
    // pass stops where the block ends.
    return static_cast<int>(std::min<std::int64_t>(total, INT_MAX));
}

bool wam_has_vue(std::string_view path, std::int32_t vueId) {
    ScopedFile file(path);
    // One past any scene file is not walked through: its bound's warning names it.
    if (file.Get() == nullptr || !TolFile_WithinLimit(file.Get(), platform::bounds::kSceneFile))
        return false;
    ChunkWalk walk(file.Get(), path, false);
    for (Chunk chunk; walk.Next(chunk);) {
        if (chunk.tag != kWamTagVue)
            continue;
        // Both forms of the record keep the id after the 16-byte name.
        std::uint8_t head[20];
        walk.Payload(chunk, head, sizeof head);
        if (Int32(head + 16) == vueId)
            return true;
    }
    return false;
}

void wam_free_game() {
    if (g_block != nullptr) {
        mem_free(g_block, kWamBlockTag);
        g_block = nullptr;
    }
    wam_Root = wam_root{};
}

bool wam_load_game(std::string_view path) {
    return wam_load_game(path, wam_first_game_rules());
}

bool wam_load_game(std::string_view path, const WamReaderRules& rules) {
    WamRulesScope reports(rules);
    const std::string name(path);

    const int total = wam_compute_size(path);
    if (total <= 0)
        return false;
    // Short chunks of large records could ask for many times the file: the records are bounded as well.
    if (static_cast<std::uint64_t>(total) > platform::bounds::kSceneFile.bytes) {
        const std::string without = platform::WithoutIt(platform::bounds::kSceneFile);
        if (TolDebug_FirstDamageOf(name + "\nrecords\n" + without))
            TolDebug_OwnWarning(
                "%s asks for %d bytes of records, more than the %llu bytes a scene file can use: %s",
                name.c_str(), total, static_cast<unsigned long long>(platform::bounds::kSceneFile.bytes),
                without.c_str());
        return false;
    }
    wam_free_game();
    g_block = mem_calloc(static_cast<std::size_t>(total), kWamBlockTag);
    if (g_block == nullptr)
        return false;

    ScopedFile file(path);
    if (file.Get() == nullptr) {
        wam_warning("Lecture Wam impossible : Quit (%s)", name.c_str());
        return false;
    }
    std::memset(g_header, 0, sizeof g_header);
    TolFile_Read(file.Get(), g_header, sizeof g_header);

    ChunkWalk walk(file.Get(), path, true, rules.reportStrayChunks);
    BlockCursor cursor(g_block, static_cast<std::size_t>(total));
    SecondPass pass(walk, cursor, rules);
    for (Chunk chunk; walk.Next(chunk);)
        if (!pass.Read(chunk)) {
            wam_warning("wam_load_game(%s): more records than the first pass counted",
                        walk.Where(chunk).c_str());
            break;
        }

    if (cursor.Next() - static_cast<unsigned char*>(g_block) != total)
        wam_warning("%s (%s)", rules.badTotalText, name.c_str());

    if (rules.checkVersion) {
        const int version = wam_get_file_version();
        if (version < kWamCodeVersion)
            wam_warning("wam_load_game(%s): Version de fichier .WAM(%d) inferieure à celle de wam(%d)",
                        name.c_str(), version, kWamCodeVersion);
        else if (version > kWamCodeVersion)
            wam_warning("wam_load_game(%s): Version de fichier .WAM(%d) superieure à celle de wam(%d)",
                        name.c_str(), version, kWamCodeVersion);
    }
    return true;
}

int wam_get_file_version() {
    // The header is text that need not be terminated within its 32 bytes.
    const char* begin = g_header;
    const char* end = g_header + kWamHeaderSize;
    const char* textEnd = std::find(begin, end, '\0');
    const long long major = ParseDecimal(begin + 5, end);
    const char* dot = std::find(begin, textEnd, '.');
    const long long minor = dot != textEnd ? ParseDecimal(dot + 1, end) : 0;
    return static_cast<int>(std::clamp<long long>(major * 100 + minor, INT_MIN, INT_MAX));
}
