// Music mark files: whatever the bytes, the marks are checked against their music before any is
// followed, and jumps to each of them, or to a random one, stay inside the file and the ring. The marks
// go with one of three musics, one of them damaged.
#include "fuzz/sound_module_setup.h"
#include "tools/apc/apc_writer.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// The musics the marks are tried on: a long stereo one, a short mono one, and the long one cut in the
// middle of its data, as a damaged file is.
constexpr const char* kMusics[] = {"muzik01", "muzik03", "muzik04"};

std::vector<std::uint8_t> Encoded(int channels, int frames) {
    apc_tool::PcmSound sound;
    sound.channels = channels;
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            sound.samples.push_back(static_cast<std::int16_t>(8000 * std::sin(i * 0.05 + c)));
    std::vector<std::uint8_t> apc;
    std::string error;
    apc_tool::EncodeApc(sound, &apc, &error);
    return apc;
}

struct Setup : sound_fuzz::SoundModule {
    int playing = 0;
    Setup() {
        const testing_files::WorkingFolder inside(folder.Path());
        // A music of 560000 bytes of PCM, stereo: long enough for marks.
        const std::vector<std::uint8_t> stereo = Encoded(2, 140000);
        sound_fuzz::WriteFile("music/muzik01.apc", stereo.data(), stereo.size());
        const std::vector<std::uint8_t> mono = Encoded(1, 3000);
        sound_fuzz::WriteFile("music/muzik03.apc", mono.data(), mono.size());
        sound_fuzz::WriteFile("music/muzik04.apc", stereo.data(), stereo.size() / 2 + 3);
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
    // The first byte chooses the mark to start at (0: a random one) and the music; the rest is the mark
    // file. Another music is started only when the choice changes.
    const int music = (data[0] >> 2) % 3;
    const std::string name = kMusics[music];
    sound_fuzz::WriteFile("music/" + name + ".spp", data + 1, size - 1);
    if (music != setup.playing) {
        setup.playing = music;
        TolMuzik_Start((name + ".apc").c_str());
        TolMuzik_continue();
    }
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
