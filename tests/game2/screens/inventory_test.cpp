/*
 * Checks the game's 32-slot inventory against a small legend and message file written to a
 * temporary folder. Slots are filled by name and their label, picture, counter, puzzle and id are
 * looked up from the legend. Selection and objects are then compared with the script's INVENT list
 * and HAND text in both directions, first pushed out by the inventory, then pulled in after the
 * script's side changes. The last tests save the slots to a byte block, load it into separate
 * inventories and try damaged blocks.
 */
#include "game2/screens/inventory.h"

#include "game2/core/debug_dialog.h"
#include "tests/game2/screens/inventory_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using screens_testing::InventoryWorld;

// Building a std::string from a null pointer is undefined, so null becomes a visible word that the
// tables of cases can expect.
std::string Text(const char* text) {
    return text != nullptr ? text : "<null>";
}

class InventoryTest : public ::testing::Test {
protected:
    // The world's constructor opens the legend and links and clears the shared inventory, and its
    // destructor undoes this, so each test starts with empty slots.
    InventoryWorld world_;
    Inventory& inventory_ = GameInventory();
};

TEST_F(InventoryTest, SlotsDeriveTheirDataFromGroupThree) {
    struct Case {
        const char* name;
        const char* label;
        const char* picture;
        const char* counter;
        std::int32_t puzzle;
        std::int32_t id;
    };
    // The lower-case "coin" still finds [Coin], while the slot keeps the spelling it was given.
    // Puzzle 0 is a real number, distinct from -1 for none. Door stands in the legend outside the
    // object group, so it gets a name and nothing else.
    const Case cases[] = {
        {"Key", "A bronze key", "photo", "<null>", -1, 1}, {"coin", "Cocoa beans", "<null>", "Cacao", -1, 2},
        {"Map", "A map", "<null>", "<null>", 3, 0},        {"Flute", "A map", "<null>", "<null>", 9, 0},
        {"Stone", "A map", "<null>", "<null>", 0, 0},      {"Ring", "A jade ring", "<null>", "<null>", -1, 3},
        {"Odd", "<null>", "<null>", "<null>", -1, -1},     {"Door", "<null>", "<null>", "<null>", -1, -1},
    };
    for (const Case& c : cases) {
        // Slot 5 is reused for every case, so data left from the object before would show: the
        // key's "photo" must be gone once the coin is set.
        inventory_.SetSlot(5, c.name);
        EXPECT_EQ(Text(inventory_.GetName(5)), c.name);
        EXPECT_EQ(Text(inventory_.GetLabel(5)), c.label) << c.name;
        EXPECT_EQ(Text(inventory_.GetPicture(5)), c.picture) << c.name;
        EXPECT_EQ(Text(inventory_.GetCounterName(5)), c.counter) << c.name;
        EXPECT_EQ(inventory_.GetPuzzle(5), c.puzzle) << c.name;
        EXPECT_EQ(inventory_.GetObjectId(5), c.id) << c.name;
    }
    // -1 and 32 lie just outside the slots and 6 is a free one; all three answer alike.
    for (std::int32_t n : {-1, 32, 6}) {
        EXPECT_EQ(inventory_.GetName(n), nullptr) << n;
        EXPECT_EQ(inventory_.GetLabel(n), nullptr) << n;
        EXPECT_EQ(inventory_.GetObjectId(n), -1) << n;
        EXPECT_EQ(inventory_.GetPuzzle(n), -1) << n;
    }
    // Both calls are ignored, so the count stays at the one object left in slot 5.
    inventory_.SetSlot(32, "Key");
    inventory_.SetSlot(-1, "Key");
    EXPECT_EQ(inventory_.CountObjects(), 1);
}

TEST_F(InventoryTest, AddRemoveAndSelect) {
    EXPECT_EQ(inventory_.AddObject("Key", true), 0);
    // With false the object takes a slot but is not written to INVENT, which is why the list
    // counts one item below.
    EXPECT_EQ(inventory_.AddObject("Coin", false), 1);
    EXPECT_EQ(inventory_.AddObject("KEY", true), 0); // an existing name gives its slot
    EXPECT_EQ(world_.Invent().GetCount(), 1);
    EXPECT_EQ(inventory_.GetSelected(), -1); // adding does not select
    const std::string longName(40, 'x');
    // Forty characters are cut to 31 in both the slot and the list. The list item is number 1, not
    // 2, because the coin never entered the list.
    EXPECT_EQ(inventory_.AddObject(longName.c_str(), true), 2);
    EXPECT_EQ(std::string(world_.Invent().GetItem(1)), std::string(31, 'x'));
    EXPECT_EQ(std::string(inventory_.GetName(2)), std::string(31, 'x'));
    // An empty name finds the first free slot, or -1 once all are taken.
    EXPECT_EQ(inventory_.FindSlot(""), 3);
    for (int i = 3; i < 32; ++i)
        EXPECT_EQ(inventory_.AddObject(("Thing" + std::to_string(i)).c_str(), false), i);
    const std::int32_t items = world_.Invent().GetCount();
    EXPECT_EQ(inventory_.AddObject("Ring", true), -1); // the 33rd is refused and the list left alone
    EXPECT_EQ(world_.Invent().GetCount(), items);
    EXPECT_EQ(inventory_.FindSlot(""), -1);

    inventory_.Select(1);
    EXPECT_EQ(inventory_.GetSelected(), 1);
    EXPECT_EQ(world_.Hand(), "Coin");
    EXPECT_EQ(TheDebugDialog().HandName(), "Coin"); // the debug window's hand selector is told
    // A number outside the slots empties the hand, in HAND and in the debug window too.
    inventory_.Select(40);
    EXPECT_EQ(inventory_.GetSelected(), -1);
    EXPECT_EQ(world_.Hand(), "");
    EXPECT_EQ(TheDebugDialog().HandName(), "");
    inventory_.Select(0);
    // Removing the selected object also empties the hand, and true takes its name out of INVENT.
    inventory_.RemoveObject(0, true);
    EXPECT_EQ(inventory_.GetSelected(), -1);
    EXPECT_EQ(world_.Hand(), "");
    EXPECT_EQ(world_.Invent().Find("Key"), -1);
    EXPECT_EQ(inventory_.FindSlot(""), 0);
    EXPECT_EQ(inventory_.CountObjects(), 31);
}

TEST_F(InventoryTest, SyncWithTheScriptsList) {
    inventory_.AddObject("Key", false);
    inventory_.AddObject("Coin", false);
    world_.Invent().Add("Key");
    world_.Invent().Add("Coin");
    EXPECT_EQ(inventory_.SyncWithList(), 1);
    EXPECT_EQ(inventory_.GetSelected(), -1);
    // The script takes the key and gives a ring: the key leaves, the ring takes the first free slot and
    // goes into the hand.
    world_.Invent().Remove("Key");
    world_.Invent().Add("Ring");
    EXPECT_EQ(inventory_.SyncWithList(), 0);
    EXPECT_EQ(Text(inventory_.GetName(0)), "Ring");
    EXPECT_EQ(inventory_.GetSelected(), 0);
    EXPECT_EQ(world_.Hand(), "Ring");
    // The script puts the coin in hand.
    std::strcpy(world_.HandBuffer(), "coin");
    // The text was written straight into HAND, so the selection follows only at the sync, which
    // ignores case: "coin" finds "Coin" in slot 1.
    inventory_.SyncWithList();
    EXPECT_EQ(inventory_.GetSelected(), 1);
    std::strcpy(world_.HandBuffer(), "");
    inventory_.SyncHand();
    EXPECT_EQ(inventory_.GetSelected(), -1);
    Inventory unlinked;
    EXPECT_EQ(unlinked.SyncWithList(), -1);
}

TEST_F(InventoryTest, SaveBlockByteForByteAndBack) {
    inventory_.SetSlot(0, "Key");
    inventory_.SetSlot(2, "Coin");
    inventory_.SetSlot(31, "Ring");
    inventory_.Select(2);
    std::vector<std::uint8_t> block;
    inventory_.SaveState(block);
    // The block holds the object count, the selected slot, then 32 zero-terminated names. A free
    // slot is a lone zero: one for slot 1 and 28 for slots 3 to 30, 45 bytes in all.
    std::vector<std::uint8_t> expected = {3, 2, 'K', 'e', 'y', 0, 0, 'C', 'o', 'i', 'n', 0};
    expected.insert(expected.end(), 28, 0);
    for (char c : std::string("Ring"))
        expected.push_back(static_cast<std::uint8_t>(c));
    expected.push_back(0);
    EXPECT_EQ(block, expected);
    EXPECT_EQ(inventory_.GetStateSize(), static_cast<std::int32_t>(expected.size()));

    Inventory loaded;
    ASSERT_TRUE(loaded.LoadState(block.data(), block.size()));
    EXPECT_EQ(loaded.GetSelected(), 2);
    // Labels are not in the block; loading derives them again from the names, so the legend must
    // be open.
    EXPECT_EQ(Text(loaded.GetLabel(2)), "Cocoa beans");
    EXPECT_EQ(Text(loaded.GetName(31)), "Ring");
    std::vector<std::uint8_t> again;
    loaded.SaveState(again);
    EXPECT_EQ(again, block);
}

TEST_F(InventoryTest, RefusedBlocksLeaveTheInventory) {
    inventory_.SetSlot(0, "Key");
    inventory_.Select(0);
    std::vector<std::uint8_t> good;
    inventory_.SaveState(good);
    std::vector<std::uint8_t> noTerminator = good;
    noTerminator.pop_back();
    // The good block has 37 bytes: 2 of header, 4 for "Key" and 31 lone zeros. Cutting three
    // leaves 29 names.
    std::vector<std::uint8_t> fewer(good.begin(), good.end() - 3);
    std::vector<std::uint8_t> surplus = good;
    surplus.push_back(0);
    const std::vector<std::uint8_t> tooShort = {1};
    struct Case {
        const char* what;
        const std::vector<std::uint8_t>* block;
    };
    const Case refused[] = {{"a name without its terminator", &noTerminator},
                            {"fewer than 32 names", &fewer},
                            {"bytes left over", &surplus},
                            {"no room for the header", &tooShort}};
    for (const Case& c : refused) {
        // The coin in slot 4 must survive and the block's key must not appear in slot 0, which
        // shows that a refused block is not loaded in part.
        Inventory target;
        target.SetSlot(4, "Coin");
        target.Select(-1);
        EXPECT_FALSE(target.LoadState(c.block->data(), c.block->size())) << c.what;
        EXPECT_EQ(Text(target.GetName(4)), "Coin") << c.what;
        EXPECT_EQ(Text(target.GetName(0)), "<null>") << c.what;
    }
    EXPECT_FALSE(inventory_.LoadState(nullptr, 0));
    // Selected bytes: 255 and outside 0-31 load as none, and so does a free slot.
    struct Selected {
        std::uint8_t byte;
        std::int32_t loaded;
    };
    for (const Selected& s :
         {Selected{255, -1}, Selected{32, -1}, Selected{200, -1}, Selected{5, -1}, Selected{0, 0}}) {
        std::vector<std::uint8_t> block = good;
        block[1] = s.byte;
        Inventory target;
        // A bad selected byte does not refuse the block; the objects load and only the selection
        // is dropped.
        ASSERT_TRUE(target.LoadState(block.data(), block.size()));
        EXPECT_EQ(target.GetSelected(), s.loaded) << int(s.byte);
    }
}

} // namespace
