// Descriptors 0, 1 and 2 open before anything else runs: a program started with one of them closed would
// hand that number to the next file it opens. Built into every program (not into the platform library), whose
// start calls it before its constructors.
#pragma once

namespace platform {

// Opens each of descriptors 0, 1 and 2 that is closed on /dev/null.
void OpenStandardDescriptors();

} // namespace platform
