/*
 * Parses a plain page description into HyperTextPage records and serialises such records as
 * page-file text and as a sorted title index. The parser goes line by line, gathering the link
 * uses of the current page and checking them when a blank line or the end of the input closes it.
 * Serialising has its own path: HyperTextPageLines renders one page, HyperTextFileText joins the
 * pages, and the Write functions put the text on disk. Parse errors are thrown with their line
 * number, while write failures come back as false.
 */
#include "tools/hypertext/hypertext_writer.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace Velkgen::Tools {

namespace {

// Builds an option list such as {x:10,y:20}. Without items the result is empty, not a pair of
// braces, so the caller's '=' directly follows the word.
std::string Options(const std::vector<std::pair<std::string, std::string>>& items) {
    if (items.empty())
        return "";
    std::string text = "{";
    for (std::size_t i = 0; i < items.size(); ++i)
        text += (i ? "," : "") + items[i].first + ":" + items[i].second;
    return text + "}";
}

// Inner empty parts are kept, so "1,,3" gives three, but getline yields nothing after a final
// separator: "1,2," gives two parts and an empty text none. Callers that count parts depend on
// this.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator))
        parts.push_back(part);
    return parts;
}

} // namespace

// Renders a page in a fixed order: key, title, onward pages, caption, parent, images, texts,
// links, then the lines carried verbatim. Empty fields write no line. Where a raw form is set
// (keyLine, rawOptions), it replaces the text that would be built from the separate fields.
std::vector<std::string> HyperTextPageLines(const HyperTextPage& page) {
    std::vector<std::string> lines;
    lines.push_back(page.keyLine.empty() ? "[" + page.key + "]" : page.keyLine);
    if (!page.title.empty())
        lines.push_back("#name=" + page.title);
    if (!page.leadsTo.empty()) {
        std::string line = "#goto={";
        for (std::size_t i = 0; i < page.leadsTo.size(); ++i)
            line += (i ? " " : "") + page.leadsTo[i];
        lines.push_back(line + "}");
    }
    if (!page.caption.empty())
        lines.push_back("#legend=" + page.caption);
    if (!page.parent.empty())
        lines.push_back("#from=" + page.parent);
    for (const HyperTextImage& image : page.images) {
        std::vector<std::pair<std::string, std::string>> items;
        if (image.x)
            items.emplace_back("x", std::to_string(*image.x));
        if (image.y)
            items.emplace_back("y", std::to_string(*image.y));
        lines.push_back("#image" + (image.rawOptions.empty() ? Options(items) : image.rawOptions) + "=" +
                        image.file);
    }
    for (const HyperTextBlock& block : page.blocks) {
        std::vector<std::pair<std::string, std::string>> items;
        if (block.x)
            items.emplace_back("X", std::to_string(*block.x));
        if (block.y)
            items.emplace_back("Y", std::to_string(*block.y));
        if (block.width)
            items.emplace_back("W", std::to_string(*block.width));
        if (!block.alignment.empty())
            items.emplace_back("P", block.alignment);
        const std::string head =
            "#text" + (block.rawOptions.empty() ? Options(items) : block.rawOptions) + "={";
        for (std::size_t i = 0; i < block.lines.size(); ++i) {
            const bool last = i + 1 == block.lines.size();
            // The head goes on the first line and the closing brace on the last: width 300 with
            // the lines "a" and "b" gives "#text{W:300}={a" and "b}". A single line gets both, and
            // an unclosed block goes without the brace.
            lines.push_back((i == 0 ? head : "") + block.lines[i] + (last && !block.unclosed ? "}" : ""));
        }
        // The loop above writes nothing for a block without lines, so its head and brace are
        // written here to keep the block in the file.
        if (block.lines.empty())
            lines.push_back(head + (block.unclosed ? "" : "}"));
    }
    if (!page.links.empty()) {
        std::string line = "#link={";
        // Items are separated by single spaces, as in "#link={1:ABC 2:DEF}", the same item form
        // that the parser's link word reads.
        for (std::size_t i = 0; i < page.links.size(); ++i)
            line += (i ? " " : "") + std::to_string(page.links[i].number) + ":" + page.links[i].key;
        lines.push_back(line + (page.unclosedLinks ? "" : "}"));
    }
    lines.insert(lines.end(), page.extraLines.begin(), page.extraLines.end());
    lines.insert(lines.end(), page.trailingLines.begin(), page.trailingLines.end());
    return lines;
}

std::string HyperTextFileText(const std::vector<HyperTextPage>& pages, bool crlf) {
    std::string text;
    for (const HyperTextPage& page : pages)
        for (const std::string& line : HyperTextPageLines(page))
            text += line + (crlf ? "\r\n" : "\n");
    return text;
}

bool WriteHyperTextFile(const std::string& path, const std::vector<HyperTextPage>& pages, bool crlf) {
    // Binary mode keeps the line ends as chosen: text mode on Windows would write each "\n" as
    // CR-LF, undoing the choice of plain LF.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const std::string text = HyperTextFileText(pages, crlf);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // A failed open also ends as false here, since writing to a failed stream leaves it failed.
    return static_cast<bool>(out);
}

std::vector<HyperTextIndexEntry> HyperTextIndexEntries(const std::vector<HyperTextPage>& pages,
                                                       const std::vector<std::string>& leaveOut) {
    std::vector<HyperTextIndexEntry> entries;
    // Untitled pages have nothing to be listed under and are skipped, as are pages whose key
    // matches an entry of leaveOut exactly, case included.
    for (const HyperTextPage& page : pages)
        if (!page.title.empty() && std::find(leaveOut.begin(), leaveOut.end(), page.key) == leaveOut.end())
            entries.push_back({page.key, page.title});
    auto folded = [](std::string text) {
        for (char& c : text)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return text;
    };
    std::stable_sort(entries.begin(), entries.end(),
                     [&](const HyperTextIndexEntry& a, const HyperTextIndexEntry& b) {
                         const std::string fa = folded(a.title), fb = folded(b.title);
                         // Titles that differ only in case compare equal when folded, so the raw
                         // bytes decide: "ABC" comes before "Abc". Identical titles keep the order
                         // of their pages through the stable sort.
                         return fa != fb ? fa < fb : a.title < b.title;
                     });
    return entries;
}

std::string HyperTextIndexText(const std::vector<HyperTextIndexEntry>& entries, bool crlf,
                               const std::string& countLine) {
    const std::string end = crlf ? "\r\n" : "\n";
    // The count comes first, then two lines an entry: the key in brackets and the title. A given
    // countLine is written as it stands and is not compared with the number of entries.
    std::string text = (countLine.empty() ? std::to_string(entries.size()) : countLine) + end;
    for (const HyperTextIndexEntry& entry : entries)
        text += "[" + entry.key + "]" + end + entry.title + end;
    return text;
}

bool WriteHyperTextIndex(const std::string& path, const std::vector<HyperTextIndexEntry>& entries, bool crlf,
                         const std::string& countLine) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const std::string text = HyperTextIndexText(entries, crlf, countLine);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    return static_cast<bool>(out);
}

namespace {

// A link in a page's text, "@N(", on a line of the description.
struct LinkUse {
    int line = 0;
    int number = 0;
};

// The links that a line of text opens. The game lays out nothing of a text whose '@' is not followed by a
// number and '(', so such a line is refused.
void FindLinkUses(const std::string& text, int line, std::vector<LinkUse>& uses) {
    // Each '@' is checked on its own, so one bad link refuses the line even after good ones.
    for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + 1)) {
        std::size_t i = at + 1;
        while (i < text.size() && text[i] == ' ')
            ++i;
        const std::size_t digits = i;
        int number = 0;
        // The limit keeps the number from overflowing: digits are taken until the value reaches
        // 10000, so "@123456(" stops at 12345, finds '6' where '(' must be, and is refused.
        while (i < text.size() && text[i] >= '0' && text[i] <= '9' && number < 10000)
            number = number * 10 + (text[i++] - '0');
        while (i < text.size() && text[i] == ' ')
            ++i;
        // An unmoved i means no digit was read. Spaces before and after the number are accepted,
        // so "@ 12 (" passes.
        if (i == digits || i >= text.size() || text[i] != '(')
            throw std::runtime_error("line " + std::to_string(line) +
                                     ": '@' is not followed by a link number and '(', as in @1(word)");
        uses.push_back({line, number});
    }
}

// Each link that a page's text opens is one of the page's link= numbers: the game's click on another
// opens nothing.
void CheckLinkUses(const HyperTextPage& page, const std::vector<LinkUse>& uses) {
    // The check goes one way: a defined link that the text does not use is accepted. The list of
    // defined numbers is gathered for the error message.
    for (const LinkUse& use : uses) {
        std::string defined;
        bool found = false;
        for (const HyperTextLink& link : page.links) {
            defined += (defined.empty() ? "" : ", ") + std::to_string(link.number);
            found = found || link.number == use.number;
        }
        if (!found)
            throw std::runtime_error(
                "line " + std::to_string(use.line) + ": link @" + std::to_string(use.number) +
                " is not among the page's links (" +
                (defined.empty() ? std::string("it has none") : "link= gives " + defined) + ")");
    }
}

} // namespace

// Blank lines separate pages; other lines are word=value, or text continued after two spaces. The
// page pointer is the state: null between pages, otherwise the page being filled. A repeated key,
// name, legend or from replaces the earlier value, while goto, image, text and link add to their
// lists.
std::vector<HyperTextPage> ParseHyperTextDescription(const std::string& text) {
    std::vector<HyperTextPage> pages;
    HyperTextPage* page = nullptr;
    std::vector<LinkUse> uses;
    int number = 0;
    for (std::string line : Split(text, '\n')) {
        ++number;
        // Drops the CR of a CR-LF line end, which would otherwise make blank lines look filled and
        // stick to the values.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty()) {
            // Link uses are checked only when the page closes, because its link line may come
            // after the text that uses it. Further blank lines find no page and do nothing.
            if (page != nullptr)
                CheckLinkUses(*page, uses);
            uses.clear();
            page = nullptr;
            continue;
        }
        // The line joins the latest text block even if other words came in between. A line of just
        // two spaces is not blank here: it adds an empty line to the text without closing the
        // page. Before the first block, such a line is parsed as word=value instead.
        if (line.rfind("  ", 0) == 0 && page != nullptr && !page->blocks.empty()) {
            FindLinkUses(line, number, uses);
            page->blocks.back().lines.push_back(line.substr(2));
            continue;
        }
        // The first '=' splits the line, so a value may hold more of them: "name=a=b" gives the
        // title "a=b".
        const std::size_t equal = line.find('=');
        if (equal == std::string::npos)
            throw std::runtime_error("line " + std::to_string(number) + ": no '=' in \"" + line + "\"");
        const std::string word = line.substr(0, equal), value = line.substr(equal + 1);
        const auto numberOf = [&](const std::string& part) {
            std::size_t used = 0;
            int result = 0;
            try {
                // stoi stops at the first character it cannot use, so the count of used characters
                // must match the length: "12px" uses 2 of 4 and is refused. Its exceptions for no
                // number and for a value out of range are both logic errors, caught below.
                result = std::stoi(part, &used);
            } catch (const std::logic_error&) {
                used = 0;
            }
            if (used == 0 || used != part.size())
                throw std::runtime_error("line " + std::to_string(number) + ": \"" + part +
                                         "\" is not a number");
            return result;
        };
        if (page == nullptr) {
            pages.emplace_back();
            // Growing the vector may move the pages, but that happens only while page is null, so
            // the pointer stays valid until the page closes.
            page = &pages.back();
        }
        if (word == "key") {
            page->key = value;
        } else if (word == "name") {
            page->title = value;
        } else if (word == "legend") {
            page->caption = value;
        } else if (word == "from") {
            page->parent = value;
        } else if (word == "goto") {
            for (const std::string& key : Split(value, ' '))
                if (!key.empty())
                    page->leadsTo.push_back(key);
        } else if (word == "image") {
            HyperTextImage image;
            const std::vector<std::string> parts = Split(value, ',');
            // Three parts mean x, y and file; with another count the whole value is the file name,
            // commas included.
            if (parts.size() == 3) {
                image.x = numberOf(parts[0]);
                image.y = numberOf(parts[1]);
                image.file = parts[2];
            } else {
                image.file = value;
            }
            page->images.push_back(image);
        } else if (word == "text") {
            HyperTextBlock block;
            std::string first = value;
            // What precedes the first '|' is read as options: "10,20,300,C|Hello" sets X 10, Y 20,
            // W 300 and P C, with the text "Hello". A text that itself contains '|' therefore
            // needs the four options in front.
            if (const std::size_t bar = value.find('|'); bar != std::string::npos) {
                const std::vector<std::string> parts = Split(value.substr(0, bar), ',');
                if (parts.size() != 4)
                    throw std::runtime_error("line " + std::to_string(number) +
                                             ": text options need x,y,w,align");
                block.x = numberOf(parts[0]);
                block.y = numberOf(parts[1]);
                block.width = numberOf(parts[2]);
                block.alignment = parts[3];
                first = value.substr(bar + 1);
            }
            FindLinkUses(first, number, uses);
            block.lines.push_back(first);
            page->blocks.push_back(block);
        } else if (word == "link") {
            for (const std::string& item : Split(value, ' ')) {
                const std::size_t colon = item.find(':');
                // Doubled spaces and items without a colon are skipped silently, whereas a bad
                // number before the colon is an error.
                if (item.empty() || colon == std::string::npos)
                    continue;
                page->links.push_back({numberOf(item.substr(0, colon)), item.substr(colon + 1)});
            }
        } else {
            throw std::runtime_error("line " + std::to_string(number) + ": unknown word \"" + word + "\"");
        }
    }
    // The last page may end with the input instead of a blank line, so its links are checked here.
    if (page != nullptr)
        CheckLinkUses(*page, uses);
    return pages;
}

} // namespace Velkgen::Tools
