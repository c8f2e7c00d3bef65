// The sound layer of the first game: the sound devices, the primary buffer of one of them, and a table of
// secondary buffers addressed by small handles. Every sound of the game is a buffer of this layer.
//
// Results are 0 for success and 1 for failure (SysSnd_MainInit: 1 when a sound card is ready). Failures
// are fatal reports; the result only matters while a fatal report is already running.
#pragma once

#include "platform/audio.h"

#include <string_view>

using SoundHandle = int;

inline constexpr int kSysSndMaxDevices = 16;
inline constexpr int kSysSndMaxHandles = 256;

// Where the layer reports: the game's warning and fatal reporters unless others are set (null restores
// them).
using SysSnd_ReportFunction = void (*)(std::string_view text);
void SysSnd_SetReporters(SysSnd_ReportFunction warning, SysSnd_ReportFunction fatal);

int SysSnd_MainInit(platform::AudioWindow window);
int SysSnd_EnumSoundCard();
int SysSnd_InitSoundCard(int device, int rate, int bits, int channels);
int SysSnd_GetSoundBuffer(int device, int rate, int bytes, int bits, int channels, SoundHandle* handle,
                          SoundHandle fixedHandle);
int SysSnd_GetSoundBufferHandle(int index, SoundHandle* handle);
int SysSnd_FreeSoundBufferHandle(SoundHandle handle);
void SysSnd_ReleaseSoundBuffer(SoundHandle handle);
int SysSnd_LockSoundBuffer(SoundHandle handle, int offset, int length, void** pointer, int* lockedLength);
int SysSnd_UnlockSoundBuffer(SoundHandle handle);
int SysSnd_GetSoundPosition(SoundHandle handle, int* playCursor, int* writeCursor);
int SysSnd_SetSoundPosition(SoundHandle handle, int offset);
int SysSnd_SetSoundVolume(SoundHandle handle, int volume);
int SysSnd_SetSoundPan(SoundHandle handle, int pan);
int SysSnd_PlaySound(SoundHandle handle, int loop);
int SysSnd_StopSound(SoundHandle handle);
int SysSnd_GetSoundStatus(SoundHandle handle, int* status);
void SysSnd_End();
