// The DirectX version the display offers: 0 (none or unusable), 0x100, 0x200, 0x300, 0x500 or 0x600.
#pragma once

#include <cstdint>

namespace Velkgen {

// Asks the display back end. The platform value is 2 when a version was found, else 0; nothing reads it.
void GetDXVersion(std::uint32_t* version, std::uint32_t* platform);

// The version found by the probe, which runs at the first call, once the back end has been chosen.
std::uint32_t DXVersion();

// Runs the probe again, for a test that has made the back end report another version.
void ProbeDXVersion();

} // namespace Velkgen
