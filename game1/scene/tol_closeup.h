// Close-ups of inventory objects over the panoramic view: the forms on which the player's tries at the
// labyrinth are written, the fan with its solution, the engraved ring and the shaman balls, each of
// which animates when pointed at its own click zone, where a click starts the space travel. A click
// closes the close-up and gives the object in hand and the cursor back.
#pragma once

#include <cstdint>

// The cursor sprite of the interface bank while a close-up is open.
inline constexpr int kTolCloseUpCursor = 40;

bool TolCloseUp_IsOpen();
// True while a form, the fan or the ring is open: the camera then stays still.
bool TolCloseUp_IsShown();
void TolCloseUp_Open(std::int32_t object);
void TolCloseUp_Close();
void TolCloseUp_continue();
void TolCloseUp_Draw();

// The ball's frame and frame count (tests).
int TolCloseUp_GetBallFrame();
int TolCloseUp_GetBallFrameCount();
// Closed, banks freed (tests, shutdown).
void TolCloseUp_Reset();
