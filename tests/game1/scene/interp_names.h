// The name definitions of the interpreter's tests, fuzz target and benchmarks: every engine variable
// and command keyword, a few characters, objects, subjects and zones, and plain variables A to D.
#pragma once

#include <string>

namespace interp_testing {

// The text with every '\n' made a CR LF line end, as the scripts are written.
inline std::string Crlf(const std::string& text) {
    // Gives "A\r\nB" for "A\nB", so the result is longer by one character for each line. The input
    // must have bare '\n' ends: a text that already has CR LF would come out with two carriage
    // returns. An empty text stays empty.
    std::string out;
    for (char c : text) {
        // Adds just the carriage return; the '\n' itself follows through the append below, like
        // any other character. Doing both here would double the line end.
        if (c == '\n')
            out += '\r';
        // Runs for every character, so a text without a line end comes back unchanged.
        out += c;
    }
    return out;
}

// The order within a section matters, because a name's number is its place there, counted from 0.
// Under #PERSONNAGES# that makes Ash 0 and CHAC 8, and the frame tests hold such numbers as
// constants, so a new character is best added at the end. Ash also has to stay first for the test
// of an unknown character, which falls back to number 0. A variable that a test reads by name
// needs its line under #VARIABLES#. The long name near the end is exactly 31 characters. The lines
// end in a bare '\n', and the fixture passes the text through Crlf when writing defnames.con.
inline const char* kInterpTestNames = "// names of the interpreter's tests\n"
                                      "#PERSONNAGES#\n"
                                      "Ash\n"
                                      "Brume\n"
                                      "DEMON_RAT\n"
                                      "DEMON_DOGUE\n"
                                      "DEMON_COCHON\n"
                                      "DEMON_LAPIN\n"
                                      "DEMON_CHEVRE\n"
                                      "DEMON_CHEVAL\n"
                                      "CHAC\n"
                                      "#OBJETS#\n"
                                      "Cle, 4\n"
                                      "Lampe, 7\n"
                                      "CHEVAL, 9\n"
                                      "#SUJETS#\n"
                                      "Pont, 11\n"
                                      "Tour, 12\n"
                                      "#VARIABLES#\n"
                                      "VUE\n"
                                      "LASTVUE\n"
                                      "ARRIVEEVUE\n"
                                      "DEPARTVUE\n"
                                      "ABORTDEPART\n"
                                      "NEXTVUE\n"
                                      "NextWarpInvalide\n"
                                      "CHAPTER\n"
                                      "MONDE\n"
                                      "CLICPERSO\n"
                                      "CLICZONE\n"
                                      "CLICOBJET\n"
                                      "OBJETENMAIN\n"
                                      "SUJET\n"
                                      "DEPOSEOBJ\n"
                                      "SACADOS\n"
                                      "FLAG\n"
                                      "NUMFRAMEOBJET\n"
                                      "NUMFRAMEPERSO\n"
                                      "FRAMECHEVAL\n"
                                      "LIMITEANGLEWARPX\n"
                                      "LIMITEANGLEWARPY\n"
                                      "ANGLEWARPX\n"
                                      "ANGLEWARPY\n"
                                      "RANDOM\n"
                                      "TIME1\n"
                                      "TIME2\n"
                                      "TESTTIME1\n"
                                      "TESTTIME2\n"
                                      "TestSpecialEvent\n"
                                      "SpecialEventDone\n"
                                      "Objetenmain_NextWarp\n"
                                      "EXIT\n"
                                      "CHANGEWAM\n"
                                      "AngleWarpXNow\n"
                                      "AngleWarpYNow\n"
                                      "ZoomStart\n"
                                      "ZoomPsychoStart\n"
                                      "DisableZoneClicNWNZ\n"
                                      "EnableZoneClicNWNZ\n"
                                      "DisableZoneClicNWNameZ\n"
                                      "EnableZoneClicNWNameZ\n"
                                      "STARTMUSIK\n"
                                      "STOPMUSIK\n"
                                      "CHANGECD\n"
                                      "CINEMA\n"
                                      "DIAL\n"
                                      "CREDITS\n"
                                      "DISABLE\n"
                                      "LOADANIM\n"
                                      "HIDEGUEST\n"
                                      "SHOWGUEST\n"
                                      "ADDGUEST\n"
                                      "SUBGUEST\n"
                                      "INCPERSO\n"
                                      "STOPSOUND\n"
                                      "NewSound\n"
                                      "A\n"
                                      "B\n"
                                      "C\n"
                                      "D\n"
                                      "NAME_OF_THIRTY_ONE_CHARACTERS_X\n"
                                      "#ZONES_CLIC#\n"
                                      "Porte\n"
                                      "Fenetre\n"
                                      "#END_OF_FILE#\n";

} // namespace interp_testing
