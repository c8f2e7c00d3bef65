// The credits show of a menu page: text pages read from the language folder, each laid over a
// background of the menu folder, held and then cross-faded into the next, ending in black.
#include "engine/3d/pixel_format.h"
#include "engine/base/display.h"
#include "engine/base/file.h"
#include "engine/base/paths.h"
#include "engine/base/report.h"
#include "engine/base/text_scanner.h"
#include "engine/framework/clock.h"
#include "game1/menus/mn_menu.h"
#include "game1/scene/tol_draw.h"
#include "platform/simd.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <immintrin.h>

namespace {

constexpr const char* kBeginPage = "[BeginPage]";
constexpr const char* kEndPage = "[EndPage]";

double Now() {
    return Velkgen::Win32Clock::Instance().Now();
}

void ClearSurface(Velkgen::CSurface& surface) {
    Velkgen::SurfaceLock lock = Velkgen::SurfaceLock::IfUnlocked(surface, Velkgen::kSurfaceLockWrite);
    const std::size_t bytes = std::size_t{surface.width} * surface.BytesPerPixel();
    for (std::uint32_t y = 0; y < surface.height; ++y)
        std::memset(surface.Row(y), 0, bytes);
}

void CopySurface(Velkgen::CSurface& to, Velkgen::CSurface& from) {
    Velkgen::SurfaceLock toLock = Velkgen::SurfaceLock::IfUnlocked(to, Velkgen::kSurfaceLockWrite);
    Velkgen::SurfaceLock fromLock = Velkgen::SurfaceLock::IfUnlocked(from, Velkgen::kSurfaceLockRead);
    const std::uint32_t rows = std::min(to.height, from.height);
    const std::size_t bytes = std::size_t{std::min(to.width, from.width)} * to.BytesPerPixel();
    for (std::uint32_t y = 0; y < rows; ++y)
        std::memcpy(to.Row(y), from.Row(y), bytes);
}

} // namespace

MnBlendTable MnMakeBlendTable() {
    MnBlendTable table(256 * 256);
    for (int a = 0; a < 256; ++a)
        for (int v = 0; v < 256; ++v)
            table[static_cast<std::size_t>(a * 256 + v)] =
                static_cast<std::uint8_t>(static_cast<double>(v) * (static_cast<double>(a) * 0.00390625));
    return table;
}

namespace {

// One row of the cross-fade: each channel (wa x a) >> 8 + (wb x b) >> 8 (the product table's two
// entries), packed to 16 bits with each channel's top five bits: red at RedShift, green at
// GreenShift, blue at 0.
template <int RedShift, int GreenShift>
[[gnu::always_inline]] inline void BlendPixels(std::uint16_t* out, const std::uint8_t* a,
                                               const std::uint8_t* b, std::size_t from, std::size_t to,
                                               unsigned wa, unsigned wb) {
    for (std::size_t x = from; x < to; ++x) {
        unsigned c[3];
        for (int k = 0; k < 3; ++k)
            c[k] = (wa * a[3 * x + k] >> 8) + (wb * b[3 * x + k] >> 8);
        out[x] = static_cast<std::uint16_t>((c[2] >> 3) << RedShift | (c[1] >> 3) << GreenShift | c[0] >> 3);
    }
}

// Eight pixels of a page, one to a 32-bit lane: blue, green and red in its low three bytes, 0 above.
// Reads exactly the 24 bytes of the eight pixels.
[[gnu::always_inline, gnu::target("avx2")]] inline __m256i LoadEightPixels(const std::uint8_t* p) {
    const __m256i bytes = _mm256_set_m128i(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8)),
                                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, //
                                            4, 5, 6, -1, 7, 8, 9, -1, 10, 11, 12, -1, 13, 14, 15, -1);
    return _mm256_shuffle_epi8(bytes, spread);
}

// Eight pixels blended and packed, one to a 32-bit lane. With a channel v in the high byte of a 16-bit
// lane, the high half of its product by a weight w is (w x v) >> 8: the product table's entry.
template <int RedShift, int GreenShift>
[[gnu::always_inline, gnu::target("avx2")]] inline __m256i
BlendEight(const std::uint8_t* a, const std::uint8_t* b, __m256i wa, __m256i wb) {
    const __m256i pa = LoadEightPixels(a);
    const __m256i pb = LoadEightPixels(b);
    const __m256i high = _mm256_set1_epi16(static_cast<short>(0xFF00));
    // Blue and red, each in its own 16-bit lane; green in the low lane of the other sum.
    const __m256i blueRed = _mm256_add_epi16(_mm256_mulhi_epu16(_mm256_slli_epi16(pa, 8), wa),
                                             _mm256_mulhi_epu16(_mm256_slli_epi16(pb, 8), wb));
    const __m256i green = _mm256_add_epi16(_mm256_mulhi_epu16(_mm256_and_si256(pa, high), wa),
                                           _mm256_mulhi_epu16(_mm256_and_si256(pb, high), wb));
    const __m256i top5 = _mm256_set1_epi32(0xF8);
    const __m256i red = _mm256_slli_epi32(_mm256_srli_epi32(blueRed, 19), RedShift);
    const __m256i greens = _mm256_slli_epi32(_mm256_and_si256(green, top5), GreenShift - 3);
    const __m256i blue = _mm256_srli_epi32(_mm256_and_si256(blueRed, top5), 3);
    return _mm256_or_si256(_mm256_or_si256(red, greens), blue);
}

// Sixteen pixels at a time (AVX2), the pixels after the last group through the portable code.
template <int RedShift, int GreenShift>
[[gnu::always_inline, gnu::target("avx2")]] inline void BlendRow(std::uint16_t* out, const std::uint8_t* a,
                                                                 const std::uint8_t* b, std::size_t columns,
                                                                 unsigned wa, unsigned wb) {
    const __m256i weightA = _mm256_set1_epi16(static_cast<short>(wa));
    const __m256i weightB = _mm256_set1_epi16(static_cast<short>(wb));
    const std::size_t whole = columns / 16 * 16;
    for (std::size_t x = 0; x < whole; x += 16) {
        const __m256i first = BlendEight<RedShift, GreenShift>(a + 3 * x, b + 3 * x, weightA, weightB);
        const __m256i second =
            BlendEight<RedShift, GreenShift>(a + 3 * x + 24, b + 3 * x + 24, weightA, weightB);
        // The pack interleaves the two vectors' halves: the permute puts the pixels back in order.
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi32(first, second), 0xD8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), packed);
    }
    BlendPixels<RedShift, GreenShift>(out, a, b, whole, columns, wa, wb);
}

// Without a byte shuffle (SSE2) the lanes are not taken apart: the blended bytes go to a row buffer
// and each pixel is packed from a 4-byte read of it, blue, green and red in the low three bytes.
template <int RedShift, int GreenShift>
[[gnu::always_inline]] inline void BlendRowThroughBuffer(std::uint16_t* out, const std::uint8_t* a,
                                                         const std::uint8_t* b, std::size_t columns,
                                                         unsigned wa, unsigned wb, std::uint8_t* mixed) {
    using U8 = platform::LanesOf<16>::U8;
    using U16 = platform::LanesOf<16>::U16;
    const U16 weightA = static_cast<std::uint16_t>(wa) + U16{};
    const U16 weightB = static_cast<std::uint16_t>(wb) + U16{};
    const std::size_t bytes = columns * 3;
    const std::size_t whole = bytes / 16 * 16;
    for (std::size_t i = 0; i < whole; i += 16) {
        U8 va;
        U8 vb;
        std::memcpy(&va, a + i, 16);
        std::memcpy(&vb, b + i, 16);
        const U16 sum = ((__builtin_convertvector(va, U16) * weightA) >> 8) +
                        ((__builtin_convertvector(vb, U16) * weightB) >> 8);
        const U8 blended = __builtin_convertvector(sum, U8);
        std::memcpy(mixed + i, &blended, 16);
    }
    for (std::size_t i = whole; i < bytes; ++i)
        mixed[i] = static_cast<std::uint8_t>((wa * a[i] >> 8) + (wb * b[i] >> 8));
    constexpr std::uint32_t kRed = 0x1Fu << RedShift;
    constexpr std::uint32_t kGreen = 0x1Fu << GreenShift;
    for (std::size_t x = 0; x < columns; ++x) {
        std::uint32_t v;
        std::memcpy(&v, mixed + 3 * x, 4);
        out[x] = static_cast<std::uint16_t>((v >> (19 - RedShift) & kRed) |
                                            (v >> (11 - GreenShift) & kGreen) | (v >> 3 & 0x1Fu));
    }
}

struct BlendJob {
    Velkgen::CSurface* target;
    Velkgen::CSurface* pageA;
    Velkgen::CSurface* pageB;
    std::uint32_t rows;
    std::size_t columns;
    unsigned wa;
    unsigned wb;
};

template <int RedShift, int GreenShift> void BlendRowsPortable(const BlendJob& job) {
    for (std::uint32_t y = 0; y < job.rows; ++y)
        BlendPixels<RedShift, GreenShift>(reinterpret_cast<std::uint16_t*>(job.target->Row(y)),
                                          job.pageA->Row(y), job.pageB->Row(y), 0, job.columns, job.wa,
                                          job.wb);
}

template <int RedShift, int GreenShift> [[gnu::noinline]] void BlendRowsSse2(const BlendJob& job) {
    // Room for the packing's 4-byte read at the last pixel.
    std::vector<std::uint8_t> mixed(job.columns * 3 + 1);
    for (std::uint32_t y = 0; y < job.rows; ++y)
        BlendRowThroughBuffer<RedShift, GreenShift>(reinterpret_cast<std::uint16_t*>(job.target->Row(y)),
                                                    job.pageA->Row(y), job.pageB->Row(y), job.columns, job.wa,
                                                    job.wb, mixed.data());
}

template <int RedShift, int GreenShift>
[[gnu::noinline, gnu::target("avx2")]] void BlendRowsAvx2(const BlendJob& job) {
    for (std::uint32_t y = 0; y < job.rows; ++y)
        BlendRow<RedShift, GreenShift>(reinterpret_cast<std::uint16_t*>(job.target->Row(y)),
                                       job.pageA->Row(y), job.pageB->Row(y), job.columns, job.wa, job.wb);
}

template <int RedShift, int GreenShift> void BlendRowsAtLevel(const BlendJob& job) {
    switch (platform::ActiveVectorLevel()) {
    case platform::VectorLevel::None:
        BlendRowsPortable<RedShift, GreenShift>(job);
        break;
    case platform::VectorLevel::Sse2:
        BlendRowsSse2<RedShift, GreenShift>(job);
        break;
    case platform::VectorLevel::Avx2:
        BlendRowsAvx2<RedShift, GreenShift>(job);
        break;
    }
}

} // namespace

void MnBlendPages(Velkgen::CSurface& target, Velkgen::CSurface& pageA, Velkgen::CSurface& pageB, int alpha,
                  bool rgb565) {
    Velkgen::SurfaceLock targetLock = Velkgen::SurfaceLock::IfUnlocked(target, Velkgen::kSurfaceLockWrite);
    Velkgen::SurfaceLock aLock = Velkgen::SurfaceLock::IfUnlocked(pageA, Velkgen::kSurfaceLockRead);
    Velkgen::SurfaceLock bLock = Velkgen::SurfaceLock::IfUnlocked(pageB, Velkgen::kSurfaceLockRead);
    // The product table's entries are (a x v) >> 8 exactly, so they are computed rather than looked up.
    const BlendJob job{&target,
                       &pageA,
                       &pageB,
                       std::min({target.height, pageA.height, pageB.height}),
                       std::min({target.width, pageA.width, pageB.width}),
                       static_cast<unsigned>(255 - alpha),
                       static_cast<unsigned>(alpha)};
    if (rgb565)
        BlendRowsAtLevel<11, 6>(job);
    else
        BlendRowsAtLevel<10, 5>(job);
}

void CMnMenu::StartCredits(std::vector<std::string> backgrounds, std::string file, int left) {
    creditsMode = true;
    fadeDone = true;
    const Velkgen::CPixelFormat rgb24 = Velkgen::CPixelFormat().SetNamed(Velkgen::kFormatR8G8B8);
    const auto width = static_cast<std::uint32_t>(TolDisplay_GetScreenWidth());
    const auto height = static_cast<std::uint32_t>(TolDisplay_GetScreenHeight());
    pageA.Create(width, height, rgb24);
    pageB.Create(width, height, rgb24);
    ClearSurface(pageA);
    this->backgrounds = std::move(backgrounds);
    pageIndex = 0;
    LoadCreditsBackground(0);
    blendTable = MnMakeBlendTable();

    const std::string path = TolFile_GetPathLoc(file);
    TolFileHandle handle = TolFile_Open(path, kTolFileRead);
    if (handle == nullptr) {
        TolDebug_Fatal("void TolFont_MainInit(void) ERREUR: le fichier \"%s\" est introuvalbe", file.c_str());
        return;
    }
    // A page past what the game reads whole is named and shows nothing.
    const std::uint32_t size =
        TolFile_WithinLimit(handle, platform::bounds::kCreditsPage) ? TolFile_GetSize(handle) : 0;
    std::string text(size, '\0');
    const std::uint32_t read = size != 0 ? TolFile_Read(handle, text.data(), size) : 0;
    text.resize(read);
    TolFile_Close(handle);
    ReadCredits(text, left, path);
    DrawPage(pageB, pages[0]);
}

void CMnMenu::ReadCredits(const std::string& text, int left, const std::string& path) {
    pages.clear();
    // A text file holds no NUL: the text ends there, and the file is damaged.
    const std::size_t nul = text.find('\0');
    if (nul != std::string::npos)
        TolDebug_Warning("void TolFont_MainInit(void) CREDITS SCRIPT ERROR: caractère nul à l'octet %zu (%s)",
                         nul, path.c_str());
    TextScanner scanner(text.substr(0, nul));
    // The font is measured on the incoming page, which no one holds locked now.
    TolDraw_PrintBeginOn(pageB, kMnPopupFont, kMnWhite);
    const int lineHeight = TolDraw_FontHeight();
    const int screenWidth = TolDisplay_GetScreenWidth();
    int lineNumber = 0;
    bool pageOpen = false; // a "[BeginPage]" met inside a page opens the next one
    while (pageOpen || !scanner.IsEnd()) {
        TextScanner line;
        std::string s;
        if (!pageOpen) {
            scanner.ReadLine(line);
            ++lineNumber;
            s = line.GetString();
            if (s.empty() || s[0] == ';')
                continue;
            if (s != kBeginPage) {
                TolDebug_Warning(
                    "void TolFont_MainInit(void) CREDITS SCRIPT ERROR: ligne incorrecte : %s (%s)", s.c_str(),
                    path.c_str());
                continue;
            }
        }
        pageOpen = false;
        auto& page = pages.emplace_back();
        int y = 0;
        for (;;) {
            scanner.ReadLine(line);
            ++lineNumber;
            s = line.GetString();
            if (s == kEndPage)
                break;
            // A damaged end marker would take the next page in as lines of this one.
            if (s == kBeginPage) {
                TolDebug_Warning("void TolFont_MainInit(void) CREDITS SCRIPT ERROR: [EndPage] manquant avant "
                                 "la ligne %d (%s)",
                                 lineNumber, path.c_str());
                pageOpen = true;
                break;
            }
            if (scanner.IsEnd()) {
                TolDraw_PrintEnd(false);
                TolDebug_Fatal(
                    "void TolFont_MainInit(void) CREDITS SCRIPT ERROR: fin de fichier inattendue! (%s)",
                    path.c_str());
                return;
            }
            if (!s.empty()) {
                auto control = std::make_unique<CMnControl>();
                int x = left;
                if (s[0] == '#') {
                    s[0] = ' ';
                    int w = 0;
                    int h = 0;
                    TolDraw_TextSize(s.c_str(), static_cast<int>(s.size()), &w, &h);
                    x = (screenWidth - left) / 2 - w / 2 + left;
                }
                control->SetText(s);
                control->SetPos(x, y);
                page.push_back(std::move(control));
            }
            y += lineHeight;
        }
    }
    TolDraw_PrintEnd(false);
    // Without a page the first background shows alone before the fade to black.
    if (pages.empty()) {
        TolDebug_Warning("void TolFont_MainInit(void) CREDITS SCRIPT ERROR: aucune page (%s)", path.c_str());
        pages.emplace_back();
    }
}

void CMnMenu::LoadCreditsBackground(std::size_t i) {
    if (backgrounds.empty()) {
        ClearSurface(pageB);
        return;
    }
    LoadTga(backgrounds[i % backgrounds.size()], pageB);
}

void CMnMenu::DrawPage(Velkgen::CSurface& target, const std::vector<std::unique_ptr<CMnControl>>& page) {
    for (const auto& line : page)
        line->DrawCaption(target);
}

void CMnMenu::DrawCredits() {
    const auto count = static_cast<std::int32_t>(pages.size());
    if (fadeDone) {
        CopySurface(pageA, pageB);
        ++pageIndex;
        if (pageIndex < count) {
            LoadCreditsBackground(static_cast<std::size_t>(pageIndex));
            DrawPage(pageB, pages[static_cast<std::size_t>(pageIndex)]);
        } else if (pageIndex == count) {
            ClearSurface(pageB);
        } else {
            creditsDone = true;
        }
        fadeDone = false;
        fadeStart = Now();
    }
    const double t = Now() - fadeStart;
    int alpha = 0;
    if (t >= kMnCreditsHold + kMnCreditsFade) {
        alpha = 255;
        fadeDone = true;
    } else if (t >= kMnCreditsHold) {
        alpha = static_cast<int>((t - kMnCreditsHold) * 127.5);
    }
    MnBlendPages(TolDisplay_GetSurface(), pageA, pageB, alpha, TolDisplay_IsRGB565());
}
