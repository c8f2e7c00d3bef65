/*
 * Loads bitmap fonts from .vkf files and measures, wraps and draws text with them on 16-bit
 * surfaces. A character code becomes a glyph number through the intervals of the font's type, and
 * the glyph number finds its record through a table of file offsets. Text is first laid out into
 * parallel arrays of glyphs, advances, links and byte positions; measuring, line breaking and
 * drawing then work on those arrays, so each layout replaces the one before it. Glyph pixels come
 * from one of three sources, chosen at load: the whole file in memory, a cache of glyphs, or a
 * read per glyph.
 */
#include "game2/core/bitmap_font.h"

#include "engine/3d/surface.h"
#include "game2/core/data_file.h"
#include "game2/core/trace.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <string>

using Velkgen::CSurface;

// LoadGameFonts puts font01.vkf in element 0 and so on up to font06.vkf in element 5.
BitmapFont GameFonts[6];

namespace {

// The result is signed because glyph offsets and sizes may be negative: the bytes ff fe give -2.
std::int16_t BigEndian16(const std::uint8_t* p) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>((p[0] << 8) | p[1]));
}

// The file's 32-bit words are big-endian: this read stands for SwapBytes32.
std::int32_t BigEndian32(const std::uint8_t* p) {
    return static_cast<std::int32_t>((std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) |
                                     (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]});
}

// The colour in the surface's format: each component's top bits at its mask.
std::uint16_t SurfacePixel(const CSurface& surface, std::int32_t red, std::int32_t green, std::int32_t blue) {
    // A component is cut to 8 bits, loses its low bits and moves to its mask. With a five-bit red
    // mask 0xf800, red 200 becomes 200 >> 3 = 25, then 25 << 11 = 0xc800.
    const auto part = [](std::uint32_t mask, std::int32_t component) -> std::uint32_t {
        const std::uint32_t bits = Velkgen::MaskWidth(mask);
        // An absent mask, or one wider than 8 bits, contributes nothing; the shift by 8 - bits
        // below would be negative for the wider one.
        if (bits == 0 || bits > 8)
            return 0;
        return ((static_cast<std::uint32_t>(component) & 0xff) >> (8 - bits)) << Velkgen::MaskShift(mask);
    };
    return static_cast<std::uint16_t>(part(surface.format.redMask, red) |
                                      part(surface.format.greenMask, green) |
                                      part(surface.format.blueMask, blue));
}

// Only 16-bit surfaces with their pixels addressable take glyphs.
bool Drawable(const CSurface& surface) {
    return surface.BytesPerPixel() == 2 && surface.pixels != nullptr;
}

} // namespace

BitmapFont::~BitmapFont() {
    Unload();
}

// Starts a new interval list and fixes how many entries it must get: AddInterval refuses more than
// n, and CountGlyphs gives 0 unless exactly n were added.
bool BitmapFont::SetIntervalCount(std::int32_t n) {
    if (n <= 0) {
        Trace("Aucune zone \xe0 d\xe9"
              "finir.\n");
        return false;
    }
    intervals_.clear();
    intervals_.reserve(static_cast<std::size_t>(n));
    intervalCapacity_ = n;
    return true;
}

bool BitmapFont::AddInterval(std::int32_t first, std::int32_t last, std::int32_t bytesPerCode) {
    if (intervalCapacity_ == 0) {
        Trace("M\xe9moire non allou\xe9"
              "e\n");
        return false;
    }
    if (static_cast<std::int32_t>(intervals_.size()) >= intervalCapacity_) {
        Trace("Trop de zones \xe0 d\xe9"
              "finir\n");
        return false;
    }
    // Both ends belong to the interval, hence the + 1: 32 to 255 counts 224 codes. The highest end
    // used, 255 * 256 + 255 = 65535, just fits the 16-bit fields.
    intervals_.push_back({bytesPerCode, static_cast<std::uint16_t>(first), static_cast<std::uint16_t>(last),
                          last - first + 1});
    return true;
}

// The sum of the interval sizes is the number of glyph records the font is expected to hold, and
// Load sizes the offset table with it. An empty or half-filled list counts as 0.
std::int32_t BitmapFont::CountGlyphs() const {
    if (intervals_.empty()) {
        Trace("Pas d'intervale d\xe9"
              "finie\n");
        return 0;
    }
    if (static_cast<std::int32_t>(intervals_.size()) != intervalCapacity_) {
        Trace("D\xe9"
              "finition des intervales \xe9ronn\xe9"
              "e\n");
        return 0;
    }
    std::int32_t count = 0;
    for (const Interval& interval : intervals_)
        count += interval.count;
    return count;
}

// The order of the intervals is the order of the glyphs in the file, since IntervalGlyph numbers
// them by adding up the sizes of the intervals before. Changing the order or a bound here shifts
// all later glyphs.
bool BitmapFont::BuildIntervals(std::int32_t type) {
    intervals_.clear();
    intervalCapacity_ = 0;
    switch (type) {
    case European:
        Trace("Caract\xe8res Europ\xe9"
              "ens\n");
        return SetIntervalCount(1) && AddInterval(32, 255, 1);
    case Japanese:
        Trace("Caract\xe8res Japonais\n");
        // 66 is the two one-byte intervals plus 64 lead bytes, 128 to 159 and 224 to 255. The lead
        // bytes left out, 160 to 223, are the one-byte codes of the second interval. Each lead
        // byte brings 192 codes, so the font has 96 + 64 + 64 * 192 = 12448 glyphs.
        if (!SetIntervalCount(66) || !AddInterval(32, 127, 1) || !AddInterval(160, 223, 1))
            return false;
        for (std::int32_t lead = 128; lead <= 255; ++lead)
            if ((lead <= 159 || lead >= 224) && !AddInterval(lead * 256 + 64, lead * 256 + 255, 2))
                return false;
        return true;
    case ChineseKorean:
        Trace("Caract\xe8res Chinois (Taiwan / Cor\xe9"
              "e)\n");
        // One one-byte interval and 128 lead bytes make 129. That is 96 + 128 * 192 = 24672
        // glyphs, which still fits the 16-bit glyph numbers of the layout and the cache.
        if (!SetIntervalCount(129) || !AddInterval(32, 127, 1))
            return false;
        for (std::int32_t lead = 128; lead <= 255; ++lead)
            if (!AddInterval(lead * 256 + 64, lead * 256 + 255, 2))
                return false;
        return true;
    // This type defines no intervals, so Load gives it an empty offset table and no code finds a
    // glyph.
    case OtherType:
        Trace("Autre type de caract\xe8res\n");
        return true;
    default:
        Trace("Type de caract\xe8res inconnus\n");
        return false;
    }
}

// Answers from the table Load filled with IntervalCodeLength, so reading text does not search the
// intervals per character. The value is -1 for a byte that starts no code, such as a line feed.
std::int32_t BitmapFont::CodeLength(unsigned char first) const {
    return byteLengths_[first];
}

// Tells from the first byte alone how long a code is. A two-byte interval lies within one lead
// byte, so comparing with the high byte of its ends is enough: 0x8140 to 0x81ff matches the byte
// 0x81.
std::int32_t BitmapFont::IntervalCodeLength(unsigned char first) const {
    for (const Interval& interval : intervals_) {
        if (interval.bytesPerCode == 1 && first >= interval.first && first <= interval.last)
            return 1;
        if (interval.bytesPerCode == 2 && first >= (interval.first >> 8) && first <= (interval.last >> 8))
            return 2;
    }
    return -1;
}

// A lead byte at the very end of the text pairs with the terminating zero. The trail byte 0 is
// below 64, so such a code has no glyph and the layout steps over the lead byte alone.
std::int32_t BitmapFont::ReadCode(const char* text, std::int32_t& length) const {
    const auto first = static_cast<unsigned char>(text[0]);
    length = CodeLength(first);
    if (length == 2)
        return first * 256 + static_cast<unsigned char>(text[1]);
    return first;
}

// One-byte codes use the table filled at load; two-byte codes search the intervals. Load must
// therefore fill singleByteGlyphs_ before this is first called.
std::int32_t BitmapFont::CodeToGlyph(std::int32_t code) const {
    if (code == 10)
        return LineFeedGlyph;
    if (code >= 0 && code < 256)
        return singleByteGlyphs_[code];
    return IntervalGlyph(code);
}

// Adds up the sizes of the intervals before the one that holds the code. In a Japanese font 0x8140
// comes after 96 + 64 one-byte glyphs and the 192 of lead byte 0x80, so it is glyph 352.
std::int32_t BitmapFont::IntervalGlyph(std::int32_t code) const {
    if (code == 10)
        return LineFeedGlyph;
    std::int32_t base = 0;
    for (const Interval& interval : intervals_) {
        // Keeps a lone byte from matching a two-byte interval, and a two-byte code from matching a
        // one-byte one.
        const bool width = interval.bytesPerCode == 1 ? code < 256 : code >= 256;
        if (width && code >= interval.first && code <= interval.last)
            return base + code - interval.first;
        base += interval.count;
    }
    return NoGlyph;
}

// Goes on after a failed test so that the trace names each fault at once. Load must have set
// subtype_ and depth_ from header bytes 8 and 9 beforehand; the version is the 16-bit word at byte
// 10.
bool BitmapFont::CheckHeader(const std::uint8_t* header) const {
    bool sound = true;
    if (std::memcmp(header, "ZEZOVUVI", 8) != 0) {
        Trace("Signature du fichier font incorrect\n");
        sound = false;
    }
    if (subtype_ == 0 || subtype_ == 2) {
        if ((subtype_ == 0 && depth_ != 1) || (subtype_ == 2 && (depth_ < 0 || depth_ > 2))) {
            Trace("Soustype de font inconnu\n");
            sound = false;
        }
    } else {
        Trace("Type de font inconnu\n");
        sound = false;
    }
    if (BigEndian16(header + 10) != 1) {
        Trace("Version de la font non reconnue\n");
        sound = false;
    }
    return sound;
}

// Subtype 0 stores a byte per pixel; the other stores a bit per pixel with rows padded to 8 <<
// depth_ bits. With depth 1, a glyph of 10 rows and 9 columns has 16-bit rows and takes 10 * 16 /
// 8 = 20 bytes. Two negative sizes can give a positive product, so callers test the signs
// themselves.
std::int64_t BitmapFont::GetGlyphDataSize(const GlyphHeader& header) const {
    const std::int64_t rows = header.rows;
    const std::int64_t columns = header.columns;
    if (subtype_ == 0)
        return rows * columns;
    const std::int64_t bits = std::int64_t{8} << depth_;
    return rows * ((columns + bits - 1) / bits * bits) / 8;
}

// Reads up to n bytes from the memory copy or the file and returns how many it got. A request that
// crosses the end of the file is shortened, so callers compare the result with what they need.
std::int32_t BitmapFont::ReadAt(std::int32_t offset, void* destination, std::int32_t n) {
    if (offset < 0 || offset >= fileSize_ || n <= 0)
        return 0;
    const std::int32_t available = std::min(n, fileSize_ - offset);
    if (!memory_.empty()) {
        std::memcpy(destination, memory_.data() + offset, static_cast<std::size_t>(available));
        return available;
    }
    if (file_.Seek(offset, 0) != offset)
        return 0;
    return file_.Read(destination, available);
}

bool BitmapFont::ReadGlyphHeader(std::int32_t offset, GlyphHeader& header) {
    std::uint8_t bytes[kGlyphHeaderSize];
    if (ReadAt(offset, bytes, kGlyphHeaderSize) != kGlyphHeaderSize)
        return false;
    header = {BigEndian16(bytes), BigEndian16(bytes + 2), BigEndian16(bytes + 4), BigEndian16(bytes + 6),
              BigEndian16(bytes + 8)};
    return true;
}

// Takes the glyph offsets from a ready table of one big-endian 32-bit word per glyph, which saves
// walking the font. The result is false only when the table cannot be opened; damage is reported
// once, by its first finding, and the entries that passed the range test stay in use.
bool BitmapFont::ReadTableFile(const MbString& path, const std::string& fontPath) {
    DataFile table;
    if (!table.Open(path.GetText(), DataFile::OpenRead, platform::bounds::kFontTable))
        return false;
    Trace("Fichier %s existant : on transf\xe8re la table...\n", path.GetText());
    // An offset whose record header does not lie inside the file leaves the glyph without one.
    std::uint8_t bytes[4];
    std::string damage;
    for (std::size_t n = 0; n < offsets_.size(); ++n) {
        if (table.Read(bytes, 4) != 4) {
            damage = "it ends at entry " + std::to_string(n) + " of " + std::to_string(offsets_.size());
            break;
        }
        const std::int32_t value = BigEndian32(bytes);
        if (value >= kHeaderSize && value <= fileSize_ - kGlyphHeaderSize)
            offsets_[n] = value;
        else if (damage.empty())
            damage = "entry " + std::to_string(n) + " (offset " + std::to_string(n * 4) +
                     ") points outside the " + std::to_string(fileSize_) + " bytes of " + fontPath;
    }
    // Each glyph's record follows the one before it: an entry elsewhere would draw another glyph's bytes.
    std::int64_t position = kHeaderSize;
    // The second pass compares the table with the chain of records in the font. It runs only when
    // the first pass found nothing wrong, and it ends quietly where the chain reaches an invalid
    // header.
    for (std::size_t n = 0; n < offsets_.size() && damage.empty() && position >= 0; ++n) {
        if (offsets_[n] != position)
            damage = "entry " + std::to_string(n) + " (offset " + std::to_string(n * 4) + ") points to " +
                     std::to_string(offsets_[n]) + ", where glyph " + std::to_string(n) + " of " + fontPath +
                     " begins at " + std::to_string(position);
        position = NextGlyphPosition(position, false);
    }
    if (!damage.empty())
        DataFile_WarnDamaged("font table", path.GetText(), damage);
    return true;
}

// Gives the position just past the glyph record at this position, or -1 when its header is cut off
// or has negative sizes. The result may lie beyond the end of the file; the next call then returns
// -1.
std::int64_t BitmapFont::NextGlyphPosition(std::int64_t position, bool trace) {
    GlyphHeader header;
    // The range is tested in 64 bits first, which makes the narrowing to 32 bits in the read
    // lossless.
    if (position > fileSize_ - kGlyphHeaderSize ||
        !ReadGlyphHeader(static_cast<std::int32_t>(position), header)) {
        if (trace)
            Trace("Header du caract\xe8re non valide\n");
        return -1;
    }
    if (header.rows < 0 || header.columns < 0) {
        if (trace)
            Trace("Header du caract\xe8re non valide.\n");
        return -1;
    }
    return position + kGlyphHeaderSize + GetGlyphDataSize(header);
}

// Rebuilds the offset table by walking the records, each of which starts where the last one ends.
// At the first invalid header the walk stops and the remaining offsets keep -1, which FetchGlyph
// takes as a glyph without data.
void BitmapFont::ReadGlyphOffsets() {
    std::int64_t position = kHeaderSize;
    for (std::int32_t& offset : offsets_) {
        const std::int64_t next = NextGlyphPosition(position, true);
        if (next < 0)
            return;
        offset = static_cast<std::int32_t>(position);
        position = next;
    }
}

// Loads one font into an empty object; a loaded font must be unloaded first. The steps depend on
// each other: intervals give the glyph count, the header gives the buffer size, and the offsets
// must be in place before glyphs are decoded. Failures from the opening of the file on go through
// Unload, so no half-loaded font remains.
bool BitmapFont::Load(const char* name, std::int32_t type) {
    if (IsLoaded()) {
        Trace("Une font est d\xe9j\xe0 charg\xe9"
              "e !!\n");
        return false;
    }
    Unload();
    type_ = type;
    if (!BuildIntervals(type))
        return false;
    for (std::int32_t byte = 0; byte < 256; ++byte) {
        byteLengths_[byte] = static_cast<std::int8_t>(IntervalCodeLength(static_cast<unsigned char>(byte)));
        singleByteGlyphs_[byte] = IntervalGlyph(byte);
    }
    // In the types with intervals code 32 opens the first interval, so the blank is glyph 0.
    blankGlyph_ = CodeToGlyph(32);
    offsets_.assign(static_cast<std::size_t>(type == OtherType ? 0 : CountGlyphs()), -1);

    MbString path(name);
    path.MakeLower();
    // The name may come with or without its extension: both "Font01.VKF" and "font01" give the
    // stem "font01", from which the names of the font and of its table are built.
    if (path.GetByteLength() >= 4 && std::strcmp(path.GetText() + path.GetByteLength() - 4, ".vkf") == 0)
        path = path.LeftBytes(path.GetByteLength() - 4);
    const MbString stem = path;
    path += ".vkf";
    if (!file_.Open(path.GetText(), DataFile::OpenRead, platform::bounds::kBitmapFont)) {
        Trace("Impossible d'ouvrir le fichier %s\n", path.GetText());
        Unload();
        return false;
    }
    fileSize_ = file_.GetSize();
    if (fileSize_ < 0) {
        Unload();
        return false;
    }
    // The message is traced before Unload clears the state. A lack of memory passes false for
    // damaged, since the file itself is not at fault then.
    const auto fail = [this, &path](const char* message, bool damaged = true) {
        Trace("%s", message);
        if (damaged)
            DataFile_WarnDamaged("font", path.GetText(), "its header is not valid");
        Unload();
        return false;
    };
    if (fileSize_ < kMemoryLimit) {
        // At least one byte is allotted, because an empty memory_ is the sign that glyphs are read
        // from the file.
        memory_.resize(static_cast<std::size_t>(std::max(fileSize_, 1)));
        if (file_.Read(memory_.data(), fileSize_) != fileSize_ || !file_.LoadIntoMemory())
            return fail("Header du fichier non valide\n");
    }

    std::uint8_t header[kHeaderSize];
    if (ReadAt(0, header, kHeaderSize) != kHeaderSize)
        return fail("Header du fichier non valide\n");
    subtype_ = header[8];
    depth_ = header[9];
    maxWidth_ = BigEndian16(header + 12);
    lineHeight_ = BigEndian16(header + 14);
    if (!CheckHeader(header))
        return fail("Header du fichier non valide\n");
    // The line height is the tallest glyph's too: with none, every line of text is drawn over the last.
    if (lineHeight_ == 0) {
        DataFile_WarnDamaged("font", path.GetText(), "its line height is 0");
        toldWide_ = true; // so no glyph has room: told by the line height
    }
    // Every glyph is read into a buffer of this size: the sizes come from the file, so they are bounded.
    const std::int64_t size =
        subtype_ == 0 ? std::int64_t{lineHeight_} * maxWidth_
                      : std::int64_t{lineHeight_} * (((std::int64_t{8} << depth_) + maxWidth_ - 1) / 8) + 1;
    // Sample: depth 1, line height 16 and widest glyph 20 give 16 * ((16 + 20 - 1) / 8) + 1 = 65
    // bytes, enough for the 64 that such a glyph takes with its 32-bit rows.
    if (size <= 0 || size > kMaxGlyphDataSize)
        return fail("Header du fichier non valide\n");
    maxGlyphDataSize_ = static_cast<std::int32_t>(size);
    try {
        glyphBuffer_.assign(static_cast<std::size_t>(size) + 1, 0);
    } catch (const std::bad_alloc&) {
        return fail("Pas assez de m\xe9moire !!!\n", false);
    }
    if (memory_.empty()) {
        // Without its cache the font still draws, one file read per glyph.
        try {
            // All pixel buffers get the largest glyph's size now, so replacing an entry later
            // allocates nothing.
            cache_.resize(kCacheEntries);
            for (CacheEntry& entry : cache_)
                entry.pixels.assign(static_cast<std::size_t>(size), 0);
        } catch (const std::bad_alloc&) {
            cache_.clear();
        }
    }
    cacheUsed_ = 0;

    const MbString tablePath = stem + ".vki";
    // The table file is tried first; without it the offsets come from the font itself.
    if (!ReadTableFile(tablePath, (stem + ".vkf").GetText())) {
        Trace("Fichier %s inexistant : on recalcule la table...\n", tablePath.GetText());
        ReadGlyphOffsets();
    }
    if (!cache_.empty())
        cacheIndex_.assign(offsets_.size(), -1);
    // With the file in memory, all glyphs are turned into views once and FetchGlyph just looks
    // them up. The views point into memory_, which must stay unchanged until Unload clears both.
    if (!memory_.empty()) {
        decoded_.resize(offsets_.size());
        for (std::size_t n = 0; n < offsets_.size(); ++n)
            if (offsets_[n] >= 0)
                decoded_[n] = ReadGlyph(static_cast<std::int32_t>(n));
    }
    return true;
}

// Returns the object to its empty state, ready for another Load; the destructor uses it too. Views
// and link zone pointers handed out earlier must not be used after it.
void BitmapFont::Unload() {
    byteLengths_.fill(-1);
    singleByteGlyphs_.fill(NoGlyph);
    intervals_.clear();
    intervalCapacity_ = 0;
    offsets_.clear();
    glyphs_.clear();
    advances_.clear();
    links_.clear();
    byteStarts_.clear();
    laidOutCount_ = 0;
    cache_.clear();
    cacheUsed_ = 0;
    cacheIndex_.clear();
    decoded_.clear();
    glyphBuffer_.clear();
    memory_.clear();
    fileSize_ = 0;
    blankGlyph_ = -1;
    maxGlyphDataSize_ = 0;
    lineHeight_ = 0;
    // -1 means not measured yet; GetDescent fills it on first use.
    descent_ = -1;
    maxWidth_ = 0;
    current_ = {};
    zones_ = {};
    zoneCount_ = 0;
    fileReads_ = 0;
    toldCut_ = false;
    toldWide_ = false;
    file_.Close();
}

// Stays false for a font held in memory or without a cache, as the index table is empty then.
bool BitmapFont::IsCached(std::int32_t glyph) const {
    return glyph >= 0 && glyph < static_cast<std::int32_t>(cacheIndex_.size()) && cacheIndex_[glyph] >= 0;
}

// Counts the use as well as finding the entry, and these counts decide which entry is replaced.
// The glyph number must be in range; FetchGlyph checks it.
BitmapFont::CacheEntry* BitmapFont::FindCachedGlyph(std::int32_t glyph) {
    const std::int16_t index = cacheIndex_[glyph];
    if (index < 0)
        return nullptr;
    CacheEntry& entry = cache_[index];
    ++entry.uses;
    return &entry;
}

// The next free entry, or when all are in use the least used one.
BitmapFont::CacheEntry& BitmapFont::AllocCacheEntry() {
    if (cacheUsed_ < kCacheEntries)
        return cache_[cacheUsed_++];
    // Among equal counts the earliest entry wins: with counts 5, 2 and 2 the second one is taken.
    // The caller overwrites it, so a pointer to its pixels does not outlast the fetch that
    // replaces it.
    CacheEntry* least = &cache_[0];
    for (CacheEntry& entry : cache_)
        if (entry.uses < least->uses)
            least = &entry;
    return *least;
}

BitmapFont::CacheEntry* BitmapFont::LoadCachedGlyph(std::int32_t glyph) {
    const std::int32_t offset = offsets_[glyph];
    CacheEntry& entry = AllocCacheEntry();
    const auto index = static_cast<std::int16_t>(&entry - cache_.data());
    // The old glyph's index is cleared only if it really leads to this entry. An entry used for
    // the first time has not held a glyph yet, and clearing by its number could drop the index of
    // a glyph cached elsewhere.
    if (cacheIndex_[entry.glyph] == index)
        cacheIndex_[entry.glyph] = -1;
    cacheIndex_[glyph] = index;
    entry.glyph = static_cast<std::uint16_t>(glyph);
    entry.uses = 1;
    entry.header = {};
    entry.hasPixels = false;
    ++fileReads_;
    if (!ReadGlyphHeader(offset, entry.header))
        return &entry;
    const std::int64_t size = GetGlyphDataSize(entry.header);
    // Asks for the largest glyph size, whatever this glyph needs, so a glyph near the end of the
    // file gets fewer bytes than asked for. The pixels count as present when the glyph's own size
    // is covered; a glyph larger than the buffer can never meet that.
    const std::int32_t got = ReadAt(offset + kGlyphHeaderSize, entry.pixels.data(), maxGlyphDataSize_);
    entry.hasPixels = entry.header.rows >= 0 && entry.header.columns >= 0 && size <= got;
    if (size > maxGlyphDataSize_)
        TellOversized(glyph, size);
    return &entry;
}

// Reports only the first oversized glyph of a loaded font; toldWide_ is cleared by Unload.
void BitmapFont::TellOversized(std::int32_t glyph, std::int64_t size) {
    if (toldWide_)
        return;
    toldWide_ = true;
    MbString path;
    file_.GetPath(path);
    DataFile_WarnDamaged("font", path.GetText(),
                         "glyph " + std::to_string(glyph) + " holds " + std::to_string(size) +
                             " bytes, more than its header's widest glyph (" + std::to_string(maxWidth_) +
                             ") and line height (" + std::to_string(lineHeight_) + ") leave room for");
}

// The one way to a glyph's header and pixels for drawing and layout. An unknown glyph gives an
// empty view. In the cached and uncached modes the pixels may be overwritten by the next fetch, so
// a view has to be used up before another glyph is fetched.
BitmapFont::GlyphView BitmapFont::FetchGlyph(std::int32_t glyph) {
    if (glyph < 0 || glyph >= GlyphCount() || offsets_[glyph] < 0)
        return {};
    if (!decoded_.empty())
        return decoded_[glyph];
    if (!cache_.empty()) {
        CacheEntry* entry = FindCachedGlyph(glyph);
        if (entry == nullptr)
            entry = LoadCachedGlyph(glyph);
        return {entry->header, entry->hasPixels ? entry->pixels.data() : nullptr};
    }
    return ReadGlyph(glyph);
}

BitmapFont::GlyphView BitmapFont::ReadGlyph(std::int32_t glyph) {
    GlyphView view;
    const std::int32_t offset = offsets_[glyph];
    if (!ReadGlyphHeader(offset, view.header))
        return view;
    // A glyph whose rows and columns are negative, or whose data would not fit the glyph buffer or
    // the file, has no pixels; its advance stays.
    const std::int64_t size = GetGlyphDataSize(view.header);
    // Bytes left in the file behind this glyph's header; 64-bit arithmetic keeps the subtraction
    // and the comparison with size exact.
    const std::int64_t available = std::int64_t{fileSize_} - offset - kGlyphHeaderSize;
    if (view.header.rows < 0 || view.header.columns < 0 || size > maxGlyphDataSize_ || size > available) {
        // A font cut short keeps its glyphs' headers, and the glyphs past the cut would draw as nothing.
        if (size > available && !toldCut_) {
            toldCut_ = true;
            MbString path;
            file_.GetPath(path);
            DataFile_WarnDamaged("font", path.GetText(),
                                 "glyph " + std::to_string(glyph) + " runs past its end");
        }
        if (size > maxGlyphDataSize_ && size <= available)
            TellOversized(glyph, size);
        return view;
    }
    if (!memory_.empty()) {
        view.pixels = memory_.data() + offset + kGlyphHeaderSize;
    } else {
        ++fileReads_;
        // The buffer is shared by all glyphs, and a short read leaves the view without pixels but
        // with its header.
        if (ReadAt(offset + kGlyphHeaderSize, glyphBuffer_.data(), static_cast<std::int32_t>(size)) == size)
            view.pixels = glyphBuffer_.data();
    }
    return view;
}

// Makes the glyph's header the current one and returns its advance; LayoutText calls it for each
// glyph it places.
std::int32_t BitmapFont::LoadGlyphHeader(std::int32_t glyph) {
    const GlyphView view = glyph >= 0 ? FetchGlyph(glyph) : GlyphView{};
    current_ = view.header;
    return current_.advance;
}

// Fills the parallel arrays, one entry per character. With links, "a@12(bc)d" becomes the four
// glyphs a, b, c, d with links 0, 12, 12, 0 and byte starts 0, 5, 6, 8, closed by an end entry at
// byte 9. The link marks take no entry.
bool BitmapFont::LayoutText(const char* text, bool withLinks) {
    const std::size_t length = std::strlen(text);
    if (length >= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        return false;
    try {
        // Every entry up to the count is written below.
        glyphs_.resize(length + 1);
        advances_.resize(length + 1);
        links_.resize(withLinks ? length + 1 : 0);
        byteStarts_.resize(length + 1);
    } catch (const std::bad_alloc&) {
        laidOutCount_ = 0;
        return false;
    }
    std::int32_t count = 0;
    std::int16_t link = 0;
    bool inLink = false;
    std::size_t i = 0;
    while (i < length) {
        if (withLinks) {
            // Outside a link a ')' is an ordinary character, and inside one so is '@', so links do
            // not nest.
            if (inLink && text[i] == ')') {
                inLink = false;
                link = 0;
                ++i;
                continue;
            }
            // The byte tested is the first of a character, as i moves by whole codes. This matters
            // because '@' is 64, the lowest trail byte of the two-byte intervals.
            if (!inLink && text[i] == '@') {
                std::size_t j = i + 1;
                while (text[j] == ' ')
                    ++j;
                std::uint16_t number = 0;
                while (text[j] >= '0' && text[j] <= '9')
                    number = static_cast<std::uint16_t>(number * 10 + (text[j++] - '0'));
                while (text[j] == ' ')
                    ++j;
                // A '@' that is not followed by a number field and '(' makes the whole layout
                // fail, and the count of 0 keeps the partial result from being used.
                if (text[j] != '(') {
                    laidOutCount_ = 0;
                    glyphs_[0] = 0;
                    return false;
                }
                link = static_cast<std::int16_t>(number);
                inLink = true;
                i = j + 1;
                continue;
            }
        }
        std::int32_t bytes = 0;
        const std::int32_t glyph = CodeToGlyph(ReadCode(text + i, bytes));
        byteStarts_[count] = static_cast<std::int32_t>(i);
        glyphs_[count] = static_cast<std::int16_t>(glyph);
        if (withLinks)
            links_[count] = link;
        // A code without glyph, a line feed included, takes no width and one byte. The length can
        // be -1 here, so adding it would move backwards and the loop would not end.
        if (glyph < 0 || bytes < 1) {
            advances_[count] = 0;
            i += 1;
        } else {
            advances_[count] = LoadGlyphHeader(glyph);
            i += static_cast<std::size_t>(bytes);
        }
        ++count;
    }
    // The end entry gives callers the byte position behind the last character. Its glyph 0 is also
    // the blank's number, so an index must be tested against laidOutCount_ before its glyph is
    // compared with the blank.
    byteStarts_[count] = static_cast<std::int32_t>(std::min(i, length));
    glyphs_[count] = 0;
    advances_[count] = 0;
    laidOutCount_ = count;
    return true;
}

bool BitmapFont::Layout(const char* text) {
    return LayoutText(text, false);
}

bool BitmapFont::LayoutWithLinks(const char* text) {
    return LayoutText(text, true);
}

// The sum restarts at each entry without glyph, so the result is the width of what follows the
// last line feed: for "ab\nc" it is the advance of c. A failed layout gives -1.
std::int32_t BitmapFont::GetTextWidth(const char* text) {
    if (!Layout(text))
        return -1;
    std::int32_t width = 0;
    for (std::int32_t i = 0; i < laidOutCount_; ++i)
        width = glyphs_[i] < 0 ? 0 : width + advances_[i];
    return std::max(width, 0);
}

// Finds the lowest pixel row of all glyphs, counted from the top of the line, and keeps it for
// later calls. A glyph with yOffset 4 and 10 rows reaches row 4 + 10 - 1 = 13. The result is held
// within the line height.
std::int32_t BitmapFont::GetDescent() {
    if (!IsLoaded())
        return 0;
    if (descent_ < 0) {
        std::int32_t lowest = 0;
        GlyphHeader header;
        for (const std::int32_t offset : offsets_)
            if (offset >= 0 && ReadGlyphHeader(offset, header) && header.rows > 0)
                lowest = std::max(lowest, header.yOffset + header.rows - 1);
        descent_ = std::clamp(lowest, 0, std::max(lineHeight_ - 1, 0));
    }
    return descent_;
}

// Gives the first and last pixel rows that the glyphs of the first line occupy, relative to the
// line's top. Glyphs spanning rows 3 to 12 and 5 to 15 give 3 and 15. When it returns false, top
// and bottom are left as they were.
bool BitmapFont::GetInkRows(const char* text, std::int32_t& top, std::int32_t& bottom) {
    if (!Layout(text))
        return false;
    bool found = false;
    for (std::int32_t i = 0; i < laidOutCount_ && glyphs_[i] != LineFeedGlyph; ++i) {
        if (glyphs_[i] < 0)
            continue;
        const GlyphView view = FetchGlyph(glyphs_[i]);
        if (view.pixels == nullptr || view.header.rows <= 0 || view.header.columns <= 0)
            continue;
        const std::int32_t first = view.header.yOffset, last = view.header.yOffset + view.header.rows - 1;
        top = found ? std::min(top, first) : first;
        bottom = found ? std::max(bottom, last) : last;
        found = true;
    }
    return found;
}

// Splits the current layout into lines no wider than width and returns their number. lineStarts
// gets one more entry than there are lines, so line i runs from lineStarts[i] to lineStarts[i + 1]
// - 1. For "ab cd ef" with advances of 10 and width 45 it holds 0, 3, 6, 8, which is three lines.
std::int32_t BitmapFont::BreakLines(const char* text, std::int32_t width,
                                    std::vector<std::int32_t>& lineStarts) {
    (void)text; // laid out by the caller
    lineStarts.clear();
    const std::int32_t count = laidOutCount_;
    if (count == 0) {
        lineStarts.push_back(0);
        return 0;
    }
    std::int32_t start = 0;
    while (start < count) {
        lineStarts.push_back(start);
        std::int64_t sum = 0;
        std::int32_t k = start;
        while (k < count) {
            if (glyphs_[k] < 0) {
                // A line feed (or a code without glyph) ends the line after it.
                ++k;
                // The start after a line feed is recorded even at the end of the text, so "a\n"
                // gives the starts 0, 2, 2: two lines, the second empty.
                lineStarts.push_back(k);
                start = k;
                sum = 0;
                continue;
            }
            if (sum + advances_[k] > width)
                break;
            sum += advances_[k];
            ++k;
        }
        if (k >= count)
            break;
        // Every line takes at least one character, and the blank is looked for inside the line only.
        std::int32_t next = k == start ? k + 1 : k;
        // The search begins at the character that did not fit, so a blank there ends the line
        // although it exceeds the width. The blank belongs to the line it ends, and the next line
        // starts behind it.
        for (std::int32_t j = k; j > start; --j)
            if (glyphs_[j] == blankGlyph_) {
                next = j + 1;
                break;
            }
        start = next;
    }
    const auto lines = static_cast<std::int32_t>(lineStarts.size());
    // Closes the last line; it is added after the count is taken, so it is not counted as a line.
    lineStarts.push_back(count);
    return lines;
}

// With layoutFirst false the text is ignored and the lines of the last layout are counted, which
// saves a second layout. A failed layout gives -1.
std::int32_t BitmapFont::CountLines(const char* text, std::int32_t width, bool layoutFirst) {
    if (layoutFirst && !Layout(text))
        return -1;
    std::vector<std::int32_t> starts;
    return BreakLines(text, width, starts);
}

// Counts the characters of the layout that fit in width, cut back to the last blank. Unlike
// BreakLines it leaves the blank out: "ab cd" with advances of 10 and width 45 fits four
// characters, but the result is 2. The first character always counts, even when it is too wide, so
// that callers make progress.
std::int32_t BitmapFont::FitCount(std::int32_t width) const {
    std::int64_t sum = 0;
    std::int32_t k = 0;
    std::int32_t lineStart = 0;
    while (k < laidOutCount_ && sum + advances_[k] <= width) {
        sum += advances_[k];
        // A line feed has advance 0 and does not end the count; it only limits how far back the
        // search for a blank may go.
        if (glyphs_[k] == LineFeedGlyph)
            lineStart = k + 1;
        ++k;
    }
    if (k >= laidOutCount_)
        return laidOutCount_;
    if (k == 0)
        return laidOutCount_ > 0 ? 1 : 0;
    for (std::int32_t j = k; j > std::max(lineStart, 0) && j >= 1; --j)
        if (glyphs_[j] == blankGlyph_)
            return j;
    return k;
}

// Measures what DrawLine would take in one step: "ab cd" with advances of 10 and width 45 gives
// 20. Empty text or a failed layout gives 0.
std::int32_t BitmapFont::GetWidthUpTo(const char* text, std::int32_t width) {
    if (text[0] == '\0' || !Layout(text))
        return 0;
    const std::int32_t n = FitCount(width);
    std::int32_t sum = 0;
    for (std::int32_t i = 0; i < n; ++i)
        sum += advances_[i];
    return sum;
}

// Paints the glyph's set pixels in one colour and leaves the others untouched. Position and
// offsets are added in 64 bits, and the visible part is computed before any pixel is addressed.
void BitmapFont::PutGlyph(const GlyphView& glyph, std::int64_t x, std::int64_t y, std::uint16_t pixel,
                          CSurface& surface) const {
    if (glyph.pixels == nullptr)
        return;
    const GlyphHeader& h = glyph.header;
    const std::int64_t left = x + h.xOffset;
    const std::int64_t top = y + h.yOffset;
    // Clipped to the surface.
    const std::int64_t firstRow = std::max<std::int64_t>(0, -top);
    const std::int64_t lastRow = std::min<std::int64_t>(h.rows, std::int64_t{surface.height} - top);
    const std::int64_t firstColumn = std::max<std::int64_t>(0, -left);
    const std::int64_t lastColumn = std::min<std::int64_t>(h.columns, std::int64_t{surface.width} - left);
    if (firstRow >= lastRow || firstColumn >= lastColumn)
        return;
    // Must agree with the row padding of GetGlyphDataSize: with depth 1, 9 columns take (9 + 15) /
    // 16 * 2 = 2 bytes.
    const std::int64_t rowBytes = subtype_ == 0
                                      ? h.columns
                                      : (h.columns + (std::int64_t{8} << depth_) - 1) /
                                            (std::int64_t{8} << depth_) * (std::int64_t{1} << depth_);
    const std::ptrdiff_t step = surface.RowStep();
    // Two bytes per pixel. With a negative left this points before the start of the row, but the
    // columns begin at firstColumn, so just pixels within the surface are written.
    auto* row = surface.Row(static_cast<std::uint32_t>(top + firstRow)) + left * 2;
    const std::uint8_t* ink = glyph.pixels + firstRow * rowBytes;
    const auto from = static_cast<std::int32_t>(firstColumn), to = static_cast<std::int32_t>(lastColumn);
    for (std::int64_t r = firstRow; r < lastRow; ++r, row += step, ink += rowBytes) {
        auto* line = reinterpret_cast<std::uint16_t*>(row);
        if (subtype_ == 0) {
            for (std::int32_t c = from; c < to; ++c)
                if (ink[c] != 0)
                    line[c] = pixel;
        } else {
            for (std::int32_t c = from; c < to; ++c)
                if ((ink[c >> 3] >> (7 - (c & 7))) & 1)
                    line[c] = pixel;
        }
    }
}

// Draws a single glyph by number, without a layout. The header becomes the current one even if
// nothing is painted, and a surface that cannot take glyphs still gives true.
bool BitmapFont::DrawGlyph(std::int32_t glyph, std::int32_t x, std::int32_t y, std::int32_t red,
                           std::int32_t green, std::int32_t blue, CSurface& surface, bool lock) {
    const GlyphView view = FetchGlyph(glyph);
    current_ = view.header;
    if (subtype_ != 0 && subtype_ != 2) {
        Trace("Codage inconnu\n");
        return false;
    }
    std::optional<Velkgen::SurfaceLock> guard;
    if (lock)
        guard.emplace(surface, Velkgen::kSurfaceLockWrite);
    if (Drawable(surface))
        PutGlyph(view, x, y, SurfacePixel(surface, red, green, blue), surface);
    return true;
}

// Draws the entries first to last of the current layout, starting at x, y. An entry without glyph
// returns the pen to x and goes down one line height. The shorter loop serves text without links;
// the other also chooses the link colour and records where links lie.
void BitmapFont::DrawRange(std::int32_t first, std::int32_t last, std::int32_t x, std::int32_t y,
                           std::uint16_t pixel, std::uint16_t linkPixel, CSurface& surface,
                           bool recordZones) {
    const bool drawable = Drawable(surface);
    std::int64_t pen = x;
    std::int64_t lineY = y;
    if (links_.empty() && !recordZones) {
        for (std::int32_t i = first; i <= last && i < laidOutCount_; ++i) {
            if (glyphs_[i] < 0) {
                pen = x;
                lineY += lineHeight_;
                continue;
            }
            const GlyphView view = FetchGlyph(glyphs_[i]);
            if (drawable)
                PutGlyph(view, pen, lineY, pixel, surface);
            pen += view.header.advance;
        }
        // Leaves the last glyph's header as the current one, as the loop for links does.
        if (first <= last && last < laidOutCount_ && glyphs_[last] >= 0)
            current_ = FetchGlyph(glyphs_[last]).header;
        return;
    }
    std::int16_t openLink = 0;
    // Completes the zone begun at xFrom. It has to run before the pen and lineY move to a new
    // line, because it takes the end position and the line from them.
    const auto closeZone = [&](std::int64_t at) {
        if (openLink != 0 && recordZones) {
            // Links past the table's last zone are not recorded; its end mark stays.
            if (zoneCount_ < kMaxZones) {
                LinkZone& zone = zones_[zoneCount_++];
                zone.xTo = static_cast<std::int32_t>(at);
                zone.y = static_cast<std::int32_t>(lineY);
                zone.link = openLink;
            }
        }
        openLink = 0;
    };
    for (std::int32_t i = first; i <= last && i < laidOutCount_; ++i) {
        const std::int16_t link = links_.empty() ? 0 : links_[i];
        const std::int16_t glyph = glyphs_[i];
        // A line feed inside a link closes its zone, and the next character opens another with the
        // same number, so a link over two lines gives two zones. For "a@12(bc)d" at x 100 with
        // advances of 10 the zone runs from 110 to 130 with link 12.
        if (link != openLink || glyph < 0)
            closeZone(pen);
        if (glyph < 0) {
            pen = x;
            lineY += lineHeight_;
            continue;
        }
        if (link != 0 && openLink == 0) {
            openLink = link;
            // The start is written into the next free entry, but the count rises only when the
            // zone is closed.
            if (recordZones && zoneCount_ < kMaxZones)
                zones_[zoneCount_].xFrom = static_cast<std::int32_t>(pen);
        }
        const GlyphView view = FetchGlyph(glyph);
        current_ = view.header;
        if (drawable)
            PutGlyph(view, pen, lineY, link != 0 ? linkPixel : pixel, surface);
        pen += view.header.advance;
    }
    closeZone(pen);
}

// Draws part of the layout made last, so a successful layout must come first. Links get the same
// colour as the text, no zones are recorded, and the surface is not locked here.
void BitmapFont::DrawGlyphRange(std::int32_t first, std::int32_t last, std::int32_t x, std::int32_t y,
                                std::int32_t red, std::int32_t green, std::int32_t blue, CSurface& surface) {
    const std::uint16_t pixel = SurfacePixel(surface, red, green, blue);
    DrawRange(first, last, x, y, pixel, pixel, surface, false);
}

// A width of -1 draws without wrapping; line feeds in the text still start new lines.
bool BitmapFont::DrawText(const char* text, std::int32_t x, std::int32_t y, std::int32_t red,
                          std::int32_t green, std::int32_t blue, CSurface& surface, bool lock,
                          std::int32_t width) {
    if (!Layout(text))
        return false;
    const std::uint16_t pixel = SurfacePixel(surface, red, green, blue);
    return DrawLaidOut(x, y, pixel, pixel, surface, lock, width, false);
}

// The colours are given as red, green and blue. Text with a malformed link draws nothing, since
// its layout fails.
bool BitmapFont::DrawLinkText(const char* text, std::int32_t x, std::int32_t y,
                              const std::array<std::int32_t, 3>& color,
                              const std::array<std::int32_t, 3>& linkColor, CSurface& surface, bool lock,
                              std::int32_t width, bool recordZones) {
    if (!LayoutWithLinks(text))
        return false;
    return DrawLaidOut(x, y, SurfacePixel(surface, color[0], color[1], color[2]),
                       SurfacePixel(surface, linkColor[0], linkColor[1], linkColor[2]), surface, lock, width,
                       recordZones);
}

bool BitmapFont::DrawLaidOut(std::int32_t x, std::int32_t y, std::uint16_t pixel, std::uint16_t linkPixel,
                             CSurface& surface, bool lock, std::int32_t width, bool recordZones) {
    std::optional<Velkgen::SurfaceLock> guard;
    if (lock)
        guard.emplace(surface, Velkgen::kSurfaceLockWrite);
    // Reset once here and not in DrawRange, which runs once per wrapped line and appends its zones
    // to those of the lines before.
    if (recordZones)
        zoneCount_ = 0;
    if (width == -1) {
        DrawRange(0, laidOutCount_ - 1, x, y, pixel, linkPixel, surface, recordZones);
    } else {
        std::vector<std::int32_t> starts;
        try {
            starts.reserve(64);
        } catch (const std::bad_alloc&) {
            Trace("Pas assez de m\xe9moire\n");
            return false;
        }
        // No text is passed, as BreakLines works on the layout the caller has just made.
        const std::int32_t lines = BreakLines(nullptr, width, starts);
        for (std::int32_t i = 0; i < lines; ++i)
            DrawRange(starts[i], starts[i + 1] - 1, x,
                      static_cast<std::int32_t>(y + std::int64_t{i} * lineHeight_), pixel, linkPixel, surface,
                      recordZones);
    }
    // The end mark follows the last zone, so the table needs room for one entry more than
    // kMaxZones.
    if (recordZones)
        zones_[zoneCount_] = {0, 0, 0, 0};
    return true;
}

// The pointer leads into the font's own table, which the next recorded draw overwrites and Unload
// clears.
std::int32_t BitmapFont::GetLinkZones(const LinkZone*& zones) const {
    zones = zones_.data();
    return zoneCount_;
}

// Takes one line off the text at cursor, drawing it if asked, and moves cursor past it. An empty
// rest gives false, which lets a caller loop until the text is used up. With width -1 the whole
// rest is handled and cursor stays where it was. The surface may be null only when draw is false.
bool BitmapFont::MoveCursor(const char*& cursor, std::int32_t width, bool draw, std::int32_t x,
                            std::int32_t y, std::uint16_t pixel, CSurface* surface, bool lock) {
    if (cursor == nullptr || cursor[0] == '\0' || !Layout(cursor))
        return false;
    std::optional<Velkgen::SurfaceLock> guard;
    if (draw && lock)
        guard.emplace(*surface, Velkgen::kSurfaceLockWrite);
    if (width == -1) {
        if (draw)
            DrawRange(0, laidOutCount_ - 1, x, y, pixel, pixel, *surface, false);
        return true;
    }
    const std::int32_t n = FitCount(width);
    if (draw)
        DrawRange(0, n - 1, x, y, pixel, pixel, *surface, false);
    // Layout indices become bytes here. For "ab cd" cut after 2 characters the cursor moves 2
    // bytes to the blank, and the step below moves it on to "cd". When all characters fit, the end
    // entry takes it to the terminating zero.
    cursor += byteStarts_[n];
    if (n < laidOutCount_ && glyphs_[n] == blankGlyph_)
        cursor = cursor + (byteStarts_[n + 1] - byteStarts_[n]);
    return true;
}

bool BitmapFont::DrawLine(const char*& cursor, std::int32_t x, std::int32_t y, std::int32_t red,
                          std::int32_t green, std::int32_t blue, CSurface& surface, bool lock,
                          std::int32_t width) {
    return MoveCursor(cursor, width, true, x, y, SurfacePixel(surface, red, green, blue), &surface, lock);
}

// Moves cursor exactly as DrawLine does for the same width, so skipped and drawn lines break at
// the same places.
bool BitmapFont::SkipLine(const char*& cursor, std::int32_t width) {
    return MoveCursor(cursor, width, false, 0, 0, 0, nullptr, false);
}

// Tries all six fonts even after a failure, so the others remain usable; failed receives the path
// of the first one that did not load. A font that is already loaded counts as a failure, so
// UnloadGameFonts must come before a second call.
bool LoadGameFonts(const MbString& folder, MbString* failed) {
    bool all = true;
    for (std::int32_t n = 1; n <= 6; ++n) {
        MbString name;
        name.Format("font%02d.vkf", n);
        const MbString path = folder.JoinPath(name);
        const bool loaded = GameFonts[n - 1].Load(path.GetText(), BitmapFont::European);
        if (!loaded && all && failed != nullptr)
            *failed = path;
        all = loaded && all;
    }
    return all;
}

void UnloadGameFonts() {
    for (BitmapFont& font : GameFonts)
        font.Unload();
}
