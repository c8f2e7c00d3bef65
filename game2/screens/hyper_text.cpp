/*
 * Reads a text file of pages, each headed by a "[key]" line and followed by '#' tag lines, and
 * holds one parsed page at a time in page_. Load records the byte offset of each heading, so a
 * page number is an index into offsets_; keys aren't kept, and FindPage rereads the headings from
 * the file to match one. ParsePage hands each tag line to ParseTag, which fills page_ through the
 * tag parsers. Everything shares the single position of file_, so lookups that can run during a
 * parse put it back afterwards.
 */
#include "game2/screens/hyper_text.h"

#include <climits>
#include <cstring>
#include <strings.h>

namespace {

bool StartsWithNoCase(const char* text, const char* prefix) {
    return strncasecmp(text, prefix, std::strlen(prefix)) == 0;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// The digits at p, saturating at INT32_MAX; 0 without digits.
std::int32_t ReadNumber(const char*& p) {
    // 64 bits wide so that one more digit can't overflow before the clamp: for 99999999999 the
    // tenth digit gives 9999999999, and the eleventh then sets INT32_MAX. p is left on the first
    // character that isn't a digit.
    std::int64_t value = 0;
    for (; IsDigit(*p); ++p)
        value = value >= INT32_MAX ? INT32_MAX : value * 10 + (*p - '0');
    return value > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(value);
}

// The text from p, trimmed.
MbString TrimmedFrom(const char* p) {
    MbString text(p);
    text.Trim();
    return text;
}

// The caller fills in the defaults first; ReadOptions overwrites just the keys it meets.
struct Options {
    std::int32_t x, y, width, alignment;
};

// "{k:N,k:N}" at p, p left after the '}'. The keys of an image are x and y; those of a text block X, Y, W
// and P (with a word). False for any other key, a missing ':', a bad word or no closing brace.
bool ReadOptions(const char*& p, bool text, Options& options) {
    ++p; // '{'
    while (*p != '}') {
        if (*p == '\0')
            return false;
        const char key = *p++;
        if (*p++ != ':')
            return false;
        if (text && key == 'P') {
            const char* word = p;
            while (*p != '\0' && *p != ',' && *p != '}')
                ++p;
            // The length is compared as well, so a shortened word such as "cent" isn't taken for
            // "center".
            const std::size_t length = static_cast<std::size_t>(p - word);
            auto is = [&](const char* name) {
                return length == std::strlen(name) && strncasecmp(word, name, length) == 0;
            };
            if (is("center"))
                options.alignment = HyperText::AlignCenter;
            else if (is("left"))
                options.alignment = HyperText::AlignLeft;
            else if (is("right"))
                options.alignment = HyperText::AlignRight;
            else
                return false;
        } else {
            // There is no sign handling: in "x:-5" the value reads as 0, '-' is then taken for a
            // key, and the missing ':' after it fails the whole tag.
            const std::int32_t value = ReadNumber(p);
            if ((text && key == 'X') || (!text && key == 'x'))
                options.x = value;
            else if ((text && key == 'Y') || (!text && key == 'y'))
                options.y = value;
            else if (text && key == 'W') {
                // A width of 0, also the result of "W:" without digits, keeps the default.
                if (value > 0)
                    options.width = value;
            } else {
                return false;
            }
        }
        if (*p == ',')
            ++p;
    }
    ++p;
    return true;
}

} // namespace

HyperText& GameHyperText() {
    static HyperText text;
    return text;
}

bool HyperText::Load(const char* path) {
    // Cleared before the open, so after a failed load there are no pages and every lookup by
    // number or key fails.
    offsets_.clear();
    ClearPage();
    if (path == nullptr ||
        !file_.Open(path, DataFile::OpenRead | DataFile::OpenText, platform::bounds::kEncyclopaediaPages))
        return false;
    IndexPages();
    return true;
}

void HyperText::Close() {
    file_.Close();
    offsets_.clear();
    ClearPage();
}

void HyperText::IndexPages() {
    offsets_.clear();
    if (file_.Seek(0, 0) < 0)
        return;
    MbString line;
    // The position is taken before each read, so the stored offset is that of the heading itself
    // and not of the line after it. Headings beyond kMaxPages are ignored.
    for (std::int32_t at = file_.Tell(); file_.ReadLine(line, -1); at = file_.Tell())
        if (line.GetByteAt(0) == '[' && GetPageCount() < kMaxPages)
            offsets_.push_back(at);
}

// Leaves the file at the heading, so the first ReadLine afterwards returns "[key]". The range
// check also turns away the -1 of a failed FindPage.
bool HyperText::SeekPage(std::int32_t number) {
    return number >= 0 && number < GetPageCount() && offsets_[static_cast<std::size_t>(number)] >= 0 &&
           file_.Seek(offsets_[static_cast<std::size_t>(number)], 0) >= 0;
}

std::int32_t HyperText::FindPage(const char* key) {
    if (key == nullptr)
        return -1;
    // ParseGoto and ParseLinks call this while ParsePage is reading tag lines; without the restore
    // the parse would carry on inside another page.
    const std::int32_t kept = file_.Tell();
    const MbString wanted = MbString("[") + key + "]";
    std::int32_t found = -1;
    MbString line;
    // With duplicate keys the first page in the file wins.
    for (std::int32_t i = 0; i < GetPageCount() && found < 0; ++i)
        if (SeekPage(i) && file_.ReadLine(line, -1) && line == wanted)
            found = i;
    if (kept >= 0)
        file_.Seek(kept, 0);
    return found;
}

void HyperText::ClearPage() {
    page_ = Page{};
}

bool HyperText::GotoPage(const char* key) {
    ClearPage();
    const std::int32_t number = FindPage(key);
    return number >= 0 && ParsePage(number);
}

bool HyperText::ParsePage(std::int32_t number) {
    ClearPage();
    MbString line;
    if (!SeekPage(number) || !file_.ReadLine(line, -1))
        return false;
    line.Trim();
    // For "[ZEUS]" there are 6 bytes, and the 4 from byte 1 on give "ZEUS". The minimum of 2 keeps
    // that count from going negative for a lone "[".
    const std::int32_t bytes = line.GetByteLength();
    if (bytes < 2 || line.GetByteAt(0) != '[' || line.GetByteAt(bytes - 1) != ']')
        return false;
    MbString key = line.MidBytes(1, bytes - 2);
    key.Trim();
    if (key.IsEmpty())
        return false;
    page_.key = key;
    // Each counter is the next free slot in its array of page_, and runs on across repeated tags
    // of the same kind.
    std::int32_t pictures = 0, blocks = 0, links = 0;
    // The first line without a leading '#', even a blank one, ends the page. The further lines of
    // a text block don't, because ParseText reads them itself.
    while (file_.ReadLine(line, -1) && line.GetByteAt(0) == '#') {
        if (!ParseTag(line, pictures, blocks, links)) {
            ClearPage();
            return false;
        }
    }
    // A default Link closes the list. links can equal kMaxLinks here, so the array needs one
    // element more than that.
    page_.links[static_cast<std::size_t>(links)] = Link{};
    return true;
}

// Image and text tags alone can fail, which discards the whole page; unknown tags are passed over.
// Their prefixes stop before the '=' because options may stand in between.
bool HyperText::ParseTag(const MbString& line, std::int32_t& pictures, std::int32_t& blocks,
                         std::int32_t& links) {
    const char* text = line.GetText();
    if (StartsWithNoCase(text, "#name="))
        page_.title = TrimmedFrom(text + 6);
    else if (StartsWithNoCase(text, "#goto={"))
        ParseGoto(line);
    else if (StartsWithNoCase(text, "#legend="))
        page_.caption = TrimmedFrom(text + 8);
    else if (StartsWithNoCase(text, "#from="))
        page_.parent = TrimmedFrom(text + 6);
    else if (StartsWithNoCase(text, "#image"))
        return ParseImage(line, pictures);
    else if (StartsWithNoCase(text, "#text"))
        return ParseText(line, blocks);
    else if (StartsWithNoCase(text, "#link={"))
        ParseLinks(line, links);
    return true;
}

void HyperText::ParseGoto(const MbString& line) {
    const char* p = line.GetText() + 7;
    while (*p != '\0' && *p != '}') {
        while (IsBlank(*p))
            ++p;
        const char* name = p;
        while (*p != '\0' && *p != '}' && !IsBlank(*p))
            ++p;
        // Blanks before the '}' lead here with an empty name; the loop condition then ends the
        // list.
        if (p == name)
            continue;
        const std::int32_t number = FindPage(std::string(name, p).c_str());
        // Names without a page are dropped, so the list has no gaps. Page 0 is accepted here,
        // unlike in ParseLinks.
        if (number >= 0 && page_.gotoCount < kMaxGoto)
            page_.gotoPages[static_cast<std::size_t>(page_.gotoCount++)] = number;
    }
}

bool HyperText::ParseImage(const MbString& raw, std::int32_t& pictures) {
    MbString line = raw;
    // Makes the option keys match in either case, and also stores the file name in lower case.
    // ParseText keeps its line as written, so its keys must be capitals.
    line.MakeLower();
    const char* p = line.GetText() + 6;
    Options options{19, 48, 0, 0};
    if (*p == '{' && !ReadOptions(p, false, options))
        return false;
    if (*p++ != '=')
        return false;
    const MbString name = TrimmedFrom(p);
    // A missing name or a picture too many is skipped without failing the page.
    if (name.IsEmpty() || pictures >= kMaxPictures)
        return true;
    PictureRecord& picture = page_.pictures[static_cast<std::size_t>(pictures++)];
    picture.x = options.x;
    picture.y = options.y;
    picture.file = name;
    return true;
}

bool HyperText::ParseText(const MbString& line, std::int32_t& blocks) {
    const char* p = line.GetText() + 5;
    Options options{333, 83, 288, AlignLeft};
    if (*p == '{' && !ReadOptions(p, true, options))
        return false;
    if (*p++ != '=' || *p++ != '{')
        return false;
    MbString text = TrimmedFrom(p);
    // The text has to start on the tag's own line. Returning here also keeps the length - 1 below
    // from being negative.
    if (text.IsEmpty())
        return true;
    MbString next;
    // Lines are joined until one has '}' as its very last byte, or the file ends; a '}' elsewhere
    // stays in the text.
    while (text.GetByteAt(text.GetByteLength() - 1) != '}' && file_.ReadLine(next, -1)) {
        text += "\n";
        text += next;
    }
    if (text.GetByteAt(text.GetByteLength() - 1) == '}')
        text = text.LeftBytes(text.GetByteLength() - 1);
    // Tested after the lines are consumed: leaving earlier would hand a continuation line to
    // ParsePage, which would take it for the end of the page.
    if (blocks >= kMaxBlocks)
        return true;
    TextBlock& block = page_.blocks[static_cast<std::size_t>(blocks++)];
    block.x = options.x;
    block.y = options.y;
    block.width = options.width;
    block.alignment = options.alignment;
    block.text = text;
    return true;
}

// Reads number and key pairs: "#link={1:ZEUS,2:HERA}" gives link 1 to the page [ZEUS] and link 2
// to [HERA], the comma being skipped as a stray character. Upper-casing the line lets isKey test
// capitals and digits alone.
void HyperText::ParseLinks(const MbString& raw, std::int32_t& links) {
    MbString line = raw;
    line.MakeUpper();
    const char* p = line.GetText() + 7;
    auto isKey = [](char c) { return (c >= 'A' && c <= 'Z') || IsDigit(c); };
    while (*p != '\0' && *p != '}') {
        const char* start = p;
        while (IsBlank(*p))
            ++p;
        if (*p == '\0' || *p == '}')
            break;
        const std::int32_t number = ReadNumber(p);
        while (IsBlank(*p))
            ++p;
        if (*p == ':') {
            ++p;
            while (IsBlank(*p))
                ++p;
            const char* key = p;
            while (isKey(*p))
                ++p;
            const std::int32_t page = FindPage(std::string(key, p).c_str());
            // Rules out -1 for an unknown key, and page 0 too, which therefore can't be the target
            // of a link.
            if (page > 0 && links < kMaxLinks)
                page_.links[static_cast<std::size_t>(links++)] = Link{number, page};
        }
        // A stray character is passed over, so every turn moves on.
        if (p == start || (*p != '\0' && *p != '}' && !IsBlank(*p) && !IsDigit(*p)))
            ++p;
    }
}

bool HyperText::GetTitle(MbString& out, std::int32_t number) {
    // -1 stands for the page already parsed and needs no file access.
    if (number == -1) {
        out = page_.title;
        return !out.IsEmpty();
    }
    return GetPageTitle(number, out);
}

bool HyperText::GetPageTitle(std::int32_t number, MbString& out) {
    out.Empty();
    const std::int32_t kept = file_.Tell();
    MbString line;
    bool found = false;
    // The second read must yield the "#name=" tag: a title further down the page isn't found.
    // page_ stays untouched.
    if (SeekPage(number) && file_.ReadLine(line, -1) && file_.ReadLine(line, -1)) {
        line.Trim();
        if (StartsWithNoCase(line.GetText(), "#name=")) {
            out = TrimmedFrom(line.GetText() + 6);
            found = true;
        }
    }
    if (kept >= 0)
        file_.Seek(kept, 0);
    return found;
}

bool HyperText::GetPageFrom(std::int32_t number, MbString& out) {
    out.Empty();
    const std::int32_t kept = file_.Tell();
    MbString line;
    bool found = false;
    if (SeekPage(number) && file_.ReadLine(line, -1)) {
        // Stops at the first line without '#', so a "#from=" placed after a text block of several
        // lines isn't reached.
        while (file_.ReadLine(line, -1) && line.GetByteAt(0) == '#') {
            if (StartsWithNoCase(line.GetText(), "#from=")) {
                out = TrimmedFrom(line.GetText() + 6);
                found = true;
                break;
            }
        }
    }
    if (kept >= 0)
        file_.Seek(kept, 0);
    return found;
}

// The buffer needs room for up to kMaxGoto numbers; passing null just asks for the count.
std::int32_t HyperText::GetGotoList(std::int32_t* buffer) const {
    if (buffer != nullptr)
        for (std::int32_t i = 0; i < page_.gotoCount; ++i)
            buffer[i] = page_.gotoPages[static_cast<std::size_t>(i)];
    return page_.gotoCount;
}

bool HyperText::GetGotoTitle(MbString& out, std::int32_t i) {
    if (i < 0 || i >= page_.gotoCount) {
        out.Empty();
        return false;
    }
    return GetPageTitle(page_.gotoPages[static_cast<std::size_t>(i)], out);
}
