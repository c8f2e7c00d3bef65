// The material binder: turns a render material into rasterizer state (packed colour, texture, an 8-bit
// texture's colour table and the state word that selects the span routines). Translucent materials are
// not bound for the draw stage: they are reported back so that their faces are drawn sorted at the end
// of the scene, bound then with SetSortedMaterial.
#pragma once

#include "engine/3d/render_material.h"

#include <cstdint>

namespace Velkgen {

class CTRasterizer;

// Puzzles set it before drawing a database; the start of a dialogue resets it to 0. Not 0: every state
// the binder selects draws with "Opacity".
extern std::int32_t Tol3D_ForceOpacity;
// Another name of the same switch.
inline std::int32_t& Tol3D_OpacityMode = Tol3D_ForceOpacity;

// The state words the binder selects.
inline constexpr std::uint32_t kBindFlat = 0x1;
inline constexpr std::uint32_t kBindTexture16 = 0x20000E;
inline constexpr std::uint32_t kBindTexture8 = 0x800E;
inline constexpr std::uint32_t kBindOpacity = 0x400000;
// Material flag bit 0: index 255 of a paletted texture is not drawn.
inline constexpr std::uint32_t kMaterialKeyed = 0x1;
// Material flag: the draw stage draws the material through a copy of its own.
inline constexpr std::uint32_t kMaterialCopied = 0x1000000;
inline constexpr std::uint32_t kOpaqueBlack = 0xFF000000;

// SetMaterial's results.
inline constexpr int kMaterialBound = 1;
inline constexpr int kMaterialDeferred = 2;

// A float colour packed as 0xAARRGGBB: each component times 255, truncated; a result below 0 or above
// 255 (NaN and out-of-range ones included) becomes 255.
std::uint32_t PackColorFloats(const ColorFloats& colour);
// The same clamping for a colour of four integers.
std::uint32_t PackColorBytes(std::int32_t a, std::int32_t r, std::int32_t g, std::int32_t b);

class CTConfigurer {
public:
    void BeginScene() {}
    void EndScene() {}
    // Binds the material for drawing at once and returns kMaterialBound, or returns kMaterialDeferred for
    // a translucent one and changes nothing. A null material binds opaque black without texture. The
    // argument is passed along and not read.
    int SetMaterial(CTRasterizer& rasterizer, const RenderMaterial* material, std::uint32_t argument);
    // Binds a material of the sorted pass: the states SetMaterial selects, the colour keeping its alpha.
    // A null material changes nothing.
    void SetSortedMaterial(CTRasterizer& rasterizer, const RenderMaterial* material, std::uint32_t argument);
    // Unlocks and unsets what a binding of the material locked.
    void ResetMaterial(CTRasterizer& rasterizer, const RenderMaterial* material, std::uint32_t argument);

private:
    // Locks and sets the texture (and its colour table); returns the state of the texture kind.
    static std::uint32_t BindTexture(CTRasterizer& rasterizer, const RenderMaterial& material);
};

} // namespace Velkgen
