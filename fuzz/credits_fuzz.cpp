// The credits text of the menus: whatever the text, every page line is a non-empty text placed at the
// left margin or centred, one line height below the line before it or more, and the reading ends with
// at least one page.
#include "engine/3d/pixel_format.h"
#include "engine/base/display.h"
#include "engine/base/report.h"
#include "game1/menus/mn_menu.h"
#include "game1/scene/tol_draw.h"
#include "platform/debug_sink.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr int kLineHeight = 16;
constexpr int kLeft = 100;

struct Setup {
    std::unique_ptr<CMnMenu> page;
    Setup() {
        platform::SetDebugSink([](std::string_view) {});
        TolFatalHooks fatal;
        fatal.quit = [](int) {};
        TolDebug_SetFatalHooks(fatal);
        TolDisplay_SetDisplayFormat(Velkgen::kFormatR5G6B5);
        // Text is measured with 8 pixels a byte; nothing is drawn.
        TolDrawHooks draw;
        draw.printBeginOn = [](Velkgen::CSurface&, const char*, std::uint32_t) {};
        draw.printEnd = [] {};
        draw.textSize = [](const char* text, int length, int* width, int* height) {
            *width = 8 * static_cast<int>(strnlen(text, static_cast<std::size_t>(length < 0 ? 0 : length)));
            *height = kLineHeight;
        };
        draw.fontHeight = [] { return kLineHeight; };
        TolDraw_SetHooks(draw);
        page = std::make_unique<CMnMenu>();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Setup setup;
    CMnMenu& page = *setup.page;
    page.ReadCredits(std::string(reinterpret_cast<const char*>(data), size), kLeft, "loc\\Credits.txt");
    if (page.pages.empty())
        std::abort();
    for (const auto& lines : page.pages) {
        int lastY = -kLineHeight;
        for (const auto& line : lines) {
            if (line->text.empty() || line->text[0] == '#' || line->y < lastY + kLineHeight ||
                line->y % kLineHeight != 0)
                std::abort();
            const bool centred = line->text[0] == ' ' && line->x != kLeft;
            if (!centred && line->x != kLeft)
                std::abort();
            lastY = line->y;
        }
    }
    return 0;
}
