// The second game's panorama view. Face loading: a ".jp6" file and six ".jpg" faces of 512 x 512 into
// 5-6-5 faces, each beside libjpeg-turbo decoding the same six streams to RGB rows ("ratio", at most 1.15
// wanted); the panorama file into faces of 544-pixel rows beside the first game's load of it into packed
// faces (at most 1.05 wanted). The frame: WarpView::UpdateCamera at 640 x 480 beside the first game's
// cube on the same faces (at most 1.1 wanted), and beside a memcpy of the frame, with the time per pixel.
#include "engine/3d/pixel_format.h"
#include "engine/scene/w512.h"
#include "engine/scene/warp_cube.h"
#include "game2/scenes/warp_view.h"
#include "plugins/codec/codec.h"
#include "tests/platform/temp_folder.h"
#include "tools/hnm/hnm6_encoder.h"
#include "tools/hnm/hnm_writer.h"
#include "tools/jp6/jp6_writer.h"

#include "bench/jpeg_reference.h"
#include "bench/memcpy_ratio.h"

#include <benchmark/benchmark.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace Velkgen;

// Writes six 512 x 512 pictures in three panorama formats once, then times WarpView's loaders and
// its camera frame against reference code. Files() creates the files and enters their temporary
// folder, so it has to run before any panorama is loaded by its relative name; the load benchmarks
// call it directly and the frame benchmarks through Frame. The JPEG streams kept in the fixture
// feed both the files and the libjpeg reference, so both sides decode the same bytes. The HNM file
// is encoded separately and is compared with the first game's loader instead.
constexpr const char* kCodes[6] = {"ft", "bk", "up", "dn", "lf", "rt"};

// As members are built in order, folder exists before working enters it, and working is destroyed
// first.
struct Fixture {
    testing_files::TempFolder folder;
    testing_files::WorkingFolder working{folder.Path()};
    std::vector<BenchSupport::JpegFile> streams;

    Fixture() {
        Codec_RegisterBuiltIn();
        std::array<Jp6Tool::Bytes, 6> jp6Streams;
        std::vector<HnmTool::Bytes> blocks(6);
        for (int f = 0; f < 6; ++f) {
            // The offsets grow with the face number, up to 1500 and 850 for face 5, so the six
            // pictures are not copies of one another.
            const HnmTool::RgbPicture scene = BenchSupport::Scene(512, 512, f * 300, f * 170);
            streams.push_back(BenchSupport::Compress(scene));
            const auto& bytes = streams.back().bytes;
            jp6Streams[static_cast<std::size_t>(f)].assign(bytes.begin(), bytes.end());
            testing_files::WriteFile(folder.Path() / (std::string("AB") + kCodes[f] + "0001.jpg"),
                                     std::string(bytes.begin(), bytes.end()));
            blocks[static_cast<std::size_t>(f)] =
                HnmTool::MakeBlock({{HnmTool::ChunkTag("IV"), HnmTool::EncodeKeyFrame(scene, 90)}});
        }
        Jp6Tool::WriteFile((folder.Path() / "CD0001.jp6").string(), Jp6Tool::EncodeJp6(jp6Streams));
        HnmTool::HeaderFields fields;
        fields.width = 512;
        fields.height = 512;
        std::vector<HnmTool::Bytes> ordered;
        // The blocks were built by face number, but the file stores them in the order of
        // kTolW512_BlockFaces: block i holds the face named by entry i.
        for (int face : kTolW512_BlockFaces)
            ordered.push_back(blocks[static_cast<std::size_t>(face)]);
        HnmTool::WriteFile("EF0001", HnmTool::MakeHnmFile(fields, ordered));
    }
};

Fixture& Files() {
    static Fixture fixture;
    return fixture;
}

void LibjpegRgb() {
    // Room for one RGB row of 512 pixels, 1,536 bytes. Each scanline overwrites the last, so the
    // reference pays for decoding but not for storing a whole picture.
    static std::vector<unsigned char> rows(512 * 3);
    for (const auto& s : Files().streams) {
        jpeg_decompress_struct d{};
        jpeg_error_mgr err{};
        // The error manager must be set before jpeg_create_decompress, which already reports
        // through it. The standard one ends the program on a fatal error.
        d.err = jpeg_std_error(&err);
        jpeg_create_decompress(&d);
        jpeg_mem_src(&d, s.bytes.data(), static_cast<unsigned long>(s.bytes.size()));
        jpeg_read_header(&d, TRUE);
        jpeg_start_decompress(&d);
        // All rows have to be read, since jpeg_finish_decompress treats missing scanlines as an
        // error.
        while (d.output_scanline < d.output_height) {
            JSAMPROW row = rows.data();
            jpeg_read_scanlines(&d, &row, 1);
        }
        jpeg_finish_decompress(&d);
        jpeg_destroy_decompress(&d);
    }
}

void BM_Jp6Faces(benchmark::State& state) {
    Files();
    WarpView view;
    BenchSupport::TimeBesideReference(
        state, [&] { view.LoadJp6Panorama("CD0001.jp6"); }, LibjpegRgb);
}
BENCHMARK(BM_Jp6Faces)->UseManualTime()->Unit(benchmark::kMillisecond);

// The loader is given just the "ft" name; the other five files differ from it in the two-letter
// code, as in ABbk0001.jpg.
void BM_JpgFaces(benchmark::State& state) {
    Files();
    WarpView view;
    BenchSupport::TimeBesideReference(
        state, [&] { view.LoadJpgPanorama("ABft0001.jpg"); }, LibjpegRgb);
}
BENCHMARK(BM_JpgFaces)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_HnmFacesBesideTheFirstGame(benchmark::State& state) {
    Files();
    WarpView view;
    // The reference's surfaces are created before the timing, and the array must outlive the
    // rounds because pointers refers into it.
    std::array<CSystemMemorySurface, 6> packed;
    CSurface* pointers[6];
    for (std::size_t f = 0; f < 6; ++f) {
        packed[f].Create(512, 512, CPixelFormat().SetNamed(kFormatR5G6B5));
        pointers[f] = &packed[f];
    }
    const W512LoaderRules rules{nullptr, nullptr, platform::FileNames::DataOrAbsolute};
    BenchSupport::TimeBesideReference(
        state, [&] { view.LoadHnmPanorama("EF0001"); }, [&] { TolW512_Load(pointers, "EF0001", rules); });
}
BENCHMARK(BM_HnmFacesBesideTheFirstGame)->UseManualTime()->Unit(benchmark::kMillisecond);

// Files() comes first in the constructor because the panorama is loaded by relative name. Alpha
// and beta stay fixed, so every round draws the same view.
struct Frame {
    WarpView view;
    CSystemMemorySurface screen, copy;
    Frame() {
        Files();
        view.InitCamera(640, 480);
        view.LoadJp6Panorama("CD0001.jp6");
        screen.Create(640, 480, CPixelFormat().SetNamed(kFormatR5G6B5));
        copy.Create(640, 480, CPixelFormat().SetNamed(kFormatR5G6B5));
        view.SetAlpha(0.7);
        view.SetBeta(0.3);
    }
};

void BM_UpdateCameraBesideTheFirstGamesCube(benchmark::State& state) {
    Frame frame;
    CTWarpRasterizer firstRenderer;
    CWarpCube firstCube(512, &firstRenderer);
    // An untimed frame first, so that any work done on a first draw stays out of the rounds.
    frame.view.UpdateCamera(frame.screen);
    BenchSupport::TimeBesideReference(
        state, [&] { frame.view.UpdateCamera(frame.screen); },
        [&] {
            // The clip rectangle includes its last column and row, so 639 and 479 cover the full
            // 640 x 480.
            firstRenderer.SetClipRect(ClipRect(0, 0, 639, 479));
            // Locked inside the timed part and released at the end of each pass, before
            // UpdateCamera is given the same screen again.
            SurfaceLock lock(frame.screen, kSurfaceLockWrite);
            firstRenderer.SetSurface(&frame.screen);
            firstRenderer.ZBuffer(nullptr);
            firstRenderer.BeginScene(0);
            // Uses the view's own camera and faces, so both renderers draw the same scene from the
            // same pixels.
            firstCube.Draw(frame.view.camera, frame.view.facePointers.data());
            firstRenderer.EndScene();
        });
}
BENCHMARK(BM_UpdateCameraBesideTheFirstGamesCube)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_UpdateCameraBesideMemcpy(benchmark::State& state) {
    Frame frame;
    // Keeps copy.pixels valid for the memcpy during all the rounds.
    SurfaceLock a(frame.copy, kSurfaceLockWrite);
    const std::size_t bytes = 640 * 480 * 2;
    std::vector<std::uint8_t> source(bytes, 1);
    BenchSupport::TimeBesideMemcpy(state, frame.copy.pixels, source.data(), bytes,
                                   [&] { frame.view.UpdateCamera(frame.screen); });
    // Has to follow the rounds, when the iteration count is final. For example, 1,000 iterations
    // make 307,200,000 pixels, and 0.3072 s of measured time then comes to 1 ns per pixel.
    state.counters["ns_per_pixel"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 640 * 480,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_UpdateCameraBesideMemcpy)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
