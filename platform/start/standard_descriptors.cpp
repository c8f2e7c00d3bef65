// Linked into every program: descriptors 0, 1 and 2 are open before anything else runs. A program started
// with one of them closed (`game 2>&-`, as some launchers start it) would hand that number to the next file
// it opens, and its warnings would then go into that file: a closed one is opened on /dev/null.
#include "platform/start/standard_descriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

void OpenStandardDescriptors() {
    for (int descriptor = 0; descriptor <= 2; ++descriptor) {
        if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF)
            continue;
        // The lowest free number is the one closed, those below it being open by now.
        const int opened = open("/dev/null", descriptor == 0 ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != descriptor) {
            dup2(opened, descriptor);
            close(opened);
        }
    }
}

} // namespace platform

namespace {

[[gnu::constructor(101)]] void OpenStandardDescriptorsFirst() {
    platform::OpenStandardDescriptors();
}

} // namespace
