/*
 * Loads a sprite plug-in chosen by processor class, binds its exports into one table and forwards
 * drawing, palette and collision calls through it. Starting runs from the processor probe through
 * the binding to the plug-in's own start call, and a failure leaves a result code and sometimes a
 * name for the error text. Bank files are read by a shared loader, which checks them and then has
 * the bound plug-in convert their colours, so a plug-in should be started before banks are loaded.
 * The bound table and one library state are shared by everything here without locking. Binding
 * first unloads what was bound, which also drops the file callbacks, so these are set after
 * starting.
 */
#include "engine/media/spr.h"

#include "engine/media/spr_internal.h"

#include "platform/cpuid.h"
#include "platform/file.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Velkgen {

// The wrappers test only their own entry, not the module, so the entries must be cleared whenever
// the module is freed; a stale pointer would lead into unloaded code.
SprDll_Table SprDll;

namespace {

struct SprLibraryState {
    // Can be -1 after a probe of an unknown family; Spr_InitForProgram turns that into 0 before
    // using it as an index.
    int processorClass = 0;
    int initResult = 0;
    bool mmx = false;
    SprAllocator allocator;
    bool hasAllocator = false;
    // The plug-in is given the address of this field at its start, not of the caller's descriptor,
    // which therefore need not outlive the call.
    SprFormatDescriptor format;
    // The file, plug-in or export that the last failure concerned, put into the error text.
    // Success does not clear it.
    std::string name;
    SprOpenCallback open = nullptr;
    SprReadCallback read = nullptr;
    SprCloseCallback close = nullptr;
    // Never null: the setter puts the default back when it is given null, so the probe is called
    // without a test.
    SprProcessorSource processorSource = &Spr_ReadProcessor;
};

// A local static is built at the first call, so the state is ready even when another file's static
// initialiser uses the library.
SprLibraryState& SprLibrary() {
    static SprLibraryState state;
    return state;
}

// An allocator is used only whole: a block must go back where it came from.
bool UsesAllocator(const SprLibraryState& state) {
    return state.hasAllocator && state.allocator.allocate != nullptr && state.allocator.release != nullptr;
}

// Positions in SprDll.entries, which Spr_BindDll fills in the order of kSprExports. The two orders
// must agree, since an entry moved in one alone would be called with another function's signature.
// With a smaller export count the last entries stay null and their wrappers give their fallback
// answers.
enum ExportIndex {
    kInit,
    kFree,
    kAff,
    kAffSpw,
    kAffTrs50,
    kAffTrs,
    kAlpha,
    kEcl,
    kOmb,
    kConvPal32,
    kConvPal16,
    kGetz,
    kGett,
    kModoff,
    kGetoff,
    kGetNb,
    kConv32_64,
    kRestoPal,
    kSavPal,
    kOmbrePal,
    kRepal,
    kCollision,
    kSpwCollision,
};

// Casts without a check: Function must be the signature of the export at that index. A null entry
// comes back as null, which the wrappers test.
template <typename Function> Function Entry(ExportIndex index) {
    return platform::ProcAs<Function>(SprDll.entries[index]);
}

void ClearSprEntries() {
    std::fill(std::begin(SprDll.entries), std::end(SprDll.entries), nullptr);
}

// A drawing export's answer: non-zero is success.
int DrawResult(int answer) {
    return answer != 0 ? kSprOk : kSprTypeNotHandled;
}
// The lighting and shadow exports answer 1 for success, 0 for a sprite they do not handle and anything
// else for a lack of memory.
int LevelDrawResult(int answer) {
    // For example 1 gives kSprOk, 0 gives kSprTypeNotHandled, and 2 or -1 gives kSprNoMemory.
    return answer == 1 ? kSprOk : answer == 0 ? kSprTypeNotHandled : kSprNoMemory;
}
// Keeps the low five bits, so levels wrap and are not clamped: 31 stays 31, 32 becomes 0 and -1
// becomes 31.
std::int32_t Level(std::int32_t level) {
    return level & 31;
}

// Drops the module without calling its kFree export, for a plug-in that was not fully bound or did
// not start. Unlike Spr_Unload it leaves the file callbacks alone.
void FreeSprModule() {
    platform::FreeLibrary(SprDll.module);
    SprDll.module = nullptr;
    ClearSprEntries();
}

// Reading a bank file, through the callbacks or the library's own file access.
class BankFile {
public:
    // The open callback alone decides between the two ways, and it is looked up again at each read
    // and at the close. The callbacks must therefore not be set or cleared while a BankFile lives.
    explicit BankFile(const char* path) {
        if (SprLibrary().open != nullptr) {
            handle_ = SprLibrary().open(path);
            open_ = handle_ != nullptr;
        } else {
            file_ = platform::File::Open(path, platform::FileMode::Read);
            open_ = file_.IsOpen();
        }
    }
    ~BankFile() {
        // A handle is closed only if the open gave one, so the close callback never sees the null
        // of a failed open.
        if (open_ && SprLibrary().open != nullptr && SprLibrary().close != nullptr)
            SprLibrary().close(handle_);
    }
    // A copy would close the same handle a second time.
    BankFile(const BankFile&) = delete;
    BankFile& operator=(const BankFile&) = delete;

    bool IsOpen() const { return open_; }

    // Reads up to capacity bytes: as many as were read.
    std::size_t Read(void* buffer, std::size_t capacity) {
        if (capacity == 0)
            return 0;
        // The callback is asked once and a short answer is not followed by another call, so it
        // must deliver all it can at once. The cap keeps a count that is too large from passing
        // for bytes in the buffer.
        if (SprLibrary().open != nullptr)
            return SprLibrary().read != nullptr
                       ? std::min(SprLibrary().read(handle_, buffer, capacity), capacity)
                       : 0;
        std::size_t total = 0;
        auto* out = static_cast<std::uint8_t*>(buffer);
        // A read may return less than asked, so it is repeated until the buffer is full, the file
        // ends or an error comes; what arrived before an error still counts.
        while (total < capacity) {
            const platform::IoResult result = file_.Read(out + total, capacity - total);
            total += result.bytes;
            if (!result.ok || result.bytes == 0)
                break;
        }
        return total;
    }

private:
    bool open_ = false;
    SprFileHandle handle_ = nullptr;
    platform::File file_;
};

bool HasMagic(const std::uint8_t (&magic)[8], SprBankKind kind) {
    if (kind == kSprKindAnimations)
        return std::memcmp(magic, "SPWVELK ", 8) == 0;
    return std::memcmp(magic, "SPRVELK ", 8) == 0 || std::memcmp(magic, "SPRVELK1", 8) == 0;
}

// Leaves the bank in the caller's buffer as a header of kSprBankHeaderSize bytes followed by the
// file's contents after its 8 magic bytes. The header is written before the contents are checked,
// so the buffer is meaningful only when the answer is kSprOk.
int LoadBank(const char* path, SprBankData* buffer, std::size_t capacity, SprBankKind kind) {
    SprLibraryState& state = SprLibrary();
    if (path == nullptr || buffer == nullptr || capacity < kSprBankHeaderSize)
        return kSprBadParameters;
    BankFile file(path);
    if (!file.IsOpen()) {
        state.name = path;
        return kSprFileNotRead;
    }
    std::uint8_t magic[8];
    if (file.Read(magic, sizeof magic) != sizeof magic || !HasMagic(magic, kind))
        return kSprNotSprFile;

    std::uint8_t* bytes = reinterpret_cast<std::uint8_t*>(buffer) + kSprBankHeaderSize;
    // The capacity was checked against the header size above, so the subtraction cannot wrap. The
    // upper bound lets the size fit the header's 32-bit field. A room of 0 reads nothing and ends
    // as kSprFileNotRead.
    const std::size_t room = std::min<std::size_t>(capacity - kSprBankHeaderSize, UINT32_MAX);
    const std::size_t size = file.Read(bytes, room);
    if (size == 0) {
        state.name = path;
        return kSprFileNotRead;
    }
    std::uint8_t more;
    // A full buffer can mean an exact fit or a longer file, and only trying one more byte tells
    // them apart. With room for 1000 bytes, 1000 bytes of contents pass and 1001 are refused.
    if (size == room && file.Read(&more, 1) != 0)
        return kSprBadParameters; // the caller's buffer is smaller than the file
    SprBank_SetHeader(buffer, static_cast<std::uint32_t>(size), kind);

    if (size < 4)
        return kSprNotSprFile;
    const auto flags = static_cast<std::uint32_t>(SprReadInt32(bytes));
    // The conversions below work on the palettes in place, so a file cut off inside them must be
    // turned away first.
    if (size < 4 + SprPaletteBytes(flags))
        return kSprNotSprFile;
    // The conversions go through the wrappers, which do nothing when no plug-in is bound. Their
    // answers are not looked at, so the load still succeeds with the colours as they were in the
    // file.
    if ((flags & kSprDirectColour) && state.format.mode == kSprModeRgb565)
        Spr_Conv32_64(buffer);
    // The palettes follow the 4 flag bytes, the 512 one first. Spr_ConvPal32 takes the whole bank,
    // while Spr_ConvPal16 takes the palette's own address, so the position must first move past
    // the 512 palette if there is one.
    std::uint8_t* position = bytes + 4;
    if (flags & kSprPalette512) {
        Spr_ConvPal32(buffer);
        position += kSprPalette512Bytes;
    }
    if (flags & kSprPalette1024)
        Spr_ConvPal16(position);
    return kSprOk;
}

} // namespace

// Processor -------------------------------------------------------------------------------------------

int Spr_ClassifyProcessor(const SprProcessorProbe& probe) {
    // The tests go from the oldest processor up, because the family and MMX fields mean something
    // only where CPUID exists. Family 6 with MMX gives 5 and without it 4; a family such as 15
    // gives -1.
    if (!probe.alignmentCheckToggles)
        return 0;
    if (!probe.cpuidToggles)
        return 1;
    switch (probe.family) {
    case 4:
        return 1;
    case 5:
        return probe.mmx ? 3 : 2;
    case 6:
        return probe.mmx ? 5 : 4;
    default:
        return -1;
    }
}

SprProcessorProbe Spr_ReadProcessor() {
    // A 64-bit processor toggles both flag bits.
    SprProcessorProbe probe;
    const platform::CpuidRegisters leaf1 = platform::Cpuid(1);
    // Bits 8 to 11 of leaf 1's eax hold the base family; the extended family is not added. An eax
    // of 0x000906EA shifts to 0x906 and leaves 6. Bit 23 of edx reports MMX.
    probe.family = static_cast<int>((leaf1.eax >> 8) & 0xF);
    probe.mmx = (leaf1.edx & (1u << 23)) != 0;
    return probe;
}

// Takes effect at the next Spr_GetProcessorClass, not on the class already kept. The returned
// source lets a caller put the former one back.
SprProcessorSource Spr_SetProcessorSource(SprProcessorSource source) {
    SprProcessorSource previous = SprLibrary().processorSource;
    SprLibrary().processorSource = source != nullptr ? source : &Spr_ReadProcessor;
    return previous;
}

int Spr_GetProcessorClass() {
    const SprProcessorProbe probe = SprLibrary().processorSource();
    // The MMX bit counts only where CPUID could be asked, so a probe without it never reports MMX,
    // whatever its mmx field says.
    SprLibrary().mmx = probe.alignmentCheckToggles && probe.cpuidToggles && probe.mmx;
    SprLibrary().processorClass = Spr_ClassifyProcessor(probe);
    return SprLibrary().processorClass;
}

// Binding and start -----------------------------------------------------------------------------------

int Spr_BindDll(const char* fileName, int exportCount) {
    // Unloading comes first, so a failed binding leaves nothing bound, not even the former
    // plug-in. It also clears all entries, including those past a smaller export count.
    Spr_Unload();
    SprDll.module = platform::LoadLibrary(fileName);
    if (SprDll.module == nullptr) {
        SprLibrary().name = fileName;
        return kSprPlugInNotFound;
    }
    // Keeps the loop inside the tables, whatever count is passed.
    exportCount = std::clamp(exportCount, 0, kSprExportCountNelom);
    for (int i = 0; i < exportCount; ++i) {
        SprDll.entries[i] = platform::GetProcAddress(SprDll.module, kSprExports[i].exportName);
        // Binding is all or nothing: one missing export frees the module, so a plug-in is never
        // left half bound.
        if (SprDll.entries[i] == nullptr) {
            FreeSprModule();
            SprLibrary().name = kSprExports[i].messageName;
            return kSprExportNotFound;
        }
    }
    return kSprOk;
}

int Spr_InitForProgram(Program program, int version, const SprFormatDescriptor& format,
                       const SprAllocator* allocator) {
    SprLibraryState& state = SprLibrary();
    const bool nelom = program == Program::Nelom;
    // A wrong version returns before anything is unloaded, so a plug-in that is already bound
    // keeps working.
    if (version != (nelom ? kSprVersionNelom : kSprVersion))
        return state.initResult = kSprWrongVersion;
    const int processorClass = Spr_GetProcessorClass();
    // Classes 4 and 5 take the Pentium Pro plug-in; all others, including the unknown -1, take the
    // Pentium one.
    const int bound = Spr_BindDll(processorClass >= 4 ? kSprPlugInPentiumPro : kSprPlugInPentium,
                                  nelom ? kSprExportCountNelom : kSprExportCount);
    if (bound != kSprOk)
        return state.initResult = bound;
    // The class indexes kSprProcessorNames below, where -1 would read before the first name.
    if (state.processorClass < 0)
        state.processorClass = 0;
    state.format = format;
    state.hasAllocator = allocator != nullptr;
    state.allocator = allocator != nullptr ? *allocator : SprAllocator{};
    // The plug-in's start answer is kept as a signed char, with 0 as success. The allocator goes
    // to the plug-in as given, even if one of its two functions is null, though SprAllocate would
    // then use malloc.
    const signed char started =
        Entry<SprDll_InitFunction>(kInit)(kSprProcessorNames[state.processorClass], &state.format,
                                          state.hasAllocator ? &state.allocator : nullptr);
    if (started != 0)
        FreeSprModule(); // the plug-in did not start: nothing stays bound
    return state.initResult = started;
}

void Spr_Unload() {
    if (SprDll.module != nullptr) {
        // The plug-in's own release must run while its code is still loaded, hence before
        // FreeLibrary.
        if (SprDll.entries[kFree] != nullptr)
            Entry<SprDll_FreeFunction>(kFree)();
        platform::FreeLibrary(SprDll.module);
        SprDll.module = nullptr;
    }
    ClearSprEntries();
    // The callbacks go even when no module was bound. The allocator, the format, the kept name and
    // the last result stay.
    SprLibrary().open = nullptr;
    SprLibrary().read = nullptr;
    SprLibrary().close = nullptr;
}

int SprKeepInitResult(int result) {
    return SprLibrary().initResult = result;
}

int Spr_LastInitResult() {
    return SprLibrary().initResult;
}
int Spr_KeptProcessorClass() {
    return SprLibrary().processorClass;
}
bool Spr_HasMmx() {
    return SprLibrary().mmx;
}
// A reference to the live string, which the next failure may change; copy it to keep it.
const std::string& Spr_KeptName() {
    return SprLibrary().name;
}
const SprFormatDescriptor& Spr_ScreenFormat() {
    return SprLibrary().format;
}

// Files and texts -------------------------------------------------------------------------------------

int Spr_SetFileCallbacks(SprOpenCallback open, SprReadCallback read, SprCloseCallback close) {
    // The three are taken together or not at all: if one is null, those set before stay in force.
    if (open == nullptr || read == nullptr || close == nullptr)
        return kSprBadParameters;
    SprLibrary().open = open;
    SprLibrary().read = read;
    SprLibrary().close = close;
    return kSprOk;
}

void Spr_ClearFileCallbacks() {
    SprLibrary().open = nullptr;
    SprLibrary().read = nullptr;
    SprLibrary().close = nullptr;
}

void Spr_GetErrorText(int code, char* buffer, std::size_t capacity) {
    static constexpr const char* kTexts[8] = {
        "Rien a signaler",        "DLL %s non trouvé ",        "Label %s dans DLL non trouvé ",
        "%s non trouvé ",         "Fichier non SPR",           "Type de sprite non géré",
        "Parametres non valides", "Erreur allocation mémoire",
    };
    // An unknown code leaves the buffer untouched, so the caller should fill it beforehand if it
    // will be shown regardless.
    if (code < 0 || code > 7 || buffer == nullptr || capacity == 0)
        return;
    // Texts 1 to 3 take the kept name; the others have no %s, and the extra argument is ignored. A
    // long text is cut to the capacity and still ends in a zero.
    std::snprintf(buffer, capacity, kTexts[code], SprLibrary().name.c_str());
}

int Spr_Load(const char* path, SprBankData* buffer, std::size_t capacity) {
    return LoadBank(path, buffer, capacity, kSprKindSprites);
}

int Spw_Load(const char* path, SpwBankData* buffer, std::size_t capacity) {
    return LoadBank(path, buffer, capacity, kSprKindAnimations);
}

// Wrappers: with nothing bound, drawing answers 5 and the others 0; no null entry is ever called.

int Spr_Aff(const SprBankData* bank, const SprDest* dest, std::int32_t x, std::int32_t y,
            std::int32_t sprite) {
    auto f = Entry<AFF_SPRFunction>(kAff);
    return f ? DrawResult(f(bank, dest, x, y, sprite)) : kSprTypeNotHandled;
}
int Spw_Aff(const SpwBankData* bank, const SprDest* dest, std::int32_t frame, std::int32_t face) {
    auto f = Entry<AFF_SPWFunction>(kAffSpw);
    return f ? DrawResult(f(bank, dest, frame, face)) : kSprTypeNotHandled;
}
int Spr_AffTrs(const SprBankData* bank, const SprDest* dest, std::int32_t x, std::int32_t y,
               std::int32_t sprite, std::int32_t level) {
    auto f = Entry<AFF_SPRTRSFunction>(kAffTrs);
    return f ? DrawResult(f(bank, dest, x, y, sprite, Level(level))) : kSprTypeNotHandled;
}
int Spr_AffTrs50(const SprBankData* bank, const SprDest* dest, std::int32_t x, std::int32_t y,
                 std::int32_t sprite) {
    auto f = Entry<AFF_SPRTRS50Function>(kAffTrs50);
    return f ? DrawResult(f(bank, dest, x, y, sprite)) : kSprTypeNotHandled;
}
int Spr_Alpha(const SprBankData* bank, const SprDest* dest, std::int32_t x, std::int32_t y,
              std::int32_t sprite) {
    auto f = Entry<AFF_SPRALPHAFunction>(kAlpha);
    return f ? DrawResult(f(bank, dest, x, y, sprite)) : kSprTypeNotHandled;
}
int Spr_Ecl(const SprBankData* bank, const SprDest* dest, std::int32_t x, std::int32_t y, std::int32_t sprite,
            std::int32_t red, std::int32_t green, std::int32_t blue) {
    auto f = Entry<AFF_SPRECLFunction>(kEcl);
    return f ? LevelDrawResult(f(bank, dest, x, y, sprite, Level(red), Level(green), Level(blue)))
             : kSprTypeNotHandled;
}
int Spr_Omb(const SprBankData* bank, const SprDest* dest, std::int32_t x, std::int32_t y, std::int32_t sprite,
            std::int32_t red, std::int32_t green, std::int32_t blue) {
    auto f = Entry<AFF_SPROMBFunction>(kOmb);
    return f ? LevelDrawResult(f(bank, dest, x, y, sprite, Level(red), Level(green), Level(blue)))
             : kSprTypeNotHandled;
}
int Spr_ConvPal32(SprBankData* bank) {
    auto f = Entry<SPR_CONVPAL32Function>(kConvPal32);
    return f ? f(bank) : 0;
}
// Takes the palette's address, not the bank's, unlike Spr_ConvPal32.
int Spr_ConvPal16(std::uint8_t* palette) {
    auto f = Entry<SPR_CONVPAL16Function>(kConvPal16);
    return f ? f(palette) : 0;
}
int Spr_Getz(const SprBankData* bank, std::int32_t x, std::int32_t y, std::int32_t sprite,
             std::int32_t pointX, std::int32_t pointY) {
    auto f = Entry<GET_SPRZFunction>(kGetz);
    return f ? f(bank, x, y, sprite, pointX, pointY) : 0;
}
// With nothing bound the answer is 0 and size is not written, so it must not be used then. The
// same goes for offset in Spr_Getoff and saved in Spr_SavPal.
int Spr_Gett(const SprBankData* bank, std::int32_t sprite, std::int32_t* size) {
    auto f = Entry<GET_SPRTFunction>(kGett);
    return f ? f(bank, sprite, size) : 0;
}
int Spr_Modoff(SprBankData* bank, std::int32_t sprite, std::int32_t x, std::int32_t y) {
    auto f = Entry<MOD_SPROFFFunction>(kModoff);
    return f ? f(bank, sprite, x, y) : 0;
}
int Spr_Getoff(const SprBankData* bank, std::int32_t sprite, std::int32_t* offset) {
    auto f = Entry<GET_SPROFFFunction>(kGetoff);
    return f ? f(bank, sprite, offset) : 0;
}
int Spr_GetNb(const SprBankData* bank) {
    auto f = Entry<GET_NBSPRFunction>(kGetNb);
    return f ? f(bank) : 0;
}
int Spr_Conv32_64(SprBankData* bank) {
    auto f = Entry<CONV_SPR32_64Function>(kConv32_64);
    return f ? f(bank) : 0;
}
int Spr_Repal(SprBankData* bank, const std::uint8_t* saved, std::int32_t count, std::int32_t red,
              std::int32_t green, std::int32_t blue) {
    auto f = Entry<SPR_REPALFunction>(kRepal);
    return f ? f(bank, saved, count, Level(red), Level(green), Level(blue)) : 0;
}
int Spr_RestoPal(SprBankData* bank, const std::uint8_t* saved) {
    auto f = Entry<SPR_RESTOPALFunction>(kRestoPal);
    return f ? f(bank, saved) : 0;
}
int Spr_SavPal(const SprBankData* bank, std::uint8_t* saved) {
    auto f = Entry<SPR_SAVPALFunction>(kSavPal);
    return f ? f(bank, saved) : 0;
}
// The level is passed on as the full byte, without the wrap to 0..31 that Spr_Repal applies to its
// colours.
int Spr_OmbrePal(SprBankData* bank, std::uint8_t level, const std::uint8_t* saved) {
    auto f = Entry<SPR_OMBREPALFunction>(kOmbrePal);
    return f ? f(bank, level, saved) : 0;
}
int Spr_Collision(const SprBankData* a, std::int32_t ax, std::int32_t ay, std::int32_t aSprite,
                  const SprBankData* b, std::int32_t bx, std::int32_t by, std::int32_t bSprite) {
    auto f = Entry<SPR_COLLISIONFunction>(kCollision);
    return f ? f(a, ax, ay, aSprite, b, bx, by, bSprite) : 0;
}
int Spw_Collision(const SpwBankData* a, std::int32_t aFrame, const SpwBankData* b, std::int32_t bFrame) {
    auto f = Entry<SPW_COLLISIONFunction>(kSpwCollision);
    return f ? f(a, aFrame, b, bFrame) : 0;
}

// The allocator the encoder's work buffer comes from.
void* SprAllocate(std::size_t size) {
    const SprLibraryState& state = SprLibrary();
    return UsesAllocator(state) ? state.allocator.allocate(size) : std::malloc(size);
}
// Chooses by the allocator set now, not the one that gave the block. Blocks must be released
// before Spr_InitForProgram sets another allocator, or malloc's memory could reach a foreign
// release function.
void SprRelease(void* block) {
    const SprLibraryState& state = SprLibrary();
    if (UsesAllocator(state))
        state.allocator.release(block);
    else
        std::free(block);
}

} // namespace Velkgen
