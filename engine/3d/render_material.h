// What the draw stage binds for a face group: the render material with its colours as floats, and the
// loaded texture it points at.
#pragma once

#include "engine/3d/surface.h"

#include <cstdint>
#include <string>

namespace Velkgen {

// Red, green, blue and alpha in 0..1.
struct ColorFloats {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;

    friend bool operator==(const ColorFloats&, const ColorFloats&) = default;
};

// A packed colour 0xAARRGGBB.
struct ColorARGB {
    std::uint32_t value = 0;

    // Each byte times 1/255 as a float.
    ColorFloats ToFloats() const {
        constexpr float kByteToFloat = 0.003921569f;
        return {static_cast<float>((value >> 16) & 0xff) * kByteToFloat,
                static_cast<float>((value >> 8) & 0xff) * kByteToFloat,
                static_cast<float>(value & 0xff) * kByteToFloat,
                static_cast<float>(value >> 24) * kByteToFloat};
    }
};

// A texture loaded by the 3D layer; 8-bit textures carry their colour table with its shade rows.
struct TextureRecord {
    std::string name; // the texture file name
    CSystemMemorySurface surface;
    std::uint32_t spare = 0;
};

struct RenderMaterial {
    std::string name;
    // 0: the diffuse colour with the material's opacity as alpha; 1 to 3: the record's other colours.
    ColorFloats colors[4];
    float value = 0.0f;
    float factor = 0.0f;
    std::uint32_t materialFlags = 0;
    std::uint32_t spare = 0;
    TextureRecord* texture = nullptr; // not owned; null without a texture
};

} // namespace Velkgen
