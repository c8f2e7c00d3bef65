// The sprite button and its four variants against the recording stand-ins: the strict hit rectangle,
// the rectangle from the sprite's size, the tooltip's timer and placement, clicks, and how each variant
// draws under scripted mouse and tick state.
#include "game1/menus/mn_control.h"

#include "tests/game1/menus/menu_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// The six lines of a tooltip with its top-left corner at (x, y).
Lines Tooltip(int x, int y, const std::string& text) {
    return {"begin TolFT_POPUP 00FFFFFF",
            "colour 00000000",
            "text " + std::to_string(x + 1) + " " + std::to_string(y + 1) + " " + text,
            "colour 00FFFFFF",
            "text " + std::to_string(x) + " " + std::to_string(y) + " " + text,
            "end"};
}

// The top of a tooltip of a button of btn.spr at (100, 100): just under its rectangle.
constexpr int kUnder = 110 + kMnTooltipGap;

Lines Concat(Lines a, const Lines& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class ControlTest : public menu_testing::MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        WriteMenuBank("btn.spr", {{40, 20}, {40, 20}, {40, 20}, {40, 20}});
        WriteMenuBank("odd.spr", {{41, 21}});
    }
    // A button of btn.spr at (100, 100): rectangle 80..120 x 90..110.
    template <class Button> void Make(Button& b, int command = 7) {
        b.SetName("btn.spr");
        b.LoadBank("btn.spr");
        drawn_.NameBank(b.bank, "btn");
        b.SetText("Tip");
        b.SetPos(100, 100);
        b.SetCommand(command);
        b.FitToSprite();
    }
};

TEST_F(ControlTest, NewControlIsAtTheOriginEnabledAndVisible) {
    CMnControl c;
    EXPECT_EQ(c.x, 0);
    EXPECT_EQ(c.y, 0);
    EXPECT_TRUE(c.name.empty());
    EXPECT_TRUE(c.text.empty());
    EXPECT_TRUE(c.enabled);
    EXPECT_TRUE(c.visible);
    c.SetPos(3, 4);
    c.MoveBy(10, -20);
    EXPECT_EQ(c.x, 13);
    EXPECT_EQ(c.y, -16);
    EXPECT_EQ(c.Click(), 0);
}

TEST_F(ControlTest, FitToSpriteCentresTheRectangleAndTruncatesOddSizes) {
    struct Case {
        const char* bank;
        int left, top, right, bottom;
    };
    for (const Case& c : {Case{"btn.spr", 80, 90, 120, 110}, Case{"odd.spr", 80, 90, 120, 110}}) {
        CMnSpriteButton b;
        b.LoadBank(c.bank);
        b.SetPos(100, 100);
        b.FitToSprite();
        EXPECT_EQ(b.left, c.left) << c.bank;
        EXPECT_EQ(b.top, c.top) << c.bank;
        EXPECT_EQ(b.right, c.right) << c.bank;
        EXPECT_EQ(b.bottom, c.bottom) << c.bank;
    }
    // Without a bank: an empty rectangle at the position.
    CMnSpriteButton none;
    none.SetPos(30, 40);
    none.FitToSprite();
    EXPECT_EQ(none.left, 30);
    EXPECT_EQ(none.right, 30);
    EXPECT_EQ(none.top, 40);
    EXPECT_EQ(none.bottom, 40);
    Mouse(30, 40);
    EXPECT_FALSE(none.IsMouseOver());
}

TEST_F(ControlTest, TheHitTestIsStrictOnAllFourSides) {
    CMnSpriteButton b;
    Make(b);
    struct Case {
        int x, y;
        bool over;
    };
    for (const Case& c :
         {Case{80, 100, false}, Case{81, 100, true}, Case{120, 100, false}, Case{119, 100, true},
          Case{100, 90, false}, Case{100, 91, true}, Case{100, 110, false}, Case{100, 109, true}}) {
        Mouse(c.x, c.y);
        EXPECT_EQ(b.IsMouseOver(), c.over) << c.x << "," << c.y;
    }
}

TEST_F(ControlTest, ClickAnswersTheCommandOnlyWhenAllFourHoldAndLeavesTheFlag) {
    CMnSpriteButton b;
    Make(b);
    struct Case {
        bool visible, enabled, click, over;
        int command;
        int result;
    };
    for (const Case& c : {Case{true, true, true, true, 7, 7}, Case{false, true, true, true, 7, 0},
                          Case{true, false, true, true, 7, 0}, Case{true, true, false, true, 7, 0},
                          Case{true, true, true, false, 7, 0}, Case{true, true, true, true, 0, 0}}) {
        b.visible = c.visible;
        b.enabled = c.enabled;
        b.SetCommand(c.command);
        TolMouse_ClicFlag = c.click ? 1 : 0;
        Mouse(c.over ? 100 : 10, 100);
        EXPECT_EQ(b.Click(), c.result);
        // Asked twice in one frame, it answers twice; the flag stays.
        EXPECT_EQ(b.Click(), c.result);
        EXPECT_EQ(TolMouse_ClicFlag, c.click ? 1 : 0);
    }
}

TEST_F(ControlTest, TheTooltipShowsOnTheEleventhTickAndRestartsWhenTheMouseComesBack) {
    CMnSpriteButton b;
    Make(b);
    Mouse(100, 100);
    Ticks(3);
    const Lines sprite = {"sprite btn 0 100 100 0"};
    // The mouse arrives: the timer starts at this tick.
    for (int elapsed = 0; elapsed <= 11; ++elapsed) {
        b.Draw();
        EXPECT_EQ(Drawn(), elapsed > 10 ? Concat(sprite, Tooltip(100 - 12, kUnder, "Tip")) : sprite)
            << elapsed;
        Ticks(1);
    }
    // Away and back: the timer starts again.
    Mouse(10, 10);
    b.Draw();
    Mouse(100, 100);
    Ticks(1);
    b.Draw();
    Drawn();
    Ticks(10);
    b.Draw();
    EXPECT_EQ(Drawn(), sprite);
    Ticks(1);
    b.Draw();
    EXPECT_EQ(Drawn(), Concat(sprite, Tooltip(88, kUnder, "Tip")));
}

TEST_F(ControlTest, ADisabledButtonEnabledUnderTheMouseKeepsItsOldTimer) {
    CMnSpriteButton b;
    Make(b);
    b.Disable();
    Ticks(40);
    Mouse(100, 100);
    b.Draw();
    EXPECT_EQ(Drawn(), Lines{"sprite btn 0 100 100 0"});
    EXPECT_EQ(b.Click(), 0);
    b.Enable();
    Ticks(1);
    b.Draw();
    // hoverStart still 0: the tooltip shows at once.
    EXPECT_EQ(b.hoverStart, 0);
    EXPECT_EQ(Drawn(), Concat({"sprite btn 0 100 100 0"}, Tooltip(88, kUnder, "Tip")));
}

// A tooltip lies beside its button, not over it: under it, or over it at the screen's bottom; and inside
// the screen with its shadow, pushed left at the right edge.
// A screen of that width, the menus drawn on it as a frame holds it: at 800 x 600 on the 640 x 480 surface
// that is enlarged.
void ScreenOf(int width) {
    TolDisplay_UnlockSurface();
    TolDisplay_SetStartScreen(width, width * 3 / 4, false);
    TolDisplay_EnableRenderWarp800(false, "test");
    TolDisplay_CreateOffscreenSurface();
    TolDisplay_LockSurface();
}

TEST_F(ControlTest, TheTooltipIsBesideItsButtonAndKeptOnTheScreen) {
    struct Case {
        int x, y;        // the button's centre; its rectangle reaches 20 left and right, 10 up and down
        std::string tip; // 8 x 16 pixels a character
        int expectedX, expectedY;
    };
    const std::string wide(100, 'W'); // 800 pixels, wider than the screen
    // On an 800 x 600 screen the menus are drawn at 640 x 480 and enlarged: the tooltips are kept inside
    // those pixels just the same.
    for (const int screenWidth : {640, 800}) {
        SCOPED_TRACE(screenWidth);
        ScreenOf(screenWidth);
        for (const Case& c :
             {Case{620, 100, "ABCDEFGHIJ", 640 - 80 - 1, kUnder}, Case{10, 100, "ABCDEFGHIJ", 0, kUnder},
              Case{320, 100, wide, 640 - 800 - 1, kUnder}, Case{320, 450, "Tip", 308, 460 + kMnTooltipGap},
              Case{320, 452, "Tip", 308, 442 - kMnTooltipGap - 16 - 1},
              Case{600, 470, "ABCDEFGHIJ", 640 - 80 - 1, 460 - kMnTooltipGap - 16 - 1}}) {
            SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
            CMnSpriteButton b;
            Make(b);
            b.SetPos(c.x, c.y);
            b.FitToSprite();
            b.SetText(c.tip);
            Mouse(c.x, c.y);
            b.Draw();
            Ticks(11);
            Drawn();
            b.Draw();
            const Lines lines = Drawn();
            ASSERT_EQ(lines.size(), 7u);
            EXPECT_EQ(lines[5], "text " + std::to_string(c.expectedX) + " " + std::to_string(c.expectedY) +
                                    " " + c.tip);
        }
    }
    ScreenOf(640);
}

TEST_F(ControlTest, HiddenButtonsDrawNothing) {
    CMnSpriteButton b;
    Make(b);
    b.Hide();
    Mouse(100, 100);
    Ticks(20);
    b.Draw();
    EXPECT_TRUE(Drawn().empty());
}

TEST_F(ControlTest, AnAnimButtonWithFewFramesRestsOnFrameZero) {
    for (int count : {0, 1}) {
        CMnAnimButton b;
        Make(b);
        b.SetFrameCount(count);
        b.SetValue(1);
        for (int i = 0; i < 3; ++i) {
            Ticks(1);
            b.Draw();
            EXPECT_EQ(b.frame, 0) << count;
        }
    }
}

TEST_F(ControlTest, AnAnimButtonFollowsHoverPressAndLoop) {
    CMnAnimButton b;
    Make(b);
    b.SetFrameCount(4);
    // One frame per tick under the mouse with the button up.
    Mouse(100, 100);
    std::vector<int> frames;
    for (int i = 0; i < 5; ++i) {
        Ticks(1);
        b.Draw();
        frames.push_back(b.frame);
    }
    EXPECT_EQ(frames, (std::vector<int>{1, 2, 3, 0, 1}));
    // Without the new-frame flag: no step.
    TolClock_TickFlag = 0;
    b.Draw();
    EXPECT_EQ(b.frame, 1);
    // A press on it, dragged off while held: it goes on.
    Press();
    Ticks(1);
    b.Draw();
    EXPECT_TRUE(b.pressed);
    EXPECT_EQ(b.frame, 2);
    TolMouse_ClicFlag = 0;
    Mouse(10, 10);
    for (int expected : {3, 0, 1}) {
        Ticks(1);
        b.Draw();
        EXPECT_EQ(b.frame, expected);
    }
    // Released outside: frame 0 at the next draw.
    Release();
    Ticks(1);
    b.Draw();
    EXPECT_EQ(b.frame, 0);
    EXPECT_FALSE(b.pressed);
    // Released over it: it goes on as a hovered button.
    Mouse(100, 100);
    Press();
    Ticks(1);
    b.Draw();
    TolMouse_ClicFlag = 0;
    Release();
    Ticks(1);
    b.Draw();
    EXPECT_EQ(b.frame, 2);
    // Disabled: frame 0 under the mouse, unless it loops.
    b.Disable();
    Ticks(1);
    b.Draw();
    EXPECT_EQ(b.frame, 0);
    b.SetValue(1);
    EXPECT_TRUE(b.loop);
    Mouse(10, 10);
    Ticks(1);
    b.Draw();
    EXPECT_EQ(b.frame, 1);
    // Only the low byte of the value counts.
    b.SetValue(256);
    EXPECT_FALSE(b.loop);
}

TEST_F(ControlTest, TwoAnimButtonsStepTogetherOnOneFlag) {
    CMnAnimButton a;
    CMnAnimButton b;
    Make(a);
    Make(b);
    a.SetFrameCount(5);
    b.SetFrameCount(5);
    a.SetValue(1);
    b.SetValue(1);
    for (int i = 0; i < 3; ++i) {
        Ticks(1);
        a.Draw();
        b.Draw();
        TolClock_TickFlag = 0; // as the page does after drawing all
    }
    EXPECT_EQ(a.frame, 3);
    EXPECT_EQ(b.frame, 3);
}

TEST_F(ControlTest, AToggleBlinksWhileOnAndKeepsItsTooltipUp) {
    CMnToggleButton t;
    Make(t);
    Mouse(100, 100);
    Ticks(5);
    Press();
    EXPECT_EQ(t.Click(), 7);
    EXPECT_TRUE(t.on);
    EXPECT_EQ(t.toggleTick, TolClock_GetTickCount());
    TolMouse_ClicFlag = 0;
    Mouse(10, 10); // the label shows without the mouse
    const Lines label = Tooltip(88, kUnder, "Tip");
    const Lines sprite = {"sprite btn 0 100 100 0"};
    // Hidden for ticks 0-5 of the first period, shown for 6-10; the period restarts after 11.
    for (int elapsed = 0; elapsed <= 13; ++elapsed) {
        t.Draw();
        const bool shown = (elapsed > 5 && elapsed <= 11) || elapsed > 16;
        EXPECT_EQ(Drawn(), shown ? Concat(sprite, label) : label) << elapsed;
        Ticks(1);
    }
    // Disabled, as under a question over the page: it still blinks, ignores clicks, and its label goes,
    // so that nothing of it lies over the question.
    t.Disable();
    Mouse(100, 100);
    Press();
    EXPECT_EQ(t.Click(), 0);
    EXPECT_TRUE(t.on);
    for (int elapsed = 0; elapsed <= 11; ++elapsed) {
        t.Draw();
        const Lines lines = Drawn();
        EXPECT_TRUE(lines.empty() || lines == sprite) << elapsed;
        Ticks(1);
    }
    // Off again: steady sprite, and the tooltip back to hover rules.
    t.Enable();
    EXPECT_EQ(t.Click(), 7);
    EXPECT_FALSE(t.on);
    TolMouse_ClicFlag = 0;
    Mouse(10, 10);
    Ticks(1);
    t.Draw();
    EXPECT_EQ(Drawn(), sprite);
    Mouse(100, 100);
    t.Draw();
    EXPECT_EQ(Drawn(), sprite);
    Ticks(11);
    t.Draw();
    EXPECT_EQ(Drawn(), Concat(sprite, label));
}

TEST_F(ControlTest, AHoverButtonShowsSpriteOneUnderTheMouseWhenEnabled) {
    CMnHoverButton h;
    Make(h);
    struct Case {
        bool enabled, over;
        int sprite;
    };
    for (const Case& c :
         {Case{true, true, 1}, Case{true, false, 0}, Case{false, true, 0}, Case{false, false, 0}}) {
        h.enabled = c.enabled;
        Mouse(c.over ? 100 : 10, 100);
        Ticks(20);
        h.Draw();
        const Lines lines = Drawn();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0], "sprite btn " + std::to_string(c.sprite) + " 100 100 0");
        if (!c.enabled) {
            EXPECT_EQ(lines.size(), 1u); // no tooltip
        }
    }
}

TEST_F(ControlTest, ALabelToggleDrawsAndLabelsByItsState) {
    CMnLabelToggle l;
    Make(l, 9);
    l.SetTexts("Off", "On");
    l.SetState(false);
    Mouse(100, 100);
    l.Draw();
    Ticks(11);
    Drawn();
    l.Draw();
    EXPECT_EQ(Drawn(), Concat({"sprite btn 0 100 100 0"}, Tooltip(100 - 12, kUnder, "Off")));
    Press();
    EXPECT_EQ(l.Click(), 9);
    EXPECT_TRUE(l.state);
    l.Draw();
    EXPECT_EQ(Drawn(), Concat({"sprite btn 1 100 100 0"}, Tooltip(100 - 8, kUnder, "On")));
    l.Disable();
    EXPECT_EQ(l.Click(), 0);
    l.Draw();
    EXPECT_EQ(Drawn(), Lines{"sprite btn 1 100 100 0"});
}

TEST_F(ControlTest, TheCaptionIsShadowedWhateverTheFlags) {
    CMnControl c;
    c.SetText("Credits");
    c.SetPos(10, 20);
    c.Hide();
    c.Disable();
    c.DrawCaption(TolDisplay_GetSurface());
    EXPECT_EQ(Drawn(), Tooltip(10, 20, "Credits"));
}

} // namespace
