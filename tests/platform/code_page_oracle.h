// Test helpers for code pages: the selection of one for a scope, and glibc's iconv as the oracle of
// what the code pages hold.
#pragma once

#include "platform/code_page.h"

#include <iconv.h>

#include <optional>
#include <string>

namespace testing_code_pages {

inline constexpr int kDoubleByteCodePages[] = {932, 936, 949, 950};

// Selects the code page and puts the default back at the end of the scope.
class ScopedCodePage {
public:
    explicit ScopedCodePage(int codePage) { ok_ = platform::SelectCodePage(codePage); }
    ~ScopedCodePage() { platform::SelectCodePage(platform::kDefaultCodePage); }
    ScopedCodePage(const ScopedCodePage&) = delete;
    ScopedCodePage& operator=(const ScopedCodePage&) = delete;
    bool ok() const { return ok_; }

private:
    bool ok_;
};

inline std::string IconvName(int codePage) {
    return "CP" + std::to_string(codePage);
}

// The bytes converted from one encoding to another; nothing when iconv refuses any of them.
inline std::optional<std::string> Convert(const std::string& bytes, const std::string& from,
                                          const std::string& to) {
    iconv_t cd = iconv_open(to.c_str(), from.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    std::string out(bytes.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char* outPointer = out.data();
    std::size_t outLeft = out.size();
    const std::size_t result = iconv(cd, &in, &inLeft, &outPointer, &outLeft);
    iconv_close(cd);
    if (result == static_cast<std::size_t>(-1) || inLeft != 0)
        return std::nullopt;
    out.resize(out.size() - outLeft);
    return out;
}

// Text of a code page as Unicode, and back.
inline std::optional<std::u32string> ToUnicode(const std::string& bytes, int codePage) {
    const auto utf32 = Convert(bytes, IconvName(codePage), "UTF-32LE");
    if (!utf32)
        return std::nullopt;
    return std::u32string(reinterpret_cast<const char32_t*>(utf32->data()), utf32->size() / 4);
}

inline std::optional<std::string> FromUnicode(const std::u32string& text, int codePage) {
    return Convert(std::string(reinterpret_cast<const char*>(text.data()), text.size() * 4), "UTF-32LE",
                   IconvName(codePage));
}

} // namespace testing_code_pages
