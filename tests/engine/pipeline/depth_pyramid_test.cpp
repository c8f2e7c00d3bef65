// The depth pyramid: its level builders against brute-force minima and maxima, the three rectangle tests
// against a scan of the level-0 rectangle, and the pipeline's box and face tests with pyramids built from
// test z-buffers.
#include "engine/pipeline/depth_pyramid.h"
#include "tests/engine/pipeline/pipeline_test_support.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <random>

namespace Velkgen {
namespace {

using namespace PipelineTest;

using Test = std::uint8_t (*)(const DepthPyramid&, float, float, float, float, float);
const struct {
    const char* name;
    Test test;
} kTests[] = {{"plain", HZTestPlain}, {"x87", HZTestX87}, {"SSE", HZTestSSE}};

DepthPyramidStore Uniform(std::int32_t side, std::uint16_t value) {
    return DepthPyramidStore::FromLevel0(std::vector<std::uint16_t>(std::size_t(side) * side, value), side);
}

TEST(DepthPyramid, BuildersKeepTheSmallestAndLargestOfEachArea) {
    std::mt19937 rng(3);
    const std::int32_t side = 64; // z-buffer values a side: 16 level-0 cells
    std::vector<std::uint32_t> z(side * side);
    std::uniform_int_distribution<std::uint32_t> any;
    for (auto& v : z)
        v = any(rng) >> (rng() % 2); // high halves on both sides of 32767
    const DepthPyramidStore store(z.data(), side, side);
    const DepthPyramid& p = store.Pyramid();
    ASSERT_EQ(p.size, 16);
    EXPECT_EQ(p.largestCoordinate, 15.0f);
    // Brute force: the values of level 0 over the area of a cell of level L.
    auto level0 = [&](std::int32_t x, std::int32_t y) {
        std::uint32_t smallest = 32767;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                smallest = std::min(smallest, z[(4 * y + i) * side + 4 * x + j] >> 16);
        return smallest;
    };
    const auto* cells0 = static_cast<const std::uint16_t*>(p.levels[0]);
    for (std::int32_t y = 0; y < 16; ++y)
        for (std::int32_t x = 0; x < 16; ++x)
            ASSERT_EQ(cells0[y * 16 + x], level0(x, y)) << x << " " << y;
    for (int level = 1; level <= 4; ++level) {
        const std::int32_t cells = 16 >> level;
        ASSERT_EQ(p.strides[level], cells);
        ASSERT_EQ(1 << p.shifts[level], cells);
        const auto* grid = static_cast<const std::uint32_t*>(p.levels[level]);
        for (std::int32_t y = 0; y < cells; ++y)
            for (std::int32_t x = 0; x < cells; ++x) {
                std::uint32_t smallest = 0xFFFF, largest = 0;
                for (std::int32_t i = 0; i < 1 << level; ++i)
                    for (std::int32_t j = 0; j < 1 << level; ++j) {
                        const std::uint32_t v = level0((x << level) + j, (y << level) + i);
                        smallest = std::min(smallest, v);
                        largest = std::max(largest, v);
                    }
                ASSERT_EQ(grid[y * cells + x], (~smallest & 0xFFFF) << 16 | largest) << level;
            }
    }
    EXPECT_EQ(p.levels[5], nullptr);
}

TEST(DepthPyramid, RectangleInOneLevel0Cell) {
    std::vector<std::uint16_t> cells(16 * 16, 0);
    cells[5 * 16 + 9] = 1000;
    const auto store = DepthPyramidStore::FromLevel0(cells, 16);
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        // Pixels 36..39 and 20..23 lie in cell (9, 5) at a scale of 0.25.
        const struct {
            float w;
            std::uint8_t visible;
        } cases[] = {{1000.0f / 32768, 1}, {1001.0f / 32768, 1}, {999.0f / 32768, 0}, {0.0f, 0}};
        for (const auto& c : cases)
            EXPECT_EQ(t.test(store.Pyramid(), 36.5f, 20.0f, 39.9f, 23.9f, c.w), c.visible) << c.w;
    }
}

TEST(DepthPyramid, UniformPyramids) {
    const auto nearest = Uniform(64, 32767);
    const auto empty = Uniform(64, 0);
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        const struct {
            float xmin, ymin, xmax, ymax;
        } rects[] = {{0, 0, 255, 255}, {10, 10, 11, 11}, {100, 3, 180, 90}, {-50, -50, 400, 300}};
        for (const auto& r : rects) {
            EXPECT_EQ(t.test(nearest.Pyramid(), r.xmin, r.ymin, r.xmax, r.ymax, 32766.0f / 32768), 0);
            EXPECT_EQ(t.test(nearest.Pyramid(), r.xmin, r.ymin, r.xmax, r.ymax, 32767.0f / 32768), 1);
            EXPECT_EQ(t.test(empty.Pyramid(), r.xmin, r.ymin, r.xmax, r.ymax, 0.0f), 1);
            EXPECT_EQ(t.test(empty.Pyramid(), r.xmin, r.ymin, r.xmax, r.ymax, 0.5f), 1);
        }
    }
}

// A reciprocal depth of 2 or more (nearer than half a unit) saturates instead of wrapping round to a far
// value: nothing hides such an object.
TEST(DepthPyramid, NearDepthSaturates) {
    EXPECT_EQ(DepthValue16(0.5f), 16384u);
    EXPECT_EQ(DepthValue16(1.99f), 65208u);
    EXPECT_EQ(DepthValue16(2.0f), 0xFFFFu);
    EXPECT_EQ(DepthValue16(2.5f), 0xFFFFu);
    EXPECT_EQ(DepthValue16(1e30f), 0xFFFFu);
    const auto nearest = Uniform(64, 32767);
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(t.test(nearest.Pyramid(), 10, 10, 200, 100, 2.5f), 1);
        EXPECT_EQ(t.test(nearest.Pyramid(), 10, 10, 11, 11, 2.0f), 1);
    }
}

// The members against a scan of the level-0 rectangle: a rectangle with a cell at or behind its depth is
// always found visible, a hidden one is hidden in the scan, and the members agree.
TEST(DepthPyramid, MembersAgainstAScanOfLevel0) {
    std::mt19937 rng(11);
    const std::int32_t side = 64;
    // Depth values in smooth hills, so that areas of every level are hidden and undecided.
    std::vector<std::uint16_t> cells(side * side);
    for (std::int32_t y = 0; y < side; ++y)
        for (std::int32_t x = 0; x < side; ++x)
            cells[y * side + x] = static_cast<std::uint16_t>(
                16000 + 9000 * std::sin(x * 0.21) * std::cos(y * 0.17) + static_cast<int>(rng() % 2000));
    const auto store = DepthPyramidStore::FromLevel0(cells, side);
    const DepthPyramid& p = store.Pyramid();
    std::uniform_real_distribution<float> coordinate(-20, 4 * side + 20), depth(0, 30000.0f / 32768);
    int hidden = 0, visible = 0;
    for (int trial = 0; trial < 3000; ++trial) {
        float x0 = coordinate(rng), x1 = coordinate(rng), y0 = coordinate(rng), y1 = coordinate(rng);
        if (x1 < x0)
            std::swap(x0, x1);
        if (y1 < y0)
            std::swap(y0, y1);
        if (trial % 3 == 0) { // small rectangles too
            x1 = x0 + (x1 - x0) / 16;
            y1 = y0 + (y1 - y0) / 16;
        }
        const float w = depth(rng);
        const std::uint32_t z16 = DepthValue16(w);
        const std::int32_t cx0 = std::max(0, static_cast<std::int32_t>(x0 * 0.25f));
        const std::int32_t cy0 = std::max(0, static_cast<std::int32_t>(y0 * 0.25f));
        const std::int32_t cx1 = std::min(side - 1, static_cast<std::int32_t>(x1 * 0.25f));
        const std::int32_t cy1 = std::min(side - 1, static_cast<std::int32_t>(y1 * 0.25f));
        bool seen = false;
        for (std::int32_t y = cy0; y <= cy1; ++y)
            for (std::int32_t x = cx0; x <= cx1; ++x)
                seen = seen || cells[y * side + x] <= z16;
        const std::uint8_t plain = HZTestPlain(p, x0, y0, x1, y1, w);
        SCOPED_TRACE(testing::Message() << x0 << " " << y0 << " " << x1 << " " << y1 << " " << w);
        ASSERT_EQ(HZTestX87(p, x0, y0, x1, y1, w), plain);
        ASSERT_EQ(HZTestSSE(p, x0, y0, x1, y1, w), plain);
        if (seen) {
            ASSERT_EQ(plain, 1);
        }
        hidden += plain == 0;
        visible += plain == 1;
    }
    EXPECT_GT(hidden, 300);
    EXPECT_GT(visible, 300);
}

TEST(DepthPyramid, TestsPutTheRoundingBack) {
    const auto store = Uniform(16, 100);
    std::fesetround(FE_UPWARD);
    for (const auto& t : kTests)
        t.test(store.Pyramid(), 1, 1, 30, 30, 0.5f);
    EXPECT_EQ(std::fegetround(), FE_UPWARD);
    std::fesetround(FE_TONEAREST);
}

// ---- The pipeline's tests: a wall of depth 1 / 2 over the whole screen ----

struct Wall {
    DepthPyramidStore store = Uniform(256, 16384); // w = 0.5: two units away
    std::unique_ptr<Camera> camera = ScreenCamera();
    CTPipeline pipeline{2048, 2048, 16};

    std::uint32_t Run(std::int32_t cpu, const RenderMesh& mesh, const Vec3& at, std::uint32_t flags) {
        ForcedCpuClass forced(cpu);
        Frame3D object;
        object.SetPosition(WorldFrame(), at);
        pipeline.HZBuffer(&store.Pyramid());
        pipeline.Transform(*camera, object, mesh, flags);
        return pipeline.clipAnd & kClipPlanes;
    }
};

constexpr std::uint32_t kObjectTest = kPipelineTransform | kPipelineObjectOcclusion;
constexpr std::uint32_t kFaceTest = kPipelineTransform | kPipelineFaceOcclusion;

TEST(DepthPyramid, ObjectsBehindTheWall) {
    const auto cube = Compile(Cube(0.5f));
    const struct {
        std::int32_t cpu;
        bool rejectsBehind;
    } cases[] = {{0, true}, {8, true}, {9, true}, {18, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cpu);
        Wall wall;
        EXPECT_EQ(wall.Run(c.cpu, *cube, {0, 0, 10}, kObjectTest) != 0, c.rejectsBehind);
        EXPECT_EQ(wall.Run(c.cpu, *cube, {0.3f, 0, 10}, kObjectTest | kPipelineDeforming), 0u);
        EXPECT_EQ(wall.Run(c.cpu, *cube, {0, 0, 10}, kPipelineTransform), 0u);
        // In front of the wall, and across the near plane.
        EXPECT_EQ(wall.Run(c.cpu, *cube, {0, 0, 1.7f}, kObjectTest), 0u);
        EXPECT_EQ(wall.Run(c.cpu, *cube, {0, 0, 1.2f}, kObjectTest), 0u);
        // Without a pyramid nothing is tested.
        wall.pipeline.HZBuffer(nullptr);
        ForcedCpuClass forced(c.cpu);
        Frame3D object;
        object.SetPosition(WorldFrame(), {0, 0, 10});
        wall.pipeline.Transform(*wall.camera, object, *cube, kObjectTest);
        EXPECT_EQ(wall.pipeline.clipAnd & kClipPlanes, 0u);
    }
}

TEST(DepthPyramid, FacesBehindTheWall) {
    const auto cube = Compile(Cube(0.5f));
    for (std::int32_t cpu : {0, 8, 9, 18}) {
        SCOPED_TRACE(cpu);
        Wall wall;
        ASSERT_EQ(wall.Run(cpu, *cube, {0, 0, 10}, kFaceTest), 0u);
        for (std::uint32_t f = 0; f < cube->faceCount; ++f)
            EXPECT_EQ(wall.pipeline.faceCodes[f], kFaceCulled) << f;
        ASSERT_EQ(wall.Run(cpu, *cube, {0, 0, 1.7f}, kFaceTest), 0u);
        int kept = 0;
        for (std::uint32_t f = 0; f < cube->faceCount; ++f)
            kept += wall.pipeline.faceCodes[f] != kFaceCulled;
        EXPECT_EQ(kept, 2);
    }
}

// A face across the far plane is tested by the x87 member only.
TEST(DepthPyramid, FaceAcrossTheFarPlane) {
    const auto face = Compile(Record({{-1, -1, 10}, {1, -1, 10}, {0, 1, 14}}, {0, 2, 1}));
    const struct {
        std::int32_t cpu;
        bool tested;
    } cases[] = {{0, false}, {8, true}, {9, false}, {18, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cpu);
        Wall wall;
        wall.camera->SetFar(12.0f);
        ASSERT_EQ(wall.Run(c.cpu, *face, {0, 0, 0}, kFaceTest), 0u);
        ASSERT_NE(wall.pipeline.clipOr & kClipFar, 0u);
        EXPECT_EQ(wall.pipeline.faceCodes[0] == kFaceCulled, c.tested);
    }
}

} // namespace
} // namespace Velkgen
