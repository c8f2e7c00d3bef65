// The 3D engine's rasterizer object: it hands the render target, z-buffer, texture, colour table, clip
// rectangle, colour and colour key to the back ends as module state, and selects their mode.
//
// The object owns none of the surfaces it points at. All rasterizer objects share one module state
// (raster_state.h) with the panorama renderer: whoever selected last owns the routine slots.
#pragma once

#include "engine/3d/clip_rect.h"
#include "engine/3d/pixel_format.h"
#include "engine/3d/surface.h"
#include "engine/raster/raster_mode.h"

#include <cstdint>

namespace Velkgen {

class CTRasterizer {
public:
    // Builds the bucket index, takes the processor group from CpuClass and selects "wireframe" for a C
    // group 5-5-5 target.
    CTRasterizer();

    // The target's and z-buffer's strides and row 0 are taken now; both must be locked.
    void BeginScene(int);
    void EndScene();

    void SetClipRect(const ClipRect& clip);
    // 0xAARRGGBB; packed for the target when one is set.
    void SetColor(std::uint32_t colour);
    // The texel value (key & 0xff) that the Opacity modes do not draw.
    void SetColorKey(int key);
    // The transparency level of the "Var" and "Opacity" modes: the colour key by another name.
    void SetAlpha(int level) { SetColorKey(level); }
    // Null changes nothing but the target. Otherwise repacks the colour and the key for the target and
    // sets its destination depth in the mode index.
    void SetSurface(CSurface* target);
    void ZBuffer(CSurface* z);
    // The named format of the z-buffer depth bits; other depth bits leave out as it was.
    CPixelFormat& ZBufferFormat(CPixelFormat& out) const;
    // The same, starting from the empty format.
    CPixelFormat ZBufferFormat() const;
    // Null clears the capability and keeps the texture state of the last texture. A texture whose storage
    // does not cover its power-of-two addressing counts as null.
    void SetTexture(CSurface* texture);
    // An 8-bit texture's colour table; one with fewer than 256 entries a row or 35 rows counts as null.
    void SetTexturePalette(CSurface* table);
    // Codes above 23 change nothing.
    void SetCpuClass(int code);

    // Publishes the routines of the first record that implements the state for the index, falling back
    // to the C group and then to "wireframe". A request equal to the last effective one does nothing.
    void SelectMode(std::uint32_t state, std::uint32_t index);
    void SelectState(std::uint32_t state) { SelectMode(state, modeIndex); }
    // Draws the vertex list with the current mode, or with its Linear sibling when the polygon is at most
    // 32 pixels wide and the current record allows it.
    void DrawPerspectivePolygon();

    // The draw stage's side of the vertex list: a polygon is written slot by slot in place, attributes of
    // the current slot first, then its point pushed; words a writer leaves alone keep what was there.
    static void ResetVertexList() { rasterVertexEnd = rasterVertices; }
    // The current slot, or null when the list ran full and the polygon is dropped.
    static RasterVertex* CurrentVertex() {
        RasterVertex* slot = rasterVertexEnd;
        return slot != nullptr && slot != rasterVertices + kRasterVertexCapacity ? slot : nullptr;
    }
    // Screen x, screen y and 1/z into words 0, 1, 2 of the current slot, then the next slot. A push past
    // the last slot drops the polygon.
    static void PushVertex(float x, float y, float w) {
        RasterVertex* slot = CurrentVertex();
        if (slot == nullptr) {
            rasterVertexEnd = nullptr;
            return;
        }
        slot->x = x;
        slot->y = y;
        slot->w = w;
        rasterVertexEnd = slot + 1;
    }
    // Red, green and blue into words 5, 6, 7 of the current slot; alpha is not written.
    static void SetVertexColor(float r, float g, float b) {
        if (RasterVertex* slot = CurrentVertex()) {
            slot->r = r;
            slot->g = g;
            slot->b = b;
        }
    }
    // Draws the list when it holds three vertices or more.
    void FlushPolygon() {
        if (RasterVertexCount() >= 3)
            DrawPolygon();
    }
    // Draws the list, which the caller knows to hold three vertices or more: through
    // DrawPerspectivePolygon when the selected state asks for the small-polygon rule, else with the
    // current polygon routine.
    void DrawPolygon() {
        if (polygonProbe != nullptr)
            polygonProbe();
        else if ((rasterSelectedState & kStateLinearSibling) != 0)
            DrawPerspectivePolygon();
        else if (rasterPolygonRoutine != nullptr)
            rasterPolygonRoutine();
    }

    // Tests: when set, FlushPolygon hands every polygon to it in place of the mode's routines.
    RasterPolygonRoutine polygonProbe = nullptr;
    const RasterMode* currentMode = nullptr;
    bool inScene = false;
    CSurface* zBuffer = nullptr;
    CSurface* texture = nullptr;
    CSurface* colorTable = nullptr;
    ClipRect clipRect;
    std::uint32_t capability = 0; // 0x6 z-buffer, 0x8 texture, 0x8000 colour table
    std::uint32_t modeIndex = 0;  // processor bit, destination depth in bits 8-15
    std::uint32_t zBufferDepthBits = 0;
    std::uint32_t color = 0;
    std::uint32_t colorKey = 0; // the key byte in all four bytes

private:
    // A changed capability also empties the selection cache, so that routines chosen for a texture or
    // z-buffer that has gone are chosen again.
    void SetCapability(std::uint32_t bits, bool set);
};

// The 3D module's rasterizer.
extern CTRasterizer rasterizerTR;

} // namespace Velkgen
