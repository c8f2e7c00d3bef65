// The player's bag: up to 90 objects by their index in "#OBJETS#", each with its sprite in the world's
// object bank and the world it was taken in; the bar at the bottom of the screen from which the player
// picks the object to hold; the objects' display names from "messages.txt"; and BigObj_Gestion, the
// per-frame dispatcher of the pictures shown over the view (dowsing rod, close-up object, close-ups).
#pragma once

#include "engine/media/spr.h"

#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr int MAX_OBJ_SAC_TOTAL = 90;
inline constexpr std::uint8_t kObjSacEmpty = 99;
// Entries of the bar's displayed list.
inline constexpr int kInventaireMaxDisplayed = 30;

struct ObjSac {
    std::uint8_t sprite = kObjSacEmpty; // 99 marks an empty slot
    std::int32_t id = 0;
    std::int32_t world = 0; // MONDE when taken; world 6 stored as 2
};

// The slots and the count: what the save games keep.
extern ObjSac sacados[MAX_OBJ_SAC_TOTAL];
extern std::int32_t nbobjtotal;

void Inventaire_MainInit();
void Inventaire_FreeBank();
// The bank of the world's objects: the cursor and the object in hand come from it.
Velkgen::SprBankData* Inventaire_GetObjectBank();
// Replaces the object bank by the named one (a world change).
void Inventaire_LoadObjectBank(const char* name);
// Reads the display names of the "[ObjectNameList]" section of a messages text; each name must be an
// object of the definitions.
void Inventaire_ReadDisplayNames(const char* text, std::size_t size);
// The display text of an object (empty when it has none).
std::string Inventaire_GetDisplayName(std::int32_t id);

void Inventaire_PrendObj_id_nspr(std::int32_t id, std::int32_t sprite);
void PrendObj(const char* name);
void PrendObjEnMain_id(std::int32_t id);
void PrendObjEnMain(const char* name);
void Inventaire_SetObjEnMain_id(std::int32_t id);
void Inventaire_SetObjEnMain(const char* name);
// The object's former slot, or the count when it was not held.
int Inventaire_RemoveObj_id(std::int32_t id);
int Inventaire_RemoveObj(const char* name);
int Inventaire_RemoveObjEnMain_id(std::int32_t id);
bool Inventaire_HasObj_id(std::int32_t id);
bool Inventaire_HasObj(const char* name);
int Inventaire_FindObj_id(std::int32_t id);
void Inventaire_SetMondeObjet(int slot, std::int32_t world);
void Inventaire_SetMondeObjet_id(std::int32_t id, std::int32_t world);
bool Inventaire_IsObjetInMonde(int slot, std::int32_t world);
bool Inventaire_IsObjetInCurrentMonde(int slot);
int Inventaire_GetNbObj();
bool Inventaire_GetDebugLine(std::string* out, int slot);

// The per-frame bar, while the free cursor is on.
void Inventaire_Gestion();
// The bar's first visible object and the number of objects of the current world, after a refresh.
int Inventaire_GetFirstVisible();
int Inventaire_GetWorldCount();
// The slots the last frame drew, left to right.
int Inventaire_GetDisplayed(int* slots, int capacity);

// The dowsing rod, one record: the bar raises it and puts it away, BatonUp swings and draws it each frame,
// the save games keep its raised flag, frame, drawing height and step.
struct TolBaton {
    bool up = false;
    Velkgen::SprBankData* bank = nullptr; // "baton.spr" while raised
    std::int32_t frame = 0;               // the sprite shown
    std::int32_t step = 1;                // +1 or -1
    std::int32_t x = 0, y = 0;            // the drawing point, from the screen size each frame
};
TolBaton& Inventaire_Baton();
bool Inventaire_IsBatonUp();
void Inventaire_PutBatonDown();

// The save games' blocks: the 90 slots (12 bytes each: sprite, 3 bytes 0, id, world), the count, and
// the rod's raised flag (one byte; any non-zero byte reads as raised). A read sets the flag only; the
// rod's bank comes with Inventaire_RestoreBaton.
inline constexpr std::size_t kInventaireSlotsBlockSize = MAX_OBJ_SAC_TOTAL * 12;
inline constexpr std::size_t kInventaireCountBlockSize = 4;
inline constexpr std::size_t kInventaireBatonBlockSize = 1;
void Inventaire_WriteSlotsBlock(std::uint8_t* out);
void Inventaire_ReadSlotsBlock(const std::uint8_t* in);
void Inventaire_WriteCountBlock(std::uint8_t* out);
void Inventaire_ReadCountBlock(const std::uint8_t* in);
void Inventaire_WriteBatonBlock(std::uint8_t* out);
void Inventaire_ReadBatonBlock(const std::uint8_t* in);
// After a load: the rod's bank is loaded when the rod is raised and the bank is not.
void Inventaire_RestoreBaton();

void BigObj_Gestion();

// Back to the start (tests): slots empty, bank and names forgotten, bar and rod reset.
void Inventaire_Reset();
