/*
 * Turns a file's bytes, a kind of damage and a seed into the damaged bytes, drawing its choices
 * from a seeded generator so that a case can be played again exactly. Header damages first pick a
 * field and then rewrite it in a copy. Beside this stand the helpers that translate damage names,
 * tell text from binary and match paths against patterns. Nothing is kept between calls.
 */
#include "tests/damage/sweep.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace damage_sweep {

namespace {

// A small generator whose numbers are the same on every machine and library.
struct SplitMix {
    std::uint64_t state;
    std::uint64_t Next() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // A bound of 0 gives 0 without drawing a number, which also avoids a division by zero.
    std::size_t Below(std::size_t bound) { return bound == 0 ? 0 : static_cast<std::size_t>(Next() % bound); }
};

// Indexed by the value of Damage, so the order here must follow the enumerators.
constexpr const char* kNames[] = {
    "flipped-bits", "cut",     "cut-at-line-end", "random",         "zero-filled",     "pipe", "missing",
    "empty",        "swapped", "header-0",        "header-largest", "header-plus-one", "huge", "folder"};

} // namespace

const char* DamageName(Damage damage) {
    return kNames[static_cast<int>(damage)];
}

bool DamageFromName(const std::string& name, Damage& damage) {
    for (int i = 0; i < static_cast<int>(std::size(kNames)); ++i)
        if (name == kNames[i]) {
            // Written only on a match; after false the caller's variable is as it was.
            damage = static_cast<Damage>(i);
            return true;
        }
    return false;
}

std::optional<HeaderField> PickedHeaderField(const std::string& path, const std::string& bytes,
                                             std::uint64_t seed) {
    const std::vector<HeaderField> fields = HeaderFields(path, bytes);
    if (fields.empty())
        return std::nullopt;
    // A generator of its own, so the same bytes and seed pick the same field whether the caller
    // wants to name it or to damage it.
    SplitMix random{seed};
    return fields[random.Below(fields.size())];
}

// The field must lie wholly within bytes, as the offsets are not checked here.
std::string WithHeaderField(const std::string& bytes, const HeaderField& field, Damage damage) {
    std::uint64_t value = 0;
    for (int i = 0; i < field.width; ++i) {
        // Reads the most significant byte first: a little-endian field of width 2 holding 34 12 is
        // read from its last byte back, giving 0x1234.
        const std::size_t at =
            field.offset + static_cast<std::size_t>(field.bigEndian ? i : field.width - 1 - i);
        value = (value << 8) | static_cast<unsigned char>(bytes[at]);
    }
    // Width 8 is handled apart because shifting a 64-bit value by 64 is undefined; width 2 gives
    // 65535.
    const std::uint64_t largest = field.width >= 8 ? ~0ull : (1ull << (8 * field.width)) - 1;
    // The mask makes plus-one wrap within the field: 65535 in two bytes becomes 0.
    value = damage == Damage::HeaderZero      ? 0
            : damage == Damage::HeaderLargest ? largest
                                              : (value + 1) & largest;
    std::string changed = bytes;
    for (int i = 0; i < field.width; ++i) {
        // Here i counts from the least significant byte, so the positions run the opposite way to
        // the reading loop.
        const std::size_t at =
            field.offset + static_cast<std::size_t>(field.bigEndian ? field.width - 1 - i : i);
        changed[at] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
    return changed;
}

std::string Damaged(const std::string& path, const std::string& bytes, Damage damage, std::uint64_t seed) {
    SplitMix random{seed};
    switch (damage) {
    case Damage::FlippedBits: {
        // One bit in every kilobyte or so, at least three: what a worn disc or a bad copy leaves.
        std::string flipped = bytes;
        const std::size_t flips = std::max<std::size_t>(3, bytes.size() / 1024);
        for (std::size_t i = 0; i < flips && !flipped.empty(); ++i)
            flipped[random.Below(flipped.size())] ^= static_cast<char>(1u << random.Below(8));
        return flipped;
    }
    case Damage::Cut:
        // The length drawn is below the size, so at least one byte goes; empty input stays empty.
        return bytes.substr(0, random.Below(bytes.size()));
    case Damage::CutAtLineEnd: {
        std::vector<std::size_t> ends;
        // A line end that closes the file is left out, since cutting there would remove nothing:
        // "a\nb\n" can only become "a\n". Without an inner line end the first half is kept.
        for (std::size_t i = 0; i + 1 < bytes.size(); ++i)
            if (bytes[i] == '\n')
                ends.push_back(i + 1);
        return ends.empty() ? bytes.substr(0, bytes.size() / 2)
                            : bytes.substr(0, ends[random.Below(ends.size())]);
    }
    case Damage::Random: {
        std::string noise(bytes.size(), '\0');
        for (char& byte : noise)
            byte = static_cast<char>(random.Next() & 0xFF);
        return noise;
    }
    case Damage::ZeroFilled:
        return std::string(bytes.size(), '\0');
    case Damage::Empty:
        return {};
    case Damage::HeaderZero:
    case Damage::HeaderLargest:
    case Damage::HeaderPlusOne: {
        const std::optional<HeaderField> field = PickedHeaderField(path, bytes, seed);
        return field ? WithHeaderField(bytes, *field, damage) : bytes;
    }
    // These leave the contents alone, so the bytes come back as given.
    case Damage::Pipe:
    case Damage::Missing:
    case Damage::Swapped:
    case Damage::Huge:
    case Damage::Folder:
        break;
    }
    return bytes;
}

bool IsText(const std::string& bytes) {
    if (bytes.find('\n') == std::string::npos)
        return false;
    // Bytes from 0x80 up count as text, so 8-bit encodings pass; the unsigned cast keeps them from
    // comparing as negative.
    return std::all_of(bytes.begin(), bytes.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 0x20 || byte == '\n' || byte == '\r' || byte == '\t';
    });
}

// Changes ASCII letters only, whatever the locale.
std::string Lowered(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

namespace {

// '*' matches within a folder's name, "**" across folders too.
bool MatchesFrom(const std::string& p, std::size_t pi, const std::string& s, std::size_t si) {
    if (pi == p.size())
        return si == s.size();
    if (p[pi] == '*') {
        const bool deep = pi + 1 < p.size() && p[pi + 1] == '*';
        const std::size_t next = pi + (deep ? 2 : 1);
        // Tries the shortest stretch first, beginning with none, and lengthens it until the rest
        // of the pattern fits.
        for (std::size_t end = si;; ++end) {
            if (MatchesFrom(p, next, s, end))
                return true;
            if (end == s.size() || (!deep && s[end] == '/'))
                return false;
        }
    }
    if (p[pi] == '[') {
        // A range of characters, "[4-9]".
        const std::size_t close = p.find(']', pi);
        // Only the form with one character on each side of the dash matches; the check on close
        // comes before the reads of both ends.
        return si < s.size() && close == pi + 4 && s[si] >= p[pi + 1] && s[si] <= p[pi + 3] &&
               MatchesFrom(p, close + 1, s, si + 1);
    }
    return si < s.size() && p[pi] == s[si] && MatchesFrom(p, pi + 1, s, si + 1);
}

} // namespace

// The pattern must cover the whole path, and case is ignored on both sides.
bool Matches(const std::string& pattern, const std::string& path) {
    return MatchesFrom(Lowered(pattern), 0, Lowered(path), 0);
}

} // namespace damage_sweep
