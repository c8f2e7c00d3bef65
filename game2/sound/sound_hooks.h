// The one sound player of the program, owned by its entry, and the game object's sound hooks that reach
// it.
#pragma once

class SoundPlayer;

// Makes the player the program's and fills the game's sound hooks with it; null empties them again.
void InstallSoundPlayer(SoundPlayer* player);
// The program's player; null before one is installed.
SoundPlayer* TheSoundPlayer();
