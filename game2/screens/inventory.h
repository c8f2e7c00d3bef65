// The player's inventory: 32 slots of objects kept in step with the script's list variable INVENT, the
// object in hand being the one whose name the string variable HAND holds. A slot's label, picture,
// counter variable, puzzle number and object id come from the object's section in group 3 of the legend
// file.
#pragma once

#include "game2/core/mb_string.h"

#include <array>
#include <cstdint>
#include <vector>

class ListValue;

class Inventory {
public:
    static constexpr std::int32_t kSlots = 32;
    static constexpr std::int32_t kNameSize = 32;

    // The script's INVENT list and the 32-byte value of HAND; null for either unlinks it.
    void Link(ListValue* invent, char* hand);

    // For n in 0-31: the named object, its data derived; nothing for other n.
    void SetSlot(std::int32_t n, const char* name);
    // The slot holding that name, else the first free slot filled; -1 when all are used. With notify, the
    // name (cut to 31 characters) goes into INVENT too. The object is not selected.
    std::int32_t AddObject(const char* name, bool notify);
    // Empties slot n's name (first taking it out of INVENT with notify); selects none when it was in hand.
    void RemoveObject(std::int32_t n, bool notify);
    // The first slot of that name (any case); an empty name finds the first free slot; -1 when none.
    std::int32_t FindSlot(const char* name) const;
    // Empties the hand, then takes slot n in hand when it holds an object.
    void Select(std::int32_t n);
    std::int32_t GetSelected() const { return selected_; }

    // Null or -1 for a slot outside 0-31, a free slot, or an empty text.
    const char* GetName(std::int32_t n) const;
    const char* GetLabel(std::int32_t n) const;
    const char* GetPicture(std::int32_t n) const;
    const char* GetCounterName(std::int32_t n) const;
    std::int32_t GetObjectId(std::int32_t n) const;
    std::int32_t GetPuzzle(std::int32_t n) const;
    std::int32_t CountObjects() const;

    // Selects the slot named by HAND, none when HAND is empty.
    void SyncHand();
    // Brings the slots in line with INVENT; an object that enters the list is put in hand. The last slot
    // looked up or filled; -1 when INVENT or HAND is missing.
    std::int32_t SyncWithList();
    // Every slot emptied and nothing in hand.
    void Clear();

    // The save block: used count, selected slot (signed byte), then the 32 names each NUL-terminated.
    std::int32_t GetStateSize() const;
    void SaveState(std::vector<std::uint8_t>& block) const;
    // False, nothing changed, for a block of fewer or more than 32 names or a name without its NUL. A
    // selected byte outside 0-31, or naming a free slot, loads as none.
    bool LoadState(const std::uint8_t* block, std::size_t length);

private:
    struct Slot {
        char name[kNameSize] = {};
        MbString label, picture, counter;
        std::int32_t puzzle = -1;
        std::int32_t objectId = -1;
    };
    bool Holds(std::int32_t n) const { return n >= 0 && n < kSlots && slots_[n].name[0] != '\0'; }
    void SetHand(const char* name);

    std::array<Slot, kSlots> slots_;
    std::int32_t selected_ = -1;
    ListValue* invent_ = nullptr;
    char* hand_ = nullptr;
};

// The game's inventory.
Inventory& GameInventory();
