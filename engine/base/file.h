// The first game's file layer: a thin layer over the system's files that logs every open, reports
// failures and counts the files left open (shown by debug_check_all).
//
// Paths are the games' data names (see paths.h): backslashes, any case, "d:\" for a data disc.
#pragma once

#include "platform/file.h"

#include <cstdint>
#include <string_view>

struct TolFileObject;
// An open file; null means no file.
using TolFileHandle = TolFileObject*;

inline constexpr int kTolFileRead = 0;   // an existing file
inline constexpr int kTolFileWrite = 1;  // created or truncated
inline constexpr int kTolFileAppend = 2; // an existing file, written at its end

// Opens the file in mode 0, 1 or 2 and logs "TOL OPEN R (path) = handle" (or "TOL OPEN W" for the
// other modes). A file that does not open gives null and a logged system error; any other mode gives
// null. The path is a data name; with FileNames::DataOrAbsolute one that starts with '/' may also be a
// path from the system's root (a data-disc folder the player named).
TolFileHandle TolFile_Open(std::string_view path, int mode,
                           platform::FileNames names = platform::FileNames::Data);

// The path the file was opened with ("" for null), and its position (-1 for null or when the system
// cannot tell): what a reader's report names.
const char* TolFile_GetName(TolFileHandle file);
std::int64_t TolFile_Tell(TolFileHandle file);

// Reads up to count bytes; returns how many were read. A null handle or buffer, or a count of 0, is a
// fatal report; a system failure is logged.
std::uint32_t TolFile_Read(TolFileHandle file, void* buffer, std::uint32_t count);

// Writes count bytes; returns how many were written. Arguments and failures as TolFile_Read.
std::uint32_t TolFile_Write(TolFileHandle file, const void* buffer, std::uint32_t count);

// Writes what the system holds of the file to its disk; true on success, else the system error is logged.
bool TolFile_Sync(TolFileHandle file);

// Closes the file; true on success. A failure (null included) is logged and false.
bool TolFile_Close(TolFileHandle file);

// Moves to offset from the start (origin 0), the current position (1) or the end (2).
// Returns true when the seek FAILED, false on success.
bool TolFile_Seek(TolFileHandle file, std::int32_t offset, int origin);

// The size in bytes (its low 32 bits); 0 for null or when the system cannot tell.
std::uint32_t TolFile_GetSize(TolFileHandle file);

// The whole size in bytes, past 4 GB too; -1 for null or when the system cannot tell. For a reader that
// bounds a file by a limit of its own before it takes the low 32 bits of TolFile_GetSize.
std::int64_t TolFile_GetSize64(TolFileHandle file);

// A reader that takes a file whole, or sizes a buffer by it, asks first with its kind's bound
// (platform/file_bounds.h): true when the file holds at most that many bytes (its whole size, not the low
// 32 bits). A larger file is the warning of platform::TooLargeWarning, told once for each file, and false;
// the reader then leaves the file out. A null handle is false, without a word.
bool TolFile_WithinLimit(TolFileHandle file, const platform::FileBound& bound);
// The same with a bound the reader computes (the marks beside a music of a given size).
bool TolFile_WithinLimit(TolFileHandle file, std::uint64_t limit, const char* what);
// The same for a file named by its path, opened and closed again (without a log line of its own): true as
// well when it does not open, which is its reader's to tell.
bool TolFile_NameWithinLimit(std::string_view path, const platform::FileBound& bound);

// True when a check above found the named file past its bound: the reader's caller then says nothing more
// of it, its warning having said what the game does without it.
bool TolFile_ToldTooLarge(std::string_view path);
// A file an earlier read left out for its size, which a caller now finds it cannot go on without (a
// bank read with the view, a puzzle that looks for its animation): told again with the bound's words as
// one the game cannot go on without, so that its last warning says what follows. True when it was so
// told; false for a file never left out for its size.
bool TolFile_TellNeeded(std::string_view path, const platform::FileBound& bound);

// The size of the named file; 0 when it does not open. Logs the open like TolFile_Open.
std::uint32_t TolFile_GetSizeByName(std::string_view path);

// True when the file opens for reading. Logs the open like TolFile_Open.
bool TolFile_Exists(std::string_view path);

// A file the game needs: true when it opens for reading and holds bytes; otherwise a warning "who(path) :
// why" (missing, empty, or the system's error), told once for each file and reason, and false.
bool TolFile_CheckNeeded(std::string_view path, const char* who);

// Reads count bytes of the file into the buffer. False when the file does not open, and when it held
// fewer bytes: the rest of the buffer is then zero-filled and a warning names the file.
bool TolFile_Load(std::string_view path, void* buffer, std::uint32_t count);

// Creates or truncates the file and writes count bytes. False when it does not open, and when not all
// bytes were written (with a warning naming the file).
bool TolFile_Save(std::string_view path, const void* buffer, std::uint32_t count);

// Makes the folder: 0 on success, -1 on failure.
int TolFile_MakeDir(std::string_view path);

// Deletes the file; true on success.
bool TolFile_Delete(std::string_view path);

// Gives the file the new name, replacing a file of that name; true on success, else the system error is
// logged.
bool TolFile_Rename(std::string_view from, std::string_view to);

// Files opened and not yet closed.
std::int32_t TolFile_GetOpenCount();
// Sets that count to 0 (debug_maininit does).
void TolFile_ResetOpenCount();
