// The frame decoder on scripted frames: the tree codes, copies and vectors, checked against a plain
// computation of what each piece should hold, and its handling of damaged frames.
#include "engine/media/hnm6_decoder.h"
#include "tools/hnm/hnm6_encoder.h"

#include "platform/simd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace Velkgen {
namespace {

using HnmTool::Piece;
using HnmTool::PieceCode;

// The small picture is 16 blocks wide and 12 high, 192 in all. Block 17 therefore has its corner
// at row 8, column 8, which is why the tests below use it when a source must be able to lie on
// either side.
constexpr int kW = 128;
constexpr int kH = 96;
constexpr int kBlocks = (kW / 8) * (kH / 8);

using Pixels = std::vector<std::uint16_t>;

// Seeded, so two calls with the same seed give equal pictures; tests rely on that to start several
// destinations from identical contents. Each pixel uses all 16 bits, which makes a copy from a
// wrong place very unlikely to match by chance.
Pixels Noise(unsigned seed, int w = kW, int h = kH) {
    std::mt19937 random(seed);
    Pixels p(static_cast<std::size_t>(w) * h);
    for (auto& v : p)
        v = static_cast<std::uint16_t>(random());
    return p;
}

// A skipped block takes the reference pixels at its own place, so a test can replace one or two
// entries and know what the rest of the picture must hold.
std::vector<Piece> Skips() {
    return std::vector<Piece>(kBlocks, Piece::Skipped());
}

// The braces zero all other coefficients, which leaves a block of one colour. Sets 0, 1 and 2 are
// luminance and the two colour differences, as Transform below multiplies them.
HnmTool::CoefficientSet Flat(int y, int cb, int cr) {
    HnmTool::CoefficientSet set{};
    set[0][0] = y;
    set[1][0] = cb;
    set[2][0] = cr;
    return set;
}

// ---- A plain model of the frame: where each piece is and where its copy reads. ----

enum class Level { Block, Half, Quarter, Strip, Cell };

// A block covers rows and columns 0 to 7; its last cell is {6, 6, 2, 2}.
struct Rect {
    int row, column, rows, columns; // inside the block
};

// Destination (r, c) of a piece takes source (sr, sc), by the transform table.
void ModelCopy(Pixels& dst, const Pixels& src, int at, int rows, int columns, int t, long source) {
    // R and C are the shape of the source. Transforms 4 to 7 exchange rows and columns, so a 4 x 8
    // half with transform 5 reads 8 rows of 4 pixels.
    const int R = t < 4 ? rows : columns, C = t < 4 ? columns : rows;
    // For a copy within the picture, dst and src are the same buffer. Where the two areas overlap,
    // later pixels read ones written earlier in this loop, so the raster order, one pixel at a
    // time, is part of the expected result.
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            int sr = r, sc = c;
            // Transform 0 has no case and copies straight. For a 2 x 2 cell holding a b over c d,
            // transform 5 gives c a over d b: destination (0, 0) takes source (1, 0), and (0, 1)
            // takes (0, 0).
            switch (t) {
            case 1:
                sc = C - 1 - c;
                break;
            case 2:
                sr = R - 1 - r;
                break;
            case 3:
                sr = R - 1 - r, sc = C - 1 - c;
                break;
            case 4:
                sr = R - 1 - c, sc = C - 1 - r;
                break;
            case 5:
                sr = R - 1 - c, sc = r;
                break;
            case 6:
                sr = c, sc = C - 1 - r;
                break;
            case 7:
                sr = c, sc = r;
                break;
            }
            dst[at + r * kW + c] = src[source + sr * kW + sc];
        }
}

// Tests only the first and last address read, so a source that runs past the right edge and on
// into the next row still counts as inside. For an 8 x 8 piece the last offset is 7 * 128 + 7 =
// 903, making 11384 the largest source allowed: row 88, column 120, the corner of the last block.
bool Inside(long source, int rows, int columns, int t) {
    const int R = t < 4 ? rows : columns, C = t < 4 ? columns : rows;
    return source >= 0 && source + (R - 1) * kW + C - 1 < kW * kH;
}

// Builds random scripts and computes, piece by piece, the picture they must decode to. Records which
// codes and which copy shapes and transforms it used.
class Model {
public:
    // The expected picture is held by reference and painted while the script is drawn. It must
    // hold the destination's old contents at the start, because copies within the picture may read
    // pixels no piece has written yet.
    Model(bool key, const Pixels& reference, Pixels& expected, std::mt19937& random)
        : key_(key), ref_(reference), out_(expected), random_(random) {}

    // Shared by all models, so coverage adds up over frames, vector levels and tests, and is never
    // cleared.
    static inline std::set<std::string> codesUsed;
    static inline std::set<std::pair<int, int>> copiesUsed; // rows * 10 + columns, transform

    // Sets the corner that all deeper pieces measure from, then draws one piece tree. Blocks must
    // be asked for in decoding order, since a copy within the picture sees what the earlier blocks
    // left there.
    Piece Block(int x, int y) {
        x_ = x, y_ = y;
        return Make(Level::Block, {0, 0, 8, 8});
    }

private:
    // Gives 0 to n - 1. The mapping from generator to range is left to the standard library, so a
    // seed repeats the same script with one build, but not necessarily with another toolchain.
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

    // Wide and small vectors count from the block's corner, while spirals and skips count from the
    // piece itself. For quarter 3 of the block at (8, 8), Corner is 8 * 128 + 8 = 1032 and At is
    // 12 * 128 + 12 = 1548.
    long Corner() const { return static_cast<long>(y_) * kW + x_; }
    long At(const Rect& r) const { return static_cast<long>(y_ + r.row) * kW + x_ + r.column; }

    // On a source outside the picture nothing is painted or recorded, so the callers can simply
    // draw another vector and try again.
    bool Copy(const Rect& r, int t, const Pixels& src, long source) {
        if (!Inside(source, r.rows, r.columns, t))
            return false;
        ModelCopy(out_, src, static_cast<int>(At(r)), r.rows, r.columns, t, source);
        copiesUsed.insert({r.rows * 10 + r.columns, t});
        return true;
    }

    // Wide vector: from the reference at row y + 64 - d7, from the picture itself at row y - d7 (whole
    // block) or y + 4 - d7; the column is (x + 128 - d8) mod width; all from the block's corner.
    long WideSource(int d7, int d8, bool self, bool whole) const {
        // From the reference, d7 = 64 is the same row, and 0 to 127 reaches from 64 rows below to
        // 63 above. The row may come out negative or too large here; Copy rejects it.
        const int row = self ? y_ + (whole ? 0 : 4) - d7 : y_ + 64 - d7;
        // The second addition and remainder are needed because % keeps the sign of a negative
        // number: x = 0 with d8 = 255 gives -127, then 1, then column 1.
        const int column = ((x_ + 128 - d8) % kW + kW) % kW;
        return static_cast<long>(row) * kW + column;
    }

    // Draws vectors until one fits. For a whole block in the top row of a key frame only d7 = 0
    // can fit, one draw in 128, so after 501 random tries the vector is replaced by one that must
    // succeed with any transform, since an 8 x 8 area from the block's corner is always inside.
    Piece Wide(const Rect& r, bool whole) {
        for (int attempt = 0;; ++attempt) {
            const bool self = key_ || Pick(2) == 1;
            Piece p = Piece::WideCopy(Pick(8), Pick(128), Pick(256), self);
            if (attempt > 500)
                p.d7 = whole ? 0 : 4, p.d8 = 128; // the block's own place: always inside
            if (Copy(r, p.transform, self ? out_ : ref_, WideSource(p.d7, p.d8, self, whole)))
                return p;
        }
    }

    // There is no fallback as in Wide: the loop ends only because the window holds entries that
    // fit, so a changed window table must keep some for each block position.
    Piece Small(const Rect& r) {
        for (;;) {
            const bool self = key_ || Pick(2) == 1;
            // In a key frame the flag is drawn at random but the source stays the picture itself,
            // which checks that the decoder ignores the bit there. In an inter frame the flag and
            // the source must agree.
            Piece p = Piece::SmallCopy(Pick(8), Pick(4096), key_ ? Pick(2) == 1 : self); // key: bit 15 unused
            const Hnm6Vector v = self ? Hnm6SelfWindow(p.window) : Hnm6NearWindow(p.window);
            if (Copy(r, p.transform, self ? out_ : ref_, Corner() + v.dy * kW + v.dx))
                return p;
        }
    }

    // Reads the reference, untransformed, relative to the piece. The draw can always end, because
    // code 1 is the offset (0, 0) and a piece's own place is inside.
    Piece Spiral(const Rect& r) {
        for (;;) {
            Piece p = Piece::SpiralCopy(Pick(4096));
            const Hnm6Vector v = Hnm6SpiralTable()[p.spiral];
            if (Copy(r, 0, ref_, At(r) + v.dy * kW + v.dx))
                return p;
        }
    }

    // The result of Copy needs no check, as a piece's own place is always inside the picture. It
    // also counts as a transform 0 copy of this shape.
    Piece Skip(const Rect& r) {
        Copy(r, 0, ref_, At(r));
        return Piece::Skipped();
    }

    // Flat blocks (a first coefficient only) at quality 60.
    Piece Transform() {
        const HnmTool::CoefficientSet set = Flat(Pick(201) - 100, Pick(101) - 50, Pick(101) - 50);
        // This 60 must equal the quality given to EncodeScriptedFrame wherever a model writes the
        // script, or the expected colours would be scaled differently from the decoded ones.
        const Hnm6Dequantisers d = Hnm6DequantisersForQuality(60);
        Hnm6ColourConverter colour;
        colour.Prepare(16);
        // With only the first coefficient of each set present, one dequantised value per set gives
        // the colour of all 64 pixels. An error inside the dequantiser tables or the colour
        // converter would enter this expectation too; what is checked is how the decoder gets
        // there.
        const std::uint16_t pixel = colour.Pixel(set[0][0] * d.luminance[0], set[1][0] * d.chrominance[0],
                                                 set[2][0] * d.chrominance[0]);
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c)
                out_[Corner() + r * kW + c] = pixel;
        return Piece::TransformBlock(set);
    }

    // Parts are made in the order they are listed, which is both the order in the script and the
    // order of painting. The two must stay the same, since a later part may copy from an earlier
    // one.
    Piece Split(PieceCode code, std::vector<std::pair<Level, Rect>> parts) {
        std::vector<Piece> made;
        for (const auto& [level, rect] : parts)
            made.push_back(Make(level, rect));
        return Piece::Split(code, std::move(made));
    }

    // Quarters run in raster order: q = 2 gives row 4, column 0.
    static Rect Quarter(int q) { return {(q >> 1) * 4, (q & 1) * 4, 4, 4}; }

    // Cells of a quarter: 4q + j in raster order; wide strip 2q + h holds cells 4q + 2h, 4q + 2h + 1;
    // tall strip 2q + h holds cells 4q + h, 4q + h + 2.
    static std::vector<std::pair<Level, Rect>> Cells(const Rect& r) {
        if (r.rows == 4 && r.columns == 4)
            return {{Level::Cell, {r.row, r.column, 2, 2}},
                    {Level::Cell, {r.row, r.column + 2, 2, 2}},
                    {Level::Cell, {r.row + 2, r.column, 2, 2}},
                    {Level::Cell, {r.row + 2, r.column + 2, 2, 2}}};
        // A wide strip has two cells side by side; the remaining shape, a tall strip, has them one
        // above the other.
        if (r.rows == 2)
            return {{Level::Cell, {r.row, r.column, 2, 2}}, {Level::Cell, {r.row, r.column + 2, 2, 2}}};
        return {{Level::Cell, {r.row, r.column, 2, 2}}, {Level::Cell, {r.row + 2, r.column, 2, 2}}};
    }

    // Quarters of a half: top/bottom half k gives 2k, 2k + 1; left/right half k gives k, k + 2.
    static std::vector<std::pair<Level, Rect>> QuartersOf(const Rect& half) {
        // The bottom half starts at row 4 and gives quarters 2 and 3; the right half starts at
        // column 4 and gives 1 and 3.
        const int q0 = half.columns == 8 ? 2 * (half.row / 4) : half.column / 4;
        const int q1 = half.columns == 8 ? q0 + 1 : q0 + 2;
        return {{Level::Quarter, Quarter(q0)}, {Level::Quarter, Quarter(q1)}};
    }

    // Draws one of the codes allowed at this level, and paints it or splits further. Each split
    // leads to a later Level and cells have no split code, so the recursion ends after at most
    // five levels.
    Piece Make(Level level, const Rect& r) {
        // The codes each level may use. PieceCode::Invalid is left out of both tables so that a
        // model's frame always decodes to the end. A change here must be matched in the count of
        // codes expected by the first test.
        static const std::map<Level, std::vector<PieceCode>> kInter = {
            {Level::Block,
             {PieceCode::Spiral, PieceCode::Wide, PieceCode::Transform, PieceCode::SplitTopBottom,
              PieceCode::SplitLeftRight, PieceCode::Skip, PieceCode::SplitQuarters}},
            {Level::Half, {PieceCode::Spiral, PieceCode::Wide, PieceCode::SplitQuarters, PieceCode::Skip}},
            {Level::Quarter,
             {PieceCode::Spiral, PieceCode::Wide, PieceCode::Skip, PieceCode::SplitWideStrips,
              PieceCode::SplitTallStrips, PieceCode::SplitCells}},
            {Level::Strip, {PieceCode::Spiral, PieceCode::Small, PieceCode::Skip, PieceCode::SplitCells}},
            {Level::Cell, {PieceCode::Spiral, PieceCode::Small, PieceCode::Skip}},
        };
        // Spiral and Skip are missing because both read the reference, which a key frame must do
        // without.
        static const std::map<Level, std::vector<PieceCode>> kKey = {
            {Level::Block,
             {PieceCode::SplitTopBottom, PieceCode::SplitLeftRight, PieceCode::SplitQuarters,
              PieceCode::Transform, PieceCode::Wide}},
            {Level::Half, {PieceCode::SplitQuarters, PieceCode::Wide}},
            {Level::Quarter,
             {PieceCode::Wide, PieceCode::SplitWideStrips, PieceCode::SplitTallStrips,
              PieceCode::SplitCells}},
            {Level::Strip, {PieceCode::Small, PieceCode::SplitCells}},
            {Level::Cell, {PieceCode::Small}},
        };
        const auto& choices = (key_ ? kKey : kInter).at(level);
        const PieceCode code = choices[Pick(static_cast<int>(choices.size()))];
        // The level is part of the entry because the same code at two levels counts as two tree
        // codes to cover: Wide as a block and Wide as a quarter are separate entries.
        codesUsed.insert(std::string(key_ ? "key " : "inter ") + std::to_string(static_cast<int>(level)) +
                         " " + std::to_string(static_cast<int>(code)));
        switch (code) {
        case PieceCode::Spiral:
            return Spiral(r);
        case PieceCode::Wide:
            // Only a whole block measures its copies within the picture from row y; the smaller
            // pieces start from y + 4.
            return Wide(r, level == Level::Block);
        case PieceCode::Small:
            return Small(r);
        case PieceCode::Skip:
            return Skip(r);
        case PieceCode::Transform:
            return Transform();
        case PieceCode::SplitTopBottom:
            return Split(code, {{Level::Half, {0, 0, 4, 8}}, {Level::Half, {4, 0, 4, 8}}});
        case PieceCode::SplitLeftRight:
            return Split(code, {{Level::Half, {0, 0, 8, 4}}, {Level::Half, {0, 4, 8, 4}}});
        case PieceCode::SplitQuarters:
            // A whole block splits into all four quarters, but a half only into the two it covers.
            if (level == Level::Block)
                return Split(code, {{Level::Quarter, Quarter(0)},
                                    {Level::Quarter, Quarter(1)},
                                    {Level::Quarter, Quarter(2)},
                                    {Level::Quarter, Quarter(3)}});
            return Split(code, QuartersOf(r));
        case PieceCode::SplitWideStrips:
            return Split(
                code, {{Level::Strip, {r.row, r.column, 2, 4}}, {Level::Strip, {r.row + 2, r.column, 2, 4}}});
        case PieceCode::SplitTallStrips:
            return Split(
                code, {{Level::Strip, {r.row, r.column, 4, 2}}, {Level::Strip, {r.row, r.column + 2, 4, 2}}});
        case PieceCode::SplitCells:
            return Split(code, Cells(r));
        case PieceCode::Invalid:
            break;
        }
        return Piece::Skipped();
    }

    bool key_;
    const Pixels& ref_;
    Pixels& out_;
    std::mt19937& random_;
    int x_ = 0, y_ = 0;
};

// The pieces of every block of a frame, in the decoder's order.
std::vector<Piece> ScriptOf(Model& model) {
    // Drawing the script also paints the expected picture, so this runs once per model and before
    // any comparison.
    std::vector<Piece> script;
    for (int y = 0; y < kH; y += 8)
        for (int x = 0; x < kW; x += 8)
            script.push_back(model.Block(x, y));
    return script;
}

class Hnm6DecoderTest : public testing::Test {
protected:
    // A failed assertion here keeps the test body from running with an unprepared decoder.
    void SetUp() override { ASSERT_TRUE(decoder_.Prepare(16, kW, kH)); }

    // An empty reference is passed as a null pointer, which stands for having no previous picture.
    // No pitch is given, so rows are packed at kW pixels.
    int Decode(const std::vector<std::uint8_t>& frame, const Pixels& reference, Pixels& destination) {
        return decoder_.DecodeFrame(frame.data(), frame.size(),
                                    reference.empty() ? nullptr : reference.data(), destination.data());
    }

    Hnm6Decoder decoder_;
};

TEST_F(Hnm6DecoderTest, ScriptedFramesOfEveryCodeDecodeAsTheirPiecesSay) {
    // At every vector level this processor runs, the same frames.
    const platform::VectorLevel saved = platform::ActiveVectorLevel();
    // Counts through the levels by number, which needs them to be consecutive from 0 in order of
    // capability.
    for (int level = 0; level <= static_cast<int>(platform::HighestVectorLevel()); ++level) {
        platform::ForceVectorLevel(static_cast<platform::VectorLevel>(level));
        SCOPED_TRACE(platform::VectorLevelName(platform::ActiveVectorLevel()));
        // Seeded again inside the loop, so each level gets the same scripts and a difference
        // points to that level's code.
        std::mt19937 random(2024);
        Pixels reference = Noise(1);
        for (int frame = 0; frame < 12; ++frame) {
            const bool key = frame % 2 == 1;
            // Both pictures start with the same old contents, since a copy within the picture can
            // reach rows or columns that are not decoded yet.
            Pixels expected = Noise(100 + frame); // what the destination held before
            Pixels decoded = expected;
            Model model(key, reference, expected, random);
            const auto bytes = HnmTool::EncodeScriptedFrame(key, 60, ScriptOf(model));
            // A key frame gets unrelated noise as its reference, so any read from it would show in
            // the comparison below.
            ASSERT_EQ(Decode(bytes, key ? Noise(999) : reference, decoded), kHnm6Ok) << "frame " << frame;
            ASSERT_EQ(decoded, expected) << "frame " << frame;
            // Each result is the next frame's reference, as in playback. Comparing first keeps an
            // error from spreading into later frames.
            reference = decoded;
        }
    }
    platform::ForceVectorLevel(saved);
    // Every code of both trees, and all 56 copy shapes and transforms, were used.
    EXPECT_EQ(Model::codesUsed.size(), 24u + 14u); // 7 + 4 + 6 + 4 + 3 inter, 5 + 2 + 4 + 2 + 1 key
    // Seven shapes, 8 x 8, 4 x 8, 8 x 4, 4 x 4, 2 x 4, 4 x 2 and 2 x 2, times eight transforms.
    EXPECT_EQ(Model::copiesUsed.size(), 56u);
}

// Pictures with rows wider than the picture, and 24-bit pictures, for the same frames.
using Pixels24 = std::vector<std::uint8_t>;
// Fills the gap between the rows, so that a write past column kW - 1 changes a known value.
constexpr std::uint16_t kGuard = 0xA5C3;

// Moves row y from y * kW to y * pitch. The pitch is in pixels and must be at least kW.
Pixels Spread(const Pixels& packed, int pitch) {
    Pixels wide(static_cast<std::size_t>(pitch) * kH, kGuard);
    for (int y = 0; y < kH; ++y)
        std::copy_n(packed.begin() + y * kW, kW, wide.begin() + y * pitch);
    return wide;
}

// A 16-bit r5g6b5 picture widened to r8g8b8 by repeating each part's top bits, rows pitch pixels apart;
// the bytes after each row hold 0x5A.
Pixels24 Widen(const Pixels& packed, int pitch) {
    Pixels24 wide(static_cast<std::size_t>(pitch) * kH * 3, 0x5A);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const unsigned p = packed[static_cast<std::size_t>(y * kW + x)];
            const unsigned r = p >> 11, g = p >> 5 & 63, b = p & 31;
            // The bytes are in the order blue, green, red. A five-bit 31 becomes 248 | 7 = 255,
            // and a six-bit 62 becomes 248 | 3 = 251, so dropping the low bits again returns the
            // original value.
            std::uint8_t* out = &wide[static_cast<std::size_t>(y * pitch + x) * 3];
            out[0] = static_cast<std::uint8_t>(b << 3 | b >> 2);
            out[1] = static_cast<std::uint8_t>(g << 2 | g >> 4);
            out[2] = static_cast<std::uint8_t>(r << 3 | r >> 2);
        }
    return wide;
}

// Whether the 24-bit pixel reduced to r5g6b5 is the 16-bit one; the 16-bit green stops at 62 where the
// 24-bit one reaches 63.
bool ReducesTo(const std::uint8_t* p, std::uint16_t expected) {
    const unsigned reduced = (p[2] >> 3) << 11 | (p[1] >> 2) << 5 | p[0] >> 3;
    // The mask removes green, so red and blue must match exactly even in the exception. The
    // exception works one way only: 62 from the 24-bit picture against 63 in the 16-bit one is a
    // mismatch.
    return reduced == expected || ((reduced >> 5 & 63) == 63 && (expected >> 5 & 63) == 62 &&
                                   (reduced & ~0x7E0u) == (expected & ~0x7E0u));
}

// The yardstick is the packed 16-bit decode, not the model's picture; the model serves here to
// draw valid scripts. The sequence starts with a key frame, unlike the first test.
TEST_F(Hnm6DecoderTest, WiderRowsAnd24BitPicturesHoldThePackedDecode) {
    std::mt19937 random(77);
    Pixels reference = Noise(3);
    Hnm6Decoder deep;
    ASSERT_TRUE(deep.Prepare(24, kW, kH));
    for (int frame = 0; frame < 8; ++frame) {
        const bool key = frame % 2 == 0;
        const Pixels before = Noise(300 + frame);
        Pixels expected = before;
        Model model(key, reference, expected, random);
        const auto bytes = HnmTool::EncodeScriptedFrame(key, 60, ScriptOf(model));
        Pixels packed = before;
        ASSERT_EQ(Decode(bytes, reference, packed), kHnm6Ok) << "frame " << frame;
        // The second pitch, 133, is odd and no multiple of the block size, so rows start at
        // changing alignments.
        for (int pitch : {kW + 32, kW + 5}) {
            const Pixels wideReference = Spread(reference, pitch);
            Pixels wide = Spread(before, pitch);
            ASSERT_EQ(
                decoder_.DecodeFrame(bytes.data(), bytes.size(), wideReference.data(), wide.data(), pitch),
                kHnm6Ok);
            // Compares the gaps as well: both sides hold kGuard there unless the decoder wrote
            // beyond a row.
            EXPECT_EQ(wide, Spread(packed, pitch)) << "frame " << frame << " pitch " << pitch;

            const Pixels24 deepReference = Widen(reference, pitch);
            Pixels24 deepOut = Widen(before, pitch);
            ASSERT_EQ(
                deep.DecodeFrame(bytes.data(), bytes.size(), deepReference.data(), deepOut.data(), pitch),
                kHnm6Ok);
            // Counted and checked once per picture, so one fault does not print thousands of
            // failures.
            int wrong = 0, guardsTouched = 0;
            for (int y = 0; y < kH; ++y) {
                for (int x = 0; x < kW; ++x)
                    wrong += !ReducesTo(&deepOut[static_cast<std::size_t>(y * pitch + x) * 3],
                                        packed[static_cast<std::size_t>(y * kW + x)]);
                // The inner bounds are in bytes: at pitch 133 each row has the 15 guard bytes 384
                // to 398.
                for (int x = kW * 3; x < pitch * 3; ++x)
                    guardsTouched += deepOut[static_cast<std::size_t>(y * pitch * 3 + x)] != 0x5A;
            }
            EXPECT_EQ(wrong, 0) << "frame " << frame << " pitch " << pitch;
            EXPECT_EQ(guardsTouched, 0) << "frame " << frame << " pitch " << pitch;
        }
        // Replaced only after both pitches are done, since they must decode from the same
        // reference as the packed picture.
        reference = packed;
    }
    Pixels out(kW * kH);
    // A row of 120 pixels cannot hold 128. The null frame of length 0 shows that the pitch error
    // takes precedence over a bad header.
    EXPECT_EQ(decoder_.DecodeFrame(nullptr, 0, out.data(), out.data(), kW - 8), kHnm6BadPitch);
}

TEST(Hnm6Decoder24, PartsAreTheSixBitIndexWidened) {
    // One flat block per brightness and colour difference, from black through white.
    std::vector<Piece> script;
    // Brightness climbs from -128 at block 0 to -128 + 191 * 255 / 191 = 127 at the last. The
    // colour differences cycle with periods 7 and 5, which share no factor, so all 35 pairs occur
    // within the 192 blocks.
    for (int i = 0; i < kBlocks; ++i)
        script.push_back(
            Piece::TransformBlock(Flat(-128 + i * 255 / (kBlocks - 1), (i % 7 - 3) * 40, (i % 5 - 2) * 60)));
    const auto frame = HnmTool::EncodeScriptedFrame(true, 10, script);
    Hnm6Decoder shallow, deep;
    ASSERT_TRUE(shallow.Prepare(16, kW, kH));
    ASSERT_TRUE(deep.Prepare(24, kW, kH));
    Pixels packed(kW * kH);
    Pixels24 wide(kW * kH * 3);
    ASSERT_EQ(shallow.DecodeFrame(frame.data(), frame.size(), nullptr, packed.data()), kHnm6Ok);
    ASSERT_EQ(deep.DecodeFrame(frame.data(), frame.size(), nullptr, wide.data(), kW), kHnm6Ok);
    std::set<int> greens;
    for (std::size_t k = 0; k < packed.size(); ++k) {
        const std::uint8_t* p = &wide[k * 3];
        // A six-bit index i widened as i << 2 | i >> 4 has its top two bits again at the bottom:
        // 33 gives 134, where 134 & 3 and 134 >> 6 are both 2. Parts widened from five bits, as in
        // Widen, need not pass this, so the frame has only transform blocks and no copied pixels.
        for (int part = 0; part < 3; ++part)
            EXPECT_EQ(p[part] & 3, p[part] >> 6) << k; // the top bits repeated
        EXPECT_TRUE(ReducesTo(p, packed[k])) << k;
        greens.insert(p[1] >> 2);
    }
    // Both ends of the range were reached, green 63 among them.
    EXPECT_TRUE(greens.count(0) && greens.count(63));
}

TEST_F(Hnm6DecoderTest, SpiralCodes) {
    const Pixels reference = Noise(2);
    std::vector<Piece> script = Skips();
    script[17] = Piece::SpiralCopy(1);    // (0, 0)
    script[18] = Piece::SpiralCopy(0);    // (+1, 0)
    script[19] = Piece::SpiralCopy(4095); // (+32, +32): a second pair
    const auto frame = HnmTool::EncodeScriptedFrame(false, 50, script);
    // The spiral stream runs up to the start of the coefficients, so the difference of the two
    // offsets is its length in bytes.
    const Hnm6FrameHeader h = Hnm6FrameHeader::Read(frame.data());
    EXPECT_EQ(h.coefficients - h.spirals, 6) << "two codes share three bytes; a third starts a new pair";
    Pixels out(reference.size());
    ASSERT_EQ(Decode(frame, reference, out), kHnm6Ok);
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) {
            const int row = 8 + r;
            // Blocks 17, 18 and 19 start at columns 8, 16 and 24 of row 8. The second reads from
            // column 16 + 1 = 17, the third from 32 rows lower and column 24 + 32 = 56.
            EXPECT_EQ(out[row * kW + 8 + c], reference[row * kW + 8 + c]);
            EXPECT_EQ(out[row * kW + 16 + c], reference[row * kW + 17 + c]);
            EXPECT_EQ(out[row * kW + 24 + c], reference[(row + 32) * kW + 56 + c]);
        }
}

TEST_F(Hnm6DecoderTest, WideVectorsAndTheColumnWrap) {
    const Pixels reference = Noise(3);
    struct {
        const char* name;
        int block;
        std::uint16_t word;
        int rowOffset, columnOffset; // of the source, from the block's corner (before the wrap)
    } cases[] = {
        {"0x2040: same row, 64 columns right", 17, 0x2040, 0, 64},
        {"0x4080: 64 rows lower, one column left", 17, 0x4080, 64, -1},
        {"column 0, d8 = 129: the right edge", 16, 0x0080 | 64, 0, -1},
        {"column 0, d8 = 255: 127 columns left", 16, (255 << 7) | 64, 0, -127},
    };
    for (const auto& c : cases) {
        std::vector<Piece> script = Skips();
        // The word holds d7 in its low 7 bits and d8 in the next 8. 0x2040 splits into 64 and 64:
        // same row, column 8 + 128 - 64 = 72, which is 64 to the right of block 17.
        script[c.block] = Piece::WideCopy(0, c.word & 0x7F, (c.word >> 7) & 0xFF);
        Pixels out(reference.size());
        ASSERT_EQ(Decode(HnmTool::EncodeScriptedFrame(false, 50, script), reference, out), kHnm6Ok) << c.name;
        const int x = (c.block % (kW / 8)) * 8, y = (c.block / (kW / 8)) * 8;
        const int row = y + c.rowOffset, column = ((x + c.columnOffset) % kW + kW) % kW;
        for (int r = 0; r < 8; ++r)
            for (int k = 0; k < 8; ++k) // consecutive addresses: past the last column comes the next row
                ASSERT_EQ(out[(y + r) * kW + x + k], reference[(row + r) * kW + column + k]) << c.name;
    }
}

TEST_F(Hnm6DecoderTest, TransformFiveTurnsACellClockwise) {
    // All other pixels are zero, so a cell read from elsewhere cannot show the four letters.
    Pixels reference(kW * kH, 0);
    // The near window entry of index 31 * 64 + 31 is (0, 0): the cell reads the block's own corner.
    const int corner = 8 * kW + 8;
    reference[corner] = 'a', reference[corner + 1] = 'b';
    reference[corner + kW] = 'c', reference[corner + kW + 1] = 'd';
    std::vector<Piece> script = Skips();
    // Every split must list all its parts, so the unused cells and quarters are skips. The first
    // cell of the first quarter lies on the block's corner.
    script[17] = Piece::Split(
        PieceCode::SplitQuarters,
        {Piece::Split(PieceCode::SplitCells, {Piece::SmallCopy(5, 31 * 64 + 31), Piece::Skipped(),
                                              Piece::Skipped(), Piece::Skipped()}),
         Piece::Skipped(), Piece::Skipped(), Piece::Skipped()});
    Pixels out(reference.size());
    ASSERT_EQ(Decode(HnmTool::EncodeScriptedFrame(false, 50, script), reference, out), kHnm6Ok);
    EXPECT_EQ(out[corner], 'c');
    EXPECT_EQ(out[corner + 1], 'a');
    EXPECT_EQ(out[corner + kW], 'd');
    EXPECT_EQ(out[corner + kW + 1], 'b');
}

TEST_F(Hnm6DecoderTest, KeyFramesNeverReadTheReference) {
    std::mt19937 random(7);
    Pixels expected = Noise(4);
    Model model(true, Pixels{}, expected, random);
    std::vector<Piece> script;
    for (int y = 0; y < kH; y += 8)
        for (int x = 0; x < kW; x += 8)
            script.push_back(model.Block(x, y));
    const auto frame = HnmTool::EncodeScriptedFrame(true, 60, script);
    // Equal starting contents again, the same as for the expected picture, because key frames copy
    // from their own destination. Equality of the two results shows the reference is not used;
    // equality with the model shows they are right.
    Pixels withGarbage = Noise(4), withNone = Noise(4);
    ASSERT_EQ(Decode(frame, Noise(5), withGarbage), kHnm6Ok);
    ASSERT_EQ(Decode(frame, Pixels{}, withNone), kHnm6Ok);
    EXPECT_EQ(withGarbage, withNone);
    EXPECT_EQ(withNone, expected);
}

TEST_F(Hnm6DecoderTest, TheInterCode1111StopsTheFrame) {
    const Pixels reference = Noise(6);
    std::vector<Piece> script = Skips();
    script[3] = Piece::Split(PieceCode::Invalid, {});
    const Pixels before = Noise(7);
    Pixels out = before;
    EXPECT_EQ(Decode(HnmTool::EncodeScriptedFrame(false, 50, script), reference, out), kHnm6InvalidCode);
    for (int r = 0; r < kH; ++r)
        for (int c = 0; c < kW; ++c) {
            // Blocks 0 to 2 are finished before the bad code at block 3, so columns 0 to 23 of the
            // first eight rows hold the reference. Nothing is rolled back and the rest of the
            // destination keeps its old pixels.
            const bool decoded = r < 8 && c < 24;
            ASSERT_EQ(out[r * kW + c], decoded ? reference[r * kW + c] : before[r * kW + c]) << r << " " << c;
        }
}

TEST_F(Hnm6DecoderTest, QualityZeroAndTheMostNegativeFieldCountAsOne) {
    std::vector<Piece> script(kBlocks, Piece::TransformBlock(Flat(90, -40, 33)));
    // A second luminance coefficient in one block, so the comparison also covers a dequantiser
    // other than the first.
    script[5].coefficients[0][1] = 7;
    // Encodes once per call with the same script and quality, then changes only the header field.
    // Any difference between two pictures of the same kind thus comes from how the decoder reads
    // that field.
    auto withField = [&](bool key, std::int32_t field) {
        auto frame = HnmTool::EncodeScriptedFrame(key, 1, script);
        Hnm6FrameHeader h = Hnm6FrameHeader::Read(frame.data());
        h.quality = field;
        h.Write(frame.data());
        Pixels out(kW * kH);
        EXPECT_EQ(Decode(frame, Noise(8), out), kHnm6Ok);
        return out;
    };
    EXPECT_EQ(withField(false, 0), withField(false, 1));
    // INT32_MIN has no positive counterpart in 32 bits, so a plain negation would overflow; it has
    // to give the same picture as -1.
    EXPECT_EQ(withField(true, INT32_MIN), withField(true, -1));
    // Shows that the field does affect the picture, without which the equalities above would prove
    // nothing.
    EXPECT_NE(withField(true, -1), withField(true, -90));
}

TEST_F(Hnm6DecoderTest, DamagedFramesAreRefused) {
    // One wide copy, one spiral and one transform put data into each stream, so that emptying any
    // single stream must be noticed.
    std::vector<Piece> script = Skips();
    script[0] = Piece::WideCopy(0, 0, 128);
    script[1] = Piece::SpiralCopy(1);
    script[2] = Piece::TransformBlock(Flat(10, 10, 10));
    const auto good = HnmTool::EncodeScriptedFrame(false, 50, script);
    const Hnm6FrameHeader h = Hnm6FrameHeader::Read(good.data());
    // Changes a copy of the good frame in its header only; the stream bytes stay as encoded.
    auto withHeader = [&](auto change) {
        auto frame = good;
        Hnm6FrameHeader changed = h;
        change(changed);
        changed.Write(frame.data());
        return frame;
    };
    std::vector<Piece> keyScript(kBlocks, Piece::TransformBlock(Flat(1, 2, 3)));
    keyScript[0] = Piece::WideCopy(0, 1, 128); // a row above the picture
    std::vector<Piece> keyCells(kBlocks, Piece::TransformBlock(Flat(1, 2, 3)));
    // Block 5 is in the top row, where window entry 4095 points above the picture. A key frame has
    // no skip, so the remaining parts need real copies to complete the tree.
    keyCells[5] = Piece::Split(
        PieceCode::SplitQuarters,
        {Piece::Split(PieceCode::SplitCells, {Piece::SmallCopy(0, 4095), Piece::SmallCopy(0, 0),
                                              Piece::SmallCopy(0, 0), Piece::SmallCopy(0, 0)}),
         Piece::Split(PieceCode::SplitTallStrips, {Piece::SmallCopy(0, 0), Piece::SmallCopy(0, 0)}),
         Piece::Split(PieceCode::SplitTallStrips, {Piece::SmallCopy(0, 0), Piece::SmallCopy(0, 0)}),
         Piece::Split(PieceCode::SplitTallStrips, {Piece::SmallCopy(0, 0), Piece::SmallCopy(0, 0)})});
    // Each stream ends where the next one starts. Setting two neighbouring offsets equal keeps the
    // header in order but leaves a stream empty, hence kHnm6StreamEnded there and kHnm6BadHeader
    // for offsets that are out of order or out of range.
    struct Case {
        const char* name;
        std::vector<std::uint8_t> frame;
        bool withReference;
        int result;
    } cases[] = {
        {"shorter than its header", std::vector<std::uint8_t>(good.begin(), good.begin() + 23), true,
         kHnm6BadHeader},
        {"end past the frame",
         withHeader([&](Hnm6FrameHeader& x) { x.end = static_cast<int>(good.size()) + 1; }), true,
         kHnm6BadHeader},
        {"streams out of order", withHeader([](Hnm6FrameHeader& x) { std::swap(x.vectors, x.spirals); }),
         true, kHnm6BadHeader},
        {"stream inside the header", withHeader([](Hnm6FrameHeader& x) { x.bits = 4; }), true,
         kHnm6BadHeader},
        {"negative offset", withHeader([](Hnm6FrameHeader& x) { x.bits = x.vectors = -8; }), true,
         kHnm6BadHeader},
        {"no bits", withHeader([](Hnm6FrameHeader& x) { x.vectors = x.bits; }), true, kHnm6StreamEnded},
        {"no vectors", withHeader([](Hnm6FrameHeader& x) { x.vectors = x.spirals; }), true, kHnm6StreamEnded},
        {"no spiral codes", withHeader([](Hnm6FrameHeader& x) { x.spirals = x.coefficients; }), true,
         kHnm6StreamEnded},
        {"no coefficients", withHeader([](Hnm6FrameHeader& x) { x.end = x.coefficients; }), true,
         kHnm6StreamEnded},
        {"inter frame without a previous picture", good, false, kHnm6NoReference},
        {"key copy from above the picture", HnmTool::EncodeScriptedFrame(true, 50, keyScript), false,
         kHnm6SourceOutside},
        {"key cell from above the picture", HnmTool::EncodeScriptedFrame(true, 50, keyCells), false,
         kHnm6SourceOutside},
    };
    for (const Case& c : cases) {
        Pixels out(kW * kH);
        EXPECT_EQ(Decode(c.frame, c.withReference ? Noise(9) : Pixels{}, out), c.result) << c.name;
    }
    Pixels out(kW * kH);
    // The frame itself is good, so only the missing Prepare call can cause the error.
    EXPECT_EQ(Hnm6Decoder().DecodeFrame(good.data(), good.size(), out.data(), out.data()), kHnm6NotPrepared);
}

// Both sides must be positive multiples of 8: 644 leaves a remainder of 4, and -8 is refused
// although it divides evenly. After a refusal a new decoder must still report itself unprepared.
TEST(Hnm6DecoderPrepare, AnyDepthOf15Or16Or24AndSizesOf8x8Blocks) {
    struct {
        int depth, width, height;
        bool ok;
    } cases[] = {
        {16, 640, 480, true},  {15, 512, 512, true},  {16, 8, 8, true},
        {24, 640, 480, true},  {32, 640, 480, false}, {16, 0, 480, false},
        {16, 644, 480, false}, {16, 640, 4, false},   {16, -8, 8, false},
    };
    for (const auto& c : cases) {
        Hnm6Decoder d;
        EXPECT_EQ(d.Prepare(c.depth, c.width, c.height), c.ok)
            << c.depth << " " << c.width << " " << c.height;
        EXPECT_EQ(d.IsPrepared(), c.ok);
    }
}

// The first game's video decoder is the same decoder at 640 x 480.
TEST(Hnm6VideoDecoder, DecodesA640x480KeyFrame) {
    // 80 x 60 blocks make 640 x 480. Zero coefficients give middle grey, so the expected pixels
    // can be written down directly.
    std::vector<Piece> script(80 * 60, Piece::TransformBlock(Flat(0, 0, 0)));
    const auto frame = HnmTool::EncodeScriptedFrame(true, 75, script);
    Pixels out(640 * 480);
    // The init call chooses the pixel layout for the decode calls after it, so it must come before
    // them. The same frame is later decoded again after switching to 15 bits.
    Hnm6_Init16();
    ASSERT_EQ(Hnm6_DecodeFrame(frame.data(), frame.size(), nullptr, out.data()), kHnm6Ok);
    // Middle grey in r5g6b5: 16 of 32 for red and blue, 32 of 64 for green, together 0x8410.
    EXPECT_EQ(out.front(), 16 << 11 | 32 << 5 | 16);
    EXPECT_EQ(out.back(), 16 << 11 | 32 << 5 | 16);
    Hnm6_Init15();
    ASSERT_EQ(Hnm6_DecodeFrame(frame.data(), frame.size(), nullptr, out.data()), kHnm6Ok);
    // With 15 bits green has five bits as well, so all three parts are 16 and the pixel is 0x4210,
    // checked here at the centre of the picture.
    EXPECT_EQ(out[640 * 240 + 320], 16 << 10 | 16 << 5 | 16);
}

} // namespace
} // namespace Velkgen
