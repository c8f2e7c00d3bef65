/*
 * Keeps 32 named slots in step with two script variables, the INVENT list and the HAND string. A
 * slot is free when its name is empty, and the getters test that first, so data left from an
 * earlier object stays hidden. SetSlot fills a slot and looks up its data in the legend file;
 * Select changes the selected slot and HAND together. Calls with notify carry a change from the
 * slots to INVENT, while SyncWithList carries changes the other way.
 */
#include "game2/screens/inventory.h"

#include "game2/core/debug_dialog.h"
#include "game2/core/legend_file.h"
#include "game2/core/text_table.h"
#include "game2/script/script_vars.h"

#include <cstring>
#include <strings.h>

namespace {

void CopyName(char* field, const char* name) {
    // Clearing first and copying at most 31 bytes guarantees the final NUL. The name must not
    // point into the field itself, which is already empty when the copy starts.
    std::memset(field, 0, Inventory::kNameSize);
    if (name != nullptr)
        std::strncpy(field, name, Inventory::kNameSize - 1);
}

const char* NullWhenEmpty(const MbString& text) {
    return text.IsEmpty() ? nullptr : text.GetText();
}

bool IsAsciiAlnum(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

} // namespace

Inventory& GameInventory() {
    static Inventory inventory;
    return inventory;
}

void Inventory::Link(ListValue* invent, char* hand) {
    invent_ = invent;
    hand_ = hand;
}

void Inventory::SetSlot(std::int32_t n, const char* name) {
    if (n < 0 || n >= kSlots)
        return;
    Slot& slot = slots_[static_cast<std::size_t>(n)];
    CopyName(slot.name, name);
    // The old object's data goes before the lookups, so an object with no legend entry does not
    // inherit it.
    slot.label.Empty();
    slot.picture.Empty();
    slot.counter.Empty();
    slot.puzzle = -1;
    slot.objectId = -1;
    if (slot.name[0] == '\0')
        return;
    std::int32_t message = -1;
    if (GameLegendFile.GetFirstNumber(message, slot.name, LegendFile::ObjectGroup))
        slot.label = MessageTable.GetTextString(message).LeftBytes(255);
    MbString action;
    GameLegendFile.GetText(action, slot.name, LegendFile::ObjectGroup);
    const unsigned char first = action.GetByteAt(0);
    // The action text has three forms: "puzzle3" in any case gives puzzle 3, "@COINS" gives the
    // counter variable COINS, and other text starting with a letter or digit is a picture. Any
    // other first byte leaves the three fields unset.
    if (IsAsciiAlnum(first) || first == '@') {
        if (strncasecmp(action.GetText(), "puzzle", 6) == 0)
            slot.puzzle = ParseDecimal(action.GetText() + 6);
        else if (first == '@')
            slot.counter = MbString(action.GetText() + 1).LeftBytes(255);
        else
            slot.picture = action.LeftBytes(255);
    }
    std::int32_t id = -1;
    GameLegendFile.GetSecondNumber(id, slot.name, LegendFile::ObjectGroup);
    slot.objectId = id;
}

std::int32_t Inventory::FindSlot(const char* name) const {
    if (name == nullptr)
        name = "";
    for (std::int32_t n = 0; n < kSlots; ++n) {
        const char* held = slots_[static_cast<std::size_t>(n)].name;
        if (name[0] == '\0' ? held[0] == '\0' : strcasecmp(held, name) == 0)
            return n;
    }
    return -1;
}

std::int32_t Inventory::AddObject(const char* name, bool notify) {
    if (name == nullptr || name[0] == '\0')
        return -1;
    std::int32_t n = FindSlot(name);
    if (n < 0) {
        n = FindSlot("");
        if (n < 0)
            return -1;
        SetSlot(n, name);
    }
    // An object already held keeps its slot, but its name is still passed to INVENT. A full
    // inventory has returned before this point and leaves the list alone.
    if (notify && invent_ != nullptr) {
        char cut[kNameSize];
        CopyName(cut, name);
        invent_->Add(cut);
    }
    return n;
}

void Inventory::RemoveObject(std::int32_t n, bool notify) {
    if (n < 0 || n >= kSlots)
        return;
    Slot& slot = slots_[static_cast<std::size_t>(n)];
    // INVENT needs the name, so this comes before the name is cleared.
    if (notify && invent_ != nullptr)
        invent_->Remove(slot.name);
    slot.name[0] = '\0';
    if (selected_ == n)
        Select(-1);
}

void Inventory::SetHand(const char* name) {
    if (hand_ != nullptr)
        CopyName(hand_, name);
}

void Inventory::Select(std::int32_t n) {
    // Emptied first, so a free or out-of-range n, such as -1, leaves nothing in hand.
    selected_ = -1;
    SetHand("");
    if (Holds(n)) {
        selected_ = n;
        SetHand(slots_[static_cast<std::size_t>(n)].name);
    }
    // The debug window's hand selector follows every new HAND.
    TheDebugDialog().SetHand(hand_ != nullptr ? hand_ : "");
}

// The pointer leads into the slot itself, so its text changes when the slot is refilled or
// emptied.
const char* Inventory::GetName(std::int32_t n) const {
    return Holds(n) ? slots_[static_cast<std::size_t>(n)].name : nullptr;
}

const char* Inventory::GetLabel(std::int32_t n) const {
    return Holds(n) ? NullWhenEmpty(slots_[static_cast<std::size_t>(n)].label) : nullptr;
}

const char* Inventory::GetPicture(std::int32_t n) const {
    return Holds(n) ? NullWhenEmpty(slots_[static_cast<std::size_t>(n)].picture) : nullptr;
}

const char* Inventory::GetCounterName(std::int32_t n) const {
    return Holds(n) ? NullWhenEmpty(slots_[static_cast<std::size_t>(n)].counter) : nullptr;
}

std::int32_t Inventory::GetObjectId(std::int32_t n) const {
    return Holds(n) ? slots_[static_cast<std::size_t>(n)].objectId : -1;
}

std::int32_t Inventory::GetPuzzle(std::int32_t n) const {
    return Holds(n) ? slots_[static_cast<std::size_t>(n)].puzzle : -1;
}

std::int32_t Inventory::CountObjects() const {
    std::int32_t count = 0;
    for (std::int32_t n = 0; n < kSlots; ++n)
        count += Holds(n) ? 1 : 0;
    return count;
}

void Inventory::SyncHand() {
    if (hand_ == nullptr || hand_[0] == '\0') {
        Select(-1);
        return;
    }
    char name[kNameSize];
    // Cuts HAND to the length slot names have and ensures a final NUL. A name held by no slot
    // finds -1, and Select then empties HAND as well.
    CopyName(name, hand_);
    Select(FindSlot(name));
}

std::int32_t Inventory::SyncWithList() {
    if (invent_ == nullptr || hand_ == nullptr)
        return -1;
    SyncHand();
    std::int32_t last = -1;
    // Removal comes before adding so that freed slots can take new objects. With Key and Rope in
    // slots 0 and 1 and INVENT holding Rope and Lamp, Key goes, Lamp takes slot 0 and the hand,
    // and 0 is returned.
    for (std::int32_t n = 0; n < kSlots; ++n)
        if (Holds(n) && invent_->Find(slots_[static_cast<std::size_t>(n)].name) < 0)
            RemoveObject(n, false);
    for (std::int32_t i = 0; i < invent_->GetCount(); ++i) {
        const char* item = invent_->GetItem(i);
        last = FindSlot(item);
        if (last >= 0)
            continue;
        last = AddObject(item, false);
        Select(last);
    }
    return last;
}

// INVENT is not touched, so a later SyncWithList fills the slots again from whatever the list
// still holds.
void Inventory::Clear() {
    for (Slot& slot : slots_)
        slot.name[0] = '\0';
    Select(-1);
}

std::int32_t Inventory::GetStateSize() const {
    // Must match what SaveState writes: an empty inventory takes 2 + 32 = 34 bytes, and a single
    // object named Key makes it 37.
    std::int32_t size = 2;
    for (const Slot& slot : slots_)
        size += static_cast<std::int32_t>(std::strlen(slot.name)) + 1;
    return size;
}

void Inventory::SaveState(std::vector<std::uint8_t>& block) const {
    block.clear();
    block.push_back(static_cast<std::uint8_t>(CountObjects()));
    block.push_back(static_cast<std::uint8_t>(static_cast<std::int8_t>(selected_)));
    for (const Slot& slot : slots_) {
        const std::size_t length = std::strlen(slot.name);
        block.insert(block.end(), slot.name, slot.name + length);
        block.push_back(0);
    }
}

bool Inventory::LoadState(const std::uint8_t* block, std::size_t length) {
    if (block == nullptr || length < 2)
        return false;
    // The first pass only records where the names start, so a malformed block is rejected before
    // any slot changes.
    std::array<std::size_t, kSlots> starts{};
    std::size_t at = 2;
    for (std::int32_t n = 0; n < kSlots; ++n) {
        const void* end = at < length ? std::memchr(block + at, 0, length - at) : nullptr;
        if (end == nullptr)
            return false;
        starts[static_cast<std::size_t>(n)] = at;
        at = static_cast<std::size_t>(static_cast<const std::uint8_t*>(end) - block) + 1;
    }
    if (at != length)
        return false;
    // The block holds names alone; labels, pictures and ids are looked up again in the legend file
    // as it is now.
    for (std::int32_t n = 0; n < kSlots; ++n)
        SetSlot(n, reinterpret_cast<const char*>(block + starts[static_cast<std::size_t>(n)]));
    const std::int32_t selected = static_cast<std::int8_t>(block[1]);
    // Sets the selection without writing HAND, unlike Select.
    selected_ = Holds(selected) ? selected : -1;
    return true;
}
