// Every record of both groups drawing random textured, z-buffered triangles, held pixel by pixel against the
// plain double-precision reference: coverage exact away from the edges, texels within the group's
// documented error, colours by the per-channel table, depth tested and written as the record says.
#include "tests/engine/raster/group_test_support.h"

#include <random>
#include <sstream>

namespace Velkgen {
namespace group_reference {

using namespace GroupTest;

// Texel16 relies on these sizes: 32 rows fill its five top bits and 64 columns the six bits below,
// so a larger texture would run the fields into each other and texels would no longer differ by
// row and column.
constexpr std::int32_t kWidth = 96, kHeight = 72, kTexWidth = 64, kTexHeight = 32;
// Pixel centres closer than this to an edge or a vertex row may fall either way.
constexpr double kCoverageMargin = 1.0 / 256;
// Depth values closer than this to the stored one may compare either way.
constexpr double kDepthMargin = 2147483648.0 / 4096;

// Both texture formats and Compare use this one pattern, so the expected key positions can't drift
// from the texture contents. Texel (2, 1) gives 6 + 5 = 11 and is keyed; (1, 0) gives 3 and is
// not.
bool KeyedTexel(std::int32_t col, std::int32_t row) {
    return (col * 3 + row * 5) % 11 == 0;
}

// Every texel its own colour (row in red, column in green), except the keyed ones: 0, the packed key.
std::uint16_t Texel16(std::int32_t col, std::int32_t row) {
    // Only column 0 of row 0 would pack to 0 by itself, and that texel is keyed anyway, so 0 never
    // stands for an ordinary colour. Column 1, row 0 packs to 32 | 7 = 39.
    return KeyedTexel(col, row) ? 0 : std::uint16_t(row << 11 | col << 5 | ((col * 7 + row * 3) & 31));
}

// Index 0 is the key; the others spread over the table.
std::uint8_t Texel8(std::int32_t col, std::int32_t row) {
    // The remainder is 0 to 254, so adding 1 keeps unkeyed texels at 1 to 255 and clear of the key
    // index. Column 1, row 0 gives index 6.
    return KeyedTexel(col, row) ? 0 : std::uint8_t(1 + (col * 5 + row * 67) % 255);
}

// The product is cut to 16 bits after the shift: index 1 gives 40503 >> 3 = 5062. Compare calls
// this again for the expected source colour, so the rig's table must be loaded from the same
// function.
std::uint16_t TableColour(std::uint32_t index) {
    return std::uint16_t((index * 40503u) >> 3);
}

// Draws random triangles through one rig and judges each result against the reference. Textures
// and colour table are set once, while target and depth buffers are refilled for every triangle.
// The random stream and the failure count run on from record to record.
class ReferenceCheck {
public:
    ReferenceCheck(const Group& group, std::uint32_t seed)
        : group_(group), rig_(group, k565, kWidth, kHeight), random_(seed) {
        for (std::int32_t row = 0; row < kTexHeight; ++row)
            for (std::int32_t col = 0; col < kTexWidth; ++col) {
                // Both formats are loaded up front because the record's flags decide which one
                // Compare expects.
                rig_.Texel16(std::uint32_t(col), std::uint32_t(row)) = Texel16(col, row);
                rig_.Texel8(std::uint32_t(col), std::uint32_t(row)) = Texel8(col, row);
            }
        for (std::uint32_t k = 0; k < 256; ++k)
            rig_.SetPlainColour(k, TableColour(k));
        rig_.rasterizer.SetColor(0xff336699);
    }

    // Since failures_ is kept between calls, a group that has reached six mismatches draws nothing
    // more for its remaining records.
    void Run(const RasterMode& mode, int triangles) {
        for (int t = 0; t < triangles && failures_ < 6; ++t) {
            RasterVertex tri[3];
            // Vertices reach 12 pixels past each side so that triangles cross the target's
            // borders, texture coordinates run beyond 0 to 1 to exercise wrapping, and intensity
            // goes above 1 to exercise its upper limit.
            for (RasterVertex& v : tri)
                v = Vertex(Uniform(-12, kWidth + 12), Uniform(-12, kHeight + 12), Uniform(0.2, 1.0),
                           Uniform(-1.5, 2.5), Uniform(-1.5, 2.5), Uniform(0, 1.2));
            Fill();
            rig_.Select(mode);
            // A failed assertion leaves only this call; CheckEveryRecord still goes on to the next
            // record.
            ASSERT_STREQ(rasterModeName, mode.name);
            // The copies must be taken after Fill and before Draw: Compare needs the old values
            // both for blending and to prove that a pixel was left alone.
            const std::vector<std::uint16_t> pixels = Snapshot16(rig_.target);
            const std::vector<std::uint32_t> z32 = Snapshot32(rig_.z32);
            const std::vector<std::uint16_t> z16 = Snapshot16(rig_.z16);
            Rig::Draw({tri[0], tri[1], tri[2]});
            Compare(mode, tri, pixels, z32, z16);
        }
    }

private:
    double Uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random_); }

    // Random depths over the full range make the depth test go both ways within one triangle, and
    // random colours give the blending records varied destinations.
    void Fill() {
        for (std::int32_t y = 0; y < kHeight; ++y)
            for (std::int32_t x = 0; x < kWidth; ++x) {
                rig_.Pixel(x, y) = std::uint16_t(random_());
                rig_.Z32(x, y) = std::uint32_t(random_());
                rig_.Z16(x, y) = std::uint16_t(random_());
            }
    }

    // Copies row by row through Row, so the result is packed without gaps whatever the surface's
    // row spacing, and pixel (x, y) is at y * width + x. T must have the size of the surface's
    // pixels.
    template <class T> static std::vector<T> Snapshot(CSystemMemorySurface& s) {
        std::vector<T> out;
        out.reserve(std::size_t(s.width) * s.height);
        for (std::uint32_t y = 0; y < s.height; ++y) {
            const T* row = reinterpret_cast<const T*>(s.Row(y));
            out.insert(out.end(), row, row + s.width);
        }
        return out;
    }
    static std::vector<std::uint16_t> Snapshot16(CSystemMemorySurface& s) {
        return Snapshot<std::uint16_t>(s);
    }
    static std::vector<std::uint32_t> Snapshot32(CSystemMemorySurface& s) {
        return Snapshot<std::uint32_t>(s);
    }

    // The interval of texel positions (along one axis) that the record may read at pixel x: the exact
    // position, and the documented interpolation between the exact positions of its block (for a row piece
    // starting at xl or one pixel either side). exact holds the positions at the centres of columns -1 on.
    struct Band {
        double lo, hi;
    };
    // Expects x to be a covered column, xl <= x < xr. The result starts from the exact position
    // and is widened by each possible block's interpolated one, so both ends always bracket the
    // exact value.
    Band PerspectiveBand(const std::vector<double>& exact, std::int32_t x, std::int32_t xl,
                         std::int32_t xr) const {
        const auto at = [&](std::int32_t c) { return exact[std::size_t(c + 1)]; };
        double lo = at(x), hi = lo;
        // The drawn piece may begin one pixel off the reference's, which shifts all its 32-pixel
        // blocks; with xl = 10 the starts 9, 10 and 11 are tried.
        for (std::int32_t start = std::max(xl - 1, 0); start <= xl + 1; ++start) {
            if (x < start)
                continue;
            // Integer division finds the block holding x: start 10 and x 50 give a = 42 and b =
            // 74. If the row ends at xr = 60, b becomes 60, or 59 for K6-3D.
            const std::int32_t a = start + (x - start) / 32 * 32;
            std::int32_t b = a + 32;
            if (b > xr) // the tail: toward the pixel after it (C) or its own last pixel (K6-3D)
                b = group_.k63d ? xr - 1 : xr;
            // A K6-3D tail of a single pixel has b equal to a, so the exact position is used
            // instead of dividing by zero.
            const double p = b > a ? at(a) + (at(b) - at(a)) * (x - a) / (b - a) : at(a);
            lo = std::min(lo, p);
            hi = std::max(hi, p);
        }
        return {lo - 0.05, hi + 0.05};
    }

    // Each pixel goes through the cases in order: too near an edge, outside, depth test failed,
    // depth only, flat, and last textured. Each earlier case ends with continue, so later ones may
    // assume it doesn't apply.
    void Compare(const RasterMode& mode, const RasterVertex (&t)[3], const std::vector<std::uint16_t>& pixels,
                 const std::vector<std::uint32_t>& z32, const std::vector<std::uint16_t>& z16) {
        const std::uint32_t f = mode.flags;
        const bool perspective = Has(f, kStateFastPerspective | kStateInterpolateW);
        const bool paletted = (f & kStateTexture8) != 0;
        const bool zTest = (f & kStateZBuffer) != 0, z16Mode = (f & kStateDepthZi32b15) != 0;
        const bool flat = (f & kStateFlat) != 0;
        const RecordOps ops = OpsOf(f, group_.k63d);
        const std::uint32_t noWeights[3] = {0, 0, 0};
        std::vector<Sample> samples(kWidth + 3);
        std::vector<double> exactU(kWidth + 3), exactV(kWidth + 3);
        for (std::int32_t y = 0; y < kHeight; ++y) {
            // The row by the reference, from column -1 to kWidth + 1; its piece, for the block positions.
            std::int32_t xl = kWidth, xr = 0;
            // The extra columns are needed because a block may be interpolated toward xr, which
            // equals kWidth when the row reaches the right border. Index x + 1 makes room for
            // column -1.
            for (std::int32_t x = -1; x <= kWidth + 1; ++x) {
                const Sample s = SampleTriangle(t, x, y, perspective, kTexWidth, kTexHeight);
                samples[std::size_t(x + 1)] = s;
                exactU[std::size_t(x + 1)] = s.u;
                exactV[std::size_t(x + 1)] = s.v;
                if (s.inside && x >= 0 && x < kWidth) {
                    // xr is one past the last covered column: columns 10 to 59 give 10 and 60. A
                    // row with no covered pixel keeps xl above xr, and neither is then used.
                    xl = std::min(xl, x);
                    xr = x + 1;
                }
            }
            for (std::int32_t x = 0; x < kWidth; ++x) {
                const Sample& s = samples[std::size_t(x + 1)];
                if (s.margin < kCoverageMargin)
                    continue;
                const std::size_t at = std::size_t(y) * kWidth + std::size_t(x);
                const std::uint16_t before = pixels[at], after = rig_.Pixel(x, y);
                const std::uint32_t zBefore = z16Mode ? z16[at] : z32[at];
                const std::uint32_t zAfter = z16Mode ? rig_.Z16(x, y) : rig_.Z32(x, y);
                const auto where = [&] {
                    std::ostringstream text;
                    text << mode.name << " pixel " << x << "," << y;
                    return text.str();
                };
                if (!s.inside) {
                    Expect(after == before && zAfter == zBefore,
                           [&] { return where() + " outside the triangle was drawn"; });
                    continue;
                }
                bool pass = true;
                const double zRef = s.w * 2147483648.0;
                if (zTest) {
                    // A 16-bit depth is the upper half of the 32-bit scale: 16384 becomes
                    // 1073741824, the same as a reference w of 0.5.
                    const double stored = z16Mode ? zBefore * 65536.0 : double(zBefore);
                    // Either outcome is allowed this close, so the pixel is left unchecked.
                    if (std::fabs(zRef - stored) < kDepthMargin)
                        continue;
                    pass = zRef > stored;
                }
                if (!pass) {
                    Expect(after == before && zAfter == zBefore,
                           [&] { return where() + " failed the depth test but was drawn"; });
                    continue;
                }
                if (z16Mode) { // depth only
                    // The tolerance is one 16-bit depth step (65536) wider, since the stored value
                    // can't hold the lower half.
                    Expect(after == before && std::fabs(zAfter * 65536.0 - zRef) < kDepthMargin + 65536,
                           [&] { return where() + " depth-only entry"; });
                    continue;
                }
                if (flat) {
                    Expect(after == std::uint16_t(rasterPackedColor),
                           [&] { return where() + " flat colour"; });
                    if (zTest)
                        Expect(std::fabs(double(zAfter) - zRef) < kDepthMargin,
                               [&] { return where() + " flat depth"; });
                    continue;
                }
                // The texels the record may read and the intensities it may use.
                Band bu{s.u - 0.05, s.u + 0.05}, bv{s.v - 0.05, s.v + 0.05};
                if (perspective) {
                    bu = PerspectiveBand(exactU, x, xl, xr);
                    bv = PerspectiveBand(exactV, x, xl, xr);
                }
                // The allowed intensity error grows along the row, as stepping errors add up: 4 at
                // the first column, 44 forty pixels later.
                const double spread = 4 + (x - xl);
                const std::int64_t iLo = std::max<std::int64_t>(0, std::int64_t(s.intensity - spread));
                const std::int64_t iHi = std::min<std::int64_t>(group_.pentium ? 33791 : 32767,
                                                                std::int64_t(s.intensity + spread));
                bool matched = false;
                // One fitting texel in the band is enough. Positions 3.97 to 4.07 try texels 3 and
                // 4, and floor puts -0.3 in texel -1, where a plain cast would give 0.
                for (auto col = std::int64_t(std::floor(bu.lo));
                     col <= std::int64_t(std::floor(bu.hi)) && !matched; ++col)
                    for (auto row = std::int64_t(std::floor(bv.lo));
                         row <= std::int64_t(std::floor(bv.hi)) && !matched; ++row) {
                        const std::int32_t c = Wrap(col, kTexWidth), r = Wrap(row, kTexHeight);
                        const bool keyed = (f & kStateOpacity) != 0 && KeyedTexel(c, r);
                        if (keyed) {
                            // A keyed texel must leave both colour and depth untouched, even in a
                            // record that writes depth.
                            matched = after == before && zAfter == zBefore;
                            continue;
                        }
                        const std::uint16_t src = paletted ? TableColour(Texel8(c, r)) : Texel16(c, r);
                        const auto between = [&](std::int64_t from, std::int64_t to) {
                            // Applies the record's operations at both ends of the intensity range
                            // and accepts any value between them, channel by channel. min and max
                            // are needed because a channel may fall as intensity rises.
                            const std::uint16_t a = ApplyOps(ops, src, before, from, k565, noWeights);
                            const std::uint16_t b = ApplyOps(ops, src, before, to, k565, noWeights);
                            bool in = true;
                            for (const std::uint32_t m : k565.mask) {
                                const std::uint32_t lo = std::min(a & m, b & m), hi = std::max(a & m, b & m);
                                in = in && (after & m) >= lo && (after & m) <= hi;
                            }
                            return in;
                        };
                        // The Pentium groups' 8-bit shading takes a lane past 32767 back to level 0.
                        const bool wraps = group_.pentium && paletted && iHi > 32767;
                        // With iHi at 33000, a lane may hold iLo to 32767 or, after wrapping, 0 to
                        // 232. The two ranges are tried apart, as a single one would accept nearly
                        // everything between.
                        const bool channels =
                            wraps ? between(iLo, 32767) || between(0, iHi - 32768) : between(iLo, iHi);
                        // A record that tests but doesn't write depth must leave the old value
                        // exactly; without a depth test the buffer isn't looked at here.
                        const bool depthOk =
                            !zTest || (WritesDepth(f) ? std::fabs(double(zAfter) - zRef) < kDepthMargin
                                                      : zAfter == zBefore);
                        matched = channels && depthOk;
                    }
                if (!matched) {
                    std::ostringstream detail;
                    detail << where() << " drew " << std::hex << after << " over " << before << std::dec
                           << " (u " << s.u << " v " << s.v << " i " << s.intensity << ")";
                    Expect(false, [&] { return detail.str(); });
                }
            }
        }
    }

    // The message comes as a callable so that its text is built only for a reported failure, not
    // for every pixel. Failures past the sixth are still counted but stay silent.
    template <class Text> void Expect(bool ok, Text what) {
        if (!ok && failures_++ < 6)
            ADD_FAILURE() << group_.name << ": " << what();
    }

    const Group& group_;
    Rig rig_;
    std::mt19937 random_;
    int failures_ = 0;
};

// Wireframe records and those without a span function are left out. One seed serves the whole
// group and the random stream runs on, so adding or moving a record changes the triangles of those
// after it.
void CheckEveryRecord(const Group& group) {
    ReferenceCheck check(group, 2026);
    for (const RasterMode& mode : group.modes())
        if (mode.polygon != WireframePolygon && mode.span != nullptr)
            check.Run(mode, 8);
}

TEST(GroupReference, EveryPlainCRecord) {
    CheckEveryRecord(kGroupC);
}

TEST(GroupReference, EveryK63DRecord) {
    CheckEveryRecord(kGroupK63D);
}

// Every row of the Pentium groups, each group with its own set-up.
TEST(GroupReference, EveryMMXRowWithItsSpan) {
    CheckEveryRecord(kGroupMX);
}

TEST(GroupReference, EveryPentiumIIRowWithItsSpan) {
    CheckEveryRecord(kGroupII);
}

} // namespace group_reference
} // namespace Velkgen
