/*
 * Turns a material into rasterizer state: a colour, for textured ones a locked texture and perhaps
 * its colour table, and a state word selected last. SetMaterial and SetSortedMaterial share
 * BindTexture, which leaves its surfaces locked, so a textured binding has to be followed by
 * ResetMaterial with the same material. A material that SetMaterial defers has locked nothing yet,
 * and needs that call only after the sorted pass has bound it.
 */
#include "engine/pipeline/configurer.h"

#include "engine/pipeline/rasterizer.h"
#include "platform/x86.h"

namespace Velkgen {

std::int32_t Tol3D_ForceOpacity = 0;

namespace {

constexpr std::uint32_t kTextureLock = kSurfaceLockWrite;
constexpr std::uint32_t kTextureUnlockMask = 0x4FFFFFFF;

std::uint32_t ClampByte(std::int32_t value) {
    return value < 0 || value > 255 ? 255u : static_cast<std::uint32_t>(value);
}

std::int32_t Scaled(float component) {
    // 0.5 gives 127.5 and so 127; only 1.0 and above reach 255.
    return x86::TruncToInt32(static_cast<double>(component * 255.0f));
}

bool IsPaletted(const CSurface& surface) {
    return surface.format.Has(kPixelPaletted);
}

void LockSurface(CSurface& surface) {
    surface.flags |= kTextureLock;
    surface.Lock(0);
}

void UnlockSurface(CSurface& surface) {
    // The mask clears bits 31, 29 and 28 and keeps the others; this happens before Unlock runs.
    surface.flags &= kTextureUnlockMask;
    surface.Unlock();
}

std::uint32_t Opacity(std::uint32_t state) {
    // With the switch on, flat drawing selects 0x400001 instead of 0x1.
    return Tol3D_ForceOpacity != 0 ? state | kBindOpacity : state;
}

} // namespace

std::uint32_t PackColorBytes(std::int32_t a, std::int32_t r, std::int32_t g, std::int32_t b) {
    // The bytes 255, 127, -1, 300 pack to 0xFF7FFFFF.
    return ClampByte(a) << 24 | ClampByte(r) << 16 | ClampByte(g) << 8 | ClampByte(b);
}

std::uint32_t PackColorFloats(const ColorFloats& c) {
    return PackColorBytes(Scaled(c.a), Scaled(c.r), Scaled(c.g), Scaled(c.b));
}

std::uint32_t CTConfigurer::BindTexture(CTRasterizer& rasterizer, const RenderMaterial& material) {
    CSystemMemorySurface& surface = material.texture->surface;
    LockSurface(surface);
    rasterizer.SetTexture(&surface);
    if (!IsPaletted(surface))
        return kBindTexture16;
    CSurface& table = surface.ColorTable();
    LockSurface(table);
    rasterizer.SetTexturePalette(&table);
    if ((material.materialFlags & kMaterialKeyed) == 0)
        return kBindTexture8;
    // Both callers set the colour before they bind the texture, so this alpha call comes after it.
    // The state becomes 0x40800E.
    rasterizer.SetAlpha(255);
    return kBindTexture8 | kBindOpacity;
}

int CTConfigurer::SetMaterial(CTRasterizer& rasterizer, const RenderMaterial* material, std::uint32_t) {
    if (material == nullptr) {
        rasterizer.SetColor(kOpaqueBlack);
        rasterizer.SelectState(Opacity(kBindFlat));
        return kMaterialBound;
    }
    // Tested before anything is locked or set. An alpha of 0.99 defers, 1.0 and above bind at
    // once.
    if (1.0f - material->colors[0].a > 0.0f)
        return kMaterialDeferred;
    std::uint32_t state = kBindFlat;
    if (material->texture != nullptr) {
        rasterizer.SetColor(PackColorFloats(material->colors[0]));
        state = BindTexture(rasterizer, *material);
    } else {
        rasterizer.SetColor(kOpaqueBlack);
    }
    rasterizer.SelectState(Opacity(state));
    return kMaterialBound;
}

void CTConfigurer::SetSortedMaterial(CTRasterizer& rasterizer, const RenderMaterial* material,
                                     std::uint32_t) {
    if (material == nullptr)
        return;
    rasterizer.SetColor(PackColorFloats(material->colors[0]));
    const std::uint32_t state = material->texture != nullptr ? BindTexture(rasterizer, *material) : kBindFlat;
    rasterizer.SelectState(Opacity(state));
}

void CTConfigurer::ResetMaterial(CTRasterizer& rasterizer, const RenderMaterial* material, std::uint32_t) {
    if (material == nullptr || material->texture == nullptr)
        return;
    CSystemMemorySurface& surface = material->texture->surface;
    UnlockSurface(surface);
    rasterizer.SetTexture(nullptr);
    // Mirrors BindTexture, which locks a colour table only for a paletted texture.
    if (IsPaletted(surface)) {
        UnlockSurface(surface.ColorTable());
        rasterizer.SetTexturePalette(nullptr);
    }
}

} // namespace Velkgen
