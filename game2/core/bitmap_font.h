// The second game's bitmap fonts: a ".vkf" file of glyph records, character codes mapped to glyph
// numbers through code intervals of a character-set type, text laid out, measured, wrapped and drawn in
// one colour onto a 16-bit surface, and hypertext with link markup whose screen zones are recorded.
//
// A font under 64000 bytes is served from its memory copy; a larger one is read glyph by glyph through
// a 256-entry cache. Nothing throws: operations return false, -1 or 0 and report through Trace.
#pragma once

#include "game2/core/data_file.h"
#include "game2/core/mb_string.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Velkgen {
class CSurface;
}

class BitmapFont {
public:
    // Character-set types.
    enum : std::int32_t { European = 0, Japanese = 1, ChineseKorean = 2, OtherType = 3 };
    // Laid-out glyph numbers that are no glyph.
    enum : std::int16_t { LineFeedGlyph = -2, NoGlyph = -1 };
    static constexpr std::int32_t kMemoryLimit = 64000;
    static constexpr std::int32_t kCacheEntries = 256;
    static constexpr std::int32_t kMaxZones = 16;
    static constexpr std::int32_t kHeaderSize = 48;
    static constexpr std::int32_t kGlyphHeaderSize = 10;
    // A larger glyph data size is a damaged header.
    static constexpr std::int64_t kMaxGlyphDataSize = 1 << 20;

    struct LinkZone {
        std::int32_t xFrom = 0;
        std::int32_t xTo = 0;
        std::int32_t y = 0;
        std::int32_t link = 0;
    };

    BitmapFont() = default;
    ~BitmapFont();
    BitmapFont(const BitmapFont&) = delete;
    BitmapFont& operator=(const BitmapFont&) = delete;

    bool Load(const char* name, std::int32_t type);
    void Unload();
    bool IsLoaded() const { return file_.IsOpen(); }
    std::int32_t GetLineHeight() const { return IsLoaded() ? lineHeight_ : 0; }
    // How far the font's lowest ink reaches below the baseline (at most a line less one row).
    std::int32_t GetDescent();
    // A line of text drawn at the baseline answers the pointer on its line's height moved down by the
    // descent, so that descenders answer with their word and the ascent's rows above the ink do not.
    bool LineHolds(std::int32_t baseline, std::int32_t y) {
        return y > baseline - GetLineHeight() + GetDescent() && y <= baseline + GetDescent();
    }

    std::int32_t CodeLength(unsigned char first) const;
    // The code at the text and its length in bytes; a byte no interval holds is its own code, length -1.
    std::int32_t ReadCode(const char* text, std::int32_t& length) const;
    std::int32_t CodeToGlyph(std::int32_t code) const;
    // The glyph's advance (0 for a negative number or a glyph without an offset).
    std::int32_t LoadGlyphHeader(std::int32_t glyph);

    bool Layout(const char* text);
    bool LayoutWithLinks(const char* text);
    std::int32_t GetTextWidth(const char* text);
    // The rows the text's first line inks, from the y it is drawn at (its baseline); false when it inks none.
    bool GetInkRows(const char* text, std::int32_t& top, std::int32_t& bottom);
    std::int32_t CountLines(const char* text, std::int32_t width, bool layoutFirst);
    // Line starts, then the laid-out count, into lineStarts (resized to fit).
    std::int32_t BreakLines(const char* text, std::int32_t width, std::vector<std::int32_t>& lineStarts);
    std::int32_t FitCount(std::int32_t width) const;
    std::int32_t GetWidthUpTo(const char* text, std::int32_t width);

    bool DrawGlyph(std::int32_t glyph, std::int32_t x, std::int32_t y, std::int32_t red, std::int32_t green,
                   std::int32_t blue, Velkgen::CSurface& surface, bool lock);
    void DrawGlyphRange(std::int32_t first, std::int32_t last, std::int32_t x, std::int32_t y,
                        std::int32_t red, std::int32_t green, std::int32_t blue, Velkgen::CSurface& surface);
    bool DrawText(const char* text, std::int32_t x, std::int32_t y, std::int32_t red, std::int32_t green,
                  std::int32_t blue, Velkgen::CSurface& surface, bool lock, std::int32_t width);
    bool DrawLinkText(const char* text, std::int32_t x, std::int32_t y,
                      const std::array<std::int32_t, 3>& color, const std::array<std::int32_t, 3>& linkColor,
                      Velkgen::CSurface& surface, bool lock, std::int32_t width, bool recordZones);
    // The recorded zones (at most 16); the table ends with a zone of link number 0.
    std::int32_t GetLinkZones(const LinkZone*& zones) const;
    bool DrawLine(const char*& cursor, std::int32_t x, std::int32_t y, std::int32_t red, std::int32_t green,
                  std::int32_t blue, Velkgen::CSurface& surface, bool lock, std::int32_t width);
    bool SkipLine(const char*& cursor, std::int32_t width);

    // The last layout.
    std::int32_t LaidOutCount() const { return laidOutCount_; }
    std::int16_t LaidOutGlyph(std::int32_t i) const { return glyphs_[i]; }
    std::int32_t LaidOutAdvance(std::int32_t i) const { return advances_[i]; }
    std::int16_t LaidOutLink(std::int32_t i) const { return links_[i]; }

    std::int32_t GlyphCount() const { return static_cast<std::int32_t>(offsets_.size()); }
    std::int32_t BlankGlyph() const { return blankGlyph_; }
    bool HasCache() const { return !cache_.empty(); }
    bool IsInMemory() const { return !memory_.empty(); }
    bool IsCached(std::int32_t glyph) const;
    // Glyph records read from the file since the load (never for a font in memory).
    std::int64_t FileReads() const { return fileReads_; }

private:
    template <class T> static constexpr std::array<T, 256> MakeFilled(T value) {
        std::array<T, 256> a{};
        a.fill(value);
        return a;
    }
    struct Interval {
        std::int32_t bytesPerCode = 0;
        std::uint16_t first = 0;
        std::uint16_t last = 0;
        std::int32_t count = 0;
    };
    struct GlyphHeader {
        std::int16_t rows = 0;
        std::int16_t columns = 0;
        std::int16_t xOffset = 0;
        std::int16_t yOffset = 0;
        std::int16_t advance = 0;
    };
    struct CacheEntry {
        GlyphHeader header;
        std::vector<std::uint8_t> pixels;
        bool hasPixels = false;
        std::int32_t uses = 0;
        std::uint16_t glyph = 0;
    };
    // A glyph ready to draw: pixels null when it has none.
    struct GlyphView {
        GlyphHeader header;
        const std::uint8_t* pixels = nullptr;
    };

    bool SetIntervalCount(std::int32_t n);
    bool AddInterval(std::int32_t first, std::int32_t last, std::int32_t bytesPerCode);
    std::int32_t CountGlyphs() const;
    std::int32_t IntervalCodeLength(unsigned char first) const;
    std::int32_t IntervalGlyph(std::int32_t code) const;
    bool BuildIntervals(std::int32_t type);
    bool CheckHeader(const std::uint8_t* header) const;
    std::int64_t GetGlyphDataSize(const GlyphHeader& header) const;
    bool ReadTableFile(const MbString& path, const std::string& fontPath);
    void ReadGlyphOffsets();
    // Where the glyph record after the one at the position begins; -1 when its header cannot be read or
    // counts negative rows or columns (traced when asked).
    std::int64_t NextGlyphPosition(std::int64_t position, bool trace);
    // Bytes of the file at an offset; from memory or the stream.
    std::int32_t ReadAt(std::int32_t offset, void* destination, std::int32_t n);
    bool ReadGlyphHeader(std::int32_t offset, GlyphHeader& header);
    GlyphView FetchGlyph(std::int32_t glyph);
    GlyphView ReadGlyph(std::int32_t glyph);
    // A glyph whose data is more than the header's widest glyph and line height leave room for; told once.
    void TellOversized(std::int32_t glyph, std::int64_t size);
    CacheEntry* FindCachedGlyph(std::int32_t glyph);
    CacheEntry* LoadCachedGlyph(std::int32_t glyph);
    CacheEntry& AllocCacheEntry();
    bool LayoutText(const char* text, bool withLinks);
    void DrawRange(std::int32_t first, std::int32_t last, std::int32_t x, std::int32_t y, std::uint16_t pixel,
                   std::uint16_t linkPixel, Velkgen::CSurface& surface, bool recordZones);
    bool DrawLaidOut(std::int32_t x, std::int32_t y, std::uint16_t pixel, std::uint16_t linkPixel,
                     Velkgen::CSurface& surface, bool lock, std::int32_t width, bool recordZones);
    void PutGlyph(const GlyphView& glyph, std::int64_t x, std::int64_t y, std::uint16_t pixel,
                  Velkgen::CSurface& surface) const;
    bool MoveCursor(const char*& cursor, std::int32_t width, bool draw, std::int32_t x, std::int32_t y,
                    std::uint16_t pixel, Velkgen::CSurface* surface, bool lock);

    std::int32_t intervalCapacity_ = 0;
    // By the intervals, for every first byte: its code length, and the glyph of its one-byte code.
    std::array<std::int8_t, 256> byteLengths_ = MakeFilled<std::int8_t>(-1);
    std::array<std::int32_t, 256> singleByteGlyphs_ = MakeFilled<std::int32_t>(NoGlyph);
    std::vector<Interval> intervals_;
    DataFile file_;
    std::vector<std::uint8_t> memory_;
    std::int32_t fileSize_ = 0;
    std::vector<std::int32_t> offsets_; // -1: the glyph has no record
    std::int32_t type_ = 0;
    std::int32_t subtype_ = 0;
    std::int32_t depth_ = 0;
    std::int32_t maxWidth_ = 0;
    std::int32_t lineHeight_ = 0;
    std::int32_t descent_ = -1; // measured on first use
    GlyphHeader current_;
    std::vector<std::uint8_t> glyphBuffer_;
    std::int32_t blankGlyph_ = -1;
    std::vector<CacheEntry> cache_;
    std::int32_t cacheUsed_ = 0;
    std::vector<std::int16_t> cacheIndex_; // the entry of each glyph in the cache, -1 when none
    std::vector<GlyphView> decoded_;       // a font in memory: every glyph read in place once
    std::int32_t maxGlyphDataSize_ = 0;
    std::array<LinkZone, kMaxZones + 1> zones_{};
    std::int32_t zoneCount_ = 0;
    std::int32_t laidOutCount_ = 0;
    std::vector<std::int16_t> glyphs_;
    std::vector<std::int32_t> advances_;
    std::vector<std::int16_t> links_;
    std::vector<std::int32_t> byteStarts_; // byte offset of each laid-out character, then the text's end
    std::int64_t fileReads_ = 0;
    // A glyph whose data runs past the file's end (a font cut short) has been told.
    bool toldCut_ = false;
    bool toldWide_ = false;
};

// The six game fonts, "font01.vkf" to "font06.vkf" in entries 0 to 5.
extern BitmapFont GameFonts[6];
// False when one does not load; failed (when given) then names the first that did not.
bool LoadGameFonts(const MbString& folder, MbString* failed = nullptr);
void UnloadGameFonts();
