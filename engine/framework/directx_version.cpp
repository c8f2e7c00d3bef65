/*
 * Asks the display back end for its DirectX version on first use and caches the answer, with a
 * debug warning when there is none.
 */
#include "engine/framework/directx_version.h"

#include "platform/debug_sink.h"
#include "platform/display.h"

namespace Velkgen {

namespace {

bool probed = false;
std::uint32_t version = 0;
std::uint32_t platformId = 0;

} // namespace

void GetDXVersion(std::uint32_t* versionOut, std::uint32_t* platformOut) {
    *versionOut = platform::DisplayDirectXVersion();
    *platformOut = *versionOut != 0 ? 2 : 0;
    if (*versionOut == 0)
        platform::OutputDebugString("Couldn't create DDraw\r\n", platform::DebugKind::Warning);
}

std::uint32_t DXVersion() {
    if (!probed)
        ProbeDXVersion();
    return version;
}

// Calling this directly overwrites the cached answer, whether or not a probe has run.
void ProbeDXVersion() {
    GetDXVersion(&version, &platformId);
    probed = true;
}

} // namespace Velkgen
