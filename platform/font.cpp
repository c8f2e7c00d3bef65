/*
 * Keeps a process-wide list of installed font files and builds from it fonts that measure and draw
 * text through FreeType. Installing reads a whole file into memory, checks its table directory and
 * records its scalable faces; creating a font searches those records by family name and opens a
 * face of its own on the same bytes. Bytes and library are held by reference count, so a font goes
 * on working after its file is removed. Measuring and drawing share one glyph cache, which renders
 * a character at its first use, so widths and pixels agree.
 */
#include "platform/font.h"

#include "platform/file.h"
#include "platform/paths.h"
#include "platform/system_info.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <array>
#include <cmath>
#include <unordered_map>
#include <vector>

namespace platform {

namespace {

// Shared by every installed file and font, so that it outlives them whatever the order of their release.
std::shared_ptr<FT_LibraryRec_> FreeTypeLibrary() {
    // Only a weak reference is kept here: the library is released with the last OpenFace that
    // holds it, and the next call after that initialises it afresh.
    static std::weak_ptr<FT_LibraryRec_> shared;
    std::shared_ptr<FT_LibraryRec_> library = shared.lock();
    if (library)
        return library;
    FT_Library raw = nullptr;
    if (FT_Init_FreeType(&raw) != 0)
        return nullptr;
    library = std::shared_ptr<FT_LibraryRec_>(raw, [](FT_Library l) { FT_Done_FreeType(l); });
    shared = library;
    return library;
}

using FileBytes = std::shared_ptr<const std::vector<FT_Byte>>;

// The index is the one FreeType opens the face by. It can differ from the position in the file's
// list, because faces that are not scalable are left out.
struct InstalledFace {
    FT_Long index = 0;
    std::string family;
    bool regular = false;
};

// An entry in the list has at least one face, since AddFontResource refuses a file without any;
// Font::Create relies on this when it takes the first face of the fallback.
struct InstalledFile {
    std::string path; // resolved, so that two spellings of one file are one installation
    FileBytes bytes;
    std::vector<InstalledFace> faces;
    // At least 1 while the entry is in the list; the entry is erased when it falls to 0.
    int installations = 0;
};

// Entries move when the list grows or one is erased, so a pointer into it holds only until the
// next installation or removal.
std::vector<InstalledFile>& Installed() {
    static std::vector<InstalledFile> files;
    return files;
}

// Compares exactly, so the path must already have gone through ResolveDataPath.
InstalledFile* FindInstalled(const std::string& path) {
    for (InstalledFile& file : Installed())
        if (file.path == path)
            return &file;
    return nullptr;
}

FileBytes ReadFontFile(std::string_view dataName, std::string& why) {
    File file = File::Open(dataName, FileMode::Read);
    if (!file.IsOpen()) {
        why = "it cannot be opened: " + SystemErrorText(GetLastSystemError());
        return nullptr;
    }
    const std::int64_t size = file.Size();
    if (size <= 0) {
        why = "it is empty";
        return nullptr;
    }
    // Sized by the file: a face larger than any of its kind is named, never read.
    if (static_cast<std::uint64_t>(size) > bounds::kTrueTypeFont.bytes) {
        why = TooLargeWarning(std::string(dataName), static_cast<std::uint64_t>(size), bounds::kTrueTypeFont);
        return nullptr;
    }
    auto bytes = std::make_shared<std::vector<FT_Byte>>(static_cast<std::size_t>(size));
    // FreeType works on these bytes in memory and never returns to the file, so a short read fails
    // the whole installation.
    if (file.Read(bytes->data(), bytes->size()).bytes != bytes->size()) {
        why = "it cannot be read whole";
        return nullptr;
    }
    return bytes;
}

// The first byte ends up highest: 01 2C with a count of 2 gives 300. The caller makes sure that
// the bytes from at to at + count exist, and count is at most 4.
std::uint32_t BigEndian(const std::vector<FT_Byte>& bytes, std::size_t at, int count) {
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i)
        value = value << 8 | bytes[at + i];
    return value;
}

// FreeType reads a face's tables only as it needs them, so a file cut short opens and then draws whatever
// lies where a table should be. Each table the directory lists must lie inside the file; the empty string
// when they do (or when the directory itself is cut, which FreeType refuses on its own).
std::string TableDirectoryFault(const std::vector<FT_Byte>& bytes) {
    const std::size_t size = bytes.size();
    // A file with a single face has its one directory at the very start.
    std::vector<std::uint32_t> directories{0};
    if (size >= 12 && BigEndian(bytes, 0, 4) == 0x74746366) { // "ttcf": a collection of faces
        const std::uint32_t faces = BigEndian(bytes, 8, 4);
        directories.clear();
        // The face count comes from the file, so the loop also ends where the bytes do: a file of
        // 20 bytes yields two offsets at most, at 12 and 16, whatever count it states.
        for (std::uint64_t i = 0; i < faces && 12 + 4 * (i + 1) <= size; ++i)
            directories.push_back(BigEndian(bytes, static_cast<std::size_t>(12 + 4 * i), 4));
    }
    for (const std::uint32_t directory : directories) {
        if (std::uint64_t{directory} + 12 > size)
            continue;
        const std::uint32_t tables = BigEndian(bytes, directory + 4, 2);
        for (std::uint32_t i = 0; i < tables; ++i) {
            // Records of 16 bytes follow the directory's 12-byte header, each with its table's
            // offset at byte 8 and length at byte 12. The third record of a directory at 0 starts
            // at 44.
            const std::uint64_t record = std::uint64_t{directory} + 12 + 16 * std::uint64_t{i};
            if (record + 16 > size)
                break;
            const std::uint32_t offset = BigEndian(bytes, static_cast<std::size_t>(record + 8), 4);
            const std::uint32_t length = BigEndian(bytes, static_cast<std::size_t>(record + 12), 4);
            // Added in 64 bits: offset 0xFFFFFFF0 with length 0x20 would wrap to 0x10 in 32 bits
            // and pass as lying inside the file.
            if (std::uint64_t{offset} + length <= size)
                continue;
            std::string tag;
            for (int k = 0; k < 4; ++k) {
                const FT_Byte c = bytes[static_cast<std::size_t>(record) + k];
                // A damaged tag can hold any byte, so those outside printable ASCII are shown as
                // question marks in the message.
                tag += c >= 0x20 && c < 0x7f ? static_cast<char>(c) : '?';
            }
            return "its table '" + tag + "' (" + std::to_string(length) + " bytes at " +
                   std::to_string(offset) + ") runs past its end (" + std::to_string(size) + " bytes)";
        }
    }
    return {};
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Only ASCII letters are folded; other bytes, such as those of a UTF-8 sequence, must
        // match exactly.
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

using Glyph = GlyphBitmap;

} // namespace

// A face opened on a file's bytes; keeps the bytes and the library alive. It is not in the anonymous
// namespace: the font's data, a member of a class declared in the header, holds one.
struct OpenFace {
    std::shared_ptr<FT_LibraryRec_> library;
    FileBytes bytes;
    FT_Face face = nullptr;

    OpenFace() = default;
    OpenFace(const OpenFace&) = delete;
    OpenFace& operator=(const OpenFace&) = delete;
    // The body runs before the members are destroyed, so the face is closed while its library and
    // the bytes it reads still exist.
    ~OpenFace() {
        if (face != nullptr)
            FT_Done_Face(face);
    }

    // FreeType does not copy the memory it is given, which is why the bytes are kept beside the
    // face. Call it once per object, with bytes that are not null: a second call would overwrite
    // the face without closing it.
    bool Open(const FileBytes& data, FT_Long index) {
        library = FreeTypeLibrary();
        bytes = data;
        return library != nullptr &&
               FT_New_Memory_Face(library.get(), bytes->data(), static_cast<FT_Long>(bytes->size()), index,
                                  &face) == 0;
    }
};

// Create sets the face's pixel size before any glyph is asked for. The cached glyphs belong to
// that size, so it must not change afterwards.
struct Font::Impl {
    OpenFace face;
    std::int32_t ascent = 0;
    std::int32_t descent = 0;
    std::string family;
    std::array<Glyph, 256> low;
    // Kept apart from the glyphs because a rendered glyph may itself be empty, as a space is.
    std::array<bool, 256> lowCached{};
    std::unordered_map<char32_t, Glyph> high;

    // The returned reference lasts as long as the font: the array never moves, and an
    // unordered_map keeps its elements in place when it grows.
    const Glyph& GlyphOf(char32_t c) {
        if (c < low.size()) {
            if (!lowCached[c]) {
                low[c] = Render(c);
                lowCached[c] = true;
            }
            return low[c];
        }
        auto found = high.find(c);
        if (found == high.end())
            found = high.emplace(c, Render(c)).first;
        return found->second;
    }

    // Hinted for black and white, as the system draws without anti-aliasing; a character the face lacks
    // is its missing-character glyph.
    Glyph Render(char32_t c) {
        Glyph g;
        FT_Face f = face.face;
        const FT_UInt index = FT_Get_Char_Index(f, c);
        // A glyph that fails to load stays blank with no advance, and is cached like that, so the
        // load is not tried again.
        if (FT_Load_Glyph(f, index, FT_LOAD_TARGET_MONO | FT_LOAD_RENDER) != 0)
            return g;
        const FT_GlyphSlot slot = f->glyph;
        // The advance is in 64ths of a pixel, and adding 32 rounds it to the nearest: 608 (9.5
        // pixels) gives 10, 607 gives 9.
        g.advance = static_cast<std::int32_t>((slot->advance.x + 32) >> 6);
        const FT_Bitmap& bitmap = slot->bitmap;
        // A bitmap in another format keeps its advance but gets no ink, so the text after it stays
        // in place.
        if (bitmap.pixel_mode != FT_PIXEL_MODE_MONO && bitmap.pixel_mode != FT_PIXEL_MODE_GRAY)
            return g;
        g.left = slot->bitmap_left;
        g.top = slot->bitmap_top;
        g.width = static_cast<std::int32_t>(bitmap.width);
        g.rows = static_cast<std::int32_t>(bitmap.rows);
        g.ink.resize(static_cast<std::size_t>(g.width) * static_cast<std::size_t>(g.rows));
        for (std::int32_t y = 0; y < g.rows; ++y) {
            const unsigned char* row = bitmap.buffer + static_cast<std::ptrdiff_t>(y) * bitmap.pitch;
            for (std::int32_t x = 0; x < g.width; ++x) {
                // A mono row packs eight pixels to a byte, the leftmost in the highest bit: column
                // 10 is byte 1, shifted right by 5. Gray pixels count as ink from half coverage
                // up.
                const bool ink = bitmap.pixel_mode == FT_PIXEL_MODE_MONO ? (row[x >> 3] >> (7 - (x & 7))) & 1
                                                                         : row[x] >= 128;
                g.ink[static_cast<std::size_t>(y) * g.width + x] = ink ? 1 : 0;
            }
        }
        return g;
    }
};

// The file joins the list only after every check has passed, so a failure leaves the list as it
// was. Installing a listed file again raises its count without reading it from disk.
int AddFontResource(std::string_view dataName, std::string* why) {
    std::string ignored;
    std::string& reason = why != nullptr ? *why : ignored;
    const std::optional<std::string> path = ResolveDataPath(dataName);
    if (!path) {
        reason = "it cannot be found";
        return 0;
    }
    if (InstalledFile* file = FindInstalled(*path)) {
        ++file->installations;
        return static_cast<int>(file->faces.size());
    }
    InstalledFile file;
    file.path = *path;
    file.bytes = ReadFontFile(*path, reason);
    if (!file.bytes)
        return 0;
    if (std::string fault = TableDirectoryFault(*file.bytes); !fault.empty()) {
        reason = std::move(fault);
        return 0;
    }
    // The number of faces is known only once a face is open, so the loop opens first and then
    // tests. A face that fails to open ends the search, but those found before it are kept.
    for (FT_Long index = 0;; ++index) {
        OpenFace open;
        if (!open.Open(file.bytes, index))
            break;
        if (FT_IS_SCALABLE(open.face) && open.face->family_name != nullptr) {
            const bool regular = (open.face->style_flags & (FT_STYLE_FLAG_BOLD | FT_STYLE_FLAG_ITALIC)) == 0;
            file.faces.push_back({index, open.face->family_name, regular});
        }
        if (index + 1 >= open.face->num_faces)
            break;
    }
    if (file.faces.empty()) {
        reason = "it holds no scalable font FreeType can open";
        return 0;
    }
    file.installations = 1;
    Installed().push_back(std::move(file));
    // The local file has been moved from by now, so the count is read from the list's entry.
    return static_cast<int>(Installed().back().faces.size());
}

bool RemoveFontResource(std::string_view dataName) {
    const std::optional<std::string> path = ResolveDataPath(dataName);
    if (!path)
        return false;
    auto& files = Installed();
    for (auto it = files.begin(); it != files.end(); ++it) {
        if (it->path != *path)
            continue;
        // Erasing drops only the list's hold on the bytes; fonts already created keep theirs. The
        // iterator is invalid after the erase, hence the immediate return.
        if (--it->installations == 0)
            files.erase(it);
        return true;
    }
    return false;
}

std::unique_ptr<Font> Font::Create(std::int32_t characterHeight, std::int32_t averageWidth,
                                   std::string_view typeface, std::string_view fallbackFile) {
    if (characterHeight <= 0 || characterHeight > 0xffff)
        return nullptr;
    const InstalledFile* chosenFile = nullptr;
    const InstalledFace* chosenFace = nullptr;
    // The first match in order of installation wins, unless it is bold or italic and a later one
    // is regular. Between two regular faces the earlier stays.
    for (const InstalledFile& file : Installed())
        for (const InstalledFace& face : file.faces)
            if (SameName(face.family, typeface) &&
                (chosenFace == nullptr || (face.regular && !chosenFace->regular))) {
                chosenFile = &file;
                chosenFace = &face;
            }
    if (chosenFace == nullptr) {
        const std::optional<std::string> fallback = ResolveDataPath(fallbackFile);
        chosenFile = fallback ? FindInstalled(*fallback) : nullptr;
        if (chosenFile == nullptr)
            return nullptr;
        chosenFace = &chosenFile->faces.front();
    }

    auto impl = std::make_unique<Impl>();
    if (!impl->face.Open(chosenFile->bytes, chosenFace->index))
        return nullptr;
    FT_Face f = impl->face.face;
    const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2));
    const double unitsPerEm = f->units_per_EM;

    // The average width asked for scales the face across: its own average character width becomes that.
    FT_UInt widthPixels = 0;
    // With 2048 units to the em and an average width of 1024 units, asking for 8 pixels sets an em
    // 16 pixels wide. The sign of the request is ignored, and a width left at 0 makes FreeType use
    // the height for both directions.
    if (averageWidth != 0 && os2 != nullptr && os2->xAvgCharWidth > 0)
        widthPixels = static_cast<FT_UInt>(
            std::lround(std::abs(double(averageWidth)) * unitsPerEm / double(os2->xAvgCharWidth)));
    if (widthPixels > 0xffff ||
        FT_Set_Pixel_Sizes(f, widthPixels, static_cast<FT_UInt>(characterHeight)) != 0)
        return nullptr;

    // The cell is the face's ascent and descent for the screen (those of its OS/2 table when it has one).
    const double scale = characterHeight / unitsPerEm;
    const double ascent = os2 != nullptr ? os2->usWinAscent : f->ascender;
    // The OS/2 descent counts downwards as positive, while FreeType's descender is normally
    // negative, hence the sign change.
    const double descent = os2 != nullptr ? os2->usWinDescent : -f->descender;
    // Ascent and descent are rounded separately and the cell height is their sum, so it can exceed
    // the em: at 16 pixels and 2048 units, 1854 and 434 give 14 and 3, a cell of 17.
    impl->ascent = static_cast<std::int32_t>(std::lround(ascent * scale));
    impl->descent = static_cast<std::int32_t>(std::lround(descent * scale));
    impl->family = f->family_name != nullptr ? f->family_name : "";
    // The constructor is private, so make_unique cannot call it.
    return std::unique_ptr<Font>(new Font(std::move(impl)));
}

Font::Font(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here because destroying the unique_ptr needs the complete Impl, which the header only
// declares.
Font::~Font() = default;

const std::string& Font::FamilyName() const {
    return impl_->family;
}
std::int32_t Font::Height() const {
    return impl_->ascent + impl_->descent;
}
std::int32_t Font::Ascent() const {
    return impl_->ascent;
}

const GlyphBitmap& Font::GlyphOf(char32_t c) {
    return impl_->GlyphOf(c);
}

// Empty text has no width but still the full cell height.
TextExtent Font::Measure(std::u32string_view text) {
    TextExtent extent;
    for (char32_t c : text)
        extent.cx += impl_->GlyphOf(c).advance;
    extent.cy = Height();
    return extent;
}

void Font::Draw(const PixelTarget16& target, std::int32_t x, std::int32_t y, std::u32string_view text,
                std::uint16_t pixel) {
    if (target.pixels == nullptr)
        return;
    // Positions are kept in 64 bits so that coordinates near the 32-bit limits do not overflow
    // before they are clipped. With y 10 and an ascent of 14 the baseline is 24, and a glyph whose
    // top is 11 starts at row 13.
    const std::int64_t baseline = std::int64_t{y} + impl_->ascent;
    std::int64_t pen = x;
    for (char32_t c : text) {
        const Glyph& g = impl_->GlyphOf(c);
        const std::int64_t left = pen + g.left;
        const std::int64_t top = baseline - g.top;
        for (std::int32_t row = 0; row < g.rows; ++row) {
            const std::int64_t ty = top + row;
            if (ty < 0 || ty >= target.height)
                continue;
            // Formed only after the row test, so the pointer stays within the target's rows; the
            // pitch counts pixels, not bytes.
            std::uint16_t* line = target.pixels + static_cast<std::ptrdiff_t>(ty) * target.pitch;
            const std::uint8_t* ink = g.ink.data() + static_cast<std::size_t>(row) * g.width;
            for (std::int32_t column = 0; column < g.width; ++column) {
                const std::int64_t tx = left + column;
                if (ink[column] && tx >= 0 && tx < target.width)
                    line[tx] = pixel;
            }
        }
        pen += g.advance;
    }
}

} // namespace platform
