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
    // The slots in use: none until the layer holds animations.
    int GetSpwCount() const { return 0; }
    // Shows the animation name+number with the mode word in front of or behind the others, queues it on
    // the one of that name shown, hides it; false when it is not found.
    bool ShowSpw(const char* name, int number, int mode, bool back);
    bool QueueSpw(const char* name, int number, int mode);
    bool HideSpw(const char* name);
    // The click and legend flags of the shown animation whose definition has that name; false when none.
    bool SetSpwClick(const char* definitionName, bool on);
    bool SetSpwLegend(const char* definitionName, bool on);
    // Whether an animation whose definition has that name is shown.
    bool HasSpw(const char* definitionName) const;
};
