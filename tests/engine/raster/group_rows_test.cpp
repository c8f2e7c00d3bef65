// The rows of the plain C and K6-3D groups, and how the selection reaches them.
#include "tests/engine/raster/group_test_support.h"

#include "engine/raster/raster_group_c.h"

#include <set>
#include <string>

namespace Velkgen {
namespace group_rows {

using namespace GroupTest;

// The twelve colour variants of the C group, in table order, with their name words.
struct Variant {
    // State bits ORed onto a block's base flags. 0x12000000, for example, is the Var bit
    // 0x10000000 together with the Add bit 0x2000000.
    std::uint32_t bits;
    const char* words;
};
// The position is part of the expectation: RowsInTableOrder walks this array once per block, and
// it picks out entries 7 to 9 by index for their odd name suffix. An entry inserted or moved
// shifts every expected record after it.
constexpr Variant kVariants[] = {
    {0, ""},
    {0x400000, "Opacity"},
    {0x100000, "Gouraudmono"},
    {0x500000, "OpacityGouraudmono"},
    {0x2000000, "AddTransparency"},
    {0x4000000, "SrcSubDestTransparency"},
    {0x8000000, "DestSubSrcTransparency"},
    {0x12000000, "AddVarTransparency"},
    {0x14000000, "SrcSubDestVarTransparency"},
    {0x18000000, "DestSubSrcVarTransparency"},
    {0x10100000, "VarTransparencyGouraudmono"},
    {0x10500000, "VarTransparencyOpacityGouraudmono"},
};

TEST(PlainCGroup, RowsInTableOrder) {
    const auto modes = PlainCModes();
    ASSERT_EQ(modes.size(), 100u);
    // The names are char pointers, so EXPECT_EQ compares addresses: the table must carry the
    // group's own strings, not just equal text.
    for (std::size_t k = 0; k < modes.size(); ++k) // the C group opens the table
        EXPECT_EQ(RasterModeTable()[k].name, modes[k].name);
    const struct {
        std::uint32_t flags;
        const char* name;
    } first[] = {{0x40000, "wireframe"}, {0x806, "Zi32b15C"}, {0x107, "Zi32FlatC"}, {0x1, "FlatC"}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(modes[k].flags, first[k].flags) << k;
        EXPECT_STREQ(modes[k].name, first[k].name) << k;
    }
    const struct {
        std::uint32_t base;
        const char* prefix;
    } blocks[] = {{0x8008, "Texture8Linear"},       {0x20800a, "Texture8FastPerspective"},
                  {0x810e, "Zi32Texture8Linear"},   {0x20810e, "Zi32Texture8FastPerspective"},
                  {0x8, "Texture1516Linear"},       {0x20000a, "Texture1516FastPerspective"},
                  {0x10e, "Zi32Texture1516Linear"}, {0x20010e, "Zi32Texture1516FastPerspective"}};
    // Four single records come first, then eight blocks of twelve variants: 4 + 8 * 12 = 100, the
    // size asserted above.
    int record = 4;
    for (const auto& b : blocks)
        for (int v = 0; v < 12; ++v, ++record) {
            const RasterMode& m = modes[record];
            SCOPED_TRACE(record);
            EXPECT_EQ(m.id, 0x601u);
            EXPECT_EQ(m.flags, b.base | kVariants[v].bits);
            std::string name = std::string(b.prefix) + kVariants[v].words;
            // The 16-bit blocks' Var colour operations carry a Gouraudmono they do not have.
            if (std::string(b.prefix).find("1516") != std::string::npos && v >= 7 && v <= 9)
                name += "Gouraudmono";
            name += "1516C";
            // Record 50 is 4 + 3 * 12 + 10, so block 3 with variant 10. Its flags hold the
            // Gouraudmono bit like any other block's, but its label leaves the word out; record
            // 51, variant 11, does the same. The flag check above therefore stays general and only
            // the name is replaced.
            if (record == 50)
                name = "Zi32Texture8FastPerspectiveVarTransparency1516C";
            if (record == 51)
                name = "Zi32Texture8FastPerspectiveVarTransparencyOpacity1516C";
            EXPECT_EQ(m.name, name);
        }
    std::set<std::uint32_t> flags;
    for (const RasterMode& m : modes) {
        // No row here may carry the sibling bit. A Linear row and its FastPerspective counterpart
        // lie twelve records apart in this group, not next to each other as in the K6-3D rows.
        EXPECT_EQ(m.flags & kStateLinearSibling, 0u) << m.name;
        // The second member of insert's result is false for a value already in the set, so two
        // rows with the same flags fail here.
        EXPECT_TRUE(flags.insert(m.flags).second) << m.name;
        // Record 0 draws lines; every other record has the group's polygon and scanline routines.
        if (&m == &modes[0]) {
            EXPECT_EQ(m.polygon, WireframePolygon);
            EXPECT_EQ(m.scanline, nullptr);
            EXPECT_EQ(m.span, nullptr);
        } else {
            EXPECT_EQ(m.polygon, modes[1].polygon) << m.name;
            EXPECT_EQ(m.scanline, modes[1].scanline) << m.name;
            EXPECT_NE(m.span, nullptr) << m.name;
        }
    }
}

TEST(K63DGroup, RowsInTableOrder) {
    const auto modes = K63DModes();
    ASSERT_EQ(modes.size(), 105u);
    for (std::size_t k = 0; k < modes.size(); ++k) // after the C group
        EXPECT_EQ(RasterModeTable()[100 + k].name, modes[k].name);
    // The C group fills records 0 to 99 and this group 100 to 204, so 205 is the first record of
    // the next one.
    EXPECT_EQ(RasterModeTable()[205].id & 0xff,
              std::uint32_t(kIndexPentiumII)); // the Pentium II group follows
    EXPECT_EQ(modes[0].flags, 0x806u);
    EXPECT_STREQ(modes[0].name, "Zi32b15AsmMMX3");
    // Thirteen variants, one more than the C group has: 0x2100000, Add with Gouraudmono. The
    // blocks with depth use this order.
    const std::uint32_t depthOrder[] = {0x100000,   0x500000,   0x2000000, 0x10100000, 0x10500000,
                                        0,          0x400000,   0x2100000, 0x4000000,  0x8000000,
                                        0x12000000, 0x14000000, 0x18000000};
    // The same thirteen variants as in depthOrder, with the last three, the Var colour operations,
    // moved to the front.
    const std::uint32_t otherOrder[] = {0x12000000, 0x14000000, 0x18000000, 0x100000, 0x500000,
                                        0x2000000,  0x10100000, 0x10500000, 0,        0x400000,
                                        0x2100000,  0x4000000,  0x8000000};
    const struct {
        std::uint32_t base;
        const std::uint32_t* order;
    } blocks[] = {{0x810e, depthOrder}, {0x8008, otherOrder}, {0x10e, depthOrder}, {0x8, otherOrder}};
    // Record 0 stands alone; after it come pairs, Linear at odd and FastPerspective at even
    // positions: 1 + 4 * 13 * 2 = 105.
    int record = 1;
    for (const auto& b : blocks)
        for (int v = 0; v < 13; ++v, record += 2) {
            const RasterMode& linear = modes[record];
            const RasterMode& perspective = modes[record + 1];
            SCOPED_TRACE(100 + record);
            EXPECT_EQ(linear.id, 0x610u);
            EXPECT_EQ(perspective.id, 0x610u);
            EXPECT_EQ(linear.flags, b.base | b.order[v]);
            // The bits are ORed, not added, because the bases with depth already hold 0x2:
            // 0x10810e becomes 0x4030810e, while 0x8008 becomes 0x4020800a.
            EXPECT_EQ(perspective.flags, linear.flags | 0x40200002u);
            EXPECT_NE(std::string(linear.name).find("Linear"), std::string::npos) << linear.name;
            EXPECT_NE(std::string(perspective.name).find("FastPerspective"), std::string::npos)
                << perspective.name;
            // The pair of routines follows the attributes: the siblings share depth and intensity only.
            EXPECT_NE(linear.polygon, perspective.polygon);
            // Record 11 is variant 5 of the first block, flags 0x810e: Linear with depth and no
            // intensity. Its scanline routine must turn up in exactly those Linear rows that share
            // these two properties, whatever the texture format or colour operation.
            const bool intensity = (linear.flags & kStateGouraudmono) != 0;
            EXPECT_EQ(linear.scanline == modes[11].scanline, !intensity && (linear.flags & 0x4) != 0)
                << linear.name;
        }
    // Every label as listed, odd suffixes included.
    const char* spotChecks[][2] = {
        {"10", "Zi32Texture8FastPerspectiveVarTransparencyOpacityGoudm156K6"},
        {"24", "Zi32Texture8FastPerspectiveSrcSubDestVarTransparency1516II"},
        {"35", "Texture8LinearGouraudmonoOpacity1516K63D"},
        {"42", "Texture8FastPerspectiveVarTransparencyOpacityGourdmon5K63D"},
        {"61", "Zi32Texture16LinearVarTransparencyOpacityGouraudmono1516II"},
        {"62", "Zi32Texture16FastPerspectiveVarTransparencyOpacitGoudm156K6"},
        {"68", "Zi32Texture16FastPerspectiveAddTransparencyGoudmono1516II"},
        {"76", "Zi32Texture16FastPerspectiveSrcSubDestVarTransparency1516K6"},
        {"78", "Zi32Texture16FastPerspectiveDestSubSrcVarTransparency1516K6"},
        {"104", "Texture16FastPerspectiveDestSubSrcTransparency1516K63D"},
    };
    for (const auto& c : spotChecks)
        EXPECT_STREQ(modes[std::stoi(c[0])].name, c[1]);
    std::set<std::uint32_t> flags;
    // The sibling bit is masked off first: rows must differ in their other bits, since a request
    // is made without it.
    for (const RasterMode& m : modes)
        EXPECT_TRUE(flags.insert(m.flags & ~kStateLinearSibling).second) << m.name;
}

TEST(K63DGroup, RoutinePairsFollowTheAttributes) {
    // Records sharing depth, perspective and intensity share the polygon and scanline routines: nine pairs.
    const auto modes = K63DModes();
    std::set<std::pair<RasterPolygonRoutine, RasterScanlineRoutine>> pairs;
    for (const RasterMode& m : modes) {
        pairs.insert({m.polygon, m.scanline});
        for (const RasterMode& n : modes) {
            // The textured bit belongs in the key because of record 0, the depth-only one. The
            // textured rows give 2 * 2 * 2 = 8 combinations of the other three bits, and record 0
            // makes the ninth. Nine keys and nine distinct pairs together mean that no two keys
            // share a pair.
            const std::uint32_t key =
                kStateZBuffer | kStateFastPerspective | kStateGouraudmono | kStateTextured;
            if ((m.flags & key) == (n.flags & key)) {
                EXPECT_TRUE(m.polygon == n.polygon && m.scanline == n.scanline) << m.name << " " << n.name;
            }
        }
    }
    EXPECT_EQ(pairs.size(), 9u);
}

TEST(GroupSelection, ClassesPinTheGroups) {
    CSystemMemorySurface texture, table;
    texture.Create(16, 16, Named(kFormatR5G6B5));
    table.Create(256, 35, Named(kFormatR5G6B5));
    const struct {
        const char* what;
        // Classes 18 and 19 pin the K6-3D group, 0 and 5 the C group. A request for which the
        // K6-3D group has no row, such as flat or wireframe, is then expected from the C rows.
        int cpuClass;
        std::uint32_t state;
        const char* name;
    } cases[] = {
        {"flat on K6-3D comes from C", 18, 0x1, "FlatC"},
        {"flat with depth on K6-3D", 19, 0x107, "Zi32FlatC"},
        {"wireframe on K6-3D", 18, 0x40000, "wireframe"},
        {"K6-3D has its own depth-only record", 18, 0x806, "Zi32b15AsmMMX3"},
        {"the same on C", 0, 0x806, "Zi32b15C"},
        {"a textured request on K6-3D", 18, 0x10e, "Zi32Texture16Linear1516K63D"},
        {"its perspective sibling without the small-polygon bit", 18, 0x20010e,
         "Zi32Texture16FastPerspective1516K63D"},
        {"class 0 goes to C", 0, 0x20010e, "Zi32Texture1516FastPerspective1516C"},
        {"every other class 1-23 too", 5, 0x8008, "Texture8Linear1516C"},
        {"Add with Gouraudmono exists on K6-3D only", 18, 0x2100008,
         "Texture16LinearAddTransparencyGouraudmono1516K63D"},
        {"and is wireframe on C", 0, 0x2100008, "wireframe"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CSystemMemorySurface target, z;
        target.Create(8, 8, Named(kFormatR5G6B5));
        z.Create(8, 8, Named(kFormatZ32));
        CTRasterizer r;
        r.SetCpuClass(c.cpuClass);
        r.SetSurface(&target);
        r.SetTexture(&texture);
        r.SetTexturePalette(&table);
        r.ZBuffer(&z);
        r.SelectState(c.state);
        EXPECT_STREQ(rasterModeName, c.name);
        EXPECT_EQ(rasterPolygonRoutine, r.currentMode->polygon);
        // The module state outlives this iteration's surfaces, so the target is unbound before it
        // is destroyed.
        BindRasterTarget(nullptr);
    }
}

} // namespace group_rows
} // namespace Velkgen
