// The two reporters: the name of the code (the last entry holding it), the context, the exception type
// and the code they carry; and the catch hierarchy.
#include "engine/framework/directx_error.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>

namespace {

using namespace Velkgen;

// Lets codes be written as unsigned hexadecimal: a value such as 0x887601C2 has its top bit set
// and would be a narrowing conversion to the signed HRESULT without the cast.
constexpr HRESULT Code(std::uint32_t code) {
    return static_cast<HRESULT>(code);
}

// One call of a reporter and the exact text expected from what(), including the closing newline.
// An empty message marks a code that no table names.
struct ReportCase {
    bool directInput;
    const char* context;
    std::uint32_t code;
    const char* message;
};

class Reporters : public testing::TestWithParam<ReportCase> {};

// Both exception types have a handler, so an exception of the wrong type is caught as well and
// fails on the directInput check instead of ending the test as an unknown exception. The code must
// come through unchanged even when the message is empty.
TEST_P(Reporters, ThrowTheNamedMessageAndKeepTheCode) {
    const ReportCase& c = GetParam();
    try {
        if (c.directInput)
            ThrowDirectInputError(c.context, Code(c.code));
        else
            ThrowDirectDrawError(c.context, Code(c.code));
        FAIL() << "nothing thrown";
    } catch (const CDirectInputException& e) {
        EXPECT_TRUE(c.directInput);
        EXPECT_EQ(std::string(e.what()), c.message);
        EXPECT_EQ(e.result, Code(c.code));
    } catch (const CDirectDrawException& e) {
        EXPECT_FALSE(c.directInput);
        EXPECT_EQ(std::string(e.what()), c.message);
        EXPECT_EQ(e.result, Code(c.code));
    }
}

// The reporters do not judge the code: success codes such as 0 are thrown like errors, and the
// unknown 0x12345678 still throws, with an empty message instead of prefix and context.
INSTANTIATE_TEST_SUITE_P(
    Codes, Reporters,
    testing::Values(ReportCase{false, "CDirectDrawWindow::Flip", 0x887601C2,
                               "Direct Draw (DDERR_SURFACELOST) : CDirectDrawWindow::Flip\n"},
                    ReportCase{false, "CDirectDrawSurface::Lock", 0x80004001,
                               "Direct Draw (DDERR_UNSUPPORTED) : CDirectDrawSurface::Lock\n"},
                    ReportCase{false, "Clear", 0, "Direct Draw (DD_OK) : Clear\n"},
                    ReportCase{false, "Blit", 0x12345678, ""},
                    // Several DirectInput names share a code: the last one in the table is given.
                    ReportCase{true, "DXDispatch, cannot acquire mouse", 0x80070005,
                               "Direct Input (DIERR_HANDLEEXISTS) : DXDispatch, cannot acquire mouse\n"},
                    ReportCase{true, "CDirectInputDevice::Driver", 0x80070002,
                               "Direct Input (DIERR_OBJECTNOTFOUND) : CDirectInputDevice::Driver\n"},
                    ReportCase{true, "DXDispatch, cannot acquire keyboard", 0x8007001E,
                               "Direct Input (DIERR_INPUTLOST) : DXDispatch, cannot acquire keyboard\n"},
                    ReportCase{true, "CDirectInput::DriverBegin", 0,
                               "Direct Input (DI_OK) : CDirectInput::DriverBegin\n"},
                    ReportCase{true, "CDirectInput::DriverBegin", 0x12345678, ""}));

TEST(Reporters, KeepAContextOfAnyLengthWhole) {
    // Long enough to show that the message is neither cut nor built in a small fixed buffer.
    const std::string context(5000, 'x');
    try {
        ThrowDirectDrawError(context.c_str(), Code(0x887601C2));
    } catch (const CDirectDrawException& e) {
        EXPECT_EQ(std::string(e.what()), "Direct Draw (DDERR_SURFACELOST) : " + context + "\n");
    }
}

// Tells whether a handler for Handler would catch what thrower throws. Anything else is swallowed
// by the second handler and gives false, as does a thrower that throws nothing. Handler cannot be
// deduced and has to be named in the call; Thrower is deduced.
template <typename Handler, typename Thrower> bool CaughtBy(Thrower thrower) {
    try {
        thrower();
    } catch (const Handler&) {
        return true;
    } catch (...) {
    }
    return false;
}

TEST(DirectXExceptions, AreCaughtByEveryBaseButNotBySiblings) {
    const auto draw = [] { ThrowDirectDrawError("Blit", 1); };
    const auto input = [] { ThrowDirectInputError("DXDispatch, cannot get mouse device state", 1); };
    EXPECT_TRUE(CaughtBy<CDirectDrawException>(draw));
    EXPECT_TRUE(CaughtBy<CDirectXException>(draw));
    EXPECT_TRUE(CaughtBy<CException>(draw));
    EXPECT_TRUE(CaughtBy<std::runtime_error>(draw));
    EXPECT_TRUE(CaughtBy<std::exception>(draw));
    // The draw and input types share their bases but neither derives from the other, so code that
    // handles one must not expect to catch the other.
    EXPECT_FALSE(CaughtBy<CDirectInputException>(draw));

    EXPECT_TRUE(CaughtBy<CDirectInputException>(input));
    EXPECT_TRUE(CaughtBy<CDirectXException>(input));
    EXPECT_TRUE(CaughtBy<std::exception>(input));
    EXPECT_FALSE(CaughtBy<CDirectDrawException>(input));
}

// A thrown object may be copied on its way to a handler that catches by value, so the copy has to
// hold both the text and the code.
TEST(DirectXExceptions, CopiesKeepMessageAndCode) {
    const CDirectDrawException original("Direct Draw (DDERR_GENERIC) : Blit\n", Code(0x80004005));
    const CDirectDrawException copy(original);
    EXPECT_STREQ(copy.what(), original.what());
    EXPECT_EQ(copy.result, original.result);
}

// DirectDraw's own codes are all in its facility, except the six general ones; no two names share one.
TEST(ResultNames, DirectDrawCodesAreUniqueAndInTheirFacility) {
    // The sizes are asserted first because front() and back() below need tables that are not
    // empty. Adding or removing a name means changing the count here.
    ASSERT_EQ(DirectDrawResultNames.size(), 111u);
    ASSERT_EQ(DirectInputResultNames.size(), 29u);
    EXPECT_STREQ(DirectDrawResultNames.front().name, "DD_OK");
    EXPECT_STREQ(DirectDrawResultNames.back().name, "DDERR_XALIGN");
    std::set<HRESULT> seen;
    for (const DXResultName& entry : DirectDrawResultNames) {
        // insert() reports false in second when the code is already in the set, which names the
        // later of two entries sharing a code.
        EXPECT_TRUE(seen.insert(entry.result).second) << entry.name;
        // Unsigned, so that the shift below brings in zeros: 0x887601C2 >> 16 gives 0x8876, while
        // a negative signed value would normally keep its sign bits.
        const auto code = static_cast<std::uint32_t>(entry.result);
        // Held as a string so that == compares the text and not the pointers.
        const std::string name = entry.name;
        if (name == "DD_OK")
            EXPECT_EQ(code, 0u);
        else if (name == "DDERR_GENERIC")
            EXPECT_EQ(code, 0x80004005u);
        else if (name == "DDERR_INVALIDPARAMS")
            EXPECT_EQ(code, 0x80070057u);
        else if (name == "DDERR_NOTINITIALIZED")
            EXPECT_EQ(code, 0x800401F0u);
        else if (name == "DDERR_OUTOFMEMORY")
            EXPECT_EQ(code, 0x8007000Eu);
        else if (name == "DDERR_UNSUPPORTED")
            EXPECT_EQ(code, 0x80004001u);
        else
            EXPECT_EQ(code >> 16, 0x8876u) << name;
    }
}

} // namespace
