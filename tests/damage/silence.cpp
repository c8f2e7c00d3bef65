// What a format cannot see: damage that leaves a file that still reads as data of its kind. A case of
// these rows whose run differs from the undamaged one is allowed when the program says nothing new at
// all (a reader that saw something names the file); every other silent difference fails the sweep. The
// list of what is not told in docs/damage.md is made from this table (the test damage.untold_list checks that
// it is).
#include "tests/damage/sweep.h"

#include <cstring>

namespace damage_sweep {

// Holds the table of differences a run may show without a word from the program, and the two
// functions that use it. SilenceFor searches the table for one kind of file and one damage and
// hands back a pointer to the row, while UntoldList turns each row into a line of Markdown. Both
// go through AllowedSilence, so the allowance a case gets and the text a reader sees come from the
// same rows and cannot drift apart. A new allowance is therefore one new row here, and it changes
// the printed list as well as the lookup.
const std::vector<Silence>& AllowedSilence() {
    static const std::vector<Silence> rows = {
        {"config/velkgen/tolvaren2/settings.conf", Damage::Cut,
         "the first game's settings file: cut inside its list of drives where what is left names folders "
         "that are there (a drive's folder, or the folder that holds them), it is a shorter list of drives, "
         "which a player may write (a folder that is not there is told, and the game stops)"},
        {"config/velkgen/nelom/settings.conf", Damage::Cut,
         "the second game's settings file: cut inside its drive where what is left names a folder that is "
         "there (one that holds the disc's folder), it is another drive, which a player may write (a folder "
         "that is not there is told, and the game stops)"},
        {"disc*/datas_t2/warp/*.hnm", Damage::FlippedBits,
         "the first game's panoramas: a flipped bit in their packed pixels still unpacks, into other "
         "colours"},
        {"disc*/datas_t2/warp/*.hnm", Damage::Swapped,
         "the first game's panoramas: another view's panorama in its place is six faces of 512 x 512, and "
         "nothing in a panorama says which view it shows"},
        {"disc*/datas_t2/hnm/*.hnm", Damage::FlippedBits,
         "the first game's videos: a flipped bit in their packed pixels still unpacks, into other colours"},
        {"disc*/datas_t2/hnm/*.hnm", Damage::Swapped,
         "the first game's videos: another video in its place is a video of 640 x 480, and nothing in a "
         "video says which it is"},
        {"disc*/datas_t2/hnm/dial/*", Damage::Swapped,
         "the first game's talking bodies' videos: another body's video in its place is a video of 640 x 480 "
         "with its mask, and nothing in it says whose body it shows"},
        {"disc*/datas_t2/apc/**.apc", Damage::FlippedBits,
         "the first game's sounds: every ADPCM code is a sound, so flipped bits play as noise"},
        {"disc*/datas_t2/apc/**.apc", Damage::Swapped,
         "the first game's sounds: another sound in its place is a sound, and nothing in a sound says which "
         "it is"},
        {"disc*/datas_t2/apc/music/*.apc", Damage::Swapped,
         "the first game's music: another music in its place is a music, and nothing in it says which it is "
         "(told when the marks beside it disagree)"},
        {"disc*/datas_t2/warp/*.tga", Damage::FlippedBits,
         "the first game's TGA panorama faces: their pixels are stored as they are, and any value is a "
         "colour"},
        {"disc*/datas_t2/apc/dial/**", Damage::FlippedBits,
         "the first game's voices: every ADPCM code is a sound, so flipped bits play as noise"},
        {"disc*/datas_t2/apc/dial/**", Damage::Swapped,
         "the first game's voices: another voice in its place is a voice, and nothing in a voice says which "
         "line it speaks"},
        {"disc*/datas_t2/hnm/dial/*", Damage::FlippedBits,
         "the first game's talking bodies' videos: a flipped bit in their packed pixels still unpacks"},
        {"disc*/datas_t2/apc/music/*.apc", Damage::FlippedBits,
         "the first game's music: every ADPCM code is a sound, so flipped bits play as noise"},
        {"disc*/datas_t2/apc/music/*.apc", Damage::HeaderPlusOne,
         "the first game's music: one more in the sample rate is another rate a music may have (told when "
         "its marks hold the rate), and one more sample of a mono music may lie in its last byte's unused "
         "half"},
        {"install/spr/menu/*.tga", Damage::FlippedBits,
         "the first game's menu pictures: their pixels are stored as they are, and any value is a colour"},
        {"disc*/datas_t2/3d/dial/**", Damage::FlippedBits,
         "the first game's talking head's textures: their pixels are stored as they are, and any value is a "
         "colour"},
        {"install/spr/menu/*.spr", Damage::FlippedBits,
         "the first game's menu banks: a flipped bit in a sprite's pixels is another colour"},
        {"install/spr/**.spr", Damage::FlippedBits,
         "the first game's sprite banks: a flipped bit in a sprite's pixels is another colour"},
        {"disc*/datas_t2/spw/**", Damage::FlippedBits,
         "the first game's view animations: a flipped bit in a frame's pixels is another colour"},
        {"disc*/datas_t2/spw/**", Damage::Swapped,
         "the first game's view animations: another animation in its place is frames on the faces, and "
         "nothing in an animation says which object it shows"},
        {"disc*/datas_t2/3d/**.db", Damage::FlippedBits,
         "the first game's 3D databases: a flipped bit in a coordinate, a colour or an animation key is "
         "another "
         "value of its kind"},
        {"disc*/datas_t2/3d/**.db", Damage::Swapped,
         "the first game's 3D databases: another database in its place holds meshes, materials and "
         "animations of their kinds, and nothing in a database says which model it is (a map it names that "
         "the folder lacks is told, with the database)"},
        {"disc*/datas_t2/3d/**", Damage::FlippedBits,
         "the first game's textures, depth images and canoe river: a flipped bit in a pixel, a depth or a "
         "digit is another value of its kind (one that breaks the river's text is told)"},
        {"disc*/datas_t2/3d/**", Damage::Swapped,
         "the first game's textures: another picture in its place is a texture, which may be of any size"},
        {"install/wam/*.wam", Damage::FlippedBits,
         "the first game's scene files: a flipped bit in a zone's point, a number or a letter of a name is "
         "another "
         "value of its kind"},
        {"install/wam/*.wam", Damage::Swapped,
         "the first game's scene files: another scene in its place is a scene, and nothing in a scene file "
         "says which file it is (a view it lacks that a link, a save or the chapter asks for is told)"},
        {"install/scenar/chapi*.con", Damage::FlippedBits,
         "the first game's chapters: a flipped bit in a number, an operator or a comment is another value, "
         "another test or another comment, each of which a chapter may hold (a changed keyword, parenthesis, "
         "line end or name is told)"},
        {"install/scenar/chapi*.con", Damage::CutAtLineEnd,
         "the first game's chapters: cut between two whole groups, they hold fewer groups, as a shorter "
         "chapter may (a cut that leaves an init section without its end, a condition without its commands "
         "or no script at all is told)"},
        {"install/scenar/chapi*.con", Damage::Swapped,
         "the first game's chapters: another chapter in its place reads as a chapter, and nothing in a "
         "chapter says which number it is"},
        {"install/save/*.sav", Damage::FlippedBits,
         "the first game's saves: a flipped bit in a saved value is another value, and a save holds no "
         "checksum (a flip that breaks its container or its size is told)"},
        {"install/save/*.sav", Damage::Missing,
         "the first game's saves: a save that is not there is a slot never saved in; the player page lists "
         "the saves it finds, and without any a new game starts"},
        {"install/spr/menu/*.spr", Damage::Swapped,
         "the first game's menu banks: another bank in its place is a bank of sprites, and nothing in a bank "
         "says which control it draws"},
        {"install/spr/**.spr", Damage::Swapped,
         "the first game's sprite banks: another bank in its place is a bank of sprites, and nothing in a "
         "bank says what it draws"},
        {"install/loc/credits.txt", Damage::FlippedBits,
         "the first game's credits: a flipped bit in a line of a page is another letter"},
        {"install/loc/credits.txt", Damage::Cut,
         "the first game's credits: cut between two pages, they hold fewer pages, as shorter credits may"},
        {"install/loc/credits.txt", Damage::CutAtLineEnd,
         "the first game's credits: cut between two pages, they hold fewer pages, as shorter credits may"},
        {"disc*/datas_t2/spf/*.spr", Damage::Swapped,
         "the first game's characters' move banks: another move's bank in its place is frames of a "
         "character drawn along a move, and nothing in a bank says which move it draws"},
        {"install/loc/font.txt", Damage::FlippedBits,
         "the first game's font list: a flipped bit in a height, a partition code, a typeface or a comment "
         "is another size, another break character, a face looked up in vain (the file's own face is "
         "taken) or another comment (a changed NameID, file name or block mark is told)"},
        {"install/loc/*.ttf", Damage::FlippedBits,
         "the first game's fonts: a flipped bit in a glyph's outline or in a table FreeType does not check "
         "is another shape (a font FreeType refuses is told, with the font list's block)"},
        {"install/loc/*.ttf", Damage::Swapped,
         "the first game's fonts: another font in its place is a font, and the typeface the list names is "
         "looked for among the installed faces, the file's own face taken when none has it"},
        {"world/disc/data/**.spw", Damage::FlippedBits,
         "the second game's animation banks: a flipped bit in a frame's pixels is another colour"},
        {"world/disc/data/warp/*.jpg", Damage::FlippedBits,
         "the second game's JPEG faces: a flipped bit in the coded pixels still decodes, into other colours"},
        {"world/disc/data/warp/*.tga", Damage::FlippedBits,
         "the second game's TGA faces: their pixels are stored as they are, and any value is a colour"},
        {"world/disc/data/warp/*.jp6", Damage::FlippedBits,
         "the second game's six-JPEG panoramas: a flipped bit in the coded pixels still decodes"},
        {"world/disc/data/warp/**", Damage::FlippedBits,
         "the second game's panorama files: a flipped bit in their coded pixels still decodes"},
        {"world/disc/data/music/**", Damage::FlippedBits,
         "the second game's music: every ADPCM code is a sound, so flipped bits play as noise"},
        {"world/disc/data/sound/**", Damage::FlippedBits,
         "the second game's sounds: every ADPCM code is a sound, so flipped bits play as noise"},
        {"world/disc/data/dialog/**", Damage::FlippedBits,
         "the second game's voices: every ADPCM code or sample value is a sound, so flipped bits play as "
         "noise, and the speaker's mouth follows it"},
        {"world/disc/data/doczone/*.jpg", Damage::FlippedBits,
         "the second game's encyclopaedia pictures: a flipped bit in the coded pixels still decodes"},
        {"world/disc/data/fmv/**", Damage::FlippedBits,
         "the second game's movies: flipped bits in their coded pixels and sound still decode"},
        {"game/data/spr/*.jpg", Damage::FlippedBits,
         "the second game's menu pictures: a flipped bit in the coded pixels still decodes"},
        {"game/data/spr/*.spr", Damage::FlippedBits,
         "the second game's interface banks: a flipped bit in a sprite's pixels is another colour"},
        {"game/data/special/**.spr", Damage::FlippedBits,
         "the second game's puzzle banks: a flipped bit in a sprite's pixels is another colour"},
        {"game/data/special/*/sound/**", Damage::FlippedBits,
         "the second game's puzzle sounds: every sample value is a sound, so flipped bits play as noise"},
        {"game/data/font/**", Damage::FlippedBits,
         "the second game's fonts: a flipped bit in a glyph's pixels is another shade"},
        {"game/data/font/**", Damage::HeaderPlusOne,
         "the second game's fonts: a line height or widest glyph one greater still holds every glyph, and "
         "only sets lines a pixel further apart (0 is told)"},
        {"game/data/game/*.cr*", Damage::FlippedBits,
         "the second game's credits: a flipped bit in a line or a name is another letter (a byte no text "
         "holds is told)"},
        {"game/data/game/*.msg", Damage::FlippedBits,
         "the second game's message texts: a flipped bit in a message is another letter (a byte no text "
         "holds, or an entry's number, is told)"},
        {"game/data/game/*.min", Damage::FlippedBits,
         "the second game's collected texts: a flipped bit in a text is another letter (a byte no text "
         "holds, or an entry's number, is told)"},
        {"game/data/game/*.leg", Damage::FlippedBits,
         "the second game's legends: a flipped bit in a legend is another letter, and one in a section's "
         "name is a name no zone or animation bears, which leaves one without a legend as many are (a byte "
         "no text holds is told)"},
        {"game/data/game/*.cr*", Damage::Cut,
         "the second game's credits: the lines or names past the cut are ones a shorter file would lack, and "
         "its last line may end without a line end"},
        {"game/data/game/*.cr*", Damage::CutAtLineEnd,
         "the second game's credits: the lines or names past the cut are ones a shorter file would lack"},
        {"game/data/game/*.amb", Damage::Cut,
         "the second game's ambience table: the views past the cut are views the table leaves without an "
         "ambience, as it may"},
        {"game/data/game/*.amb", Damage::CutAtLineEnd,
         "the second game's ambience table: the views past the cut are views the table leaves without an "
         "ambience, as it may"},
        {"game/data/game/*.mus", Damage::FlippedBits,
         "the second game's music list: a flipped bit in a heading is a scene the list leaves without music, "
         "as it may"},
        {"game/data/game/*.mus", Damage::Cut,
         "the second game's music list: the scenes past the cut are scenes the list leaves without music, "
         "as it may"},
        {"game/data/game/*.mus", Damage::CutAtLineEnd,
         "the second game's music list: the scenes past the cut are scenes the list leaves without music, "
         "as it may"},
        {"game/data/game/*.amb", Damage::FlippedBits,
         "the second game's ambience table: a flipped bit in a heading is a view the table leaves without an "
         "ambience, as it may (a changed file name is told as a missing sound)"},
        {"game/data/game/*.wa2", Damage::Swapped,
         "the second game's scene files: another scene file that holds the view asked for is read as that "
         "scene, as nothing in a scene file names the scene it stands for (one without the view is told)"},
        {"game/data/game/*.scp", Damage::Swapped,
         "the second game's scripts: another script in its place runs as that script, as a script is "
         "commands and labels of one language and nothing in it names the file it stands for"},
        {"game/data/savegame/**", Damage::FlippedBits,
         "the second game's saves: a flipped bit in a saved value (a variable, an angle, a time) is another "
         "value of its kind, as a save holds no check of its values (a length past the file, or a scene or "
         "view "
         "the install lacks, is told)"},
        {"game/data/savegame/**", Damage::Missing,
         "the second game's saves: a missing save is a game not saved, which the saved-games page does not "
         "list and the main menu does not continue"},
        {"game/data/spr/*.spr", Damage::Swapped,
         "the second game's interface banks: another bank of as many sprites or more in its place draws its "
         "own sprites, as nothing in a bank names the one it stands for (a bank of fewer is told)"},
        {"game/data/special/**.spr", Damage::Swapped,
         "the second game's puzzle banks: another bank of as many sprites or more in its place draws its "
         "own sprites, as nothing in a bank names the one it stands for (a bank of fewer is told)"},
        {"game/data/special/*/sound/**", Damage::Swapped,
         "the second game's puzzle sounds: another sound in its place plays as that sound, as nothing in a "
         "sound names the one it stands for"},
        {"world/disc/data/warp/*.tga", Damage::Swapped,
         "the second game's TGA faces: another face of the view's size in its place is drawn as that face "
         "(one of another size is told)"},
        {"world/disc/data/warp/*.jpg", Damage::Swapped,
         "the second game's JPEG faces: another face of the view's size in its place is drawn as that face "
         "(one of another size is told)"},
        {"world/disc/data/warp/*.jp6", Damage::Swapped,
         "the second game's six-JPEG panoramas: another one in its place is drawn as that view, as a view "
         "takes faces of any size and nothing in the file names the view it stands for"},
        {"world/disc/data/warp/**", Damage::Swapped,
         "the second game's panorama files: another one in its place is drawn as that view, as nothing in "
         "the "
         "file names the view it stands for"},
        {"world/disc/data/fmv/*.lst", Damage::CutAtLineEnd,
         "the second game's movie lists: the movies past the cut are ones a shorter list would not name (a "
         "cut inside a name is told)"},
        {"world/disc/data/fmv/*.lst", Damage::Swapped,
         "the second game's movie lists: another list in its place plays the movies it names"},
        {"world/disc/data/fmv/**", Damage::Swapped,
         "the second game's movies: another movie in its place plays as that movie, as a movie's window "
         "takes any size and nothing in a movie names the one it stands for"},
        {"world/disc/data/music/**", Damage::Swapped,
         "the second game's music: another music in its place plays as that music"},
        {"world/disc/data/music/**", Damage::HeaderPlusOne,
         "the second game's music: a sample rate one higher is a rate too, which plays a little faster (a "
         "sample count one higher is told as cut short)"},
        {"world/disc/data/sound/**", Damage::Swapped,
         "the second game's sounds: another sound in its place plays as that sound"},
        {"world/disc/data/sound/**", Damage::HeaderPlusOne,
         "the second game's sounds: a sample rate one higher is a rate too, which plays a little faster (a "
         "sample count one higher is told as cut short)"},
        {"world/disc/data/dialog/**", Damage::Swapped,
         "the second game's voices: another voice in its place plays as that voice, and the speaker's mouth "
         "follows it"},
        {"world/disc/data/dialog/**", Damage::HeaderPlusOne,
         "the second game's voices: a sample rate one higher is a rate too, which plays a little faster (a "
         "sample count one higher is told as cut short)"},
        {"world/disc/data/doczone/*.jpg", Damage::Swapped,
         "the second game's encyclopaedia pictures: a page gives a picture's place and not its size, so "
         "another picture in its place is drawn as that picture"},
        {"world/disc/data/doczone/*.jpg", Damage::HeaderPlusOne,
         "the second game's encyclopaedia pictures: a width or height one greater that the coded blocks "
         "still cover decodes, its last column or row from the blocks' padding (one past the blocks is "
         "told)"},
        {"world/disc/data/**.spw", Damage::Swapped,
         "the second game's animation banks: another bank in its place plays as that animation, as a scene "
         "file gives an animation neither a frame count nor a size"},
        {"world/disc/data/**.spz", Damage::FlippedBits,
         "the second game's packed animation banks: a flipped bit in a packed byte or a copy's distance "
         "unpacks to another colour or to bytes from another place of the frames (one that breaks the "
         "stream, its size or the bank's table is told)"},
        {"world/disc/data/**.spz", Damage::Swapped,
         "the second game's packed animation banks: another bank in its place plays as that animation, as a "
         "scene file gives an animation neither a frame count nor a size"},
    };
    // This is a reference to the one table, the same on each call, and not a copy. Were the
    // function to return the vector by value, the pointer SilenceFor gives back would point into a
    // copy that is gone by the time its caller reads it. The rows' own pointers are to string
    // literals, which also last as long as the program. The table is const, so a caller cannot add
    // or drop a row for one run and so change the answer for the next.
    return rows;
}

const Silence* SilenceFor(const FileKind& kind, Damage damage) {
    for (const Silence& row : AllowedSilence())
        if (row.damage == damage && std::strcmp(row.pattern, kind.pattern) == 0)
            return &row;
    // No row means no allowance, so a caller must test for nullptr before it reads a reason. Some
    // damages end here for whatever kind is asked about, as no row names them: Random, ZeroFilled,
    // Empty, Pipe, Huge, Folder, HeaderZero and HeaderLargest. HeaderPlusOne does have rows, for
    // music, sounds, voices, fonts and the encyclopaedia pictures, where a field one greater can
    // still be a value such a file may hold.
    return nullptr;
}

// Builds the list as one outer Markdown item with an inner item for each row, in the table's
// order. Its text thus depends on the order of the rows, on the wording of each reason and on what
// DamageName returns, and a change to one of these changes the list that docs/damage.md has to
// agree with. Patterns are not printed, so a reason has to say in words which files it is about.
// Rows are not merged: the first game's credits have the same reason for Cut and for CutAtLineEnd,
// and give two lines that differ in the damage's name alone.
std::string UntoldList() {
    // The outer item ends with its own line end, so that the first row starts on a new line. Its
    // text begins two characters in, after the dash and the space, and the rows below are indented
    // by those two spaces, which is what makes Markdown nest them under it. With an empty table
    // this line would be the whole list.
    std::string list =
        "- Damage that leaves a file readable as its kind is not told, as no reader can see it:\n";
    // The first piece is made a std::string because DamageName and the reason are char pointers,
    // and C++ cannot add two of those with +. The comma after the name, the full stop and the line
    // end are added here, so a reason that brought its own stop would be printed with two. Each
    // row becomes a single line however long it is, since the pieces a reason is split into above
    // are joined by the compiler with no break between them. A piece that lacks the space at its
    // end would therefore run two words together in the list.
    for (const Silence& row : AllowedSilence())
        list += std::string("  - ") + DamageName(row.damage) + ", " + row.reason + ".\n";
    // The text ends with the line end of its last item, which counts when it is compared with a
    // document or put into one. It is built afresh on each call and belongs to the caller, unlike
    // the table, which is shared.
    return list;
}

} // namespace damage_sweep
