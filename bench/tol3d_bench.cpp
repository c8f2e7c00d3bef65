// Loading through the 3D layer beside reading the same files through the file layer (TolFile_Load), in
// the same run. The counter "ratio" is the load's time over the plain reads':
//   a 640 x 480 depth image (at most 3 wanted; the hot path is the d32 to z32 conversion);
//   the sample head with the registries emptied each time (at most 20 wanted; the hot paths are mesh
//   compilation and texture conversion).
#include "bench/memcpy_ratio.h"
#include "engine/base/disc.h"
#include "engine/base/file.h"
#include "engine/base/paths.h"
#include "engine/pipeline/rasterizer.h"
#include "engine/tol3d/tol3d.h"
#include "engine/tol3d/zbuffer.h"
#include "platform/debug_sink.h"
#include "platform/disc_drives.h"
#include "tests/platform/temp_folder.h"
#include "tools/tol3d_sample/tol3d_sample.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Velkgen;

// The sample data on disc 1 of a drive in a scratch folder, which is the working folder.
struct SampleDisc {
    testing_files::TempFolder folder;
    testing_files::WorkingFolder inside{folder.Path()};

    SampleDisc() {
        platform::SetDebugSink([](std::string_view) {});
        const std::string drive = folder / "drive";
        std::filesystem::create_directories(drive + "/datas_t2/spf");
        testing_files::WriteFile(drive + "/datas_t2/spf/" + kTolDiscMarkers[0], "m");
        Tools::WriteTol3DSample(drive + "/datas_t2/3d");
        setenv(platform::kDiscDrivesVariable, (drive + ":").c_str(), 1);
        TolCD_ScanDrives();
        TolCD_SelectAnyDisc();
    }
};

std::uint32_t FileSize(const std::string& path) {
    return TolFile_GetSizeByName(path);
}

void LoadDepthImage(benchmark::State& state) {
    SampleDisc disc;
    const std::string path = TolFile_GetPath3d(Tools::kSampleFloorZbf);
    std::vector<std::uint8_t> plain(FileSize(path));
    CSystemMemorySurface destination;
    rasterizerTR.zBufferDepthBits = 0x106; // z32
    BenchSupport::TimeBesideReference(
        state, [&] { Load_zbuffer(path, destination); },
        [&] { TolFile_Load(path, plain.data(), static_cast<std::uint32_t>(plain.size())); });
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * plain.size()));
}
BENCHMARK(LoadDepthImage)->UseManualTime()->Unit(benchmark::kMicrosecond);

void LoadSampleHead(benchmark::State& state) {
    SampleDisc disc;
    const std::string db = TolFile_GetPathDB(Tools::kSampleHeadDb);
    const std::string texture = TolFile_GetPathDB(Tools::kSampleHeadTexture);
    std::vector<std::uint8_t> dbBytes(FileSize(db)), textureBytes(FileSize(texture));
    BenchSupport::TimeBesideReference(
        state,
        [&] {
            DataBaseInstance head;
            Tol3D_LoadDatabase(db.c_str(), head, 0);
            Tol3D_clear(&head);
            Tol3D_clear_all_databases();
        },
        [&] {
            TolFile_Load(db, dbBytes.data(), static_cast<std::uint32_t>(dbBytes.size()));
            TolFile_Load(texture, textureBytes.data(), static_cast<std::uint32_t>(textureBytes.size()));
        });
}
BENCHMARK(LoadSampleHead)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
