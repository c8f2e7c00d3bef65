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

// Sixteen pixels at a time: the 48 bytes of each page blended as bytes, then taken apart into their
// blue, green and red lanes (byte shuffles, AVX2) and packed.
template <int RedShift, int GreenShift>
[[gnu::always_inline]] inline void BlendRow(std::uint16_t* out, const std::uint8_t* a, const std::uint8_t* b,
                                            std::size_t columns, unsigned wa, unsigned wb) {
    using U8 = platform::LanesOf<16>::U8;
    using U16 = platform::LanesOf<16>::U16;
    typedef std::uint8_t U8x32 __attribute__((vector_size(32)));
    const U16 weightA = static_cast<std::uint16_t>(wa) + U16{};
    const U16 weightB = static_cast<std::uint16_t>(wb) + U16{};
    const std::size_t whole = columns / 16 * 16;
    for (std::size_t x = 0; x < whole; x += 16) {
        U8 mixed[3];
        for (int k = 0; k < 3; ++k) {
            U8 va;
            U8 vb;
            std::memcpy(&va, a + 3 * x + 16 * k, 16);
            std::memcpy(&vb, b + 3 * x + 16 * k, 16);
            const U16 sum = ((__builtin_convertvector(va, U16) * weightA) >> 8) +
                            ((__builtin_convertvector(vb, U16) * weightB) >> 8);
            mixed[k] = __builtin_convertvector(sum, U8);
        }
        // Bytes 0-31 in one vector, 32-47 twice in another: lane i of the pair is byte i of the 48.
        const U8x32 low =
            __builtin_shufflevector(mixed[0], mixed[1], 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,
                                    16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31);
        const U8x32 high =
            __builtin_shufflevector(mixed[2], mixed[2], 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,
                                    0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
        const U8 blue =
            __builtin_shufflevector(low, high, 0, 3, 6, 9, 12, 15, 18, 21, 24, 27, 30, 33, 36, 39, 42, 45);
        const U8 green =
            __builtin_shufflevector(low, high, 1, 4, 7, 10, 13, 16, 19, 22, 25, 28, 31, 34, 37, 40, 43, 46);
        const U8 red =
            __builtin_shufflevector(low, high, 2, 5, 8, 11, 14, 17, 20, 23, 26, 29, 32, 35, 38, 41, 44, 47);
        const U16 packed = (__builtin_convertvector(red >> 3, U16) << RedShift) |
                           (__builtin_convertvector(green >> 3, U16) << GreenShift) |
                           __builtin_convertvector(blue >> 3, U16);
        std::memcpy(out + x, &packed, sizeof packed);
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
    const std::uint32_t size = TolFile_GetSize(handle);
    std::string text(size, '\0');
    const std::uint32_t read = size != 0 ? TolFile_Read(handle, text.data(), size) : 0;
    text.resize(read);
    TolFile_Close(handle);
    ReadCredits(text, left);
    DrawPage(pageB, pages[0]);
}

void CMnMenu::ReadCredits(const std::string& text, int left) {
    pages.clear();
    TextScanner scanner(text.substr(0, text.find('\0')));
    // The font is measured on the incoming page, which no one holds locked now.
    TolDraw_PrintBeginOn(pageB, kMnPopupFont, kMnWhite);
    const int lineHeight = TolDraw_FontHeight();
    const int screenWidth = TolDisplay_GetScreenWidth();
    while (!scanner.IsEnd()) {
        TextScanner line;
        scanner.ReadLine(line);
        std::string s = line.GetString();
        if (s.empty() || s[0] == ';')
            continue;
        if (s != kBeginPage) {
            TolDebug_Warning("void TolFont_MainInit(void) CREDITS SCRIPT ERROR: ligne incorrecte : %s",
                             s.c_str());
            continue;
        }
        auto& page = pages.emplace_back();
        int y = 0;
        for (;;) {
            scanner.ReadLine(line);
            s = line.GetString();
            if (s == kEndPage)
                break;
            if (scanner.IsEnd()) {
                TolDraw_PrintEnd(false);
                TolDebug_Fatal(
                    "void TolFont_MainInit(void) CREDITS SCRIPT ERROR: fin de fichier inattendue!");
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
    if (pages.empty())
        pages.emplace_back();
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
