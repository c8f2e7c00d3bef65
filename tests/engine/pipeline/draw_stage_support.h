// Helpers of the draw stage's tests: a pipeline whose arrays the test fills, a mesh of given faces, and a
// polygon probe that records what each drawn polygon handed to the rasterizer.
#pragma once

#include "engine/pipeline/polygon_pipeline.h"
#include "tests/engine/pipeline/pipeline_test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace Velkgen::DrawStageTest {

// One polygon as the rasterizer got it.
struct Drawn {
    std::vector<RasterVertex> vertices;
    std::uint32_t state = 0;
    std::uint32_t color = 0;
    const CSurface* texture = nullptr;
    const CSurface* table = nullptr;
    std::uint32_t colorKey = 0;
};

inline std::vector<Drawn>& Polygons() {
    static std::vector<Drawn> polygons;
    return polygons;
}
inline CTRasterizer*& ProbedRasterizer() {
    static CTRasterizer* r = nullptr;
    return r;
}

inline void RecordPolygon() {
    Drawn d;
    d.vertices.assign(rasterVertices, rasterVertices + RasterVertexCount());
    d.state = rasterSelectedState;
    d.color = ProbedRasterizer()->color;
    d.texture = ProbedRasterizer()->texture;
    d.table = ProbedRasterizer()->colorTable;
    d.colorKey = rasterColorKey;
    Polygons().push_back(d);
}

// A texture of each kind with their records.
struct Textures {
    Textures() {
        true16.surface.Create(64, 32, CPixelFormat().SetNamed(kFormatR5G6B5));
        paletted.surface.CreatePaletted(64, 32, CPixelFormat().SetNamed(kFormatPalette8), 256,
                                        kColorTableRows, CPixelFormat().SetNamed(kFormatR5G6B5));
    }
    TextureRecord true16;
    TextureRecord paletted;
};

inline RenderMaterial Material(ColorFloats colour, TextureRecord* texture = nullptr,
                               std::uint32_t flags = 0) {
    RenderMaterial m;
    m.colors[0] = colour;
    m.texture = texture;
    m.materialFlags = flags;
    return m;
}
inline const ColorFloats kOpaqueWhite{1, 1, 1, 1};
inline const ColorFloats kHalfBlue{0, 0, 1, 0.5f};

class DrawStageRig : public ::testing::Test {
protected:
    DrawStageRig() : camera(PipelineTest::ScreenCamera()), pipeline(64, 64, 16) {
        pipeline.rasterizer = &rasterizer;
        pipeline.binder = &binder;
        rasterizer.polygonProbe = RecordPolygon;
        ProbedRasterizer() = &rasterizer;
        Polygons().clear();
        pipeline.faceCodesInUse = pipeline.faceCodes.data();
        pipeline.colorsInUse = pipeline.vertexColors.data();
        pipeline.specularInUse = pipeline.vertexSpecular.data();
        pipeline.coordsInUse[0] = pipeline.generatedCoords[0].data();
        pipeline.coordsInUse[1] = pipeline.generatedCoords[1].data();
        Tol3D_ForceOpacity = 0;
    }
    ~DrawStageRig() override { Tol3D_ForceOpacity = 0; }

    // A camera-space vertex with its outcode against the near and far planes and its projection.
    void Vertex(std::uint16_t i, float x, float y, float z) {
        pipeline.cameraVertices[i] = {x, y, z, 0};
        pipeline.outcodes[i] = z < camera->Near() ? kClipNear : z > camera->Far() ? kClipFar : 0;
        pipeline.screenVertices[i] = ProjectPerspective(*camera, x, y, z);
    }
    // Face f with its corners, corner render vertices (the same numbers) and texture pairs of both stages
    // (stage 1 the stage 0 pair plus 10); the face code is the OR of the outcodes.
    void Face(std::uint32_t f, std::uint16_t a, std::uint16_t b, std::uint16_t c) {
        const std::uint16_t v[3] = {a, b, c};
        if (mesh.indices.size() < 3 * (f + 1)) {
            mesh.indices.resize(3 * (f + 1));
            mesh.cornerRenderVertex.resize(3 * (f + 1));
        }
        std::uint8_t code = 0;
        for (int k = 0; k < 3; ++k) {
            mesh.indices[3 * f + k] = v[k];
            mesh.cornerRenderVertex[3 * f + k] = v[k];
            code |= pipeline.outcodes[v[k]];
            pipeline.generatedCoords[0][3 * f + k] = {0.1f * float(v[k]), 0.2f * float(k)};
            pipeline.generatedCoords[1][3 * f + k] = {0.1f * float(v[k]) + 10, 0.2f * float(k) + 10};
        }
        pipeline.faceCodes[f] = code;
        mesh.faceCount = std::max(mesh.faceCount, f + 1);
    }
    // Slots with their face counts and materials.
    void Slots(std::vector<std::uint16_t> faces, std::vector<RenderMaterial*> materials) {
        mesh.materialSlotCount = static_cast<std::uint32_t>(faces.size());
        mesh.facesPerMaterial.assign(faces.begin(), faces.end());
        mesh.materials = std::move(materials);
        pipeline.SetupFaceMaterials(mesh, 0);
    }
    void Draw(std::uint32_t flags) { pipeline.DrawFaces(*camera, mesh, flags); }

    std::unique_ptr<Camera> camera;
    CTRasterizer rasterizer;
    CTConfigurer binder;
    CTPolygonPipeline pipeline;
    RenderMesh mesh;
};

} // namespace Velkgen::DrawStageTest
