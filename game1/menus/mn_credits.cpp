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

void MnBlendPages(Velkgen::CSurface& target, Velkgen::CSurface& pageA, Velkgen::CSurface& pageB, int alpha,
                  bool rgb565) {
    using U8 = platform::LanesOf<8>::U8;
    using U16 = platform::LanesOf<8>::U16;
    Velkgen::SurfaceLock targetLock = Velkgen::SurfaceLock::IfUnlocked(target, Velkgen::kSurfaceLockWrite);
    Velkgen::SurfaceLock aLock = Velkgen::SurfaceLock::IfUnlocked(pageA, Velkgen::kSurfaceLockRead);
    Velkgen::SurfaceLock bLock = Velkgen::SurfaceLock::IfUnlocked(pageB, Velkgen::kSurfaceLockRead);
    const std::uint32_t rows = std::min({target.height, pageA.height, pageB.height});
    const std::uint32_t columns = std::min({target.width, pageA.width, pageB.width});
    // The product table's entries are (a x v) >> 8 exactly, so they are computed here, eight channel
    // values at a time, into a row of blue, green, red bytes; the row is then packed.
    const std::uint16_t wa = static_cast<std::uint16_t>(255 - alpha);
    const std::uint16_t wb = static_cast<std::uint16_t>(alpha);
    const U16 weightA = {wa, wa, wa, wa, wa, wa, wa, wa};
    const U16 weightB = {wb, wb, wb, wb, wb, wb, wb, wb};
    const std::size_t bytes = std::size_t{columns} * 3;
    const std::size_t whole = bytes / 8 * 8;
    // Room for the packing's 4-byte reads past the last pixel.
    std::vector<std::uint8_t> mixed(bytes + 8);
    const int redShift = rgb565 ? 8 : 9;
    const int greenShift = rgb565 ? 5 : 6;
    const std::uint32_t redMask = rgb565 ? 0xF800u : 0x7C00u;
    const std::uint32_t greenMask = rgb565 ? 0x07C0u : 0x03E0u;
    for (std::uint32_t y = 0; y < rows; ++y) {
        const std::uint8_t* a = pageA.Row(y);
        const std::uint8_t* b = pageB.Row(y);
        for (std::size_t i = 0; i < whole; i += 8) {
            U8 va;
            U8 vb;
            std::memcpy(&va, a + i, 8);
            std::memcpy(&vb, b + i, 8);
            const U16 sum = ((__builtin_convertvector(va, U16) * weightA) >> 8) +
                            ((__builtin_convertvector(vb, U16) * weightB) >> 8);
            const U8 out = __builtin_convertvector(sum, U8);
            std::memcpy(mixed.data() + i, &out, 8);
        }
        for (std::size_t i = whole; i < bytes; ++i)
            mixed[i] = static_cast<std::uint8_t>((wa * a[i] >> 8) + (wb * b[i] >> 8));
        // Blue, green and red in the low three bytes of a little-endian word: red's top five bits to
        // 11-15 (565) or 10-14 (555), green's top five to 6-10 or 5-9, blue's to 0-4.
        auto* out = reinterpret_cast<std::uint16_t*>(target.Row(y));
        const std::uint8_t* p = mixed.data();
        for (std::uint32_t x = 0; x < columns; ++x, p += 3) {
            std::uint32_t v;
            std::memcpy(&v, p, 4);
            out[x] = static_cast<std::uint16_t>((v >> redShift & redMask) | (v >> greenShift & greenMask) |
                                                (v >> 3 & 0x1Fu));
        }
    }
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
