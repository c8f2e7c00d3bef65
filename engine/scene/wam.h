// Scene (.wam) files: the reader that loads one file into one block of linked records, and the lookups
// over the loaded scene. One scene is loaded at a time; its records live until the next load.
//
// The file is a 32-byte text header followed by chunks: tag (uint32), size (uint32, the payload's
// length), payload; little-endian. The reader realigns on every chunk's declared size, so a chunk of an
// unexpected size never shifts the ones after it.
#pragma once

#include "engine/scene/wam_records.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

inline constexpr std::uint32_t kWamTagEnd = 0xDEC0DE01;
inline constexpr std::uint32_t kWamTagLieu = 0xDEC0DE02;
inline constexpr std::uint32_t kWamTagVue = 0xDEC0DE03;
inline constexpr std::uint32_t kWamTagDestination = 0xDEC0DE04;
inline constexpr std::uint32_t kWamTagZclic = 0xDEC0DE05;
inline constexpr std::uint32_t kWamTagBruitage = 0xDEC0DE06;
inline constexpr std::uint32_t kWamTagLien = 0xDEC0DE07;
inline constexpr std::uint32_t kWamTagSon = 0xDEC0DE0B;
inline constexpr std::uint32_t kWamTagExtra = 0xDEC0DE0C;
inline constexpr std::uint32_t kWamTagPointZclic = 0xDEC0DE0D;
inline constexpr std::uint32_t kWamTagObjetSpw = 0xDEC0DE0E;
inline constexpr std::uint32_t kWamTagAnimation = 0xDEC0DE0F;
inline constexpr std::uint32_t kWamTagIdSpf = 0xDEC0DE10;
// Folder overrides for warp, hnm, vue, snd, scenar, spw and spf files, in that order; skipped.
inline constexpr std::uint32_t kWamTagPathFirst = 0xDEC0DE11;
inline constexpr std::uint32_t kWamTagPathLast = 0xDEC0DE17;

inline constexpr int kWamHeaderSize = 32;
inline constexpr int kWamChunkHeaderSize = 8;
inline constexpr int kWamCodeVersion = 208;
inline constexpr const char* kWamBlockTag = "wam file";

// What differs between the games that read scene files: where reports go, whether the 28-byte vue
// form is read, whether the header's version is checked, the report of a wrong size total, and whether
// chunks of an unknown tag, bytes after the end chunk and a file that ends without it are reported (they
// are skipped either way).
struct WamReaderRules {
    void (*warn)(const char* text);
    bool shortVueForm;
    bool checkVersion;
    const char* badTotalText;
    bool reportStrayChunks = false;
    // Where the reports of stray chunks go when not to warn: a game whose warn stops the program still
    // names a stray chunk and reads on.
    void (*warnStray)(const char* text) = nullptr;
};

// The first game's rules: reports are warnings (TolDebug_Warning).
const WamReaderRules& wam_first_game_rules();

// The loaded scene's root; cleared before each load.
extern wam_root wam_Root;

// Reads the scene file at the path (a data name) in place of the loaded one. False when the file does
// not open, holds no record, or the block cannot be allocated; the loaded scene is then kept when
// sizing failed. Warnings (sizes, versions, a wrong total) do not make it fail.
bool wam_load_game(std::string_view path);
bool wam_load_game(std::string_view path, const WamReaderRules& rules);

// True when the scene file at the path holds a view of that id; the loaded scene is not touched and
// nothing is reported (a save's check asks before it changes the game).
bool wam_has_vue(std::string_view path, std::int32_t vueId);

// Frees the loaded scene's block and clears the root; nothing when none is loaded.
void wam_free_game();

// The first pass: the bytes the records of the file need; 0 when it does not open.
int wam_compute_size(std::string_view path);

// The version in the last loaded header (the number at byte 5 times 100, plus the number after the
// first '.'), and the version this reader is written for.
int wam_get_file_version();
int wam_get_code_version();

// Append the record at the tail of the parent's list. A null parent or record is reported and nothing
// is linked (wam_add_lieu and wam_add_objet_spw say nothing).
void wam_add_lieu(wam_root* root, lieu* record);
void wam_add_objet_spw(wam_root* root, objet_spw* record);
void wam_add_son(wam_root* root, son* record);
void wam_add_vue(lieu* parent, vue* record);
void wam_add_lien(lieu* parent, lien* record);
void wam_add_destination(vue* parent, destination* record);
void wam_add_zclic(vue* parent, zclic* record);
void wam_add_bruitage(vue* parent, bruitage* record);
void wam_add_id_spf(destination* parent, id_spf* record);
void wam_add_animation(objet_spw* parent, animation* record);

// The first view of the place with that id, or null. A null place is reported.
vue* wam_cherche_vue_id(lieu* place, std::int32_t vueId);

// The first exit toward targetVueId of any view numbered fromVueId in the loaded scene, or null.
destination* wam_cherche_destination(std::int32_t fromVueId, std::int32_t targetVueId);

// The animation of the object named by from's next-animation text (a letter, then an optional number,
// 1 when absent), or null.
animation* wam_cherche_animation(objet_spw* object, const animation* from);

// Writes the character prefix of the first object whose object name is exactly name, or an empty
// text. out holds size bytes.
void wam_cherche_prefixe_perso(char* out, std::size_t size, const char* name);

// Writes the SPW file name of an animation ("ABW1012000.SPW"), reporting any part of an unexpected
// length (with sceneFile, the scene file that holds the records, when given) and using it as it is;
// empty when either record is null. out holds size bytes; a longer name is cut.
void wam_build_spw_name(char* out, std::size_t size, const objet_spw* object, const animation* anim,
                        const char* sceneFile = nullptr);
