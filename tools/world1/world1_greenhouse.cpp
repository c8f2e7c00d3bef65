// The dialogues of the greenhouse (view 93 of Jardin.wam): dialogue 20 runs over the greenhouse's video,
// its one reply shown as a subtitle from the video's third frame to its twenty-sixth; in dialogue 21 DS,
// who is seen with Mara's face and body, speaks on screen.
#include "tools/world1/world1.h"

namespace Velkgen::World1 {

std::string GreenhouseDialogues() {
    return "# The greenhouse's dialogues.\n"
           "perso DS\n"
           "  mesh Ma\n"
           "  focal 1 60\n"
           "end\n"
           "reply 20 1 Mara cinema from2 to26 | La serre garde les graines du printemps.\n"
           "reply 21 1 DS stand1 camera1 humeur1 | Je veille sur la serre du haut de la verrière.\n";
}

} // namespace Velkgen::World1
