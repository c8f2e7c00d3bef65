// The view's animation layer: the animated sprites drawn into the panorama's faces. The view derives from
// it; until the layer holds animations it has nothing to draw or free.
#pragma once

namespace Velkgen {
class CSurface;
}

class SpwLayer {
public:
    SpwLayer() = default;
    virtual ~SpwLayer();
    SpwLayer(const SpwLayer&) = delete;
    SpwLayer& operator=(const SpwLayer&) = delete;

    virtual void Unload();
    // Removes every animation of the layer.
    void RemoveAllSpw();
    // Advances the animations and draws them into the faces.
    void Update(Velkgen::CSurface* const faces[6]);
};
