// The sprite library's binding, start, loaders, result mapping and texts, with stand-in plug-ins that
// record what they are given.
#include "engine/media/spr.h"
#include "tests/engine/media/spr_fixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace Velkgen {
namespace {

using namespace spr_testing;

// What the fake plug-in exports below are told to answer and what they were given. A test sets the
// answers before it calls the library and reads the records afterwards.
struct StandIn {
    std::string processorName;
    SprFormatDescriptor format;
    // The raw answer of the drawing exports, before the library's wrappers map it to a result
    // code.
    int drawAnswer = 1;
    signed char initAnswer = 0;
    int frees = 0;
    std::vector<std::string> calls;
};
// One shared record, because the exports are plain function pointers with no argument that could
// carry a context.
StandIn g_plugIn;

// Copies the name and the format, so a test can compare them after the call has returned. A
// non-zero initAnswer plays a plug-in that fails to start.
signed char FakeSprInit(const char* name, const SprFormatDescriptor* format, const SprAllocator*) {
    g_plugIn.processorName = name;
    g_plugIn.format = *format;
    return g_plugIn.initAnswer;
}
void FakeFree() {
    ++g_plugIn.frees;
}
int FakeDraw(const SprBankData*, const SprDest*, std::int32_t, std::int32_t, std::int32_t) {
    return g_plugIn.drawAnswer;
}
// Writes down the three levels as they arrive, after the library has masked them, so a test can
// tell the values it passed from those handed on.
int FakeLevels(const SprBankData*, const SprDest*, std::int32_t, std::int32_t, std::int32_t, std::int32_t r,
               std::int32_t g, std::int32_t b) {
    g_plugIn.calls.push_back("levels " + std::to_string(r) + " " + std::to_string(g) + " " +
                             std::to_string(b));
    return g_plugIn.drawAnswer;
}
// The bank a test is about to load. It must be set before the load, since the palette fakes
// compare with it or measure from it.
const SprBankData* g_loading = nullptr;
// Records whether the converter got the bank itself; another pointer shows up as "pal32 ?".
int FakeConvPal32(SprBankData* bank) {
    g_plugIn.calls.push_back(bank == g_loading ? "pal32 bank" : "pal32 ?");
    return 1;
}
// This converter gets a position inside the bank rather than the bank, so it is recorded as a
// distance from the bank's first byte: +4 is just behind the flags word.
int FakeConvPal16(std::uint8_t* position) {
    g_plugIn.calls.push_back("pal16 +" + std::to_string(position - SprBank_Bytes(g_loading)));
    return 1;
}
int FakeConv(SprBankData*) {
    g_plugIn.calls.push_back("conv");
    return 1;
}
// Fills the exports that need no behaviour of their own; its address is enough for the binding to
// find the name.
int FakeAnything() {
    return 0;
}

// A stand-in with every export but the one named (none when empty).
void RegisterStandIn(const char* libraryName, const std::string& missing = "") {
    std::vector<platform::LibraryExport> exports;
    for (const SprExportName& e : kSprExports) {
        const std::string name = e.exportName;
        if (name == missing)
            continue;
        // Each name starts with the filler, and the chain below replaces it for the exports whose
        // calls the tests look at.
        platform::LibraryProc proc = reinterpret_cast<platform::LibraryProc>(&FakeAnything);
        if (name == "SprDll_Init")
            proc = reinterpret_cast<platform::LibraryProc>(&FakeSprInit);
        else if (name == "SprDll_Free")
            proc = reinterpret_cast<platform::LibraryProc>(&FakeFree);
        else if (name == "AFF_SPR")
            proc = reinterpret_cast<platform::LibraryProc>(&FakeDraw);
        else if (name == "AFF_SPRECL" || name == "AFF_SPROMB")
            proc = reinterpret_cast<platform::LibraryProc>(&FakeLevels);
        else if (name == "SPR_CONVPAL32")
            proc = reinterpret_cast<platform::LibraryProc>(&FakeConvPal32);
        else if (name == "SPR_CONVPAL16")
            proc = reinterpret_cast<platform::LibraryProc>(&FakeConvPal16);
        else if (name == "CONV_SPR32_64")
            proc = reinterpret_cast<platform::LibraryProc>(&FakeConv);
        exports.push_back({name, proc});
    }
    // A failed ASSERT leaves only this function: the test is marked as failed, but its caller runs
    // on.
    ASSERT_TRUE(platform::RegisterLibrary(libraryName, exports));
}

// The processor the library is made to see. The source is a bare function, so tests change this
// variable before they start the library.
SprProcessorProbe g_probe;
SprProcessorProbe PinnedProbe() {
    return g_probe;
}

class SprLibraryTest : public testing::Test {
protected:
    void SetUp() override {
        // Unloading comes before the record is reset, because it can call the free export of a
        // bound plug-in, which would otherwise count in the new record.
        Spr_Unload();
        g_plugIn = StandIn();
        g_probe = PentiumII();
        previous_ = Spr_SetProcessorSource(&PinnedProbe);
        RegisterStandIn(kSprPlugInPentiumPro);
        RegisterStandIn(kSprPlugInPentium);
    }
    void TearDown() override {
        Spr_Unload();
        Spr_SetProcessorSource(previous_);
        Blitter_RegisterBuiltIn();
    }
    // The buffer starts with a known word, so a code without a text shows as "untouched" rather
    // than as an empty string.
    std::string Text(int code) {
        char buffer[128] = "untouched";
        Spr_GetErrorText(code, buffer, sizeof buffer);
        return buffer;
    }

    testing_files::TempFolder folder_;
    // Declared after folder_ because it needs that path when it is built; members are destroyed in
    // reverse order, so it also goes first.
    testing_files::WorkingFolder work_{folder_.Path()}; // bank paths are data names, relative to it
    SprProcessorSource previous_ = nullptr;
};

// The flags decide before the family: without ac the class is 0 even for a family 6 with MMX, and
// without cpuid it is 1. After that family 4 gives 1, family 5 gives 2 or 3 and family 6 gives 4
// or 5, the higher one with MMX. Families 3 and 15 give -1.
TEST(SprProcessorTest, ClassesByFlagsFamilyAndMmx) {
    struct Case {
        bool ac, cpuid;
        int family;
        bool mmx;
        int expected;
    } cases[] = {
        {false, false, 6, true, 0}, {true, false, 6, true, 1},  {true, true, 4, false, 1},
        {true, true, 5, false, 2},  {true, true, 5, true, 3},   {true, true, 6, false, 4},
        {true, true, 6, true, 5},   {true, true, 15, true, -1}, {true, true, 3, false, -1},
    };
    for (const Case& c : cases) {
        SprProcessorProbe probe{c.ac, c.cpuid, c.family, c.mmx};
        EXPECT_EQ(Spr_ClassifyProcessor(probe), c.expected) << c.family << " " << c.mmx;
    }
}

// Classes 4 and 5 take the Pentium Pro plug-in, the lower ones the Pentium plug-in. Family 15
// classifies as -1, yet the start goes on with class 0 and the name "i386".
TEST_F(SprLibraryTest, PlugInAndProcessorNameFollowTheClass) {
    struct Case {
        int family;
        bool mmx;
        const char* library;
        const char* name;
        int keptClass;
    } cases[] = {
        {6, true, kSprPlugInPentiumPro, "PentiumII", 5}, {6, false, kSprPlugInPentiumPro, "PentiumPro", 4},
        {5, true, kSprPlugInPentium, "PentiumMMX", 3},   {5, false, kSprPlugInPentium, "Pentium", 2},
        {4, false, kSprPlugInPentium, "i486", 1},        {15, true, kSprPlugInPentium, "i386", 0},
    };
    for (const Case& c : cases) {
        g_probe.family = c.family;
        g_probe.mmx = c.mmx;
        EXPECT_EQ(Spr_InitForProgram(Program::Tolvaren2, kSprVersion, kSprRgb565, nullptr), 0);
        EXPECT_EQ(g_plugIn.processorName, c.name);
        EXPECT_EQ(platform::LibraryLoadCount(c.library), 1) << c.library;
        EXPECT_EQ(Spr_KeptProcessorClass(), c.keptClass);
        EXPECT_EQ(g_plugIn.format, kSprRgb565);
        // Each case has to give its plug-in back: the load count returns to 0, and the next case
        // binds afresh with its own processor.
        Spr_Unload();
        EXPECT_EQ(platform::LibraryLoadCount(c.library), 0);
    }
}

TEST_F(SprLibraryTest, VersionsAndFailedStarts) {
    // Each program accepts its own version number only, and the mismatch is found with no module
    // left bound.
    EXPECT_EQ(Spr_InitForProgram(Program::Tolvaren2, kSprVersionNelom, kSprRgb555, nullptr),
              kSprWrongVersion);
    EXPECT_EQ(Spr_InitForProgram(Program::Nelom, kSprVersion, kSprRgb555, nullptr), kSprWrongVersion);
    EXPECT_EQ(SprDll.module, nullptr);
    EXPECT_EQ(Text(8), "untouched"); // code 8 has no text

    // The plug-in's own negative answer comes back unchanged and stays readable through
    // Spr_LastInitResult.
    g_plugIn.initAnswer = -3;
    EXPECT_EQ(Spr_InitForProgram(Program::Tolvaren2, kSprVersion, kSprRgb555, nullptr), -3);
    EXPECT_EQ(Spr_LastInitResult(), -3);
    EXPECT_EQ(SprDll.module, nullptr); // a plug-in that did not start is not kept

    platform::UnregisterLibrary(kSprPlugInPentiumPro);
    EXPECT_EQ(Spr_InitForProgram(Program::Tolvaren2, kSprVersion, kSprRgb555, nullptr), kSprPlugInNotFound);
    EXPECT_EQ(Text(kSprPlugInNotFound), "DLL blit_p6.dll non trouvé ");
}

// The name kept for the error text is the library's own function name, not the export's: a missing
// GET_SPRT is reported as Spr_Gett. SprDll_Init has the same name on both sides.
TEST_F(SprLibraryTest, MissingExportLeavesItsNameAndNothingBound) {
    struct Case {
        Program program;
        int version;
        const char* missing;
        const char* kept;
    } cases[] = {
        {Program::Tolvaren2, kSprVersion, "GET_SPRT", "Spr_Gett"},
        {Program::Tolvaren2, kSprVersion, "SprDll_Init", "SprDll_Init"},
        {Program::Tolvaren2, kSprVersion, "SPR_REPAL", "Spr_Repal"},
        {Program::Nelom, kSprVersionNelom, "SPW_COLLISION", "Spw_Collision"},
    };
    for (const Case& c : cases) {
        Spr_Unload();
        platform::UnregisterLibrary(kSprPlugInPentiumPro);
        RegisterStandIn(kSprPlugInPentiumPro, c.missing);
        EXPECT_EQ(Spr_InitForProgram(c.program, c.version, kSprRgb555, nullptr), kSprExportNotFound);
        EXPECT_EQ(Spr_KeptName(), c.kept);
        EXPECT_EQ(Text(kSprExportNotFound), std::string("Label ") + c.kept + " dans DLL non trouvé ");
        EXPECT_EQ(SprDll.module, nullptr);
        // The exports found before the missing one must be cleared as well, or a wrapper could
        // call into a library that has been released.
        for (platform::LibraryProc entry : SprDll.entries)
            EXPECT_EQ(entry, nullptr);
        EXPECT_EQ(platform::LibraryLoadCount(kSprPlugInPentiumPro), 0);
    }
    // The first game binds 21: a plug-in without the collision exports serves it.
    Spr_Unload();
    platform::UnregisterLibrary(kSprPlugInPentiumPro);
    RegisterStandIn(kSprPlugInPentiumPro, "SPW_COLLISION");
    EXPECT_EQ(Spr_InitForProgram(Program::Tolvaren2, kSprVersion, kSprRgb555, nullptr), 0);
}

// A pixel format must carry the RGB flag alone: one more bit set and it is refused. In the
// true-colour row the 16, 8 and 0 of the expected descriptor are the lowest set bits of the red,
// green and blue masks.
TEST_F(SprLibraryTest, InitFromPixelFormatAndMasks) {
    struct Case {
        std::uint32_t flags, bits, red, green, blue;
        int result;
        SprFormatDescriptor format;
    } formats[] = {
        {kSprDDPF_RGB, 16, 0xF800, 0x07E0, 0x001F, 0, kSprRgb565},
        {kSprDDPF_RGB, 16, 0x7C00, 0x03E0, 0x001F, 0, kSprRgb555},
        {kSprDDPF_RGB, 32, 0xFF0000, 0xFF00, 0xFF, 0, {kSprModeTrueColour, 16, 0, 8, 0, 0, 0}},
        {kSprDDPF_RGB | 1, 16, 0xF800, 0x07E0, 0x001F, kSprBadParameters, {}},
        {0x20, 8, 0, 0, 0, kSprBadParameters, {}},
    };
    for (const Case& c : formats) {
        SprDirectDrawPixelFormat format{c.flags, c.bits, c.red, c.green, c.blue, 0};
        // Cleared so that a matching format can only come from this start, not from the case
        // before.
        g_plugIn.format = {};
        EXPECT_EQ(Spr_InitFromPixelFormat(kSprVersion, format, nullptr), c.result);
        if (c.result == 0) {
            EXPECT_EQ(g_plugIn.format, c.format);
        }
        Spr_Unload();
    }
    // The masks must fill the low bits without gap or overlap: 15, 16, 24 or 32 of them.
    struct Masks {
        std::uint32_t blue, green, red;
        int result;
        std::uint8_t mode;
    } masks[] = {
        {0x001F, 0x07E0, 0xF800, 0, kSprModeRgb565},
        {0x001F, 0x03E0, 0x7C00, 0, kSprModeRgb555},
        {0xFF, 0xFF00, 0xFF0000, 0, kSprModeTrueColour},
        {0x3FF, 0x1FFC00, 0xFFE00000, 0, kSprModeTrueColour},
        {0x000F, 0x00F0, 0x0F00, kSprBadParameters, 0},     // 12 bits
        {0x001F, 0x07C0, 0xF800, kSprBadParameters, 0},     // a gap at bit 5
        {0x001F, 0x03FF, 0x7C00, kSprBadParameters, 0},     // green overlaps blue
        {0x00FF, 0xFF00, 0xFF000000, kSprBadParameters, 0}, // red apart from the others
    };
    for (const Masks& m : masks) {
        // The masks go in from the lowest component up: blue, green, red. For example 0x3FF,
        // 0x1FFC00 and 0xFFE00000 hold 10, 11 and 11 bits, which fill all 32.
        const std::uint32_t values[3] = {m.blue, m.green, m.red};
        EXPECT_EQ(Spr_InitFromMasks(kSprVersion, values, nullptr), m.result) << std::hex << m.green;
        if (m.result == 0) {
            EXPECT_EQ(g_plugIn.format.mode, m.mode);
        }
        Spr_Unload();
    }
}

// A raw 1 is success and a raw 0 becomes 5, the code for a sprite type not handled. For other
// answers the wrappers differ: Spr_Aff gives 0, Spr_Ecl and Spr_Omb give 7. The null bank and
// destination do no harm here because the fakes don't read them.
TEST_F(SprLibraryTest, WrappersMapTheAnswers) {
    ASSERT_EQ(Spr_InitForProgram(Program::Tolvaren2, kSprVersion, kSprRgb555, nullptr), 0);
    struct Case {
        int answer, aff, ecl;
    } cases[] = {{1, 0, 0}, {0, 5, 5}, {2, 0, 7}, {-1, 0, 7}};
    for (const Case& c : cases) {
        g_plugIn.drawAnswer = c.answer;
        EXPECT_EQ(Spr_Aff(nullptr, nullptr, 0, 0, 0), c.aff) << c.answer;
        EXPECT_EQ(Spr_Ecl(nullptr, nullptr, 0, 0, 0, 5, 0, 0), c.ecl) << c.answer;
        EXPECT_EQ(Spr_Omb(nullptr, nullptr, 0, 0, 0, 0, 0, 0), c.ecl) << c.answer;
    }
    // The loop above has already recorded its own levels, so they are dropped first. Masking keeps
    // the low five bits: 37 becomes 5 and -1 becomes 31.
    g_plugIn.calls.clear();
    Spr_Ecl(nullptr, nullptr, 0, 0, 0, 37, -1, 31);
    EXPECT_EQ(g_plugIn.calls, std::vector<std::string>{"levels 5 31 31"}); // levels masked to 0..31

    Spr_Unload();
    EXPECT_EQ(g_plugIn.frees, 1);
    // Nothing bound: drawing fails, nothing is called.
    EXPECT_EQ(Spr_Aff(nullptr, nullptr, 0, 0, 0), kSprTypeNotHandled);
    EXPECT_EQ(Spr_GetNb(nullptr), 0);
}

TEST_F(SprLibraryTest, ErrorTexts) {
    // This bind fails, but it leaves the name behind that the texts of codes 1 to 3 insert.
    Spr_BindDll("no such.dll");
    const char* texts[] = {"Rien a signaler",
                           "DLL no such.dll non trouvé ",
                           "Label no such.dll dans DLL non trouvé ",
                           "no such.dll non trouvé ",
                           "Fichier non SPR",
                           "Type de sprite non géré",
                           "Parametres non valides",
                           "Erreur allocation mémoire"};
    for (int code = 0; code < 8; ++code)
        EXPECT_EQ(Text(code), texts[code]) << code;
    EXPECT_EQ(Text(-1), "untouched");
    // Eight bytes hold seven characters and the terminator, so the text is cut after "Erreur " and
    // still ends properly.
    char small[8];
    Spr_GetErrorText(7, small, sizeof small);
    EXPECT_STREQ(small, "Erreur ");
}

// The results are 0 for loaded, 3 for not read and 4 for the wrong kind of file. The eighth magic
// character may be a space or a 1, but not a 2. A right magic with nothing behind it gives 3,
// while the other loader answers 4 for the same file, so the magic is judged before the body.
TEST_F(SprLibraryTest, LoaderChecksMagicSizeAndCapacity) {
    ASSERT_EQ(Spr_InitForProgram(Program::Tolvaren2, kSprVersion, kSprRgb555, nullptr), 0);
    const std::vector<std::uint8_t> body = {0xB0, 0, 0, 0, 0, 0, 0, 0};
    struct Case {
        const char* magic;
        bool withBody;
        int spr, spw;
    } cases[] = {
        {"SPRVELK ", true, 0, 4}, {"SPRVELK1", true, 0, 4},  {"SPWVELK ", true, 4, 0},
        {"SPRVELK2", true, 4, 4}, {"SPRVELK ", false, 3, 4}, {"SPR", false, 4, 4},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> file(c.magic, c.magic + std::strlen(c.magic));
        if (c.withBody)
            file.insert(file.end(), body.begin(), body.end());
        const std::string path = std::string("bank.spr");
        WriteFile(path, file);
        std::vector<std::uint8_t> buffer(64, 0xEE);
        EXPECT_EQ(Spr_Load(path.c_str(), SprBank_From(buffer.data()), buffer.size()), c.spr) << c.magic;
        EXPECT_EQ(Spw_Load(path.c_str(), SprBank_From(buffer.data()), buffer.size()), c.spw) << c.magic;
        if (c.spr == 0) {
            // Spw_Load has run on the same buffer by now and refused the file, so these checks
            // also expect the header from Spr_Load to have survived. The size counts the body
            // without the magic.
            EXPECT_EQ(SprBank_Size(SprBank_From(buffer.data())), body.size());
            EXPECT_EQ(SprBank_Kind(SprBank_From(buffer.data())), kSprKindSprites);
        }
    }
    const std::string missing = std::string("none.spr");
    std::vector<std::uint8_t> buffer(64);
    EXPECT_EQ(Spr_Load(missing.c_str(), SprBank_From(buffer.data()), buffer.size()), kSprFileNotRead);
    EXPECT_EQ(Text(kSprFileNotRead), missing + " non trouvé ");

    // A buffer smaller than the file: refused, and nothing written past it.
    const std::string path = std::string("big.spr");
    std::vector<std::uint8_t> file = {'S', 'P', 'R', 'V', 'E', 'L', 'K', ' '};
    file.resize(8 + 100, 0);
    WriteFile(path, file);
    // The loader is told of 58 bytes for a file of 108; the 16 bytes behind them are filled with
    // 0xEE to show a write past the stated capacity.
    std::vector<std::uint8_t> guarded(8 + 50 + 16, 0xEE);
    EXPECT_EQ(Spr_Load(path.c_str(), SprBank_From(guarded.data()), 8 + 50), kSprBadParameters);
    for (std::size_t i = 8 + 50; i < guarded.size(); ++i)
        EXPECT_EQ(guarded[i], 0xEE);
    // The whole file fits exactly in a buffer of the file's size.
    std::vector<std::uint8_t> exact(file.size());
    // The file's size is enough because the bank's header in memory needs no more room than the
    // eight magic bytes.
    EXPECT_EQ(Spr_Load(path.c_str(), SprBank_From(exact.data()), exact.size()), 0);
}

// The memory file the callbacks read.
struct MemoryFile {
    std::vector<std::uint8_t> bytes;
    std::size_t position = 0;
    // The capacity of each read request, in order.
    std::vector<std::size_t> asked;
};
// Global because the callbacks are lambdas without captures, as they must be to convert to plain
// function pointers.
MemoryFile g_memory;

TEST_F(SprLibraryTest, CallbacksReadAtMostTheRoomLeft) {
    ASSERT_EQ(Spr_InitForProgram(Program::Tolvaren2, kSprVersion, kSprRgb555, nullptr), 0);
    EXPECT_EQ(Spr_SetFileCallbacks(nullptr, nullptr, nullptr), kSprBadParameters);
    auto open = [](const char*) -> SprFileHandle {
        // Opening rewinds, so each load reads the file from its start.
        g_memory.position = 0;
        return &g_memory;
    };
    auto read = [](SprFileHandle, void* buffer, std::size_t capacity) -> std::size_t {
        g_memory.asked.push_back(capacity);
        // The position moves on only by what was copied, so it can't pass the end and the
        // subtraction can't wrap; at the end the read returns 0.
        const std::size_t n = std::min(capacity, g_memory.bytes.size() - g_memory.position);
        std::memcpy(buffer, g_memory.bytes.data() + g_memory.position, n);
        g_memory.position += n;
        return n;
    };
    auto close = [](SprFileHandle) {};
    ASSERT_EQ(Spr_SetFileCallbacks(open, read, close), 0);
    g_memory = MemoryFile();
    const char magic[] = "SPWVELK ";
    g_memory.bytes.assign(magic, magic + 8);
    // The file is 48 bytes, 8 of magic and 40 of body, while the buffer has 100. The second
    // request should therefore be for 92 bytes, though only 40 come back.
    g_memory.bytes.resize(8 + 40, 0);
    std::vector<std::uint8_t> buffer(100);
    EXPECT_EQ(Spw_Load("anything", SprBank_From(buffer.data()), buffer.size()), 0);
    ASSERT_GE(g_memory.asked.size(), 2u);
    EXPECT_EQ(g_memory.asked[0], 8u);
    EXPECT_EQ(g_memory.asked[1], buffer.size() - 8); // the room left, never "everything"
    EXPECT_EQ(SprBank_Size(SprBank_From(buffer.data())), 40u);

    // Binding again clears them.
    ASSERT_EQ(Spr_InitForProgram(Program::Tolvaren2, kSprVersion, kSprRgb555, nullptr), 0);
    g_memory.asked.clear();
    // The result doesn't matter here; what counts is that the memory file gets no request.
    Spr_Load("anything", SprBank_From(buffer.data()), buffer.size());
    EXPECT_TRUE(g_memory.asked.empty());
}

// The order of the calls matters as well as their number. With flags 0x0C the first palette takes
// 512 bytes behind the 4 of the flags, so the second one is converted at +516; with 0x08 alone it
// sits at +4. Sprite colours are converted only for the RGB565 screen: 0x80 on an RGB555 screen
// calls nothing.
TEST_F(SprLibraryTest, LoaderConvertsPalettesAndColours) {
    struct Case {
        std::uint32_t flags;
        SprFormatDescriptor screen;
        std::vector<std::string> calls;
    } cases[] = {
        {0x0C, kSprRgb555, {"pal32 bank", "pal16 +516"}},
        {0x08, kSprRgb555, {"pal16 +4"}},
        {0x84, kSprRgb565, {"conv", "pal32 bank"}},
        {0x80, kSprRgb555, {}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Spr_InitForProgram(Program::Tolvaren2, kSprVersion, c.screen, nullptr), 0);
        std::vector<std::uint8_t> file = {'S', 'P', 'R', 'V', 'E', 'L', 'K', ' '};
        // The magic, the flags word, the palettes these flags ask for, and four more bytes behind
        // them.
        file.resize(8 + 4 + SprPaletteBytes(c.flags) + 4, 0);
        SprWriteInt32(file.data() + 8, static_cast<std::int32_t>(c.flags));
        const std::string path = std::string("pal.spr");
        WriteFile(path, file);
        std::vector<std::uint8_t> buffer(file.size());
        // Set before the load, because the fakes work out their records from it while the load is
        // running.
        g_loading = SprBank_From(buffer.data());
        g_plugIn.calls.clear();
        EXPECT_EQ(Spr_Load(path.c_str(), SprBank_From(buffer.data()), buffer.size()), 0);
        EXPECT_EQ(g_plugIn.calls, c.calls) << std::hex << c.flags;
        // A bank too short for its palettes is no bank.
        file.erase(file.end() - 5, file.end());
        WriteFile(path, file);
        // Five bytes fewer removes the last four and one byte of the palettes. Without palettes
        // the cut goes into the flags word instead, which is a different case and isn't checked
        // here.
        if (SprPaletteBytes(c.flags) != 0) {
            EXPECT_EQ(Spr_Load(path.c_str(), SprBank_From(buffer.data()), buffer.size()), kSprNotSprFile);
        }
    }
}

} // namespace
} // namespace Velkgen
