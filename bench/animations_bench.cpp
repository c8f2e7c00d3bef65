// The view animations' blitter beside a memcpy of the same pixel bytes: a whole 512 x 512 face record of
// opaque runs (colour words, and indexes into the 32-bit palette), the same wholly translucent, and a
// 128 x 128 character frame of mixed runs. Targets: opaque colour words within 3 times the memcpy, the
// palette within 5 times, translucent within 12 times.
#include "bench/memcpy_ratio.h"
#include "engine/media/tol_spw.h"
#include "tools/spw/spw_writer.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

using namespace Velkgen;

enum class Fill { Opaque, Translucent, Character };

// A picture of size x size: opaque, every pixel half covered, or a character (an opaque body with a soft
// edge and clear corners).
SprTool::RgbaPicture Picture(int size, Fill fill) {
    SprTool::RgbaPicture picture(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            std::uint8_t* p = picture.At(x, y);
            p[0] = static_cast<std::uint8_t>((x * 8) & 0xF8);
            p[1] = static_cast<std::uint8_t>((y * 8) & 0xF8);
            p[2] = static_cast<std::uint8_t>(((x + y) * 4) & 0xF8);
            const int dx = x - size / 2, dy = y - size / 2, r2 = dx * dx + dy * dy, edge = size * size / 4;
            p[3] = fill == Fill::Opaque        ? 255
                   : fill == Fill::Translucent ? 128
                   : r2 < edge * 3 / 4         ? 255
                   : r2 < edge                 ? static_cast<std::uint8_t>(255 * (edge - r2) * 4 / edge)
                                               : 0;
        }
    return picture;
}

std::vector<std::uint8_t> Bank(int size, Fill fill, int variant) {
    SpwTool::SpwFrame frame;
    frame.faces[0] = {true, Picture(size, fill), 0, 0};
    SpwTool::SpwOptions options;
    options.variant = variant;
    const std::vector<std::uint8_t> file = SpwTool::BuildSpw({frame}, options);
    std::vector<std::uint8_t> bank(file.size());
    SprBank_SetHeader(bank.data(), static_cast<std::uint32_t>(file.size() - kSprBankHeaderSize),
                      kSprKindAnimations);
    std::memcpy(bank.data() + kSprBankHeaderSize, file.data() + kSprBankHeaderSize,
                file.size() - kSprBankHeaderSize);
    return bank;
}

void Blit(benchmark::State& state, int size, Fill fill, int variant) {
    TolSpw_SetDisplayFormat(true);
    TolSpw_BuildScaleDownTables();
    const std::vector<std::uint8_t> bank = Bank(size, fill, variant);
    std::vector<std::uint16_t> face(kTolSpwFaceSize * kTolSpwFaceSize, 0x4208), copy(face.size());
    TolSpwFaceImage image;
    image.pixels = face.data();
    const std::size_t bytes = static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 2;
    BenchSupport::TimeBesideMemcpy(state, copy.data(), face.data(), bytes, [&] {
        TolSpw_BlitFrame(SprBank_From(bank.data()), image, 0, 0);
        benchmark::ClobberMemory();
    });
}

BENCHMARK_CAPTURE(Blit, face_opaque_direct, 512, Fill::Opaque, 28)->UseManualTime();
BENCHMARK_CAPTURE(Blit, face_opaque_palette32, 512, Fill::Opaque, 27)->UseManualTime();
BENCHMARK_CAPTURE(Blit, face_translucent_direct, 512, Fill::Translucent, 40)->UseManualTime();
BENCHMARK_CAPTURE(Blit, character_direct, 128, Fill::Character, 40)->UseManualTime();
BENCHMARK_CAPTURE(Blit, character_palette32, 128, Fill::Character, 39)->UseManualTime();

} // namespace
