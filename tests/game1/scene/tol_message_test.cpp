// Message texts: the lookups in "messages.txt" and the message screen of loop type 10.
#include "engine/base/frame_clock.h"
#include "engine/base/text_scanner.h"
#include "engine/base/tol_font.h"
#include "game1/scene/tol_main.h"
#include "tests/game1/scene/gameplay_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using gameplay_testing::GameplayTest;

class TolMessageTest : public GameplayTest {
protected:
    void TearDown() override {
        TolMain_SetLoopType(kTolLoopWarp);
        TextScanner empty("");
        TolFont_ReadFontList(empty);
        GameplayTest::TearDown();
    }
    std::string Get(const char* identifier, bool* found = nullptr) {
        char out[kTolMessageMaxText + 1];
        const bool f = TolMessage_Get(identifier, out);
        if (found != nullptr)
            *found = f;
        return out;
    }
    // One tick of the message screen, and what it printed.
    std::vector<std::string> Tick() {
        drawn_.Take();
        TolMessage_continue();
        return drawn_.Take();
    }
};

TEST_F(TolMessageTest, Lookups) {
    const struct {
        const char* id;
        const char* text;
        bool found;
    } cases[] = {
        {"HELLO", "Bonjour", true},
        {"HELLO)\r\n", "Bonjour", true}, // the identifier part of the argument
        {"HELL", "Unknown message ID :HELL", false},
        {"HELLO2", "Unknown message ID :HELLO2", false},
        {"hello", "Unknown message ID :hello", false},
        {"EQ", "a=b", true}, // only the first '=' separates
        {"ObjectNameList", "Unknown message ID :ObjectNameList", false},
        {"", "Unknown message ID :", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        bool found = false;
        EXPECT_EQ(Get(c.id, &found), c.text);
        EXPECT_EQ(found, c.found);
    }
}

TEST_F(TolMessageTest, ALongMessageIsCutAndTheTextEndsAtItsSize) {
    const std::string text = "LONG=" + std::string(1500, 'x');
    TolMessage_SetText(text.data(), text.size());
    EXPECT_EQ(Get("LONG"), std::string(1024, 'x'));
    // A text without a line end: the scan stops at its size.
    const std::string bare = "LAST=fin";
    TolMessage_SetText(bare.data(), bare.size());
    EXPECT_EQ(Get("LAST"), "fin");
    EXPECT_EQ(Get("LASTX"), "Unknown message ID :LASTX");
}

TEST_F(TolMessageTest, AMissingOrEmptyFileWarnsAndEveryLookupFails) {
    const std::filesystem::path file = std::filesystem::path(folder_.Path()) / "loc/messages.txt";
    const struct {
        bool missing;
        const char* report;
        std::vector<std::string> shown; // what showing a message tells
    } cases[] = {
        {true, "erreur: TolMessage_MainInit(): fichier messages.txt introuvable", {}},
        {false,
         "warning: TolMessage_MainInit(loc\\messages.txt) : empty",
         {"erreur: TolMessage_Show(): message HELLO introuvable dans loc\\messages.txt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.report);
        std::filesystem::remove(file);
        if (!c.missing)
            testing_files::WriteFile(file, "");
        TolMessage_MainInit();
        EXPECT_THAT(Reports(), testing::ElementsAre(c.report));
        EXPECT_EQ(Get("HELLO"), "Unknown message ID :HELLO");
        // Shown: a missing file is not told again for each identifier, an empty one lacks the message.
        TolMain_SetLoopType(kTolLoopWarp);
        TolMessage_Show("HELLO", 0);
        EXPECT_EQ(TolMain_GetLoopType(), kTolLoopMessage);
        EXPECT_EQ(Reports(), c.shown);
    }
}

// A message the text lacks shows its identifier; the report names the file, once for each identifier.
TEST_F(TolMessageTest, AMessageTheTextLacksIsToldOnceWithTheFile) {
    const std::string text = "HELLO=Bonjour\r\nCOFF\xc1"
                             "E_VIDE=vide\r\n";
    TolMessage_SetText(text.data(), text.size());
    Reports();
    const char* const shown[] = {"COFFRE_VIDE", "HELLO", "COFFRE_VIDE", "OTHER"};
    for (const char* id : shown) {
        TolMain_SetLoopType(kTolLoopWarp);
        TolMessage_Show(id, 0);
    }
    EXPECT_THAT(Reports(),
                testing::ElementsAre(
                    "erreur: TolMessage_Show(): message COFFRE_VIDE introuvable dans loc\\messages.txt",
                    "erreur: TolMessage_Show(): message OTHER introuvable dans loc\\messages.txt"));
    // A new text is a new file: told again.
    TolMessage_SetText(text.data(), text.size());
    TolMain_SetLoopType(kTolLoopWarp);
    TolMessage_Show("COFFRE_VIDE", 0);
    EXPECT_EQ(Reports().size(), 1u);
}

TEST_F(TolMessageTest, ATimedMessageStaysThirtyTicksAndAClickEndsAny) {
    TolMain_SetLoopType(kTolLoopWarp);
    RunOneCommand("(MESSAGE_CLIC=HELLO)");
    ASSERT_EQ(TolMain_GetLoopType(), kTolLoopMessage);
    EXPECT_EQ(Tick(),
              (std::vector<std::string>{"begin TolFT_Big_Default 0FFFFFFF", "text 292 232 Bonjour", "end"}));
    for (int i = 0; i < 29; ++i)
        TolClock_Tick(nullptr);
    Tick();
    EXPECT_EQ(TolMain_GetLoopType(), kTolLoopMessage);
    TolClock_Tick(nullptr);
    Tick();
    EXPECT_EQ(TolMain_GetLoopType(), kTolLoopWarp);

    // Waiting for a click: no tick ends it; a second show only uses the click.
    TolMessage_Show("HELLO", 1);
    for (int i = 0; i < 40; ++i)
        TolClock_Tick(nullptr);
    Tick();
    EXPECT_EQ(TolMain_GetLoopType(), kTolLoopMessage);
    TolMouse_ClicFlag = 1;
    TolMessage_Show("EQ", 0);
    EXPECT_EQ(TolMouse_ClicFlag, 0);
    EXPECT_THAT(Tick(), testing::Contains("text 292 232 Bonjour"));
    TolMouse_ClicFlag = 1;
    TolWarp_MouseYaw = 0.5f;
    Tick();
    EXPECT_EQ(TolMain_GetLoopType(), kTolLoopWarp);
    EXPECT_EQ(TolMouse_ClicFlag, 0);
    EXPECT_EQ(TolWarp_MouseYaw, 0.0f);

    // Outside the panoramic view nothing is shown.
    TolMain_SetLoopType(kTolLoopMenu);
    TolMessage_Show("HELLO", 0);
    EXPECT_EQ(TolMain_GetLoopType(), kTolLoopMenu);
}

TEST_F(TolMessageTest, AWideMessageTakesTwoLines) {
    const std::string text = "WIDE=" + std::string(50, 'a') + std::string(50, 'b') + "\r\n";
    TolMessage_SetText(text.data(), text.size());
    TolMessage_Show("WIDE", 1);
    // 50 characters of 8 pixels each side of the middle, 20 pixels above and below the centre.
    EXPECT_EQ(Tick(), (std::vector<std::string>{"begin TolFT_Big_Default 0FFFFFFF",
                                                "text 120 212 " + std::string(50, 'a'),
                                                "text 120 252 " + std::string(50, 'b'), "end"}));
    TolMain_SetLoopType(kTolLoopWarp);
    // An unknown identifier is split after its prefix.
    const std::string id(80, 'Z');
    TolMessage_Show(id.c_str(), 1);
    EXPECT_EQ(Tick(),
              (std::vector<std::string>{"begin TolFT_Big_Default 0FFFFFFF",
                                        "text 240 212 Unknown message ID :", "text 0 252 " + id, "end"}));
}

TEST_F(TolMessageTest, TheSplitStaysOutsideTwoByteCharacters) {
    TextScanner fonts("[PartitionCode] 8140\r\n");
    TolFont_ReadFontList(fonts);
    const std::string pair = "\x81\x40";
    const struct {
        std::string text;
        int split;
    } cases[] = {
        {"abcd", 2},
        {"a" + pair + "b", 1}, // the middle (2) falls inside the pair
        {pair + pair, 2},
        {"ab" + pair + "cd" + "e", 2}, // 7 bytes: the middle (3) falls inside the pair: moved back
        {"a" + pair + pair + "b", 3},  // the middle (3) begins the second pair
        {"\x81\x41"
         "cd",
         2}, // not a partition code: single bytes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TolMessage_SplitPoint(c.text.data(), static_cast<int>(c.text.size())), c.split);
    }
}

} // namespace
