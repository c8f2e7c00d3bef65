// The DirectX version probe: what the display back end reports, including a forced older version.
#include "engine/framework/directx_version.h"

#include "platform/debug_sink.h"
#include "platform/headless/display_headless.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using namespace Velkgen;

struct VersionCase {
    std::optional<std::uint32_t> forced;
    std::uint32_t version;
    std::uint32_t platformId;
    const char* debugText;
};

TEST(DirectXVersion, ReportsWhatTheDisplayOffers) {
    const VersionCase cases[] = {
        {std::nullopt, 0x600, 2, ""},           // the headless display's video always starts
        {0x500, 0x500, 2, ""},                  // too old for the games
        {0x300, 0x300, 2, ""},                  //
        {0, 0, 0, "Couldn't create DDraw\r\n"}, // no display at all
    };
    for (const VersionCase& c : cases) {
        std::string debug;
        const platform::DebugSink before =
            platform::SetDebugSink([&](std::string_view text) { debug += text; });
        platform::HeadlessDisplay::ForceDirectXVersion(c.forced);
        std::uint32_t version = 0xdead;
        std::uint32_t platformId = 0xdead;
        GetDXVersion(&version, &platformId);
        ProbeDXVersion();
        platform::SetDebugSink(before);
        EXPECT_EQ(version, c.version);
        EXPECT_EQ(platformId, c.platformId);
        EXPECT_EQ(DXVersion(), c.version);
        EXPECT_EQ(debug, std::string(c.debugText) + c.debugText);
    }
    platform::HeadlessDisplay::Reset();
    ProbeDXVersion();
    EXPECT_EQ(DXVersion(), 0x600u);
}

} // namespace
