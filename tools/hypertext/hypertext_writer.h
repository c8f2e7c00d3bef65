// The encyclopaedia's page file writer: page records to the tagged text of "Nelom.dem" (every tag, option
// lists, text blocks over several lines, links), CR-LF or LF line ends, and the damaged forms the readers'
// tests need (raw option lists, unclosed blocks, surplus items, keys with blanks, stray lines).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace Velkgen::Tools {

struct HyperTextImage {
    std::optional<int> x, y;
    std::string file;
    std::string rawOptions; // written as the option list when not empty, "{...}" included
};

struct HyperTextBlock {
    std::optional<int> x, y, width;
    std::string alignment; // "center", "left", "right" or any word; none when empty
    std::vector<std::string> lines;
    std::string rawOptions;
    bool unclosed = false; // no closing '}'
};

struct HyperTextLink {
    int number = 0;
    std::string key;
};

struct HyperTextPage {
    std::string key;
    std::string keyLine; // written instead of "[key]" when not empty
    std::string title, caption, parent;
    std::vector<std::string> leadsTo;
    std::vector<HyperTextImage> images;
    std::vector<HyperTextBlock> blocks;
    std::vector<HyperTextLink> links;
    bool unclosedLinks = false;
    // Tag lines written after the others, as they are.
    std::vector<std::string> extraLines;
    // Lines written after the page (text outside pages).
    std::vector<std::string> trailingLines;
};

// The page's lines, without line ends.
std::vector<std::string> HyperTextPageLines(const HyperTextPage& page);
// The whole file: the pages in order, each line ended by CR-LF (crlf) or LF.
std::string HyperTextFileText(const std::vector<HyperTextPage>& pages, bool crlf = true);
// Writes it; false when the file cannot be written.
bool WriteHyperTextFile(const std::string& path, const std::vector<HyperTextPage>& pages, bool crlf = true);

// One entry of the alphabetical index "nelom.dei": a page key (written between brackets) and its title.
struct HyperTextIndexEntry {
    std::string key, title;
};

// The entries of the pages that have a title, in alphabetical order of their titles (case folded, then
// as written); the pages whose keys are listed in leaveOut are left out.
std::vector<HyperTextIndexEntry> HyperTextIndexEntries(const std::vector<HyperTextPage>& pages,
                                                       const std::vector<std::string>& leaveOut = {});
// The index file: the count line (countLine when not empty, which writes damaged counts), then a key line
// and a title line per entry, each line ended by CR-LF (crlf) or LF.
std::string HyperTextIndexText(const std::vector<HyperTextIndexEntry>& entries, bool crlf = true,
                               const std::string& countLine = "");
bool WriteHyperTextIndex(const std::string& path, const std::vector<HyperTextIndexEntry>& entries,
                         bool crlf = true, const std::string& countLine = "");

// Page records from a plain description: pages separated by empty lines, each line "word=value" with the
// words key, name, legend, from, goto (keys separated by blanks), image ([x,y,]file), text
// ([x,y,w,align|]first line; later lines of the block on lines starting with "  ") and link (N:KEY ...).
// Throws std::runtime_error naming the line it does not understand.
std::vector<HyperTextPage> ParseHyperTextDescription(const std::string& text);

} // namespace Velkgen::Tools
