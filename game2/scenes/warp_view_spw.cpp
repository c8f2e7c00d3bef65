// The view's animations by the names of the scene's sprite definitions: showing, queueing and hiding
// them, and their click and legend switches.
#include "engine/scene/wam_records.h"
#include "game2/scenes/warp_view.h"
#include "game2/script/scene_file.h"
#include "platform/debug_sink.h"

#include <set>
#include <string>
#include <strings.h>

namespace {

// Prefers the scene pointer held by the view and falls back to the shared scene file when it is
// null. The lookups and warnings here go through this choice, so they agree on which scene they
// mean.
const SceneFile& ViewScene(const WarpView& view) {
    return view.scene != nullptr ? *view.scene : TheSceneFile();
}

const char* DefinitionNameOrNull(const ViewSpwAnim* anim) {
    return anim != nullptr && anim->definition != nullptr ? anim->definition->name : nullptr;
}

// The scene file's entry names a bank the disc does not hold (its prefix or state damaged, or the bank
// missing): the script's box names only the animation, so the scene file is named here, once an entry.
void TellNoBank(const SceneFile& scene, const objet_spw& definition, const animation& entry) {
    // The set lasts for the whole run, and its key joins the file path and the message. The same
    // entry tried again stays silent, while the same fault in another scene file is still told.
    static std::set<std::string> told;
    const std::string notThere = SpwFile_NotThere(definition, entry);
    const std::string file = SceneFile::FilePath(scene.GetFileName().GetText()).GetText();
    if (!told.insert(file + "\n" + notThere).second)
        return;
    platform::OutputDebugString("Warning: scene file " + file + ": animation \"" + definition.name + "\" (" +
                                    std::to_string(entry.number) + ") in view " +
                                    std::to_string(entry.vueId) + " cannot be shown: " + notThere + "\n",
                                platform::DebugKind::Warning);
}

} // namespace

void WarpView::TellSceneLacks(const std::string& what) {
    const std::string file = SceneFile::FilePath(ViewScene(*this).GetFileName().GetText()).GetText();
    if (!toldLacks_.insert(file + "\n" + what).second)
        return;
    platform::OutputDebugString("Warning: scene file " + file + ": " + what + "\n",
                                platform::DebugKind::Warning);
}

// The flag picks between two messages: true when the definition exists but has no matching entry
// for the current view, false when no definition has the name. The name must not be null, because
// a std::string is built from it.
void WarpView::TellNoAnimation(const char* name, std::int32_t number, bool named) {
    TellSceneLacks(named ? "animation \"" + std::string(name) + "\" (" + std::to_string(number) +
                               ") is not given for view " + std::to_string(CurrentViewId())
                         : "no animation is named \"" + std::string(name) + "\"");
}

// Gives 0 when no view is current, so FindAnimation then matches only entries whose view id is 0.
std::int32_t WarpView::CurrentViewId() const {
    const vue* current = ViewScene(*this).currentView;
    return current != nullptr ? current->id : 0;
}

std::unique_ptr<SpwAnim> WarpView::NewSpw() {
    return std::make_unique<ViewSpwAnim>();
}

// The cast is unchecked and relies on the layer's animations being made by NewSpw. A null from
// GetSpw stays null, which callers use as their test for an empty or unknown slot.
ViewSpwAnim* WarpView::GetViewSpw(std::int32_t index) const {
    return static_cast<ViewSpwAnim*>(GetSpw(index));
}

// The hover and legend pointers do not own their animation, so they are cleared before the base
// class removes it. Otherwise they could go on pointing at something that has left the layer.
bool WarpView::RemoveSpw(std::int32_t index) {
    ViewSpwAnim* anim = GetViewSpw(index);
    if (anim != nullptr && anim == hoverAnimation)
        hoverAnimation = nullptr;
    if (anim != nullptr && anim == legendAnimation)
        legendAnimation = nullptr;
    return SpwLayer::RemoveSpw(index);
}

// An empty queue counts as success and changes nothing. Otherwise the front queued definition is
// looked up again by name and number in the view that is current now. If it is not found, the base
// reload is not attempted and the queue keeps its front item.
bool WarpView::ReloadSpw(std::int32_t index) {
    ViewSpwAnim* anim = GetViewSpw(index);
    if (anim == nullptr)
        return false;
    if (anim->GetQueueCount() == 0)
        return true;
    if (anim == hoverAnimation)
        hoverAnimation = nullptr;
    if (anim == legendAnimation)
        legendAnimation = nullptr;
    const ViewSpwAnim::QueuedDefinition next = anim->GetQueuedDefinition(0);
    objet_spw* definition = FindSpwDef(next.name);
    animation* entry = FindAnimation(definition, next.number, CurrentViewId());
    if (definition == nullptr || entry == nullptr)
        return false;
    if (!SpwLayer::ReloadSpw(index))
        return false;
    // Shifted only after the base reload succeeds, so that the list of queued definitions stays in
    // step with the queue of files.
    anim->ShiftQueuedDefinitions();
    anim->Attach(definition, entry);
    return true;
}

// Ignores case and gives the lowest slot whose loaded animation has a definition of this name, or
// -1. Hiding, queueing and both switches therefore act on that first match when a name is shown
// twice.
std::int32_t WarpView::FindSpw(const char* name) const {
    if (name == nullptr)
        return -1;
    for (std::int32_t i = 0; i < GetSpwCount(); ++i) {
        const ViewSpwAnim* anim = GetViewSpw(i);
        const char* defName = DefinitionNameOrNull(anim);
        if (anim->IsLoaded() && defName != nullptr && strcasecmp(defName, name) == 0)
            return i;
    }
    return -1;
}

objet_spw* WarpView::FindSpwDef(const char* name) const {
    const wam_root* root = ViewScene(*this).GetRoot();
    if (name == nullptr || root == nullptr)
        return nullptr;
    for (objet_spw* def = root->objets.first; def != nullptr; def = def->next)
        if (strcasecmp(def->name, name) == 0)
            return def;
    return nullptr;
}

// A number of 0 or less asks for the lowest-numbered entry of the view; a positive one must match
// exactly. With entries 3, 1 and 2 for the view, 0 gives entry 1 and 2 gives entry 2. If a
// positive number occurs twice in the view, the later entry in the list is returned, since the
// loop does not stop at a match.
animation* WarpView::FindAnimation(objet_spw* definition, std::int32_t number, std::int32_t viewId) {
    if (definition == nullptr)
        return nullptr;
    animation* found = nullptr;
    for (animation* a = definition->animations.first; a != nullptr; a = a->next) {
        if (a->vueId != viewId)
            continue;
        if (number <= 0) {
            if (found == nullptr || a->number < found->number)
                found = a;
        } else if (a->number == number) {
            found = a;
        }
    }
    return found;
}

std::int32_t WarpView::ShowSpwAt(const char* name, std::int32_t number, std::int32_t flags, bool replace,
                                 std::int32_t position) {
    // Hiding comes before the lookups, so a call with replace that then returns -1 has already
    // taken the earlier animation away.
    if (replace)
        HideSpw(name);
    objet_spw* definition = FindSpwDef(name);
    animation* entry = FindAnimation(definition, number, CurrentViewId());
    if (definition == nullptr || entry == nullptr) {
        // A null name ends without a message, because TellNoAnimation cannot take one.
        if (name != nullptr)
            TellNoAnimation(name, number, definition != nullptr);
        return -1;
    }
    const MbString file = SpwFile_Find(*definition, *entry);
    if (file.IsEmpty()) {
        TellNoBank(ViewScene(*this), *definition, *entry);
        return -1;
    }
    const std::int32_t slot = InsertSpw(file.GetText(), flags, -1, position);
    if (slot < 0)
        return -1;
    ViewSpwAnim* anim = GetViewSpw(slot);
    // Attaching ties the slot to its definition, and FindSpw goes by the definition's name.
    // Without it the new animation could not be hidden, queued to or switched by name.
    anim->Attach(definition, entry);
    // Somebody standing in the view answers at once; an arrival from another view does not.
    anim->clickEnabled = anim->legendEnabled = entry->vueId == entry->previousVueId;
    return slot;
}

// The front position is the slot count, one past the last slot; otherwise the animation goes in at
// position 0.
std::int32_t WarpView::ShowSpw(const char* name, std::int32_t number, std::int32_t flags, bool replace,
                               bool front) {
    return ShowSpwAt(name, number, flags, replace, front ? GetSpwCount() : 0);
}

std::int32_t WarpView::HideSpw(const char* name) {
    const std::int32_t slot = FindSpw(name);
    if (slot < 0 || !RemoveSpw(slot))
        return -1;
    return slot;
}

// Adds to an animation of this name that is already showing. When none is, it returns -1 without a
// message. That early return also covers a null name, so the warnings below have a real one.
std::int32_t WarpView::QueueSpw(const char* name, std::int32_t number, std::int32_t flags,
                                std::int32_t frame) {
    const std::int32_t slot = FindSpw(name);
    if (slot < 0)
        return -1;
    objet_spw* definition = FindSpwDef(name);
    animation* entry = FindAnimation(definition, number, CurrentViewId());
    if (definition == nullptr || entry == nullptr) {
        TellNoAnimation(name, number, definition != nullptr);
        return -1;
    }
    // The bank is looked up before anything is queued, so an entry without a file never reaches
    // the queue and the slot's queue stays as it was.
    const MbString file = SpwFile_Find(*definition, *entry);
    if (file.IsEmpty()) {
        TellNoBank(ViewScene(*this), *definition, *entry);
        return -1;
    }
    ViewSpwAnim* anim = GetViewSpw(slot);
    const std::int32_t index = anim->Queue(file.GetText(), flags, frame, kSpwDefaultFps);
    if (index < 0)
        return -1;
    // Recorded under the index that Queue returned, so that file and definition share a position.
    // The name and number are kept as asked for, and ReloadSpw resolves them when their turn
    // comes.
    anim->SetQueuedDefinition(index, name, number);
    return slot;
}

// An unknown name gives slot -1, and the code relies on the layer answering that with null. The
// result tells whether an animation was found, not whether the switch changed.
bool WarpView::SetSpwClick(const char* name, bool on) {
    ViewSpwAnim* anim = GetViewSpw(FindSpw(name));
    if (anim != nullptr)
        anim->clickEnabled = on;
    return anim != nullptr;
}

bool WarpView::SetSpwLegend(const char* name, bool on) {
    ViewSpwAnim* anim = GetViewSpw(FindSpw(name));
    if (anim != nullptr)
        anim->legendEnabled = on;
    return anim != nullptr;
}
