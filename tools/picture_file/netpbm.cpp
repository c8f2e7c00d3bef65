/*
 * Turns a binary PGM, PPM or PAM file into a NetpbmPicture. ReadNetpbmFile loads the bounded file
 * whole, picks a header reader by the first bytes and the forms the caller takes, and gets back
 * the offset of the first sample. Both header readers pull words through one moving cursor and
 * hand them to Number, which checks the range, so the sizes are already limited when they are
 * multiplied. A fault in the header or a lack of samples leaves through Fail. The loaded buffer
 * itself then becomes the samples.
 */
#include "tools/picture_file/netpbm.h"

#include "tools/input_bounds.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace Velkgen::Tools {

namespace {

using Bytes = std::vector<std::uint8_t>;

// Does not return, so code after a failed check may rely on what was checked.
[[noreturn]] void Fail(const std::filesystem::path& path, const std::string& what) {
    throw std::runtime_error(path.string() + ": " + what);
}

bool Blank(std::uint8_t c) {
    // Written out, the test depends on no locale.
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The next word of a PGM's or PPM's header from *at, past blanks and comments ('#' to the line's end).
std::string Word(const Bytes& bytes, std::size_t* at) {
    // Blanks and comments may alternate, so one loop skips both. The inner loop stops on the
    // newline itself, which the next turn passes as a blank.
    while (*at < bytes.size() && (Blank(bytes[*at]) || bytes[*at] == '#')) {
        if (bytes[*at] == '#')
            while (*at < bytes.size() && bytes[*at] != '\n')
                ++*at;
        else
            ++*at;
    }
    std::string word;
    // Stops after 17 characters, so binary data without a blank cannot grow the word far. At the
    // end of the file the word is empty, which Number refuses.
    while (*at < bytes.size() && !Blank(bytes[*at]) && bytes[*at] != '#' && word.size() <= 16)
        word += static_cast<char>(bytes[(*at)++]);
    return word;
}

// The header's number, from 1 to most.
int Number(const std::filesystem::path& path, const std::string& word, const char* field, int most,
           std::size_t at) {
    long value = 0;
    // Nine digits at most: 999999999 fits a 32-bit long, so std::stol cannot overflow. A sign is
    // no digit and is refused.
    const bool digits = !word.empty() && word.size() <= 9 &&
                        std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (digits)
        value = std::stol(word);
    if (!digits || value < 1 || value > most)
        Fail(path, std::string("its ") + field + " is not a number from 1 to " + std::to_string(most) +
                       ": \"" + word + "\" (before offset " + std::to_string(at) + ")");
    return static_cast<int>(value);
}

// A PGM's or PPM's header: width, height and a maximum value of 255, one blank after it. The offset of
// the samples.
std::size_t PlainHeader(const std::filesystem::path& path, const Bytes& bytes, const NetpbmForms& forms,
                        NetpbmPicture* picture) {
    std::size_t at = 2;
    // Each call moves the cursor, so the three calls below must stay in the file's order.
    const auto next = [&](const char* field, int most) {
        const std::string word = Word(bytes, &at);
        return Number(path, word, field, most, at);
    };
    picture->width = next("width", forms.largestSide);
    picture->height = next("height", forms.largestSide);
    const int maxval = next("maximum value", 65535);
    if (maxval != 255)
        Fail(path, "its maximum value is " + std::to_string(maxval) + ": only 8-bit samples (255) are read");
    // Just one byte is skipped, since the next may be a sample that happens to equal a blank. In
    // "P6 2 1 255" and a newline, the cursor stands at 10 and the samples start at 11.
    if (at >= bytes.size() || !Blank(bytes[at]))
        Fail(path, "no blank ends its header (at offset " + std::to_string(at) + ")");
    return at + 1;
}

// A PAM's header: lines of a word and its value up to ENDHDR. The offset of the samples.
std::size_t PamHeader(const std::filesystem::path& path, const Bytes& bytes, const NetpbmForms& forms,
                      NetpbmPicture* picture) {
    // Past "P7" and the blank that ReadNetpbmFile has checked.
    std::size_t at = 3;
    int maxval = 0;
    for (;;) {
        if (at >= bytes.size())
            Fail(path, "its header has no ENDHDR line (the file ends at offset " + std::to_string(at) + ")");
        const std::size_t lineStart = at;
        std::string key = Word(bytes, &at);
        if (key == "ENDHDR") {
            while (at < bytes.size() && bytes[at] != '\n')
                ++at;
            ++at;
            break;
        }
        const std::string value = Word(bytes, &at);
        if (key == "WIDTH")
            picture->width = Number(path, value, "WIDTH", forms.largestSide, at);
        else if (key == "HEIGHT")
            picture->height = Number(path, value, "HEIGHT", forms.largestSide, at);
        else if (key == "DEPTH")
            picture->depth = Number(path, value, "DEPTH", 4, at);
        else if (key == "MAXVAL")
            maxval = Number(path, value, "MAXVAL", 65535, at);
        // TUPLTYPE and what else a header says: the depth tells the samples.
        while (at < bytes.size() && bytes[at] != '\n')
            ++at;
        if (at == lineStart)
            ++at;
    }
    // 0 means not given, as Number refuses a 0 in the file.
    if (picture->width == 0 || picture->height == 0 || picture->depth == 0)
        Fail(path, "its header does not give its WIDTH, HEIGHT and DEPTH");
    if (maxval != 255)
        Fail(path, "its MAXVAL is " + std::to_string(maxval) + ": only 8-bit samples (255) are read");
    // With no newline after ENDHDR the cursor stands one past the end; held to the size, it keeps
    // the caller's subtraction from wrapping.
    return std::min(at, bytes.size());
}

std::string Forms(const NetpbmForms& forms) {
    std::string text;
    const auto add = [&](bool taken, const char* form) {
        if (taken)
            text += (text.empty() ? "" : " or ") + std::string(form);
    };
    add(forms.colour, "PPM (P6)");
    add(forms.grey, "PGM (P5)");
    add(forms.pam, "PAM (P7)");
    return text;
}

} // namespace

NetpbmPicture ReadNetpbmFile(const std::filesystem::path& path, const NetpbmForms& forms) {
    Bytes bytes = ReadBoundedFile<Bytes>(path, input_bounds::kPicture, path.string() + ": cannot be read");
    NetpbmPicture picture;
    // A form the caller does not take never matches and so ends in the error below. A '#' may
    // follow P5 or P6 directly, but not P7, whose reader starts after that byte.
    const auto starts = [&](const char* magic, bool taken) {
        return taken && bytes.size() >= 3 && bytes[0] == magic[0] && bytes[1] == magic[1] &&
               (Blank(bytes[2]) || (magic[1] != '7' && bytes[2] == '#'));
    };
    std::size_t offset = 0;
    if (starts("P5", forms.grey) || starts("P6", forms.colour)) {
        picture.depth = bytes[1] == '5' ? 1 : 3;
        offset = PlainHeader(path, bytes, forms, &picture);
    } else if (starts("P7", forms.pam)) {
        offset = PamHeader(path, bytes, forms, &picture);
    } else {
        Fail(path, "not a binary " + Forms(forms) + " picture (at offset 0)");
    }
    const std::size_t size = static_cast<std::size_t>(picture.width) *
                             static_cast<std::size_t>(picture.height) *
                             static_cast<std::size_t>(picture.depth);
    // Nothing is sized by the header: the file's own bytes become the samples once it holds them all.
    const std::size_t held = bytes.size() - offset;
    if (held < size)
        Fail(path, "its samples end early (from offset " + std::to_string(offset) + ", " +
                       std::to_string(held) + " of " + std::to_string(size) + " bytes)");
    // Moves the samples to the front of the same buffer; the resize then drops whatever follows
    // them in the file.
    bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
    bytes.resize(size);
    picture.samples = std::move(bytes);
    return picture;
}

} // namespace Velkgen::Tools
