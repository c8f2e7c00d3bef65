// Music mark files: whatever the bytes, the marks are checked against their music before any is
// followed, and jumps to each of them, or to a random one, stay inside the file and the ring.
#include "fuzz/sound_module_setup.h"
#include "tools/apc/apc_writer.h"

#include <cmath>

namespace {

struct Setup : sound_fuzz::SoundModule {
    Setup() {
        const testing_files::WorkingFolder inside(folder.Path());
        // A music of 560000 bytes of PCM, stereo: long enough for marks.
        apc_tool::PcmSound sound;
        sound.channels = 2;
        for (int i = 0; i < 140000; ++i)
            for (int c = 0; c < 2; ++c)
                sound.samples.push_back(static_cast<std::int16_t>(8000 * std::sin(i * 0.05 + c)));
        std::vector<std::uint8_t> apc;
        std::string error;
        apc_tool::EncodeApc(sound, &apc, &error);
        sound_fuzz::WriteFile("music/muzik01.apc", apc.data(), apc.size());
        // Playing, so that each input is only opened again with its marks.
        TolMuzik_Start("muzik01.apc");
        TolMuzik_continue();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Setup setup;
    if (size == 0)
        return 0;
    const testing_files::WorkingFolder inside(setup.folder.Path());
    // The first byte chooses the mark to start at (0: a random one); the rest is the mark file.
    sound_fuzz::WriteFile("music/muzik01.spp", data + 1, size - 1);
    if (!TolMuzik_Open())
        return 0;
    // A mark from the first byte (0: a random one), the last, and one past it.
    const int count = TolMuzik_GetMarkCount();
    TolMuzik_GotoMark(data[0] % 4 == 0 ? -1 : data[0] % 4);
    TolMuzik_GotoMark(count);
    TolMuzik_GotoMark(count + 1);
    TolMuzik_continue();
    return 0;
}
