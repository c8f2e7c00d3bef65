// Saved state of the dialogue glue: the dialogue-running flag and the subject lists of the 256
// characters, written and read as the save file's blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

inline constexpr std::size_t kTolDialRunningBlockSize = 1;
inline constexpr std::size_t kTolDialSujetRecordSize = 196;
inline constexpr std::size_t kTolDialSujetListBlockSize = 256 * kTolDialSujetRecordSize;

// The dialogue-running flag as one byte: 1 running, 0 not; reading takes any non-zero byte as true.
void TolDial_WriteRunningBlock(std::span<std::uint8_t, kTolDialRunningBlockSize> out);
void TolDial_ReadRunningBlock(std::span<const std::uint8_t, kTolDialRunningBlockSize> in);

// `SujetList` as 256 records of 196 little-endian bytes (count, then 16 x {number, id, enabled,
// 3 padding bytes written 0}). The caller has checked every count is 0-16 before reading.
void TolDial_WriteSujetListBlock(std::span<std::uint8_t, kTolDialSujetListBlockSize> out);
void TolDial_ReadSujetListBlock(std::span<const std::uint8_t, kTolDialSujetListBlockSize> in);
