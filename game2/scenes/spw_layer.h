// The view's animation layer: up to 16 animations painted into the panorama's faces in drawing order
// (slot 0 first, so behind the others). The layer keeps the face pixels under every drawn rectangle and
// writes them back; per drawn frame it repaints only the visible animations with more than one frame and
// the ones above them that they overlap. The view derives from it.
#pragma once

#include "game2/scenes/spw_anim.h"

#include <array>
#include <cstdint>
#include <memory>

namespace Velkgen {
class CSurface;
class Camera;
class CubeFaceCameras;
} // namespace Velkgen

inline constexpr std::int32_t kSpwSlots = 16;

class SpwLayer {
public:
    SpwLayer() = default;
    virtual ~SpwLayer();
    SpwLayer(const SpwLayer&) = delete;
    SpwLayer& operator=(const SpwLayer&) = delete;

    // The layer's virtual operations, in their order.
    virtual void Unload();
    virtual bool RemoveSpw(std::int32_t index);
    virtual bool ReloadSpw(std::int32_t index);
    virtual std::unique_ptr<SpwAnim> NewSpw();
    virtual void RestoreBackground(std::int32_t index);
    virtual void SaveBackground(std::int32_t index);
    virtual void DrawSpw(std::int32_t index);

    // A new animation at position (clamped to 0..count); the slot, or -1 when it does not load or 16 are
    // shown (nothing repainted then).
    std::int32_t InsertSpw(const char* name, std::int32_t flags, std::int32_t frame, std::int32_t position);
    std::int32_t AddSpw(const char* name, std::int32_t flags, std::int32_t frame, bool front);
    // Takes every animation off the faces, top slot first, and drops them.
    void RemoveAllSpw();
    // Advances the animations and repaints what changed; once per drawn frame.
    void Update();
    // Whether the current rectangles of two slots overlap on a face; touching edges count.
    bool Overlaps(std::int32_t i, std::int32_t j) const;

    std::int32_t GetSpwCount() const { return count_; }
    SpwAnim* GetSpw(std::int32_t index) const {
        return index >= 0 && index < count_ ? slots_[static_cast<std::size_t>(index)].get() : nullptr;
    }

    // The six faces the layer paints, the view camera and the faces' cameras; the view points them at
    // its own. Without faces nothing is painted; without cameras every animation counts as visible.
    Velkgen::CSurface* const* spwFaces = nullptr;
    const Velkgen::Camera* spwCamera = nullptr;
    Velkgen::CubeFaceCameras* spwFaceCameras = nullptr;

protected:
    // Takes every shown slot off the faces, top first.
    void RestoreAll();
    // Saves and draws every loaded slot, bottom first.
    void PaintAll();
    bool IsSlotLoaded(std::int32_t index) const;
    // Whether slot j, where it was drawn, overlaps slot i where it was drawn or is now.
    bool DrawnOverlaps(std::int32_t i, std::int32_t j) const;

    std::int32_t count_ = 0;
    std::array<std::unique_ptr<SpwAnim>, kSpwSlots> slots_;
};
