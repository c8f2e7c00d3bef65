// The music stream on any music file and any marks: the input holds the mark to start at (byte 0), the
// length of the mark file (bytes 1-2, little-endian), the mark file, and the rest is the music. It is
// started at the mark, streamed for a few seconds of the virtual clock, sent to its marks and stopped;
// the play and write positions stay inside the file and the ring.
#include "fuzz/scratch_folder.h"
#include "fuzz/sound_module_setup.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static sound_fuzz::SoundModule setup;
    if (size < 3)
        return 0;
    const testing_files::WorkingFolder inside(setup.folder.Path());
    std::filesystem::create_directories("music");
    const std::size_t marks = std::min<std::size_t>(size - 3, data[1] | data[2] << 8);
    sound_fuzz::WriteFile("music/muzik02.spp", data + 3, marks);
    sound_fuzz::WriteFile("music/muzik02.apc", data + 3 + marks, size - 3 - marks);
    const int mark = data[0] % 8 == 7 ? -1 : data[0] % 8;
    TolMuzik_StartAtMark("muzik02.apc", mark, data[0] >> 6);
    for (int step = 0; step < 12; ++step) {
        platform::VirtualClock::Advance(0.25);
        TolMuzik_continue();
        TolMuzik_Refill();
        fuzz_files::Check(TolMuzik_GetFilePosition() >= 0 && TolMuzik_GetWriteOffset() >= 0);
        if (step == 4)
            TolMuzik_GotoMark(TolMuzik_GetMarkCount() > 0 ? TolMuzik_GetMarkCount() - 1 : 0);
        if (step == 8)
            TolMuzik_GotoMark(TolMuzik_GetMarkCount() + 1);
    }
    TolMuzik_Stop();
    TolMuzik_continue();
    TolMuzik_Close();
    return 0;
}
