/*
 * Builds the bytes of a save and writes them to disk. BuildPayload lays a SaveValues out through
 * Out as one flat record; Pack cuts that record into pairs of a literal block and a run of equal
 * bytes, and Container writes the pairs after a header text and the unpacked size. The payload
 * carries no tags or offsets, so the order and width of the writes are the format itself: moving,
 * adding or dropping one shifts all that follows.
 */
#include "tools/save/save_writer.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <fstream>
#include <iterator>

namespace save_tool {

namespace {

// Appends to a vector it only refers to, which must outlive it. It keeps no position of its own,
// so Container can insert into the same vector between its calls.
class Out {
public:
    explicit Out(std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
    void Int(std::int32_t value) {
        // Shifting the unsigned form gives the low byte first, for negative values too: 0x01020304
        // becomes 04 03 02 01.
        const auto v = static_cast<std::uint32_t>(value);
        for (int i = 0; i < 4; ++i)
            bytes_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void Word(std::uint16_t value) {
        bytes_.push_back(static_cast<std::uint8_t>(value));
        bytes_.push_back(static_cast<std::uint8_t>(value >> 8));
    }
    void Byte(std::uint8_t value) { bytes_.push_back(value); }
    // Stores the float's bit pattern, not a rounded number: 1.0f is 0x3F800000, written 00 00 80
    // 3F.
    void Float(float value) { Int(std::bit_cast<std::int32_t>(value)); }
    // The text's bytes, then zeros up to the field's size (a longer text is cut).
    void Text(const std::string& text, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i)
            Byte(i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0);
    }
    template <std::size_t N> void Bytes(const std::array<std::uint8_t, N>& bytes) {
        bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    }

private:
    std::vector<std::uint8_t>& bytes_;
};

} // namespace

SaveValues NewGameValues() {
    SaveValues v;
    v.batonStep = 1;
    // These are characters '0', not zero bytes.
    v.mayaCells.fill("0000000000000000");
    const char crane[] = "0199999";
    // std::end takes in the literal's closing zero, so 8 bytes are copied and crane must hold at
    // least that many.
    std::copy(std::begin(crane), std::end(crane), v.crane.begin());
    // Five strokes of group 2 on each of the three rows: byte 5r + j holds 20r + 4j + 2.
    for (std::size_t i = 0; i < v.ogham.size(); ++i)
        v.ogham[i] = static_cast<std::uint8_t>(4 * i + 2);
    return v;
}

std::vector<std::uint8_t> BuildPayload(const SaveValues& v) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(kPayloadSize);
    Out out(bytes);
    out.Text(v.scene, 20);
    out.Int(v.chapter);
    out.Int(v.vueId);
    for (std::uint16_t field : v.saveTime)
        out.Word(field);
    out.Int(v.thumbnail);
    for (std::int32_t value : v.variables)
        out.Int(value);
    for (std::int32_t value : v.flags)
        out.Int(value);
    // Unused slots are written as well, so the fields behind them keep their offsets; the count
    // after the slots tells how many are in use.
    for (const Object& object : v.objects) {
        // The slot's padding holds 99, as every byte of a slot does before an object is taken into it.
        out.Byte(object.sprite);
        out.Byte(99);
        out.Byte(99);
        out.Byte(99);
        out.Int(object.id);
        out.Int(object.world);
    }
    out.Int(v.objectCount);
    out.Float(v.yaw);
    out.Float(v.pitch);
    out.Int(v.music);
    out.Text(v.musikScript, 256);
    out.Byte(v.batonUp ? 1 : 0);
    out.Int(v.batonFrame);
    out.Int(v.batonHeight);
    out.Int(v.batonStep);
    for (const AnimationState& state : v.states) {
        out.Int(state.id);
        out.Int(state.state);
        out.Int(state.kind);
    }
    out.Int(v.stateCount);
    out.Int(v.cursor);
    for (int board = 0; board < 3; ++board) {
        out.Int(v.mayaState[static_cast<std::size_t>(board)]);
        out.Text(v.mayaCells[static_cast<std::size_t>(board)], 17);
    }
    out.Int(v.puzzleMode);
    out.Int(v.araig);
    out.Int(v.tortueA);
    out.Int(v.tortueB);
    out.Bytes(v.crane);
    out.Bytes(v.ogham);
    out.Int(v.croix);
    out.Byte(v.dialogueRunning ? 1 : 0);
    for (const SubjectList& list : v.subjects) {
        // Here the count stands before its slots, unlike those of objects and states, and a
        // subject's number goes before its id. The three zeros fill the flag up to 4 bytes.
        out.Int(list.count);
        for (const Subject& subject : list.subjects) {
            out.Int(subject.number);
            out.Int(subject.id);
            out.Byte(subject.enabled ? 1 : 0);
            out.Byte(0);
            out.Byte(0);
            out.Byte(0);
        }
    }
    return bytes;
}

std::vector<std::uint8_t> Pack(const std::vector<std::uint8_t>& payload) {
    // The runs of 10 or more equal bytes, found first; the literal blocks fill what lies between.
    const std::size_t n = payload.size();
    std::vector<std::size_t> runLength(n + 1, 0); // equal bytes from each position on
    // Goes backwards because each length builds on the next one: 7 7 7 5 gives 3 2 1 1.
    for (std::size_t i = n; i-- > 0;)
        runLength[i] = i + 1 < n && payload[i + 1] == payload[i] ? runLength[i + 1] + 1 : 1;

    std::vector<Pair> pairs;
    std::size_t at = 0;
    while (at < n) {
        // A literal takes at least 10 bytes, or what is left, even when they are equal, and then
        // grows until a run of 10 or more starts. So 25 equal bytes become a literal of 10 and a
        // run of 15, while 15 equal bytes stay one literal, as only 5 remain after the first 10.
        std::size_t end = std::min(at + 10, n);
        while (end < n && runLength[end] < 10)
            ++end;
        Pair pair = Literal(std::vector<std::uint8_t>(payload.begin() + static_cast<std::ptrdiff_t>(at),
                                                      payload.begin() + static_cast<std::ptrdiff_t>(end)));
        if (end < n) {
            pair.runCount = static_cast<std::int32_t>(runLength[end]);
            pair.runValue = payload[end];
            end += runLength[end];
        }
        pairs.push_back(std::move(pair));
        // The end always lies past the start, so the loop advances; an empty payload gives no
        // pairs at all.
        at = end;
    }
    return Container(static_cast<std::int32_t>(n), pairs);
}

std::vector<std::uint8_t> Container(std::int32_t size, const std::vector<Pair>& pairs,
                                    const std::string& headerText) {
    std::vector<std::uint8_t> bytes;
    Out out(bytes);
    out.Text(headerText, kHeaderTextSize);
    out.Int(size);
    for (const Pair& pair : pairs) {
        // The count is written as the pair states it, not taken from the literal's size, and the
        // given size is not checked against the pairs either.
        out.Int(pair.literalCount);
        bytes.insert(bytes.end(), pair.literal.begin(), pair.literal.end());
        if (pair.withRun) {
            out.Int(pair.runCount);
            out.Byte(pair.runValue);
        }
    }
    return bytes;
}

Pair Literal(std::vector<std::uint8_t> bytes, std::int32_t runCount, std::uint8_t runValue) {
    Pair pair;
    // The size has to be read before the move below empties the vector.
    pair.literalCount = static_cast<std::int32_t>(bytes.size());
    pair.literal = std::move(bytes);
    pair.runCount = runCount;
    pair.runValue = runValue;
    return pair;
}

bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A stream that could not be opened ignores the write and gives false here.
    return static_cast<bool>(out);
}

} // namespace save_tool
