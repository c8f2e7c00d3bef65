/*
 * Keeps a stack of animations painted into shared face surfaces, where each one's saved background
 * may contain pixels of those below it. Everything therefore comes off from the top slot down and
 * goes back on from the bottom slot up. Insert, remove and reload take the whole stack off, change
 * the slots and repaint it all. Update first settles ended animations through those same
 * operations, then works out which slots need repainting and restores and redraws just those.
 */
#include "game2/scenes/spw_layer.h"

#include <algorithm>

SpwLayer::~SpwLayer() = default;

// Needs spwFaces still valid, since the animations are taken off the faces before they are
// dropped; the destructor makes no such call.
void SpwLayer::Unload() {
    RemoveAllSpw();
}

// InsertSpw creates its animations through this virtual, so a derived layer can supply its own
// SpwAnim type; a null result makes the insert fail.
std::unique_ptr<SpwAnim> SpwLayer::NewSpw() {
    return std::make_unique<SpwAnim>();
}

bool SpwLayer::IsSlotLoaded(std::int32_t index) const {
    const SpwAnim* anim = GetSpw(index);
    return anim != nullptr && anim->IsLoaded();
}

void SpwLayer::RestoreBackground(std::int32_t index) {
    if (SpwAnim* anim = GetSpw(index))
        anim->RestoreBackground(spwFaces);
}

// Uses the same GetDrawFrame as DrawSpw, so the pixels saved belong to the frame about to be
// painted.
void SpwLayer::SaveBackground(std::int32_t index) {
    if (SpwAnim* anim = GetSpw(index))
        anim->SaveBackground(spwFaces, anim->GetDrawFrame());
}

void SpwLayer::DrawSpw(std::int32_t index) {
    if (SpwAnim* anim = GetSpw(index))
        anim->DrawFrame(spwFaces, anim->GetDrawFrame());
}

void SpwLayer::RestoreAll() {
    for (std::int32_t i = count_ - 1; i >= 0; --i)
        if (IsSlotLoaded(i))
            RestoreBackground(i);
}

void SpwLayer::PaintAll() {
    for (std::int32_t i = 0; i < count_; ++i)
        if (IsSlotLoaded(i)) {
            SaveBackground(i);
            DrawSpw(i);
        }
}

std::int32_t SpwLayer::InsertSpw(const char* name, std::int32_t flags, std::int32_t frame,
                                 std::int32_t position) {
    if (count_ >= kSpwSlots)
        return -1;
    // Loading comes before any slot or face is touched, so a failure leaves the layer as it was.
    std::unique_ptr<SpwAnim> anim = NewSpw();
    if (!anim || !anim->Load(name, flags, frame, kSpwDefaultFps))
        return -1;
    position = std::clamp(position, 0, count_);
    RestoreAll();
    // Moves from the top down so that no slot is overwritten before it has moved: inserting at 1
    // with 3 shown moves 2 to 3, then 1 to 2.
    for (std::int32_t i = count_; i > position; --i)
        slots_[static_cast<std::size_t>(i)] = std::move(slots_[static_cast<std::size_t>(i - 1)]);
    slots_[static_cast<std::size_t>(position)] = std::move(anim);
    ++count_;
    PaintAll();
    return position;
}

std::int32_t SpwLayer::AddSpw(const char* name, std::int32_t flags, std::int32_t frame, bool front) {
    return InsertSpw(name, flags, frame, front ? count_ : 0);
}

bool SpwLayer::RemoveSpw(std::int32_t index) {
    if (GetSpw(index) == nullptr)
        return false;
    // Must precede the unload and the shift, while each animation still holds its background and
    // its place in the order.
    RestoreAll();
    slots_[static_cast<std::size_t>(index)]->Unload();
    for (std::int32_t i = index; i + 1 < count_; ++i)
        slots_[static_cast<std::size_t>(i)] = std::move(slots_[static_cast<std::size_t>(i + 1)]);
    slots_[static_cast<std::size_t>(--count_)].reset();
    PaintAll();
    return true;
}

bool SpwLayer::ReloadSpw(std::int32_t index) {
    SpwAnim* anim = GetSpw(index);
    if (anim == nullptr)
        return false;
    RestoreAll();
    const bool loaded = anim->PlayNextQueued();
    // Runs even when the queued entry fails to load, because RestoreAll has taken the other
    // animations off too.
    PaintAll();
    return loaded;
}

void SpwLayer::RemoveAllSpw() {
    RestoreAll();
    for (std::int32_t i = count_ - 1; i >= 0; --i) {
        slots_[static_cast<std::size_t>(i)]->Unload();
        slots_[static_cast<std::size_t>(i)].reset();
    }
    // Cleared last: GetSpw answers null for indices at or past count_, so RestoreAll would find
    // nothing if it were zeroed earlier.
    count_ = 0;
}

namespace {

bool RectsOverlap(const SpwRects& a, const SpwRects& b) {
    for (int f = 0; f < kSpwFaces; ++f) {
        const SpwRect& r = a[static_cast<std::size_t>(f)];
        const SpwRect& s = b[static_cast<std::size_t>(f)];
        // The edge values of an absent rectangle are not used.
        if (!r.present || !s.present)
            continue;
        // Edges as inclusive pixel ranges: touching edges count.
        const bool across = std::max(r.right, s.right) - std::min(r.left, s.left) + 1 <
                            (r.right - r.left + 1) + (s.right - s.left + 1);
        const bool down = std::max(r.bottom, s.bottom) - std::min(r.top, s.top) + 1 <
                          (r.bottom - r.top + 1) + (s.bottom - s.top + 1);
        if (across && down)
            return true;
    }
    return false;
}

} // namespace

bool SpwLayer::Overlaps(std::int32_t i, std::int32_t j) const {
    if (i == j || !IsSlotLoaded(i) || !IsSlotLoaded(j))
        return false;
    SpwRects a, b;
    // The result can be ignored: for a frame outside the bank no rectangle is present, so nothing
    // overlaps.
    GetSpw(i)->GetRects(GetSpw(i)->GetDrawFrame(), a);
    GetSpw(j)->GetRects(GetSpw(j)->GetDrawFrame(), b);
    return RectsOverlap(a, b);
}

// Not symmetric: the present rectangles of i are tested, those of j are not, so Update passes the
// lower slot as i.
bool SpwLayer::DrawnOverlaps(std::int32_t i, std::int32_t j) const {
    if (i == j || !IsSlotLoaded(i) || !IsSlotLoaded(j))
        return false;
    SpwRects now;
    GetSpw(i)->GetRects(GetSpw(i)->GetDrawFrame(), now);
    return RectsOverlap(GetSpw(i)->DrawnRects(), GetSpw(j)->DrawnRects()) ||
           RectsOverlap(now, GetSpw(j)->DrawnRects());
}

void SpwLayer::Update() {
    for (std::int32_t i = 0; i < count_; ++i) {
        SpwAnim* anim = GetSpw(i);
        if (anim == nullptr || !anim->IsLoaded())
            continue;
        if (anim->UpdateFrame() != -1)
            continue;
        // Handled before the waited flag, so a queued entry replaces even an animation that would
        // otherwise stay on its last drawn frame.
        if (anim->GetQueueCount() > 0) {
            ReloadSpw(i);
        } else if ((anim->GetFlags() & kSpwWaited) == 0) {
            RemoveSpw(i);
            // Removal moves the next animation into this slot; stepping back keeps it from being
            // skipped.
            --i;
        }
    }
    // Filled only after the loop above, since removals there shift the slot indices.
    std::array<bool, kSpwSlots> moving{};
    for (std::int32_t i = 0; i < count_; ++i) {
        SpwAnim* anim = GetSpw(i);
        if (anim == nullptr || !anim->IsLoaded())
            continue;
        const bool visible = spwCamera == nullptr || spwFaceCameras == nullptr ||
                             anim->IsVisible(*spwCamera, *spwFaceCameras, anim->GetDrawFrame());
        moving[static_cast<std::size_t>(i)] = visible && anim->GetFrameCount() > 1;
    }
    // A slot is repainted when it moves, or when a slot below it that is repainted overlaps it, where it
    // is now or where it was drawn: taking the lower one off would otherwise leave the upper one under it.
    std::array<bool, kSpwSlots> repaint{};
    // Going upwards lets a repaint spread: if slot 0 moves, 1 overlaps 0 and 2 overlaps only 1,
    // then 1 is marked first and 2 follows from it.
    for (std::int32_t i = 0; i < count_; ++i) {
        repaint[static_cast<std::size_t>(i)] = moving[static_cast<std::size_t>(i)];
        for (std::int32_t b = 0; b < i && !repaint[static_cast<std::size_t>(i)]; ++b)
            if (repaint[static_cast<std::size_t>(b)] && (Overlaps(b, i) || DrawnOverlaps(b, i)))
                repaint[static_cast<std::size_t>(i)] = true;
    }
    for (std::int32_t i = count_ - 1; i >= 0; --i)
        if (repaint[static_cast<std::size_t>(i)])
            RestoreBackground(i);
    // Starts only once every marked slot is off, so the backgrounds saved here hold no stale
    // pixels of a marked slot above.
    for (std::int32_t i = 0; i < count_; ++i)
        if (repaint[static_cast<std::size_t>(i)]) {
            SaveBackground(i);
            DrawSpw(i);
        }
}
