// A scene file described as text, one record a line, for the command velk_wam and the sample worlds.
//
// Words are separated by blanks; "-" stands for an empty text; a line starting with '#' is a comment.
// Numbers are decimal (floats with a '.'), tags and raw bytes hexadecimal.
//
//   version TEXT                      header "WAM  " and TEXT (default 2.08); first line only
//   lieu NAME ID
//   vue NAME ID F0 F1 F2              vue28 NAME ID F1 F2
//   destination VIDEO TARGET KEPT AIM TURNYAW TURNPITCH ARRIVALYAW ARRIVALPITCH
//   zclic TYPE ID NAME                zclic8 TYPE ID
//   point X Y Z
//   intended REASON...                the zone above leads where it does on purpose (a door to a view
//                                     this file lacks); nothing is written
//   bruitage SON P0 P1 P2
//   lien KEPT FROM TO SCENE
//   son ID NAME X Y Z SCALE LEVEL1 LEVEL2 COPIED KEPT0 KEPT1 CHANCE0 CHANCE1 CHANCE2 CHANCE3
//       WAV0 WAV1 WAV2 WAV3           son132 ... the same, then EXTRA0 EXTRA1
//   extra VALUE1 VALUE2 TEXT0 TEXT1 TEXT2 TEXT3      extra12 VALUE1 VALUE2   (values: 12 hex digits)
//   objet28 NAME PREFIX DEFID KIND    objet44 / objet60 NAME PREFIX DEFID OBJECTNAME KIND
//   animation32 STATE NUMBER VUE PREVIOUS KEPT PAUSE CLICK NEXT
//   animation40 ... the same, then START END
//   animation48 ... the same, then START END INITIAL ANIMATED
//   id_spf NAME
//   path INDEX FOLDER                 index 0 warp to 6 spf
//   chunk TAG BYTES                   any tag, the payload in hex ("-" for none)
//   chunk_declaring TAG SIZE BYTES    a chunk whose declared size is not its payload's
//   end
#pragma once

#include "tools/scene/wam_writer.h"

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace scene_tool {

// A record that names a place, a view or a way to one, with the line it was read from: what a world's
// builder checks against its other scene files.
struct DescribedRecord {
    int line = 0;
    std::variant<Lieu, Vue, Destination, Zclic, Lien> record;
};

struct DescriptionResult {
    bool ok = false;
    std::string bytes;                    // the scene file
    std::string error;                    // "line N: ..." when not ok
    std::vector<DescribedRecord> records; // in the file's order
};

DescriptionResult BuildFromDescription(std::string_view text);

} // namespace scene_tool
