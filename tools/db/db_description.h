// A scene database described as text, for the command velk_db and the sample worlds.
//
// One statement a line, words separated by blanks; "-" stands for an empty text; '#' starts a comment
// line. Numbers are decimal (floats may have a '.'), colours and flags hexadecimal (0x optional). A record
// line opens a record; the lines after it, up to the next record line, fill it. Records are written in
// their sections (texts, meshes, nodes, materials, animations, cameras, lights, legacy) in the order they
// are described; a key given twice is written twice. A record's name is its key unless set.
//
//   file VERSION [RESERVED]          first statement when given; default 11 0
//   strings terminated | empty-as-zero | unterminated
//   discarded N                      items in every array the reader drops
//   text KEY VALUE                   VALUE is the rest of the line
//   legacy KEY [VALUE...]
//
//   material KEY [RV]                record version default 4
//     texture FILE   second TEXT   texts T4 T5 T6 T7   colours C1 C2 C3 C4   value1 F
//     transparency F   flags HEX   factor F
//   mesh KEY [RV]                    record version default 8; versions 1-5 store the face normals
//     box SX SY SZ MATERIAL | quad W H MATERIAL | sphere R RINGS SEGMENTS MATERIAL | head R MATERIAL
//     second TEXT   colour HEX       (every corner)
//     colour_from x|y|z LEVEL HEX    corners whose position is at least LEVEL on that axis
//     move X Y Z                     moves the positions (the planes and bounding volume follow)
//   node KEY [RV]                    record version default 10
//     uses MESH   parent NAME   second TEXT   rotation X Y Z W   position X Y Z   scale F   flag HEX
//   animation KEY [RV]               record version default 11; 1-8 pad the spline keys
//     second TEXT   frames N   note T TEXT
//     spline_rotation T X Y Z W      spline_scale T X Y Z      spline_position T X Y Z
//     rotation T X Y Z W             scale T X Y Z             position T X Y Z
//     vertex NAME T MESH             the positions of a mesh described before
//     mouth_targets FACE MESH [T]    the 35 mouth targets named after the face node FACE
//   camera KEY                       field of view 1.3264503, near 1, far 32000 unless set
//     second TEXT   rotation X Y Z W   position X Y Z   fov F   near F   far F   value HEX
//   light KEY
//     second TEXT   rotation X Y Z W   position X Y Z   colours C1 C2 C3   range F
//     attenuation A1 A2   cone F   intensity F   flags HEX
//
// Every record statement also takes "name TEXT". Textures are only named here; tools/tga makes them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Velkgen::Tools {

struct DbDescriptionResult {
    bool ok = false;
    std::vector<std::uint8_t> bytes; // the .db file
    std::string error;               // "line N: ..." when not ok
};

DbDescriptionResult BuildDbFromDescription(std::string_view text);

} // namespace Velkgen::Tools
