// Message texts: the short remarks shown over the panorama, looked up by identifier in the language
// file "messages.txt", and the message screen (loop type 10) that shows one until a click or, for a
// timed message, for 30 ticks.
//
// The file is held whole with one byte beyond its size; every scan stops at the size. Texts are bytes of
// Windows-1252, as the font layer takes them.
#pragma once

#include <cstdint>
#include <vector>

inline constexpr const char* kTolMessageFile = "messages.txt";
inline constexpr const char* kTolMessageTag = "txt_messages";
// Longest text a lookup gives; its output holds this many bytes and a terminator.
inline constexpr int kTolMessageMaxText = 1024;
inline constexpr int kTolMessageMaxId = 255;
inline constexpr const char* kTolMessageUnknown = "Unknown message ID :";
// Ticks a timed message stays.
inline constexpr std::int32_t kTolMessageTicks = 30;

// Reads "messages.txt" of the language folder whole; false when it is missing.
bool TolMessage_ReadFile(std::vector<char>* text);

void TolMessage_MainInit();
void TolMessage_Free();
// The same lookups on a text given in memory (tests, fuzzing); the module keeps a copy.
void TolMessage_SetText(const char* text, std::size_t size);

// out holds at least kTolMessageMaxText + 1 bytes.
bool TolMessage_Get(const char* identifier, char* out);
void TolMessage_Show(const char* identifier, int wait);
void TolMessage_Display();
// The tick of loop type 10.
void TolMessage_continue();

// Where a text of that many bytes is split in two lines: the middle, moved back one byte when it falls
// inside a two-byte character.
int TolMessage_SplitPoint(const char* text, int length);
