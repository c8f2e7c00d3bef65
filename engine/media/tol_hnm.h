// The first game's video player. Videos carry no sound of their own: the sound module loads the one that
// goes with a video on voice 2 and raises the play-at-next-video flag, and the player hands the music
// back to its full volume once the view shows again.
#pragma once

// The music is to come back to 100 % once the game shows its view again (set when a video closes
// outside a dialogue).
extern bool TolHnm_restoreMusic;
// A sound has been loaded on voice 2 to start with the next video.
extern bool TolHnm_voice2Pending;

// Clears the music-restore flag (a new music starts).
void TolHnm_ClearMusicRestore();
// When the music-restore flag is set: clears it, fades the music to 100 % and returns true.
bool TolHnm_RestoreMusicVolume();
