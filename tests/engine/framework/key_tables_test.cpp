/*
 * Checks the tables that translate between key numbers, device codes and virtual key codes, the
 * key names, and the switch that picks the current pair of tables. The selected code set and
 * KeyState are global, so the fixture puts both back around each test. IsKeyDown depends on both:
 * it takes a key number, finds its code in the current table and looks that code up in KeyState.
 */
#include "engine/framework/key_tables.h"

#include <gtest/gtest.h>

#include <set>

namespace Velkgen {
namespace {

class KeyTables : public ::testing::Test {
protected:
    void SetUp() override {
        SelectKeyCodeSet(kVirtualKeyCodes);
        KeyState.fill(0);
    }
    void TearDown() override {
        SelectKeyCodeSet(kVirtualKeyCodes);
        KeyState.fill(0);
    }
};

// Device codes shared by two keys end at the later key.
TEST_F(KeyTables, ReverseTablesKeepTheLaterKey) {
    struct Case {
        const ReverseKeyTable* table;
        std::int32_t code;
        KeyCode key;
    };
    // Control is an example: device code 0x1D leads to key 121, not 29, while the virtual codes
    // 0x11 and 0xA2 keep the two apart. Codes that belong to no key give 0.
    const Case cases[] = {
        {&DIKToKey, 0x1D, 121},        {&DIKToKey, 0x38, 122},        {&DIKToKey, 0x2A, 123},
        {&DIKToKey, 0x9D, 103},        {&DIKToKey, 0xB8, 107},        {&DIKToKey, 0x01, 1},
        {&DIKToKey, 0x53, 83},         {&DIKToKey, 0xDD, 120},        {&VirtualKeyToKey, 0x6E, 104},
        {&VirtualKeyToKey, 0xFF, 106}, {&VirtualKeyToKey, 0x11, 121}, {&VirtualKeyToKey, 0xA2, 29},
        {&DIKToKey, 0x54, 0},          {&DIKToKey, 0x00, 0},          {&VirtualKeyToKey, 0x07, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ((*c.table)[c.code], c.key) << "code " << c.code;
}

// Every key with a device code of its own is found again through its reverse table.
TEST_F(KeyTables, ForwardAndReverseAgree) {
    // These keys lost their device codes to later ones: 0x1D, 0x2A and 0x38 lead to 121, 123 and
    // 122.
    const std::set<KeyCode> overwritten = {29, 42, 56};
    for (KeyCode key = 1; key < kKeyCodeCount; ++key) {
        if (!overwritten.contains(key)) {
            EXPECT_EQ(DIKToKey[KeyToDIK[key]], key) << KeyName(key);
        }
        EXPECT_NE(KeyToDIK[key], 0) << KeyName(key);
    }
    EXPECT_EQ(KeyToDIK[0], 0);
    EXPECT_EQ(KeyToVirtualKey[0], 0);
    // A key may have a device code but no virtual one; it then holds this marker.
    EXPECT_EQ(KeyToVirtualKey[12], kNoVirtualKey);
    EXPECT_EQ(KeyToVirtualKey[84], 0x7A);
}

TEST_F(KeyTables, NamesAsSpelled) {
    struct Case {
        KeyCode key;
        const char* name;
    };
    // Names are matched letter by letter as the table spells them; a spelling it does not hold
    // gives key 0.
    const Case cases[] = {{1, "escape"},  {11, "zero"},   {28, "enter"},       {83, "numapdDecimal"},
                          {117, "erase"}, {106, "sysrq"}, {120, "appMenu"},    {121, "control"},
                          {122, "alt"},   {123, "shift"}, {26, "leftBracket"}, {100, "ax"}};
    for (const Case& c : cases) {
        EXPECT_EQ(KeyName(c.key), c.name);
        EXPECT_EQ(KeyNumber(c.name), c.key);
    }
    // Keys 1 to 123 have names; the numbers on either side, 0 and 124, give an empty one.
    EXPECT_EQ(KeyNames().size(), 123u);
    EXPECT_EQ(KeyNumbers().size(), 123u);
    EXPECT_EQ(KeyName(0), "");
    EXPECT_EQ(KeyName(124), "");
    EXPECT_EQ(KeyNumber("numpadDecimal"), 0);
    EXPECT_EQ(KeyNumber("delete"), 0);
}

TEST_F(KeyTables, SelectingACodeSet) {
    EXPECT_EQ(KeyCodeSetMode(), kVirtualKeyCodes);
    // The addresses are compared because selecting a set switches between the tables and does not
    // copy them.
    EXPECT_EQ(&CurrentKeyTable(), &KeyToVirtualKey);
    SelectKeyCodeSet(kDirectInputCodes);
    EXPECT_EQ(&CurrentKeyTable(), &KeyToDIK);
    EXPECT_EQ(&CurrentReverseKeyTable(), &DIKToKey);
    // Values other than the two known sets are ignored, and the set chosen before stays in force.
    SelectKeyCodeSet(2);
    SelectKeyCodeSet(-1);
    EXPECT_EQ(KeyCodeSetMode(), kDirectInputCodes);
    EXPECT_EQ(&CurrentKeyTable(), &KeyToDIK);

    // Key 122 tests the left menu key; the right one is key 107.
    KeyState[0x38] = 1;
    EXPECT_TRUE(IsKeyDown(122));
    EXPECT_FALSE(IsKeyDown(107));
    // Key 0 and numbers beyond the table count as not pressed.
    EXPECT_FALSE(IsKeyDown(0));
    EXPECT_FALSE(IsKeyDown(200));
    EXPECT_EQ(CurrentReverseKeyTable()[0x1D], 121);
}

} // namespace
} // namespace Velkgen
