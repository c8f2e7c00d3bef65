// The draw stage: variant choice, what each variant writes for a face drawn at once or recorded, the
// face walk over material slots, the material copies, and the sorted pass at the end of the scene.
#include "tests/engine/pipeline/draw_stage_support.h"

#include <gmock/gmock.h>

#include <cstddef>
#include <cstdlib>
#include <new>

namespace {
// Allocations while a test counts them.
bool g_countNew = false;
// Goes up only while g_countNew is set. Neither variable is atomic, so a count is exact only while
// no other thread allocates.
int g_newCount = 0;
} // namespace

// Every form of operator new and delete on malloc and free, so that the counting sees each allocation.
namespace {
// Common path of the operator new forms below. An alignment of 0 means none was asked for, and
// failure comes back as null, so that each form can either throw or pass the null on.
void* Allocate(std::size_t size, std::size_t alignment = 0) {
    if (g_countNew)
        ++g_newCount;
    // operator new must return a non-null pointer even for 0 bytes, while malloc(0) may return
    // null, which AllocateOrThrow would turn into an exception.
    if (size == 0)
        size = 1;
    // malloc already meets alignments up to that of max_align_t. Above it the size is rounded up
    // to a multiple of the alignment, as aligned_alloc asks: 40 bytes at alignment 32 become 71 /
    // 32 * 32 = 64.
    if (alignment > alignof(std::max_align_t))
        return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
    return std::malloc(size);
}
// For the forms without nothrow, which may not return null: callers use their result unchecked.
void* AllocateOrThrow(std::size_t size, std::size_t alignment = 0) {
    if (void* p = Allocate(size, alignment))
        return p;
    throw std::bad_alloc();
}
// Out of line, so that the compiler does not pair a free with an inlined new.
[[gnu::noinline]] void Release(void* p) {
    // free takes blocks of both malloc and aligned_alloc and ignores null, so one function serves
    // all the delete forms, with or without an alignment.
    std::free(p);
}
} // namespace

// These replacements hold for the whole program the file is linked into, not just for the tests
// here.
void* operator new(std::size_t size) {
    return AllocateOrThrow(size);
}
void* operator new[](std::size_t size) {
    return AllocateOrThrow(size);
}
// The nothrow forms call Allocate directly, since an exception leaving a noexcept function would
// end the program.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size);
}
// The language picks the align_val_t forms for types aligned more strictly than plain new
// guarantees; without them such allocations would go uncounted.
void* operator new(std::size_t size, std::align_val_t a) {
    return AllocateOrThrow(size, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t size, std::align_val_t a) {
    return AllocateOrThrow(size, static_cast<std::size_t>(a));
}
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return Allocate(size, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return Allocate(size, static_cast<std::size_t>(a));
}
void operator delete(void* p) noexcept {
    Release(p);
}
void operator delete[](void* p) noexcept {
    Release(p);
}
// The size and alignment arguments of the delete forms go unused, because free finds the block
// from its pointer alone.
void operator delete(void* p, std::size_t) noexcept {
    Release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    Release(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    Release(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    Release(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    Release(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    Release(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    Release(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    Release(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    Release(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    Release(p);
}

namespace Velkgen::DrawStageTest {
namespace {

// Bits 0x1 and 0x2 stand for the texture stages, 0x20000 for colour and 0x40000 for specular.
// Stage 1 needs stage 0 and specular needs colour, which leaves three texture choices times three
// colour choices, nine variants. A lone 0x2 or 0x40000 therefore falls back to Plain.
TEST(DrawVariantChoice, FlagsSelectTheVariantOfTheirAttributes) {
    const struct {
        std::uint32_t flags;
        DrawVariant variant;
    } cases[] = {
        {0, DrawVariant::Plain},
        {0x1, DrawVariant::Tex1},
        {0x3, DrawVariant::Tex2},
        {0x20000, DrawVariant::Colored},
        {0x20001, DrawVariant::Tex1Colored},
        {0x20003, DrawVariant::Tex2Colored},
        {0x60000, DrawVariant::ColoredSpecular},
        {0x60001, DrawVariant::Tex1ColoredSpecular},
        {0x60003, DrawVariant::Tex2ColoredSpecular},
        // Bits outside the choice change nothing.
        {0x6700001, DrawVariant::Tex1},
        {0x80000 | 0x1000 | 0x20003, DrawVariant::Tex2Colored},
        // Stray bits of the choice select the plain variant.
        {0x40000, DrawVariant::Plain},
        {0x2, DrawVariant::Plain},
        {0x200 | 0x1, DrawVariant::Plain},
        {0x400 | 0x20000, DrawVariant::Plain},
        {0x4 | 0x60003, DrawVariant::Plain},
        {0x8 | 0x1, DrawVariant::Plain},
        {0x10 | 0x1, DrawVariant::Plain},
        {0x20 | 0x1, DrawVariant::Plain},
        {0x40 | 0x1, DrawVariant::Plain},
        {0x80 | 0x1, DrawVariant::Plain},
        {0x800 | 0x1, DrawVariant::Plain},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SelectDrawVariant(c.flags), c.variant) << std::hex << c.flags;
}

// The flags of each variant with the attribute bits it carries.
struct VariantCase {
    std::uint32_t flags;
    // The value expected in DeferredPolygon::attributes, also used to decide which vertex fields a
    // draw must have written.
    std::uint32_t attributes;
};
// 0x20000 gives 1, 0x40000 adds 2, 0x1 gives 4 and 0x2 adds 8, so 0x60003 gives 1 + 2 + 4 + 8 =
// 15.
constexpr VariantCase kVariants[] = {{0, 0},       {0x20000, 1}, {0x60000, 3},  {0x1, 4},     {0x20001, 5},
                                     {0x60001, 7}, {0x3, 12},    {0x20003, 13}, {0x60003, 15}};

class DrawStageTest : public DrawStageRig {
protected:
    // A triangle inside the view, render-vertex colours and specular colours of its own per corner.
    void OneFace() {
        // The three depths differ, so that each corner has a w of its own and mixed-up corners
        // show.
        Vertex(0, -1, -1, 5);
        Vertex(1, 1, -1, 6);
        Vertex(2, 0, 1, 7);
        for (std::uint16_t i = 0; i < 3; ++i) {
            // The step changes red, green and blue by different amounts and leaves alpha at 0x80:
            // corner 2 gets 0x80422406.
            pipeline.vertexColors[i] = 0x80402000u + i * 0x00010203u;
            pipeline.vertexSpecular[i] = 0x11223344u + i;
        }
        // Comes after the Vertex calls, because Face builds its code from the outcodes they store.
        Face(0, 0, 1, 2);
    }
};

// Larger than any colour or texture coordinate the rig produces, so a field that still holds it
// was not written.
constexpr float kSentinel = 99.0f;
// Overwrites the shared vertex list the rasterizer reads, all nine floats of each entry, so that
// leftovers of earlier draws cannot pass for fresh values.
void FillVertexList() {
    for (RasterVertex& v : rasterVertices)
        v = {kSentinel, kSentinel, kSentinel, kSentinel, kSentinel,
             kSentinel, kSentinel, kSentinel, kSentinel};
}

TEST_F(DrawStageTest, AFaceDrawnAtOnceCarriesTheWordsOfItsVariant) {
    OneFace();
    RenderMaterial opaque = Material(kOpaqueWhite);
    for (const VariantCase& v : kVariants) {
        SCOPED_TRACE(v.flags);
        Polygons().clear();
        // Needed in each round: without it the words of the variant before would still be there
        // and look as if this one had written them.
        FillVertexList();
        Slots({1}, {&opaque});
        Draw(v.flags);
        ASSERT_EQ(Polygons().size(), 1u);
        const std::vector<RasterVertex>& got = Polygons()[0].vertices;
        ASSERT_EQ(got.size(), 3u);
        for (int k = 0; k < 3; ++k) {
            // Face 0 uses vertices 0, 1 and 2 in order, so k is at once the corner, the vertex and
            // the index of the texture pair.
            const ScreenVertex& s = pipeline.screenVertices[k];
            EXPECT_EQ(got[k].x, s.x);
            EXPECT_EQ(got[k].y, s.y);
            EXPECT_EQ(got[k].w, s.w);
            const bool tex = (v.attributes & kAttributeTex0) != 0;
            EXPECT_EQ(got[k].u, tex ? pipeline.generatedCoords[0][k].x : kSentinel);
            EXPECT_EQ(got[k].v, tex ? pipeline.generatedCoords[0][k].y : kSentinel);
            const ColorFloats c = ColorARGB{pipeline.vertexColors[k]}.ToFloats();
            const bool colour = (v.attributes & kAttributeColor) != 0;
            EXPECT_EQ(got[k].r, colour ? c.r : kSentinel);
            EXPECT_EQ(got[k].g, colour ? c.g : kSentinel);
            EXPECT_EQ(got[k].b, colour ? c.b : kSentinel);
            // Alpha stays unwritten in all nine variants, even in those that carry colour.
            EXPECT_EQ(got[k].a, kSentinel);
        }
    }
}

TEST_F(DrawStageTest, ATranslucentFaceIsRecordedWithTheFieldsOfItsVariant) {
    OneFace();
    // An alpha of 0.5 sends the face to the deferred list, so Draw itself must hand nothing to the
    // rasterizer.
    RenderMaterial glass = Material(kHalfBlue);
    for (const VariantCase& v : kVariants) {
        SCOPED_TRACE(v.flags);
        // Empties the deferred polygons and their records, so that each variant starts at record 0
        // and leaves exactly one polygon.
        pipeline.BeginScene();
        Polygons().clear();
        Slots({1}, {&glass});
        Draw(v.flags);
        EXPECT_TRUE(Polygons().empty());
        ASSERT_EQ(pipeline.deferredPolygons.size(), 1u);
        const DeferredPolygon& p = pipeline.deferredPolygons[0];
        EXPECT_EQ(p.attributes, v.attributes);
        EXPECT_EQ(p.vertexCount, 3u);
        EXPECT_EQ(p.faceCode, 0u);
        EXPECT_EQ(p.material, &glass);
        EXPECT_EQ(p.argument, 0u);
        EXPECT_EQ(p.firstRecord, 0u);
        // Added in corner order and compared exactly, since another order of the additions could
        // round differently.
        const float sum =
            pipeline.screenVertices[0].w + pipeline.screenVertices[1].w + pipeline.screenVertices[2].w;
        EXPECT_EQ(p.depthKey, sum * 0.33333334f);
        ASSERT_EQ(pipeline.faceRecords.size(), 3u);
        for (int k = 0; k < 3; ++k) {
            const FaceRecord& r = pipeline.faceRecords[k];
            const ScreenVertex& s = pipeline.screenVertices[k];
            EXPECT_EQ(r.point.x, s.x);
            EXPECT_EQ(r.point.y, s.y);
            EXPECT_EQ(r.point.z, s.z);
            EXPECT_EQ(r.point.w, s.w);
            // Attributes a variant lacks are recorded with neutral values rather than left over:
            // white for the colour, 0 for specular and zero texture pairs.
            EXPECT_EQ(r.color, v.attributes & kAttributeColor ? pipeline.vertexColors[k] : 0xFFFFFFFFu);
            EXPECT_EQ(r.specular, v.attributes & kAttributeSpecular ? pipeline.vertexSpecular[k] : 0u);
            const Vec2 t0 = v.attributes & kAttributeTex0 ? pipeline.generatedCoords[0][k] : Vec2();
            const Vec2 t1 = v.attributes & kAttributeTex1 ? pipeline.generatedCoords[1][k] : Vec2();
            EXPECT_EQ(r.tex0.x, t0.x);
            EXPECT_EQ(r.tex0.y, t0.y);
            EXPECT_EQ(r.tex1.x, t1.x);
            EXPECT_EQ(r.tex1.y, t1.y);
        }
    }
}

TEST_F(DrawStageTest, TheDepthKeyOfAnUnclippedFaceIsTheSumTimesOneThird) {
    // 1/z of 0.5, 0.25 and 0.25.
    Vertex(0, 0, 0, 2);
    Vertex(1, 1, 0, 4);
    Vertex(2, 0, 1, 4);
    Face(0, 0, 1, 2);
    RenderMaterial glass = Material(kHalfBlue);
    Slots({1}, {&glass});
    Draw(0);
    ASSERT_EQ(pipeline.deferredPolygons.size(), 1u);
    // The three w values are powers of two and add up to exactly 1, so the key is the factor
    // itself.
    EXPECT_EQ(pipeline.deferredPolygons[0].depthKey, 0.33333334f);
}

TEST_F(DrawStageTest, TheWalkBindsEachSlotOnceSkipsRejectedFacesAndStopsAtTheFaceCount) {
    for (std::uint16_t i = 0; i < 6; ++i)
        Vertex(i, float(i % 3) - 1, float(i / 3) - 1, 5 + float(i));
    Face(0, 0, 1, 2);
    Face(1, 3, 4, 5);
    Face(2, 0, 4, 2);
    // Set after the Face calls, since Face writes the code from the outcodes and would overwrite
    // it.
    pipeline.faceCodes[1] = kFaceCulled;
    RenderMaterial red = Material({1, 0, 0, 1}), glass = Material(kHalfBlue);
    // Slot 1 has no faces; slot 3 claims more faces than are left.
    Slots({2, 0, 0, 5}, {&red, &red, &glass, nullptr});
    Draw(0);
    // Face 0 of slot 0 (face 1 rejected), face 2 of slot 3 with the null material's opaque black.
    ASSERT_EQ(Polygons().size(), 2u);
    EXPECT_EQ(Polygons()[0].vertices[0].x, pipeline.screenVertices[0].x);
    // Corner 1 of face 2 is vertex 4. Besides the rejected face 1 no other face uses it, so this
    // tells face 2 from the rest.
    EXPECT_EQ(Polygons()[1].vertices[1].x, pipeline.screenVertices[4].x);
    EXPECT_EQ(Polygons()[1].color, kOpaqueBlack);
    EXPECT_EQ(Polygons()[1].state, kBindFlat);
    // The translucent slot without faces leaves no trace; the cursors end past the last face.
    EXPECT_TRUE(pipeline.deferredPolygons.empty());
    // The walk steps over rejected faces too: 3 codes and 3 * 3 = 9 indices are passed, although
    // the slots claim 2 + 5 = 7 faces.
    EXPECT_EQ(pipeline.faceCodeCursor, pipeline.faceCodes.data() + 3);
    EXPECT_EQ(pipeline.indexCursor, mesh.indices.data() + 9);
}

TEST_F(DrawStageTest, AMeshWhoseFacesAreAllRejectedDrawsAndRecordsNothing) {
    OneFace();
    // The near bit is set as well, so a test for equality with kFaceCulled would miss this face
    // and pass it on to near clipping.
    pipeline.faceCodes[0] = kFaceCulled | kClipNear;
    RenderMaterial red = Material({1, 0, 0, 1}), glass = Material(kHalfBlue);
    Slots({1}, {&red});
    Draw(0x1);
    // Again with a translucent material, so that both ways out, drawing at once and recording, are
    // shown to stay unused.
    Slots({1}, {&glass});
    Draw(0x1);
    EXPECT_TRUE(Polygons().empty());
    EXPECT_TRUE(pipeline.deferredPolygons.empty());
}

TEST_F(DrawStageTest, AFlaggedMaterialIsDrawnThroughACopyThatLastsTheScene) {
    OneFace();
    // Only this material has the flag. The other entries must stay the mesh's own pointers, null
    // included.
    RenderMaterial glass = Material(kHalfBlue, nullptr, kMaterialCopied);
    RenderMaterial plain = Material(kHalfBlue);
    mesh.materialSlotCount = 3;
    mesh.materials = {&glass, &plain, nullptr};
    pipeline.SetupFaceMaterials(mesh, 0);
    // One entry more than the mesh has slots; the last one is null.
    ASSERT_EQ(pipeline.materials.size(), 4u);
    EXPECT_NE(pipeline.materials[0], &glass);
    EXPECT_EQ(pipeline.materials[0]->colors[0], glass.colors[0]);
    EXPECT_EQ(pipeline.materials[1], &plain);
    EXPECT_EQ(pipeline.materials[2], nullptr);
    EXPECT_EQ(pipeline.materials[3], nullptr);

    mesh.facesPerMaterial.assign({1, 0, 0});
    Draw(0);
    ASSERT_EQ(pipeline.deferredPolygons.size(), 1u);
    // Changing the mesh's own material after the draw does not change the deferred face's.
    glass.colors[0] = {0, 1, 0, 0.25f};
    pipeline.EndScene();
    ASSERT_EQ(Polygons().size(), 1u);
    // Alpha 0.5 * 255 = 127.5 is cut to 0x7F and blue is 0xFF. Drawn from the changed material it
    // would be 0x3F00FF00.
    EXPECT_EQ(Polygons()[0].color, 0x7F0000FFu);
    // The copies must outlive EndScene's sorted pass, because deferred polygons hold only a
    // pointer to their material. They go when the next scene begins.
    pipeline.BeginScene();
    EXPECT_TRUE(pipeline.materialCopies.empty());
}

TEST_F(DrawStageTest, TwoStageAndSpecularFacesDrawAtOnceWithStageZeroAndTheDiffuseColour) {
    OneFace();
    RenderMaterial red = Material({1, 0, 0, 1});
    Slots({1}, {&red});
    Draw(0x60003);
    ASSERT_EQ(Polygons().size(), 1u);
    // The raster vertex has a single texture pair. Stage 1's pairs lie 10 higher, so taking the
    // wrong stage would give 10.2 here and not 0.2.
    EXPECT_EQ(Polygons()[0].vertices[2].u, pipeline.generatedCoords[0][2].x);
    // Red of the diffuse colour is 0x42 at this corner, while the specular colour has 0x22 there.
    EXPECT_EQ(Polygons()[0].vertices[2].r, ColorARGB{pipeline.vertexColors[2]}.ToFloats().r);
}

TEST_F(DrawStageTest, DrawingAnOpaqueMeshAllocatesNothing) {
    for (std::uint16_t i = 0; i < 30; ++i)
        Vertex(i, float(i % 5) - 2, float(i / 5) - 3, 3 + float(i % 7));
    // Some faces cross the near plane.
    Vertex(30, 0, 0, 0.5f);
    // Faces 0, 4, 8, 12 and 16 take vertex 30 as their last corner, which brings near clipping
    // into the counted draws.
    for (std::uint32_t f = 0; f < 20; ++f)
        Face(f, static_cast<std::uint16_t>(f), static_cast<std::uint16_t>(f + 1),
             static_cast<std::uint16_t>(f % 4 == 0 ? 30 : f + 5));
    Textures textures;
    RenderMaterial wood = Material(kOpaqueWhite, &textures.true16);
    RenderMaterial keyed = Material(kOpaqueWhite, &textures.paletted, kMaterialKeyed);
    // Fills the mesh's vectors and so allocates; it has to be done before the counting starts.
    Slots({10, 10}, {&wood, &keyed});
    // The rig's own probe copies each polygon into vectors, and those allocations would be counted
    // as the pipeline's.
    rasterizer.polygonProbe = [] {};
    g_newCount = 0;
    g_countNew = true;
    // No draw runs before the counting, so a buffer that grew on first use would be caught as
    // well.
    for (const VariantCase& v : kVariants)
        Draw(v.flags);
    // Switched off before the check, because the test framework may allocate too.
    g_countNew = false;
    EXPECT_EQ(g_newCount, 0);
}

// The sorted pass ----------------------------------------------------------------------------------------

class SortedPassTest : public DrawStageRig {
protected:
    // A deferred triangle with its key and material; its records' x tell them apart.
    void Defer(float key, const RenderMaterial* material, float x, std::uint32_t attributes = 0,
               std::uint32_t count = 3) {
        DeferredPolygon p;
        p.depthKey = key;
        p.material = material;
        p.attributes = attributes;
        p.vertexCount = count;
        // Taken before the records are added, so it is the index of this polygon's first one: 0
        // for the first triangle, 3 for the second. An index stays good when the vector grows and
        // moves.
        p.firstRecord = static_cast<std::uint32_t>(pipeline.faceRecords.size());
        for (std::uint32_t k = 0; k < count; ++k) {
            FaceRecord r;
            // The key doubles as w at each vertex. The y values run 0, 10, 20, so vertices can be
            // told apart within a polygon.
            r.point = {x + float(k), 10.0f * float(k), 0.5f, key};
            r.tex0 = {0.25f * float(k), 0.5f};
            // Unlike the stage 0 pair, so that drawing with the wrong stage would show up as 7.
            r.tex1 = {7, 7};
            r.color = 0xFF804000u;
            pipeline.faceRecords.push_back(r);
        }
        pipeline.deferredPolygons.push_back(p);
    }
    // The first x of each polygon in the order the rasterizer got them, which is how the tests
    // read the sorting.
    std::vector<float> DrawnX() const {
        std::vector<float> xs;
        for (const Drawn& d : Polygons())
            xs.push_back(d.vertices[0].x);
        return xs;
    }
};

TEST_F(SortedPassTest, FarthestFirstAndEqualKeysInTheirOrderOfArrival) {
    RenderMaterial a = Material(kHalfBlue);
    // The key is a mean of 1/z and so grows towards the viewer: 0.1 goes before 0.2. The two keys
    // of 0.2 need a stable sort to stay in the order 100, 300.
    Defer(0.2f, &a, 100);
    Defer(0.1f, &a, 200);
    Defer(0.2f, &a, 300);
    pipeline.EndScene();
    EXPECT_THAT(DrawnX(), testing::ElementsAre(200, 100, 300));
}

TEST_F(SortedPassTest, MaterialsAreBoundAgainOnlyWhenTheyChange) {
    Textures textures;
    RenderMaterial a = Material({1, 0, 0, 0.5f}, &textures.true16);
    RenderMaterial b = Material({0, 1, 0, 0.25f});
    // A null material first is drawn with the state the opaque pass left.
    rasterizer.SetColor(0x12345678);
    // The keys rise from call to call, so the sorted pass draws the polygons in the order written
    // here.
    Defer(0.05f, nullptr, 1);
    Defer(0.1f, &a, 2);
    Defer(0.2f, &a, 3);
    Defer(0.3f, &b, 4);
    // Back to the first material after another one: the pass compares with the material bound
    // last, so this has to bind it anew.
    Defer(0.4f, &a, 5);
    pipeline.EndScene();
    ASSERT_EQ(Polygons().size(), 5u);
    EXPECT_EQ(Polygons()[0].color, 0x12345678u);
    EXPECT_EQ(Polygons()[1].color, 0x7FFF0000u);
    EXPECT_EQ(Polygons()[1].texture, &textures.true16.surface);
    // The depth format bits are masked out on both sides; only the rest of the state is compared.
    EXPECT_EQ(Polygons()[1].state & ~kDepthFormatMask, kBindTexture16 & ~kDepthFormatMask);
    EXPECT_EQ(Polygons()[3].color, 0x3F00FF00u);
    // The untextured material has to clear the texture left by the polygon before it.
    EXPECT_EQ(Polygons()[3].texture, nullptr);
    EXPECT_EQ(Polygons()[3].state, kBindFlat);
    EXPECT_EQ(Polygons()[4].texture, &textures.true16.surface);
    // Nothing stays locked after the scene.
    EXPECT_FALSE(textures.true16.surface.IsLocked());
    EXPECT_EQ(rasterizer.texture, nullptr);
}

TEST_F(SortedPassTest, TheRecordsGiveTheWordsOfTheirAttributeBits) {
    FillVertexList();
    // No colour bit: the record's colour must be ignored and r keep the sentinel, although Defer
    // fills it in.
    Defer(0.1f, nullptr, 10, kAttributeTex0 | kAttributeTex1 | kAttributeSpecular);
    Defer(0.2f, nullptr, 20, kAttributeColor);
    Defer(0.3f, nullptr, 30, 0, 2); // two vertices draw nothing
    pipeline.EndScene();
    ASSERT_EQ(Polygons().size(), 2u);
    const RasterVertex& t = Polygons()[0].vertices[1];
    EXPECT_EQ(t.x, 11);
    EXPECT_EQ(t.y, 10);
    // w comes from the record's point, where Defer put the key.
    EXPECT_EQ(t.w, 0.1f);
    EXPECT_EQ(t.u, 0.25f);
    EXPECT_EQ(t.v, 0.5f);
    EXPECT_EQ(t.r, kSentinel);
    const RasterVertex& c = Polygons()[1].vertices[2];
    // The second polygon has no texture bit, so vertex 2 keeps the 0.25 * 2 that the first one
    // wrote there.
    EXPECT_EQ(c.u, 0.5f); // left by the polygon before
    EXPECT_EQ(c.r, ColorARGB{0xFF804000u}.ToFloats().r);
    EXPECT_EQ(c.g, ColorARGB{0xFF804000u}.ToFloats().g);
    EXPECT_EQ(c.b, 0.0f);
}

TEST_F(SortedPassTest, NothingOfOneSceneIsDrawnByTheNext) {
    RenderMaterial a = Material(kHalfBlue);
    Defer(0.2f, &a, 100);
    pipeline.EndScene();
    pipeline.BeginScene();
    EXPECT_TRUE(pipeline.deferredPolygons.empty());
    EXPECT_TRUE(pipeline.faceRecords.empty());
    Polygons().clear();
    // A second scene with nothing added: a polygon drawn now could only be a leftover of the
    // first.
    pipeline.EndScene();
    EXPECT_TRUE(Polygons().empty());
}

} // namespace
} // namespace Velkgen::DrawStageTest
