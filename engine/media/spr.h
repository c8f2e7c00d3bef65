// The sprite library: binds the blitter plug-in chosen by processor class, forwards drawing, palette and
// query calls to it with the library's result codes, loads sprite and animation banks, and encodes 16-bit
// pictures into one-sprite banks.
#pragma once

#include "engine/framework/program.h"
#include "engine/media/spr_format.h"
#include "platform/library.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Velkgen {

inline constexpr int kSprVersion = 14;      // the first game's interface version
inline constexpr int kSprVersionNelom = 15; // the second game's
inline constexpr int kSprExportCount = 21;
inline constexpr int kSprExportCountNelom = 23;

// Result codes.
enum SprResult : int {
    kSprOk = 0,
    kSprPlugInNotFound = 1,
    kSprExportNotFound = 2,
    kSprFileNotRead = 3,
    kSprNotSprFile = 4,
    kSprTypeNotHandled = 5,
    kSprBadParameters = 6,
    kSprNoMemory = 7,
    kSprWrongVersion = 8,
};

// The screen format as the library and the plug-in see it.
enum SprScreenMode : std::uint8_t { kSprModeRgb565 = 0, kSprModeRgb555 = 1, kSprModeTrueColour = 2 };
struct SprFormatDescriptor {
    std::uint8_t mode = kSprModeRgb555;
    std::uint8_t redShift = 10, redLoss = 3;
    std::uint8_t greenShift = 5, greenLoss = 3;
    std::uint8_t blueShift = 0, blueLoss = 3;
    bool operator==(const SprFormatDescriptor&) const = default;
};
inline constexpr SprFormatDescriptor kSprRgb555{kSprModeRgb555, 10, 3, 5, 3, 0, 3};
inline constexpr SprFormatDescriptor kSprRgb565{kSprModeRgb565, 11, 3, 5, 2, 0, 3};

// Where a drawing call draws: pitch in bytes, clip edges inclusive.
struct SprDest {
    void* pixels = nullptr;
    std::int32_t pitch = 0;
    std::int32_t clipTop = 0, clipBottom = 0, clipLeft = 0, clipRight = 0;
    SprFormatDescriptor format;
};

// The x that stands for the position stored in the sprite.
inline constexpr std::int32_t kSprStoredPosition = INT32_MIN;

// The memory functions handed to Spr_Init; with none the library uses the C run time's.
struct SprAllocator {
    void* (*allocate)(std::size_t size) = nullptr;
    void (*release)(void* block) = nullptr;
};

// The DirectDraw pixel format fields the library reads.
inline constexpr std::uint32_t kSprDDPF_RGB = 0x40;
struct SprDirectDrawPixelFormat {
    std::uint32_t flags = 0;
    std::uint32_t rgbBitCount = 0;
    std::uint32_t redMask = 0, greenMask = 0, blueMask = 0, alphaMask = 0;
};

// The plug-in's entry points, in binding order.
using SprDll_InitFunction = signed char (*)(const char* processorName, const SprFormatDescriptor* format,
                                            const SprAllocator* allocator);
using SprDll_FreeFunction = void (*)();
using AFF_SPRFunction = int (*)(const SprBankData* bank, const SprDest* dest, std::int32_t x, std::int32_t y,
                                std::int32_t sprite);
using AFF_SPWFunction = int (*)(const SpwBankData* bank, const SprDest* dest, std::int32_t frame,
                                std::int32_t face);
using AFF_SPRTRS50Function = AFF_SPRFunction;
using AFF_SPRTRSFunction = int (*)(const SprBankData* bank, const SprDest* dest, std::int32_t x,
                                   std::int32_t y, std::int32_t sprite, std::int32_t level);
using AFF_SPRALPHAFunction = AFF_SPRFunction;
using AFF_SPRECLFunction = int (*)(const SprBankData* bank, const SprDest* dest, std::int32_t x,
                                   std::int32_t y, std::int32_t sprite, std::int32_t red, std::int32_t green,
                                   std::int32_t blue);
using AFF_SPROMBFunction = AFF_SPRECLFunction;
using SPR_CONVPAL32Function = int (*)(SprBankData* bank);
using SPR_CONVPAL16Function = int (*)(std::uint8_t* palette);
using GET_SPRZFunction = int (*)(const SprBankData* bank, std::int32_t x, std::int32_t y, std::int32_t sprite,
                                 std::int32_t pointX, std::int32_t pointY);
using GET_SPRTFunction = int (*)(const SprBankData* bank, std::int32_t sprite, std::int32_t* size);
using MOD_SPROFFFunction = int (*)(SprBankData* bank, std::int32_t sprite, std::int32_t x, std::int32_t y);
using GET_SPROFFFunction = int (*)(const SprBankData* bank, std::int32_t sprite, std::int32_t* offset);
using GET_NBSPRFunction = int (*)(const SprBankData* bank);
using CONV_SPR32_64Function = int (*)(SprBankData* bank);
using SPR_RESTOPALFunction = int (*)(SprBankData* bank, const std::uint8_t* saved);
using SPR_SAVPALFunction = int (*)(const SprBankData* bank, std::uint8_t* saved);
using SPR_OMBREPALFunction = int (*)(SprBankData* bank, std::uint8_t level, const std::uint8_t* saved);
using SPR_REPALFunction = int (*)(SprBankData* bank, const std::uint8_t* saved, std::int32_t count,
                                  std::int32_t red, std::int32_t green, std::int32_t blue);
using SPR_COLLISIONFunction = int (*)(const SprBankData* a, std::int32_t ax, std::int32_t ay,
                                      std::int32_t aSprite, const SprBankData* b, std::int32_t bx,
                                      std::int32_t by, std::int32_t bSprite);
using SPW_COLLISIONFunction = int (*)(const SpwBankData* a, std::int32_t aFrame, const SpwBankData* b,
                                      std::int32_t bFrame);

// The export names and the names a missing export leaves for the error text, in binding order.
struct SprExportName {
    const char* exportName;
    const char* messageName;
};
inline constexpr SprExportName kSprExports[kSprExportCountNelom] = {
    {"SprDll_Init", "SprDll_Init"},
    {"SprDll_Free", "SprDll_Free"},
    {"AFF_SPR", "Spr_Aff"},
    {"AFF_SPW", "Spw_Aff"},
    {"AFF_SPRTRS50", "Spr_AffTrs50"},
    {"AFF_SPRTRS", "Spr_AffTrs"},
    {"AFF_SPRALPHA", "Spr_Alpha"},
    {"AFF_SPRECL", "Spr_Ecl"},
    {"AFF_SPROMB", "Spr_Omb"},
    {"SPR_CONVPAL32", "Spr_ConvPal32"},
    {"SPR_CONVPAL16", "Spr_ConvPal16"},
    {"GET_SPRZ", "Spr_Getz"},
    {"GET_SPRT", "Spr_Gett"},
    {"MOD_SPROFF", "Spr_Modoff"},
    {"GET_SPROFF", "Spr_Getoff"},
    {"GET_NBSPR", "Spr_GetNb"},
    {"CONV_SPR32_64", "Spr_Conv32_64"},
    {"SPR_RESTOPAL", "Spr_RestoPal"},
    {"SPR_SAVPAL", "Spr_SavPal"},
    {"SPR_OMBREPAL", "Spr_OmbrePal"},
    {"SPR_REPAL", "Spr_Repal"},
    {"SPR_COLLISION", "Spr_Collision"},
    {"SPW_COLLISION", "Spw_Collision"},
};
inline constexpr const char* kSprPlugInPentiumPro = "blit_p6.dll";
inline constexpr const char* kSprPlugInPentium = "blit_p5.dll";

// The bound plug-in: its module and entry points, null while nothing is bound.
struct SprDll_Table {
    platform::LibraryHandle module = nullptr;
    platform::LibraryProc entries[kSprExportCountNelom] = {};
};
extern SprDll_Table SprDll;

// What the processor probe reads.
struct SprProcessorProbe {
    bool alignmentCheckToggles = true; // the flags register's alignment-check bit
    bool cpuidToggles = true;          // the flags register's CPUID bit
    int family = 0;                    // CPUID function 1, bits 8..11 of EAX
    bool mmx = false;                  // CPUID function 1, bit 23 of EDX
};
// -1 (unknown family), 0 "i386" .. 5 "PentiumII".
int Spr_ClassifyProcessor(const SprProcessorProbe& probe);
// The probe of this machine; tests put another in its place.
SprProcessorProbe Spr_ReadProcessor();
using SprProcessorSource = SprProcessorProbe (*)();
SprProcessorSource Spr_SetProcessorSource(SprProcessorSource source);
// Probes, keeps the class and the MMX flag in the library state, and returns the class.
int Spr_GetProcessorClass();
inline constexpr const char* kSprProcessorNames[6] = {"i386",       "i486",       "Pentium",
                                                      "PentiumMMX", "PentiumPro", "PentiumII"};

// Binding and start.
int Spr_BindDll(const char* fileName, int exportCount = kSprExportCount);
int Spr_Init(int version, const SprFormatDescriptor& format, const SprAllocator* allocator);
int Spr_InitForProgram(Program program, int version, const SprFormatDescriptor& format,
                       const SprAllocator* allocator);
int Spr_InitFromPixelFormat(int version, const SprDirectDrawPixelFormat& format,
                            const SprAllocator* allocator);
// The same for a named program (a program's own code that knows which game it is).
int Spr_InitFromPixelFormatForProgram(Program program, int version, const SprDirectDrawPixelFormat& format,
                                      const SprAllocator* allocator);
// masks: blue, green, red.
int Spr_InitFromMasks(int version, const std::uint32_t masks[3], const SprAllocator* allocator);
void Spr_Unload(); // also named Spr_Free

// The library state that callers and tests look at.
int Spr_LastInitResult();
int Spr_KeptProcessorClass();
bool Spr_HasMmx();
const std::string& Spr_KeptName();
const SprFormatDescriptor& Spr_ScreenFormat();

// File callbacks. read gets the room left in the caller's buffer and reads at most that much.
using SprFileHandle = void*;
using SprOpenCallback = SprFileHandle (*)(const char* path);
using SprReadCallback = std::size_t (*)(SprFileHandle file, void* buffer, std::size_t capacity);
using SprCloseCallback = void (*)(SprFileHandle file);
int Spr_SetFileCallbacks(SprOpenCallback open, SprReadCallback read, SprCloseCallback close);
// Back to the library's own file access.
void Spr_ClearFileCallbacks();

// Writes the text of codes 0..7 into the buffer (cut to its capacity); other codes write nothing.
void Spr_GetErrorText(int code, char* buffer, std::size_t capacity);

// Loads a bank file into the caller's buffer of capacity bytes; the buffer must hold the whole file.
int Spr_Load(const char* path, SprBankData* buffer, std::size_t capacity);
int Spw_Load(const char* path, SpwBankData* buffer, std::size_t capacity);

// Forwarding wrappers.
int Spr_Aff(const SprBankData* bank, const SprDest* dest, std::int32_t x, std::int32_t y,
            std::int32_t sprite);
int Spw_Aff(const SpwBankData* bank, const SprDest* dest, std::int32_t frame, std::int32_t face);
int Spr_AffTrs(const SprBankData* bank, const SprDest* dest, std::int32_t x, std::int32_t y,
               std::int32_t sprite, std::int32_t level);
int Spr_AffTrs50(const SprBankData* bank, const SprDest* dest, std::int32_t x, std::int32_t y,
                 std::int32_t sprite);
int Spr_Alpha(const SprBankData* bank, const SprDest* dest, std::int32_t x, std::int32_t y,
              std::int32_t sprite);
int Spr_Ecl(const SprBankData* bank, const SprDest* dest, std::int32_t x, std::int32_t y, std::int32_t sprite,
            std::int32_t red, std::int32_t green, std::int32_t blue);
int Spr_Omb(const SprBankData* bank, const SprDest* dest, std::int32_t x, std::int32_t y, std::int32_t sprite,
            std::int32_t red, std::int32_t green, std::int32_t blue);
int Spr_ConvPal32(SprBankData* bank);
int Spr_ConvPal16(std::uint8_t* palette);
int Spr_Getz(const SprBankData* bank, std::int32_t x, std::int32_t y, std::int32_t sprite,
             std::int32_t pointX, std::int32_t pointY);
int Spr_Gett(const SprBankData* bank, std::int32_t sprite, std::int32_t* size);
int Spr_Modoff(SprBankData* bank, std::int32_t sprite, std::int32_t x, std::int32_t y);
int Spr_Getoff(const SprBankData* bank, std::int32_t sprite, std::int32_t* offset);
int Spr_GetNb(const SprBankData* bank);
int Spr_Conv32_64(SprBankData* bank);
int Spr_Repal(SprBankData* bank, const std::uint8_t* saved, std::int32_t count, std::int32_t red,
              std::int32_t green, std::int32_t blue);
int Spr_RestoPal(SprBankData* bank, const std::uint8_t* saved);
int Spr_SavPal(const SprBankData* bank, std::uint8_t* saved);
int Spr_OmbrePal(SprBankData* bank, std::uint8_t level, const std::uint8_t* saved);
int Spr_Collision(const SprBankData* a, std::int32_t ax, std::int32_t ay, std::int32_t aSprite,
                  const SprBankData* b, std::int32_t bx, std::int32_t by, std::int32_t bSprite);
int Spw_Collision(const SpwBankData* a, std::int32_t aFrame, const SpwBankData* b, std::int32_t bFrame);

// Encoder: the bank (flags word, count 1, offset 4, sprite) replaces the contents of bank; the result is
// its size, 0 when the picture gives no sprite. A pitch of 0 means the width; the mask shares the pitch.
std::size_t Spr_EncodeImage16(const std::uint16_t* image, std::vector<std::uint8_t>& bank, int width,
                              int height, int pitch);
std::size_t Spr_EncodeImage16Opaque(const std::uint16_t* image, std::vector<std::uint8_t>& bank, int width,
                                    int height, int pitch);
std::size_t Spr_EncodeImage16Mask(const std::uint16_t* image, const std::uint8_t* mask,
                                  std::vector<std::uint8_t>& bank, int width, int height, int pitch);

// The sprite record of the encoder alone, for writers that put several sprites in one bank.
enum class SprLayout {
    RunLengthAlpha,  // flags 0x30
    RunLengthOpaque, // flags 0x20
    PlainAlpha,      // flags 0x10
};
struct SprEncodedSprite {
    std::vector<std::uint8_t> record; // empty when the picture gives no sprite
    int left = 0, top = 0;            // where the trimmed rectangle lies in the picture
};
// The alpha source is the mask when given, else the picture itself; RunLengthOpaque ignores it. The
// picture's pixels are in the given format (the Spr_Encode entries use the screen's).
SprEncodedSprite Spr_EncodeSprite(const std::uint16_t* image, const std::uint8_t* mask, int width, int height,
                                  int pitch, SprLayout layout, const SprFormatDescriptor& format);
// The flags word of a layout.
std::uint32_t Spr_LayoutFlags(SprLayout layout);

} // namespace Velkgen
