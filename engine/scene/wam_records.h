// The records of a loaded scene file. The reader builds them in one zero-filled block and links them
// into lists in file order; the rest of the game reads them in place.
//
// Every name field is one byte longer than in the file, so that a name that fills its field in the file
// is still kept whole and terminated: names become paths, log lines and keys.
#pragma once

#include "engine/media/sound_source.h"

#include <cstdint>

// The lengths of the name fields in the file.
inline constexpr int kWamNameSize = 16;
inline constexpr int kWamLongNameSize = 32;
inline constexpr int kWamPrefixSize = 4;
inline constexpr int kWamPathSize = 260;
inline constexpr int kWamWavCount = 4;

// A list kept in file order: records are appended at the tail.
template <class T> struct wam_list {
    T* first;
    T* last;
};

// Appends the record (with any records it already leads) at the tail of the list.
template <class T> void wam_list_append(wam_list<T>& list, T* record) {
    T* tail = list.last != nullptr ? list.last : list.first;
    if (tail == nullptr) {
        list.first = record;
    } else {
        while (tail->next != nullptr)
            tail = tail->next;
        tail->next = record;
    }
    list.last = record;
}

struct point_zclic {
    float x, y, z;
    point_zclic* next;
};

struct zclic {
    std::int32_t type; // 1 a view of this scene, 2 a link, 3 and above a script zone; +88888 disabled
    std::int32_t id;
    char name[kWamLongNameSize + 1];
    wam_list<point_zclic> points;
    zclic* next;
};

struct id_spf {
    char name[kWamLongNameSize + 1]; // a character shown in the travel video
    id_spf* next;
};

struct destination {
    char video[kWamNameSize + 1]; // the travel video
    std::int32_t targetVueId;
    std::int32_t kept;
    std::int32_t aimFlag;
    float turnYaw, turnPitch;       // radians; above 998.0 means not chosen
    float arrivalYaw, arrivalPitch; // radians; above 998.0 means not chosen
    wam_list<id_spf> spfs;
    destination* next;
};

struct son;

struct bruitage {
    std::int32_t sonId;
    float p0, p1, p2;
    son* sound; // resolved when its view becomes current
    bruitage* next;
};

struct vue {
    char name[kWamNameSize + 1]; // the panorama file name
    std::int32_t id;
    std::int32_t further[3];
    wam_list<destination> destinations;
    wam_list<zclic> zones;
    wam_list<bruitage> bruitages;
    vue* next;
};

struct lien {
    std::int32_t kept;
    std::int32_t fromVueId;
    std::int32_t targetVueId;
    char scene[kWamNameSize + 1]; // the scene file it leads to
    lien* next;
};

struct lieu {
    char name[kWamNameSize + 1];
    std::int32_t id;
    wam_list<vue> vues;
    wam_list<lien> liens;
    lieu* next;
};

struct son {
    std::int32_t id;
    char name[kWamNameSize + 1];
    TolSoundSource placement; // where the sound plays from: the sound module's own type
    std::int32_t kept[2];
    std::uint8_t chance[kWamWavCount]; // percent chance of each wav; a first byte of 100 means the first
    char wav[kWamWavCount][kWamNameSize + 1]; // an empty name ends the list
    std::int32_t extra[2];                    // 0 in the 124-byte form
    son* next;
};

struct animation {
    std::int32_t state; // a letter in the low byte
    std::int32_t number;
    std::int32_t vueId;
    std::int32_t previousVueId;
    std::int32_t kept;
    std::int32_t pause;
    std::int32_t clickValue;
    char nextAnimation[kWamPrefixSize + 1]; // letter and optional number; empty for none
    std::int32_t startFrame;
    std::int32_t endValue; // 0 up to the last frame, -1 one pass
    std::int32_t initialState;
    std::int32_t animatedFlag;
    animation* next;
};

inline constexpr std::int32_t kObjetSpwCharacter = 1;
inline constexpr std::int32_t kObjetSpwObject = 2;
inline constexpr std::int32_t kObjetSpwZone = 3;

struct objet_spw {
    char name[kWamNameSize + 1];
    char prefix[kWamPrefixSize + 1]; // two characters begin its SPW file names
    std::int32_t defNameId;          // its index in the name definitions, set after loading
    char objectName[kWamLongNameSize + 1];
    std::int32_t kind; // kObjetSpwCharacter, kObjetSpwObject or kObjetSpwZone
    wam_list<animation> animations;
    objet_spw* next;
};

inline constexpr int kWamPathCount = 7;

struct wam_root {
    std::uint8_t extra1[6]; // the two values of the scene header block
    std::uint8_t extra2[6];
    wam_list<lieu> lieux;
    wam_list<objet_spw> objets;
    wam_list<son> sons;
    char paths[kWamPathCount][kWamPathSize + 1]; // the path overrides; never read here
};

// A zone whose type is this or more is disabled; the type less this is its kind.
inline constexpr std::int32_t kZclicDisabled = 88888;
