#include "engine/media/hnm6_transform.h"

#include "engine/media/hnm6_tables.h"

#include <immintrin.h>

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <utility>

namespace Velkgen {

namespace {

// Four 32-bit lanes: the transform and the colour conversion work on rows of 8 as two of these. The
// compiler's generic vectors keep the code free of any one instruction set.
using V4 = std::int32_t __attribute__((vector_size(16)));
using U16x4 = std::uint16_t __attribute__((vector_size(8)));

inline V4 Load(const std::int32_t* p) {
    V4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void Store(std::int32_t* p, V4 v) {
    std::memcpy(p, &v, sizeof v);
}

// ---- Coefficients ----

// By scan position: the natural index and its row and column bits. Positions 64 to 79, which only a
// damaged stream reaches, go to the block's spill values and mark nothing.
struct ScanTables {
    std::uint8_t index[80];
    std::uint32_t maskBit[80];
};

const ScanTables& Scan() {
    static const ScanTables tables = [] {
        ScanTables t{};
        for (int p = 0; p < 80; ++p) {
            const int k = p < 64 ? kHnm6ZigZag[p] : p;
            t.index[p] = static_cast<std::uint8_t>(k);
            t.maskBit[p] = p < 64 ? (1u << (k & 7)) | (0x100u << (k >> 3)) : 0;
        }
        return t;
    }();
    return tables;
}

// The two short value sets of the coefficient code.
constexpr std::int32_t kShortValue[4] = {1, 2, -2, -1};
inline std::int32_t LongValue(int n) {
    return n < 8 ? n + 1 : n - 16;
}

constexpr std::size_t kMostValuesOfABlock = kHnm6MostNibblesOfABlock;

// Reads where at least kMostValuesOfABlock values remain, sixteen at a time out of a register, so that
// a code's value does not wait on a memory read.
class UncheckedNibbles {
public:
    explicit UncheckedNibbles(const Hnm6NibbleReader& stream)
        : data_(stream.Data()), start_(stream.Position()) {}
    int Next() {
        if (left_ == 0)
            Refill();
        const int v = static_cast<int>(bits_ & 15);
        bits_ >>= 4;
        --left_;
        return v;
    }
    bool Overrun() const { return false; }
    std::size_t Position() const { return start_ + loaded_ - static_cast<std::size_t>(left_); }

private:
    void Refill() {
        const std::size_t p = start_ + loaded_;
        const std::uint8_t* b = data_ + (p >> 1);
        std::uint64_t w = 0;
        for (int i = 0; i < 8; ++i)
            w |= static_cast<std::uint64_t>(b[i]) << (8 * i);
        const int skip = static_cast<int>(p & 1);
        bits_ = w >> (4 * skip);
        left_ = 16 - skip;
        loaded_ += static_cast<std::size_t>(left_);
    }

    const std::uint8_t* data_;
    std::size_t start_;
    std::size_t loaded_ = 0;
    std::uint64_t bits_ = 0;
    int left_ = 0;
};

template <typename Stream>
void ReadBlock(Stream& stream, const std::int32_t* dequantisers, Hnm6CoefficientBlock& block) {
    auto next = [&stream] { return stream.Next(); };
    const ScanTables& scan = Scan();
    std::memset(block.values, 0, 64 * sizeof block.values[0]);
    std::uint32_t mask = 0;
    int p = 0;
    auto store = [&](std::int32_t v) {
        block.values[scan.index[p]] = v * dequantisers[p & 63];
        mask |= scan.maskBit[p];
        ++p;
    };
    auto signedByte = [&next] {
        const int h = next();
        const int l = next();
        return static_cast<std::int32_t>(static_cast<std::int8_t>((h << 4) | l));
    };
    store(signedByte());
    for (;;) {
        if (p >= 64) {
            next(); // after a zero run that reached the end: the end-of-block code
            break;
        }
        const int code = next();
        switch (code) {
        case 0:
            block.mask = mask;
            return;
        case 1:
            p += 5; // zero runs do not end a block
            continue;
        case 14:
            p += 1;
            continue;
        case 2:
        case 3:
        case 4:
        case 5:
        case 6:
        case 7:
            p += code >> 1;
            store(code & 1 ? -1 : 1);
            break;
        case 8: {
            const int a = next();
            p += (a >> 2) + 1;
            for (int n = (a & 3) + 2; n > 0; n -= 2) {
                const int b = next();
                store(kShortValue[b >> 2]);
                if (n > 1)
                    store(kShortValue[b & 3]);
            }
            break;
        }
        case 9: {
            const int a = next();
            p += (a >> 2) + 1;
            for (int n = (a & 3) + 1; n > 0; --n)
                store(LongValue(next()));
            break;
        }
        case 10: {
            const int b = next();
            store(kShortValue[b >> 2]);
            store(kShortValue[b & 3]);
            break;
        }
        case 11:
            store(LongValue(next()));
            break;
        case 12:
            store(LongValue(next()));
            store(LongValue(next()));
            break;
        case 13:
            store(LongValue(next()));
            store(LongValue(next()));
            store(LongValue(next()));
            break;
        case 15:
            store(signedByte());
            break;
        }
        // A code that fills position 63 ends the block; one that would go past it is cut there.
        if (p >= 64)
            break;
        if (stream.Overrun())
            break;
    }
    block.mask = mask;
}

// ---- Coefficients through a table ----

// What one code does, looked up on the code and the nibble after it. Its values are made at once as
// signed bytes of one word, from the nibbles that follow the code: the word's masks choose among the
// short pairs, the long values and the signed byte, and keep only the code's count of values.
struct CodeStep {
    std::uint64_t shortMask; // the short values' lanes
    std::uint64_t longMask;  // the long values' lanes
    std::uint64_t byteMask;  // the signed byte's lane
    std::uint64_t constant;  // a value of the code itself (+1 or -1)
    std::uint8_t consumed;   // nibbles of the whole code
    std::uint8_t advance;    // zero positions before its values
    std::uint8_t count;      // values
    std::uint8_t after;      // nibbles read after it when it reaches the end (the end code after a zero run)
    std::uint8_t from;       // shift of the first nibble of the values in the window
    std::uint8_t stop;       // the end code
    // A pair of one-nibble codes (a zero run or a single +1 or -1, then another or the end code) is one
    // step: span counts the positions from the first value on, its values (constant) sit at their
    // positions from there, count values from there and count2 more from second. firstEnd is where
    // the first code ends, counted from the step's start: a pair whose first code reaches the block's
    // end is taken as its first code alone. A single code has span = count and firstEnd = 0.
    std::uint8_t span;
    std::uint8_t second;
    std::uint8_t count2;
    std::uint8_t firstEnd;
};

// The most values one code stores (code 8 with five short values).
constexpr int kMostValuesOfACode = 5;

struct CodeTables {
    CodeStep step[256];
    std::uint32_t shortQuad[256]; // a byte's two nibbles as four short values, first nibble first
    std::uint16_t longPair[256];  // a byte's two nibbles as two long values
    std::uint8_t
        swapped[256]; // a byte's nibbles swapped: the signed byte whose first nibble is the high half
    // The row and column bits of positions p to p + n - 1.
    std::uint32_t maskOfRun[80][kMostValuesOfACode + 1];
};

std::uint64_t Lanes(int count) {
    return count >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * count)) - 1;
}

const CodeTables& Codes() {
    static const CodeTables tables = [] {
        CodeTables t{};
        for (int b = 0; b < 256; ++b) {
            const int lo = b & 15, hi = b >> 4;
            auto s = [](int v) {
                return static_cast<std::uint32_t>(static_cast<std::uint8_t>(kShortValue[v]));
            };
            auto l = [](int v) {
                return static_cast<std::uint16_t>(static_cast<std::uint8_t>(LongValue(v)));
            };
            t.shortQuad[b] = s(lo >> 2) | s(lo & 3) << 8 | s(hi >> 2) << 16 | s(hi & 3) << 24;
            t.longPair[b] = static_cast<std::uint16_t>(l(lo) | l(hi) << 8);
            t.swapped[b] = static_cast<std::uint8_t>(lo << 4 | hi);

            CodeStep& e = t.step[b];
            const int code = lo, a = hi;
            e.consumed = 1;
            // A code whose values come from the nibbles after it, of the kind the lanes name.
            auto values = [&e](std::uint64_t CodeStep::*lanes, int advance, int count, int consumed,
                               int from) {
                e.advance = static_cast<std::uint8_t>(advance);
                e.count = static_cast<std::uint8_t>(count);
                e.consumed = static_cast<std::uint8_t>(consumed);
                e.from = static_cast<std::uint8_t>(from);
                e.*lanes = Lanes(count);
            };
            switch (code) {
            case 0:
                e.stop = 1;
                break;
            case 1:
            case 14:
                e.advance = code == 1 ? 5 : 1;
                e.after = 1;
                break;
            case 2:
            case 3:
            case 4:
            case 5:
            case 6:
            case 7:
                e.advance = static_cast<std::uint8_t>(code >> 1);
                e.count = 1;
                e.constant = static_cast<std::uint8_t>(code & 1 ? -1 : 1);
                break;
            case 8:
                values(&CodeStep::shortMask, (a >> 2) + 1, (a & 3) + 2, 2 + ((a & 3) + 3) / 2, 8);
                break;
            case 9:
                values(&CodeStep::longMask, (a >> 2) + 1, (a & 3) + 1, 2 + (a & 3) + 1, 8);
                break;
            case 10:
                values(&CodeStep::shortMask, 0, 2, 2, 4);
                break;
            case 11:
            case 12:
            case 13:
                values(&CodeStep::longMask, 0, code - 10, 1 + code - 10, 4);
                break;
            case 15:
                values(&CodeStep::byteMask, 0, 1, 3, 4);
                break;
            }
        }
        for (auto& e : t.step)
            e.span = e.count;
        // Pairs of one-nibble codes. Each code's values sit at the positions after its zeros.
        auto oneNibble = [](int code) { return code == 1 || code == 14 || (code >= 2 && code <= 7); };
        for (int b = 0; b < 256; ++b) {
            const int first = b & 15, next = b >> 4;
            if (!oneNibble(first) || !(oneNibble(next) || next == 0))
                continue;
            // The codes alone: their entries before a long code, which no pair has.
            const CodeStep a = t.step[first | 0x80], z = t.step[next | 0x80];
            CodeStep& e = t.step[b];
            e = CodeStep{};
            e.consumed = 2;
            e.advance = a.advance;
            e.count = a.count;
            e.firstEnd = static_cast<std::uint8_t>(a.advance + a.count);
            e.second = static_cast<std::uint8_t>(a.count + z.advance);
            e.count2 = z.count;
            e.span = static_cast<std::uint8_t>(a.count + z.advance + z.count);
            e.constant = a.constant | z.constant << (8 * e.second);
            e.after = z.after;
            e.stop = z.stop;
        }
        const ScanTables& scan = Scan();
        for (int p = 0; p < 80; ++p)
            for (int n = 1; n <= kMostValuesOfACode; ++n)
                t.maskOfRun[p][n] = t.maskOfRun[p][n - 1] | (p + n - 1 < 80 ? scan.maskBit[p + n - 1] : 0);
        return t;
    }();
    return tables;
}

// Sixteen nibbles from position on (at least fifteen of them whole).
inline std::uint64_t Window(const std::uint8_t* data, std::size_t position) {
    std::uint64_t w;
    std::memcpy(&w, data + (position >> 1), sizeof w);
    return w >> ((position & 1) << 2);
}

// The first n values cleared, in the widest stores of the level, written out one by one: as a loop
// the compiler makes it a string instruction that costs more than the whole block's codes.
template <class Lanes, int Bytes> struct Zero {
    template <std::size_t... I> static void Store(void* values, std::index_sequence<I...>) {
        const Lanes zero{};
        (std::memcpy(static_cast<char*>(values) + I * sizeof zero, &zero, sizeof zero), ...);
    }
    static void Clear(void* values) { Store(values, std::make_index_sequence<Bytes / sizeof(Lanes)>{}); }
};

// Where at least kMostValuesOfABlock values remain: every code one lookup, its values stored as one
// word of signed bytes from its first position on (the lanes past its values are zeros at positions
// not yet reached), with no branch on the code. Gives the coded values, the mask and the position of
// ReadBlock, and the scan position reached. The block is cleared first in stores of Lanes.
template <class Lanes>
[[gnu::always_inline]] inline std::size_t ReadCodedByTable(const std::uint8_t* data, std::size_t position,
                                                           Hnm6CodedBlock& block) {
    Zero<Lanes, sizeof block.values>::Clear(block.values);
    std::int8_t* values = block.values;
    const CodeTables& codes = Codes();
    std::uint64_t w = Window(data, position);
    values[0] = static_cast<std::int8_t>(codes.swapped[w & 0xFF]);
    std::uint32_t mask = 0x101; // position 0: the first row and column
    int p = 1;
    position += 2;
    // One step; true where the block ends with it.
    auto apply = [&](const CodeStep& e, std::uint64_t w) {
        const std::uint64_t rest = w >> e.from;
        const std::uint64_t shortValues =
            codes.shortQuad[rest & 0xFF] | static_cast<std::uint64_t>(codes.shortQuad[(rest >> 8) & 0xFF])
                                               << 32;
        const std::uint64_t longValues = codes.longPair[rest & 0xFF] |
                                         static_cast<std::uint64_t>(codes.longPair[(rest >> 8) & 0xFF]) << 16;
        const std::uint64_t v = (shortValues & e.shortMask) | (longValues & e.longMask) |
                                (codes.swapped[rest & 0xFF] & e.byteMask) | e.constant;
        p += e.advance;
        std::memcpy(values + p, &v, sizeof v);
        mask |= codes.maskOfRun[p][e.count] | codes.maskOfRun[p + e.second][e.count2];
        p += e.span;
        position += e.consumed;
        if (e.stop)
            return true;
        if (p >= 64) {
            position += e.after;
            return true;
        }
        return false;
    };
    for (;;) {
        w = Window(data, position);
        const CodeStep& e = codes.step[w & 0xFF];
        // A pair whose first code ends the block: that code alone (its entry before a long code), which
        // ends it. Out of the way of the lookups' chain.
        if (__builtin_expect(p + e.firstEnd >= 64, 0)) {
            apply(codes.step[(w & 15) | 0x80], w);
            break;
        }
        if (apply(e, w))
            break;
    }
    block.mask = mask;
    block.end = static_cast<std::uint8_t>(std::min(p, 64));
    return position;
}

[[gnu::noinline]] std::size_t ReadCodedSse2(const std::uint8_t* data, std::size_t position,
                                            Hnm6CodedBlock& block) {
    return ReadCodedByTable<platform::LanesOf<4>::I32>(data, position, block);
}

[[gnu::noinline, gnu::target("avx2")]] std::size_t
ReadCodedAvx2(const std::uint8_t* data, std::size_t position, Hnm6CodedBlock& block) {
    return ReadCodedByTable<platform::LanesOf<8>::I32>(data, position, block);
}

// ---- Inverse transform ----

// One-dimensional transform of c[0..7], four (or eight) lanes at once. The multipliers are shifts and
// adds.
template <class Vec> [[gnu::always_inline]] inline void Butterflies(Vec* c) {
    const Vec t10 = c[0] + c[4], t11 = c[0] - c[4], t13 = c[2] + c[6];
    const Vec d26 = c[2] - c[6];
    const Vec t12 = ((d26 + (d26 << 1)) >> 1) - t13;
    const Vec t0 = t10 + t13, t3 = t10 - t13, t1 = t11 + t12, t2 = t11 - t12;

    const Vec z13 = c[5] + c[3], z10 = c[5] - c[3], z11 = c[1] + c[7], z12 = c[1] - c[7];
    const Vec t7 = z11 + z13;
    const Vec d = z11 - z13;
    const Vec u11 = (d + (d << 1)) >> 1;
    const Vec z5 = z12 + z10;
    const Vec z5x30 = (z5 << 5) - (z5 << 1);
    const Vec u10 = (((z12 << 4) + z12) - z5x30) >> 4;
    const Vec u12 = (z5x30 - ((z10 << 5) + (z10 << 3))) >> 4;
    const Vec t6 = u12 - t7, t5 = u11 - t6, t4 = u10 + t5;

    c[0] = t0 + t7;
    c[7] = t0 - t7;
    c[1] = t1 + t6;
    c[6] = t1 - t6;
    c[2] = t2 + t5;
    c[5] = t2 - t5;
    c[4] = t3 + t4;
    c[3] = t3 - t4;
}

// An 8 x 8 block in registers: half[h][k] holds row k, columns 4h to 4h + 3.
struct Rows {
    V4 half[2][8];
};

// Transforms along the rows' index: every column at once.
inline void TransformColumns(Rows& b) {
    Butterflies(b.half[0]);
    Butterflies(b.half[1]);
}

inline void Transpose4(V4& a, V4& b, V4& c, V4& d) {
    const V4 t0 = __builtin_shufflevector(a, b, 0, 4, 1, 5);
    const V4 t1 = __builtin_shufflevector(c, d, 0, 4, 1, 5);
    const V4 t2 = __builtin_shufflevector(a, b, 2, 6, 3, 7);
    const V4 t3 = __builtin_shufflevector(c, d, 2, 6, 3, 7);
    a = __builtin_shufflevector(t0, t1, 0, 1, 4, 5);
    b = __builtin_shufflevector(t0, t1, 2, 3, 6, 7);
    c = __builtin_shufflevector(t2, t3, 0, 1, 4, 5);
    d = __builtin_shufflevector(t2, t3, 2, 3, 6, 7);
}

inline void Transpose(Rows& b) {
    V4(&h0)[8] = b.half[0];
    V4(&h1)[8] = b.half[1];
    Transpose4(h0[0], h0[1], h0[2], h0[3]);
    Transpose4(h1[4], h1[5], h1[6], h1[7]);
    Transpose4(h1[0], h1[1], h1[2], h1[3]);
    Transpose4(h0[4], h0[5], h0[6], h0[7]);
    for (int k = 0; k < 4; ++k) {
        const V4 t = h1[k];
        h1[k] = h0[4 + k];
        h0[4 + k] = t;
    }
}

// A row of 8 in one vector, for the AVX2 level.
using V8 = platform::LanesOf<8>::I32;

// Rows r[0..7] become the columns.
[[gnu::always_inline]] inline void Transpose8(V8* r) {
    V8 t[8], u[8];
    for (int k = 0; k < 8; k += 2) {
        t[k] = __builtin_shufflevector(r[k], r[k + 1], 0, 8, 1, 9, 4, 12, 5, 13);
        t[k + 1] = __builtin_shufflevector(r[k], r[k + 1], 2, 10, 3, 11, 6, 14, 7, 15);
    }
    for (int k = 0; k < 8; k += 4)
        for (int h = 0; h < 2; ++h) {
            u[k + h * 2] = __builtin_shufflevector(t[k + h], t[k + 2 + h], 0, 1, 8, 9, 4, 5, 12, 13);
            u[k + h * 2 + 1] = __builtin_shufflevector(t[k + h], t[k + 2 + h], 2, 3, 10, 11, 6, 7, 14, 15);
        }
    for (int k = 0; k < 4; ++k) {
        r[k] = __builtin_shufflevector(u[k], u[4 + k], 0, 1, 2, 3, 8, 9, 10, 11);
        r[4 + k] = __builtin_shufflevector(u[k], u[4 + k], 4, 5, 6, 7, 12, 13, 14, 15);
    }
}

// The transform of a block whose rows past the first `rows` hold only zeros, in the pass order of the
// mask; the zeros are known to the compiler, which leaves out what they add. load(k) gives row k.
template <int Rows, class Load>
[[gnu::always_inline, gnu::target("avx2")]] inline void InverseTransformRows(Load load, std::int32_t* values,
                                                                             bool columnsFirst) {
    V8 r[8];
#pragma GCC unroll 8
    for (int k = 0; k < 8; ++k)
        r[k] = k < Rows ? load(k) : V8{};
    if (columnsFirst) {
        Butterflies(r);
        Transpose8(r);
        Butterflies(r);
        Transpose8(r);
    } else {
        Transpose8(r);
        Butterflies(r);
        Transpose8(r);
        Butterflies(r);
    }
#pragma GCC unroll 8
    for (int k = 0; k < 8; ++k)
        std::memcpy(values + 8 * k, &r[k], sizeof(V8));
}

// Blocks coded in one column or one row only give the same values in either pass order: a pass over
// a column or a row whose only value is its first copies that value along it. A first column x gives
// rows r of the transform of x at r, all along; a first row x gives every row the transform of x.
template <class Load>
[[gnu::always_inline, gnu::target("avx2")]] inline void
InverseTransformLoaded(Load load, std::int32_t* values, std::uint32_t mask) {
    const auto rows = static_cast<std::int8_t>(mask >> 8);
    const auto columns = static_cast<std::int8_t>(mask);
    if (columns == 1) {
        V8 c[8];
#pragma GCC unroll 8
        for (int k = 0; k < 8; ++k)
            c[k] = V8{} + load(k)[0];
        Butterflies(c);
#pragma GCC unroll 8
        for (int k = 0; k < 8; ++k)
            std::memcpy(values + 8 * k, &c[k], sizeof(V8));
        return;
    }
    if (rows == 1) {
        const V8 first = load(0);
        V8 c[8];
#pragma GCC unroll 8
        for (int k = 0; k < 8; ++k)
            c[k] = V8{} + first[k];
        Butterflies(c);
        alignas(32) std::int32_t row[8];
#pragma GCC unroll 8
        for (int k = 0; k < 8; ++k)
            row[k] = c[k][0];
#pragma GCC unroll 8
        for (int k = 0; k < 8; ++k)
            std::memcpy(values + 8 * k, row, sizeof row);
        return;
    }
    const bool columnsFirst = rows >= columns;
    if ((mask >> 8) <= 3)
        InverseTransformRows<2>(load, values, columnsFirst);
    else if ((mask >> 8) <= 15)
        InverseTransformRows<4>(load, values, columnsFirst);
    else
        InverseTransformRows<8>(load, values, columnsFirst);
}

[[gnu::noinline, gnu::target("avx2")]] void InverseTransformAvx2(std::int32_t* values, std::uint32_t mask) {
    InverseTransformLoaded(
        [values](int k) __attribute__((always_inline, target("avx2"))) {
            V8 row;
            std::memcpy(&row, values + 8 * k, sizeof row);
            return row;
        },
        values, mask);
}

// For each natural position, where the coded block holds it: scan position.
struct NaturalOrder {
    // Byte shuffles that gather natural rows 0-3 (low) and 4-7 (high) from each 16 scan positions,
    // broadcast to both halves of a register; 0x80 where that chunk holds another position.
    alignas(32) std::uint8_t gather[2][4][32];
};

const NaturalOrder& Natural() {
    static const NaturalOrder order = [] {
        NaturalOrder o{};
        for (int half = 0; half < 2; ++half)
            for (int chunk = 0; chunk < 4; ++chunk)
                for (int b = 0; b < 32; ++b) {
                    const int n = 32 * half + b;
                    int p = 0;
                    while (kHnm6ZigZag[p] != n)
                        ++p;
                    o.gather[half][chunk][b] =
                        p / 16 == chunk ? static_cast<std::uint8_t>(p % 16) : std::uint8_t{0x80};
                }
        return o;
    }();
    return order;
}

// The coded block's 64 values put in natural order, as signed bytes.
[[gnu::always_inline, gnu::target("avx2")]] inline void NaturalBytes(const std::int8_t* coded,
                                                                     std::int8_t* natural, int halves) {
    const NaturalOrder& order = Natural();
    __m256i chunks[4];
    for (int c = 0; c < 4; ++c)
        chunks[c] =
            _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(coded + 16 * c)));
    for (int half = 0; half < halves; ++half) {
        __m256i out = _mm256_setzero_si256();
        for (int c = 0; c < 4; ++c)
            out = _mm256_or_si256(
                out, _mm256_shuffle_epi8(chunks[c], _mm256_load_si256(reinterpret_cast<const __m256i*>(
                                                        order.gather[half][c]))));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(natural + 32 * half), out);
    }
}

[[gnu::noinline, gnu::target("avx2")]] void InverseTransformCodedAvx2(const Hnm6CodedBlock& block,
                                                                      const std::int32_t* dequantisers,
                                                                      std::int32_t* values) {
    if (block.mask == 0x101) {
        const V8 all = V8{} + block.values[0] * dequantisers[0];
        for (int k = 0; k < 8; ++k)
            std::memcpy(values + 8 * k, &all, sizeof all);
        return;
    }
    alignas(32) std::int8_t natural[64];
    // The transform's shorter ways for blocks coded in the first four rows read only those.
    const std::uint32_t mask = block.mask;
    NaturalBytes(block.values, natural, (mask >> 8) <= 15 && (mask & 0xFF) != 1 ? 1 : 2);
    auto load = [&natural, dequantisers ](int k) __attribute__((always_inline, target("avx2"))) {
        const __m256i wide =
            _mm256_cvtepi8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(natural + 8 * k)));
        return reinterpret_cast<V8>(_mm256_mullo_epi32(
            wide, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dequantisers + 8 * k))));
    };
    InverseTransformLoaded(load, values, mask);
}

// The coded block's values dequantised into their natural places, as the reading of level None gives them.
void Dequantise(const Hnm6CodedBlock& coded, const std::int32_t* dequantisers, Hnm6CoefficientBlock& block) {
    const ScanTables& scan = Scan();
    Zero<platform::LanesOf<4>::I32, 64 * sizeof block.values[0]>::Clear(block.values);
    for (int p = 0; p < coded.end; ++p)
        block.values[scan.index[p]] = coded.values[p] * dequantisers[p];
    block.mask = coded.mask;
}

} // namespace

void Hnm6ReadCoefficients(Hnm6NibbleReader& stream, const std::int32_t* dequantisers,
                          Hnm6CoefficientBlock& block, platform::VectorLevel level) {
    if (level != platform::VectorLevel::None && stream.Remaining() >= kMostValuesOfABlock) {
        Hnm6CodedBlock coded;
        const std::size_t at = stream.Position();
        stream.MoveTo(level == platform::VectorLevel::Avx2 ? ReadCodedAvx2(stream.Data(), at, coded)
                                                           : ReadCodedSse2(stream.Data(), at, coded));
        Dequantise(coded, dequantisers, block);
        return;
    }
    if (stream.Remaining() >= kMostValuesOfABlock) {
        UncheckedNibbles fast(stream);
        ReadBlock(fast, dequantisers, block);
        stream.MoveTo(fast.Position());
    } else {
        ReadBlock(stream, dequantisers, block);
    }
}

void Hnm6ReadCodedAvx2(Hnm6NibbleReader& stream, Hnm6CodedBlock& block) {
    stream.MoveTo(ReadCodedAvx2(stream.Data(), stream.Position(), block));
}

void Hnm6InverseTransformCodedAvx2(const Hnm6CodedBlock& block, const std::int32_t* naturalDequantisers,
                                   std::int32_t* values) {
    InverseTransformCodedAvx2(block, naturalDequantisers, values);
}

void Hnm6InverseTransform(std::int32_t* values, std::uint32_t mask, platform::VectorLevel level) {
    if (mask == 0x101) {
        std::fill(values, values + 64, values[0]);
        return;
    }
    if (level == platform::VectorLevel::Avx2) {
        InverseTransformAvx2(values, mask);
        return;
    }
    Rows b;
    for (int k = 0; k < 8; ++k) {
        b.half[0][k] = Load(values + 8 * k);
        b.half[1][k] = Load(values + 8 * k + 4);
    }
    // The pass order follows the mask, as the coded streams expect (integer passes do not commute);
    // transforming rows or columns that hold only zeros gives zeros, so every pass covers all eight.
    const auto rows = static_cast<std::int8_t>(mask >> 8);
    const auto columns = static_cast<std::int8_t>(mask);
    if (rows >= columns) {
        TransformColumns(b);
        Transpose(b);
        TransformColumns(b); // the rows
        Transpose(b);
    } else {
        Transpose(b);
        TransformColumns(b); // the rows
        Transpose(b);
        TransformColumns(b);
    }
    for (int k = 0; k < 8; ++k) {
        Store(values + 8 * k, b.half[0][k]);
        Store(values + 8 * k + 4, b.half[1][k]);
    }
}

namespace {

using F4 = float __attribute__((vector_size(16)));
using F8 = float __attribute__((vector_size(32)));

// The lanes of a colour conversion: 4 (half a row) or 8 (a row, AVX2).
template <int N> struct ColourLanes;
template <> struct ColourLanes<4> {
    using I = V4;
    using F = F4;
    using U16 = U16x4;
};
template <> struct ColourLanes<8> {
    using I = V8;
    using F = F8;
    using U16 = platform::LanesOf<8>::U16;
};

// The helpers below take and give vectors by value; each is always inlined into the function of its
// level, so no call passes an AVX vector where the level lacks it (engine/media/CMakeLists.txt).

template <class F> inline void SplatF(F& f, float v) {
    float lanes[sizeof(F) / sizeof(float)];
    std::fill(std::begin(lanes), std::end(lanes), v);
    std::memcpy(&f, lanes, sizeof f);
}
template <class F, class I> inline F ToFloat(I v) {
    return __builtin_convertvector(v, F);
}
template <class I, class F> inline I Truncate(F v) {
    return __builtin_convertvector(v, I);
} // toward zero
template <class F> inline F MinF(F a, F b) {
    return a < b ? a : b;
}
template <class F> inline F MaxF(F a, F b) {
    return a > b ? a : b;
}

// The colour conversion in float lanes, where clamping is one instruction. Every step is exact on
// the integers where the result is not already at a limit (the tests try every value):
// - T1 = (16 v + 8) / 10 and T2 = u / 3 truncated toward zero, as products with the nearest floats
//   above 1/10 and 1/3;
// - a part min(max(x >> 2, 0) >> s, limit) is min(max(x, 0) / 2^(2+s), limit) truncated, since
//   arithmetic shifts and truncation agree on numbers that are not negative.
// The limits and scales of the float steps. The conversions take them by reference from a function
// the compiler may not inline or specialise: with the values in view it builds each clamp from four
// instructions instead of one min or max.
template <class F> struct FloatConstants {
    F zero, low, high, sixteen, eight, tenth, third;
    F scale[3], limit[3];
};

template <int Depth, int N> const FloatConstants<typename ColourLanes<N>::F>& Constants() {
    using F = typename ColourLanes<N>::F;
    static const FloatConstants<F> k = [] {
        FloatConstants<F> c{};
        SplatF(c.zero, 0.0f), SplatF(c.low, -256.0f), SplatF(c.high, 511.0f);
        SplatF(c.sixteen, 16.0f), SplatF(c.eight, 8.0f), SplatF(c.tenth, 0.1f), SplatF(c.third, 1.0f / 3);
        const float scale[3] = {0.125f, Depth == 16 ? 0.25f : 0.125f, 0.125f};
        const float limit[3] = {31.0f, Depth == 16 ? 62.0f : 30.0f, 31.0f};
        for (int i = 0; i < 3; ++i)
            SplatF(c.scale[i], scale[i]), SplatF(c.limit[i], limit[i]);
        return c;
    }();
    return k;
}

#if defined(__clang__)
#define VELK_HNM6_OPAQUE __attribute__((noinline))
#else
#define VELK_HNM6_OPAQUE __attribute__((noinline, noclone))
#endif

template <int Depth, class I, class F>
[[gnu::always_inline]] inline I Part(I x, int i, const FloatConstants<F>& k) {
    constexpr int kPlace[3] = {Depth == 16 ? 11 : 10, 5, 0};
    if constexpr (sizeof(I) == 32) {
        // AVX2 has integer min and max: the shifts and the clamps as written.
        constexpr int kShift[3] = {3, Depth == 16 ? 2 : 3, 3};
        constexpr int kLimit[3] = {31, Depth == 16 ? 62 : 30, 31};
        const I v = x >> kShift[i];
        const I low = v > 0 ? v : I{};
        const I limit = I{} + kLimit[i];
        return (low < limit ? low : limit) << kPlace[i];
    } else {
        return Truncate<I>(MinF(MaxF(ToFloat<F>(x), k.zero) * k.scale[i], k.limit[i])) << kPlace[i];
    }
}

template <class I, class F> [[gnu::always_inline]] inline I RedDifference(I cr, const FloatConstants<F>& k) {
    const F v = MinF(MaxF(ToFloat<F>(cr >> 4), k.low), k.high);
    return Truncate<I>((v * k.sixteen + k.eight) * k.tenth);
}
template <class I, class F> [[gnu::always_inline]] inline I BlueDifference(I cb, const FloatConstants<F>& k) {
    return Truncate<I>(MinF(MaxF(ToFloat<F>(cb >> 4), k.low), k.high) * k.third);
}

template <int N>
[[gnu::always_inline]] inline void StorePixels(std::uint16_t* out, typename ColourLanes<N>::I pixel) {
    const auto packed = __builtin_convertvector(pixel, typename ColourLanes<N>::U16);
    std::memcpy(out, &packed, sizeof packed);
}

template <int N> [[gnu::always_inline]] inline typename ColourLanes<N>::I LoadLanes(const std::int32_t* p) {
    typename ColourLanes<N>::I v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <int Depth, int N>
[[gnu::always_inline]] inline void ConvertLanes(const std::int32_t* y, const std::int32_t* cb,
                                                const std::int32_t* cr, std::uint16_t* destination,
                                                std::ptrdiff_t pitch,
                                                const FloatConstants<typename ColourLanes<N>::F>& k) {
    using I = typename ColourLanes<N>::I;
    for (int row = 0; row < 8; ++row)
        for (int h = 0; h < 8; h += N) {
            const int o = row * 8 + h;
            const I u = LoadLanes<N>(cb + o);
            const I l = (LoadLanes<N>(y + o) >> 4) + 128;
            const I t1 = RedDifference(LoadLanes<N>(cr + o), k);
            const I t2 = BlueDifference(u, k);
            StorePixels<N>(destination + row * pitch + h, Part<Depth>(l + t1, 0, k) |
                                                              Part<Depth>(l - (t1 >> 1) - t2, 1, k) |
                                                              Part<Depth>(l + (u >> 3), 2, k));
        }
}

template <int Depth, int N>
[[gnu::always_inline]] inline void ConvertFlatLanes(const std::int32_t* y, std::int32_t cb, std::int32_t cr,
                                                    std::uint16_t* destination, std::ptrdiff_t pitch,
                                                    const FloatConstants<typename ColourLanes<N>::F>& k) {
    using I = typename ColourLanes<N>::I;
    // One colour difference for the whole block: each part is luminance plus a constant.
    const std::int32_t t1 = (16 * std::clamp(cr >> 4, -256, 511) + 8) / 10;
    const std::int32_t t2 = std::clamp(cb >> 4, -256, 511) / 3;
    const I add[3] = {I{} + (128 + t1), I{} + (128 - (t1 >> 1) - t2), I{} + (128 + (cb >> 3))};
    for (int row = 0; row < 8; ++row)
        for (int h = 0; h < 8; h += N) {
            const I l = LoadLanes<N>(y + row * 8 + h) >> 4;
            StorePixels<N>(destination + row * pitch + h, Part<Depth>(l + add[0], 0, k) |
                                                              Part<Depth>(l + add[1], 1, k) |
                                                              Part<Depth>(l + add[2], 2, k));
        }
}

template <int Depth>
VELK_HNM6_OPAQUE void ConvertBlock(const std::int32_t* y, const std::int32_t* cb, const std::int32_t* cr,
                                   std::uint16_t* destination, std::ptrdiff_t pitch,
                                   const FloatConstants<F4>& k) {
    ConvertLanes<Depth, 4>(y, cb, cr, destination, pitch, k);
}

template <int Depth>
VELK_HNM6_OPAQUE void ConvertFlatBlock(const std::int32_t* y, std::int32_t cb, std::int32_t cr,
                                       std::uint16_t* destination, std::ptrdiff_t pitch,
                                       const FloatConstants<F4>& k) {
    ConvertFlatLanes<Depth, 4>(y, cb, cr, destination, pitch, k);
}

#undef VELK_HNM6_OPAQUE

// The operations of the 16-bit colour conversion on SSE2 and AVX2 registers, each register in a struct
// of its own: the shared body below is compiled for no level, and only hands the structs on. The
// operations are not forced inline, so that the AVX2 ones may be inlined into the AVX2 function that
// the body is inlined into; unoptimised, they are called from there with the registers of its level.
struct Sse2Lanes {
    __m128i v;
};
struct Avx2Lanes {
    __m256i v;
};

inline Sse2Lanes Load32(const std::int32_t* p, Sse2Lanes) {
    return {_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))};
}
template <int N> inline Sse2Lanes Sra32(Sse2Lanes v) {
    return {_mm_srai_epi32(v.v, N)};
}
inline Sse2Lanes Add32(Sse2Lanes a, Sse2Lanes b) {
    return {_mm_add_epi32(a.v, b.v)};
}
inline Sse2Lanes Packs32(Sse2Lanes a, Sse2Lanes b) {
    return {_mm_packs_epi32(a.v, b.v)};
}
inline Sse2Lanes Set16(std::int16_t v, Sse2Lanes) {
    return {_mm_set1_epi16(v)};
}
inline Sse2Lanes AddS16(Sse2Lanes a, Sse2Lanes b) {
    return {_mm_adds_epi16(a.v, b.v)};
}
inline Sse2Lanes SubS16(Sse2Lanes a, Sse2Lanes b) {
    return {_mm_subs_epi16(a.v, b.v)};
}
template <int N> inline Sse2Lanes Sra16(Sse2Lanes v) {
    return {_mm_srai_epi16(v.v, N)};
}
template <int N> inline Sse2Lanes Sll16(Sse2Lanes v) {
    return {_mm_slli_epi16(v.v, N)};
}
inline Sse2Lanes Clamp16(Sse2Lanes v, Sse2Lanes low, Sse2Lanes high) {
    return {_mm_min_epi16(_mm_max_epi16(v.v, low.v), high.v)};
}
inline Sse2Lanes MulHi16(Sse2Lanes a, Sse2Lanes b) {
    return {_mm_mulhi_epi16(a.v, b.v)};
}
// Without SSSE3's absolute value and sign: through the sign's mask.
inline Sse2Lanes Abs16(Sse2Lanes v) {
    const __m128i sign = _mm_srai_epi16(v.v, 15);
    return {_mm_sub_epi16(_mm_xor_si128(v.v, sign), sign)};
}
inline Sse2Lanes Sign16(Sse2Lanes v, Sse2Lanes of) {
    const __m128i sign = _mm_srai_epi16(of.v, 15);
    return {_mm_sub_epi16(_mm_xor_si128(v.v, sign), sign)};
}
inline Sse2Lanes Or(Sse2Lanes a, Sse2Lanes b) {
    return {_mm_or_si128(a.v, b.v)};
}
// A row of 8 pixels.
inline void StoreRows(std::uint16_t* destination, std::ptrdiff_t, Sse2Lanes pixels) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(destination), pixels.v);
}

[[gnu::target("avx2")]] inline Avx2Lanes Load32(const std::int32_t* p, Avx2Lanes) {
    return {_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p))};
}
template <int N> [[gnu::target("avx2")]] inline Avx2Lanes Sra32(Avx2Lanes v) {
    return {_mm256_srai_epi32(v.v, N)};
}
[[gnu::target("avx2")]] inline Avx2Lanes Add32(Avx2Lanes a, Avx2Lanes b) {
    return {_mm256_add_epi32(a.v, b.v)};
}
[[gnu::target("avx2")]] inline Avx2Lanes Packs32(Avx2Lanes a, Avx2Lanes b) {
    return {_mm256_packs_epi32(a.v, b.v)};
}
[[gnu::target("avx2")]] inline Avx2Lanes Set16(std::int16_t v, Avx2Lanes) {
    return {_mm256_set1_epi16(v)};
}
[[gnu::target("avx2")]] inline Avx2Lanes AddS16(Avx2Lanes a, Avx2Lanes b) {
    return {_mm256_adds_epi16(a.v, b.v)};
}
[[gnu::target("avx2")]] inline Avx2Lanes SubS16(Avx2Lanes a, Avx2Lanes b) {
    return {_mm256_subs_epi16(a.v, b.v)};
}
template <int N> [[gnu::target("avx2")]] inline Avx2Lanes Sra16(Avx2Lanes v) {
    return {_mm256_srai_epi16(v.v, N)};
}
template <int N> [[gnu::target("avx2")]] inline Avx2Lanes Sll16(Avx2Lanes v) {
    return {_mm256_slli_epi16(v.v, N)};
}
[[gnu::target("avx2")]] inline Avx2Lanes Clamp16(Avx2Lanes v, Avx2Lanes low, Avx2Lanes high) {
    return {_mm256_min_epi16(_mm256_max_epi16(v.v, low.v), high.v)};
}
[[gnu::target("avx2")]] inline Avx2Lanes MulHi16(Avx2Lanes a, Avx2Lanes b) {
    return {_mm256_mulhi_epi16(a.v, b.v)};
}
[[gnu::target("avx2")]] inline Avx2Lanes Abs16(Avx2Lanes v) {
    return {_mm256_abs_epi16(v.v)};
}
[[gnu::target("avx2")]] inline Avx2Lanes Sign16(Avx2Lanes v, Avx2Lanes of) {
    return {_mm256_sign_epi16(v.v, of.v)};
}
[[gnu::target("avx2")]] inline Avx2Lanes Or(Avx2Lanes a, Avx2Lanes b) {
    return {_mm256_or_si256(a.v, b.v)};
}
// Two rows: the packs left their halves interleaved.
[[gnu::target("avx2")]] inline void StoreRows(std::uint16_t* destination, std::ptrdiff_t pitch,
                                              Avx2Lanes pixels) {
    const __m256i rows = _mm256_permute4x64_epi64(pixels.v, 0xD8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(destination), _mm256_castsi256_si128(rows));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + pitch), _mm256_extracti128_si256(rows, 1));
}

// The conversion in 16-bit lanes, a row (SSE2) or two (AVX2) at once. The values are narrowed with
// saturation, and summed with it, so that a value past the lanes' range stays on its side of the
// part's limits; the blue part's sum of luminance and colour difference, where both may be large, is
// made before narrowing. The quotients by 10 and 3 are high halves of products with 6554 and 21846 on
// the absolute values, exact for these ranges (below 8185 and 512).
template <class V, int Depth>
[[gnu::always_inline]] inline void Convert16(const std::int32_t* y, const std::int32_t* cb,
                                             const std::int32_t* cr, std::uint16_t* destination,
                                             std::ptrdiff_t pitch) {
    constexpr int kLanes = static_cast<int>(sizeof(V) / 4); // of 32 bits in a register
    constexpr int kRedPlace = Depth == 16 ? 11 : 10;
    constexpr int kGreenShift = Depth == 16 ? 2 : 3;
    const V zero = Set16(0, V{}), c128 = Set16(128, V{}), c8 = Set16(8, V{});
    const V low = Set16(-256, V{}), high = Set16(511, V{});
    const V limit5 = Set16(31, V{}), limitGreen = Set16(Depth == 16 ? 62 : 30, V{});
    const V tenth = Set16(6554, V{}), third = Set16(21846, V{});
    for (int row = 0; row < 8; row += kLanes / 4) {
        const int o = row * 8;
        const V y0 = Sra32<4>(Load32(y + o, V{})), y1 = Sra32<4>(Load32(y + o + kLanes, V{}));
        const V b0 = Sra32<3>(Load32(cb + o, V{})), b1 = Sra32<3>(Load32(cb + o + kLanes, V{}));
        const V luminance = AddS16(Packs32(y0, y1), c128);
        const V blueSum = AddS16(Packs32(Add32(y0, b0), Add32(y1, b1)), c128);
        const V red = Clamp16(Packs32(Sra32<4>(Load32(cr + o, V{})), Sra32<4>(Load32(cr + o + kLanes, V{}))),
                              low, high);
        const V blue = Clamp16(Sra16<1>(Packs32(b0, b1)), low, high);
        const V t = AddS16(Sll16<4>(red), c8);
        const V t1 = Sign16(MulHi16(Abs16(t), tenth), t);
        const V t2 = Sign16(MulHi16(Abs16(blue), third), blue);
        const V r = Clamp16(Sra16<3>(AddS16(luminance, t1)), zero, limit5);
        const V g =
            Clamp16(Sra16<kGreenShift>(SubS16(SubS16(luminance, Sra16<1>(t1)), t2)), zero, limitGreen);
        const V b = Clamp16(Sra16<3>(blueSum), zero, limit5);
        StoreRows(destination + row * pitch, pitch, Or(Or(Sll16<kRedPlace>(r), Sll16<5>(g)), b));
    }
}

template <int Depth>
[[gnu::noinline]] void ConvertBlockSse2(const std::int32_t* y, const std::int32_t* cb, const std::int32_t* cr,
                                        std::uint16_t* destination, std::ptrdiff_t pitch) {
    Convert16<Sse2Lanes, Depth>(y, cb, cr, destination, pitch);
}

template <int Depth>
[[gnu::noinline, gnu::target("avx2")]] void
ConvertBlockAvx2(const std::int32_t* y, const std::int32_t* cb, const std::int32_t* cr,
                 std::uint16_t* destination, std::ptrdiff_t pitch) {
    Convert16<Avx2Lanes, Depth>(y, cb, cr, destination, pitch);
}

template <int Depth>
[[gnu::noinline, gnu::target("avx2")]] void
ConvertFlatBlockAvx2(const std::int32_t* y, std::int32_t cb, std::int32_t cr, std::uint16_t* destination,
                     std::ptrdiff_t pitch, const FloatConstants<F8>& k) {
    ConvertFlatLanes<Depth, 8>(y, cb, cr, destination, pitch, k);
}

} // namespace

bool Hnm6ColourConverter::Prepare(int depth) {
    if (depth == 16) {
        const int shift[3] = {1, 0, 1}, limit[3] = {31, 62, 31}, place[3] = {11, 5, 0};
        std::copy(shift, shift + 3, shift_);
        std::copy(limit, limit + 3, limit_);
        std::copy(place, place + 3, place_);
    } else if (depth == 15) {
        const int shift[3] = {1, 1, 1}, limit[3] = {31, 30, 31}, place[3] = {10, 5, 0};
        std::copy(shift, shift + 3, shift_);
        std::copy(limit, limit + 3, limit_);
        std::copy(place, place + 3, place_);
    } else if (depth != 24) {
        return false;
    }
    depth_ = depth;
    return true;
}

namespace {

// The unclamped 6-bit colour indices of red, green and blue at one position.
void ColourIndices(std::int32_t yValue, std::int32_t cb, std::int32_t cr, std::int32_t index[3]) {
    const std::int32_t y = yValue >> 4;
    const std::int32_t t1 = (16 * std::clamp(cr >> 4, -256, 511) + 8) / 10;
    const std::int32_t t2 = std::clamp(cb >> 4, -256, 511) / 3;
    index[0] = (y + 128 + t1) >> 2;
    index[1] = (y + 128 - (t1 >> 1) - t2) >> 2;
    index[2] = (y + 128 + (cb >> 3)) >> 2;
}

} // namespace

std::uint16_t Hnm6ColourConverter::Pixel(std::int32_t yValue, std::int32_t cb, std::int32_t cr) const {
    std::int32_t index[3];
    ColourIndices(yValue, cb, cr, index);
    std::uint32_t pixel = 0;
    for (int i = 0; i < 3; ++i)
        pixel |= static_cast<std::uint32_t>(std::min(std::max(index[i], 0) >> shift_[i], limit_[i]))
                 << place_[i];
    return static_cast<std::uint16_t>(pixel);
}

std::uint32_t Hnm6ColourConverter::Pixel24(std::int32_t yValue, std::int32_t cb, std::int32_t cr) {
    std::int32_t index[3];
    ColourIndices(yValue, cb, cr, index);
    std::uint32_t pixel = 0;
    for (int i = 0; i < 3; ++i) {
        const auto six = static_cast<std::uint32_t>(std::clamp(index[i], 0, 63));
        pixel = pixel << 8 | six << 2 | six >> 4;
    }
    return pixel;
}

void Hnm6ColourConverter::Convert24(const std::int32_t* y, const std::int32_t* cb, const std::int32_t* cr,
                                    std::uint8_t* destination, std::ptrdiff_t pitch) {
    for (int row = 0; row < 8; ++row) {
        std::uint8_t* out = destination + row * pitch * 3;
        for (int column = 0; column < 8; ++column, out += 3) {
            const int k = row * 8 + column;
            const std::uint32_t pixel = Pixel24(y[k], cb[k], cr[k]);
            out[0] = static_cast<std::uint8_t>(pixel);
            out[1] = static_cast<std::uint8_t>(pixel >> 8);
            out[2] = static_cast<std::uint8_t>(pixel >> 16);
        }
    }
}

namespace {

// Calls kernel with the depth (15 or 16) and whether the level is AVX2, both as constants.
template <class Kernel> void WithDepthAndLevel(int depth, platform::VectorLevel level, Kernel kernel) {
    const bool avx2 = level == platform::VectorLevel::Avx2;
    if (depth == 16)
        avx2 ? kernel(std::integral_constant<int, 16>{}, std::true_type{})
             : kernel(std::integral_constant<int, 16>{}, std::false_type{});
    else
        avx2 ? kernel(std::integral_constant<int, 15>{}, std::true_type{})
             : kernel(std::integral_constant<int, 15>{}, std::false_type{});
}

} // namespace

void Hnm6ColourConverter::Convert(const std::int32_t* y, const std::int32_t* cb, const std::int32_t* cr,
                                  std::uint16_t* destination, std::ptrdiff_t pitch,
                                  platform::VectorLevel level) const {
    WithDepthAndLevel(depth_, level, [&](auto depth, auto avx2) {
        if constexpr (avx2)
            ConvertBlockAvx2<depth>(y, cb, cr, destination, pitch);
        else if (level == platform::VectorLevel::Sse2)
            ConvertBlockSse2<depth>(y, cb, cr, destination, pitch);
        else
            ConvertBlock<depth>(y, cb, cr, destination, pitch, Constants<depth, 4>());
    });
}

void Hnm6ColourConverter::ConvertFlatColour(const std::int32_t* y, std::int32_t cb, std::int32_t cr,
                                            std::uint16_t* destination, std::ptrdiff_t pitch,
                                            platform::VectorLevel level) const {
    WithDepthAndLevel(depth_, level, [&](auto depth, auto avx2) {
        if constexpr (avx2)
            ConvertFlatBlockAvx2<depth>(y, cb, cr, destination, pitch, Constants<depth, 8>());
        else
            ConvertFlatBlock<depth>(y, cb, cr, destination, pitch, Constants<depth, 4>());
    });
}

} // namespace Velkgen
