// Any bytes as the encyclopaedia's page file: indexed, then every page parsed, with its title and parent,
// and the titles of the pages it leads to.
#include "fuzz/scratch_folder.h"
#include "game2/screens/hyper_text.h"

#include <cstdint>
#include <string>

// Each ParsePage changes what Current() shows, so the checks on page n come before the next parse.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fuzz_files::InsideScratchFolder inside;
    fuzz_files::WriteScratchFile("fuzz.dem", std::string(reinterpret_cast<const char*>(data), size));
    HyperText text;
    if (!text.Load("fuzz.dem"))
        return 0;
    fuzz_files::Check(text.GetPageCount() <= HyperText::kMaxPages);
    MbString out;
    // The numbers run one past both ends: with 3 pages, -1, 0, 1, 2 and 3 are tried.
    for (std::int32_t n = -1; n <= text.GetPageCount(); ++n) {
        const bool parsed = text.ParsePage(n);
        // A refused page must leave an empty key; a parsed one may have any key.
        fuzz_files::Check(parsed || text.Current().key.IsEmpty());
        const HyperText::Page& page = text.Current();
        fuzz_files::Check(page.gotoCount >= 0 && page.gotoCount <= HyperText::kMaxGoto);
        for (std::int32_t i = 0; i < page.gotoCount; ++i) {
            fuzz_files::Check(page.gotoPages[static_cast<std::size_t>(i)] >= 0 &&
                              page.gotoPages[static_cast<std::size_t>(i)] < text.GetPageCount());
            text.GetGotoTitle(out, i);
        }
        std::int32_t links = 0;
        // A link whose page is 0 ends the list. The bound is tested first, so the last index read
        // is kMaxLinks; without an end mark by then, links reaches kMaxLinks + 1 and the check
        // below fails.
        while (links <= HyperText::kMaxLinks && page.links[static_cast<std::size_t>(links)].page != 0)
            ++links;
        fuzz_files::Check(links <= HyperText::kMaxLinks);
        text.GetTitle(out, n);
        text.GetPageFrom(n, out);
        if (parsed)
            fuzz_files::Check(text.FindPage(page.key.GetText()) >= -1);
    }
    text.Close();
    return 0;
}
