// HNM6 decoding beside libjpeg-turbo decoding the same picture, saved as a baseline JPEG at the same
// quality, straight into 5-6-5 pixels. Each HNM6 case reports its time as a share of the JPEG decode
// of its picture size ("of_jpeg"): a key frame or a face should take at most 0.5, an inter frame 0.2.
#include "engine/media/hnm6_decoder.h"
#include "tools/hnm/hnm6_encoder.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <jpeglib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <vector>

namespace {

using Velkgen::HnmTool::RgbPicture;
constexpr int kQuality = 75;

// A window onto a scene with what photographs have: smooth shading, edges and fine texture. Moving
// the window by whole pixels pans the camera.
RgbPicture Scene(int width, int height, int panX = 0, int panY = 0) {
    RgbPicture p(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int u = x + panX, v = y + panY;
            std::uint32_t h =
                static_cast<std::uint32_t>(u) * 73856093u ^ static_cast<std::uint32_t>(v) * 19349663u;
            h = (h ^ (h >> 13)) * 1274126177u;
            const double grain = ((h >> 24) & 255) / 255.0 - 0.5;
            const double sky = 0.5 + 0.5 * std::sin(u / 97.0) * std::cos(v / 61.0);
            const double waves = 0.5 + 0.5 * std::sin((u + 2 * v) / 13.0 + std::sin(u / 40.0));
            const bool inside = ((u / 90 + v / 70) & 1) == 0;
            std::uint8_t* px = p.At(x, y);
            px[0] = static_cast<std::uint8_t>(
                std::clamp(255 * (0.6 * sky + 0.3 * waves) + 40 * grain, 0.0, 255.0));
            px[1] = static_cast<std::uint8_t>(
                std::clamp(inside ? 200 * waves + 30 * grain : 80 * sky + 20, 0.0, 255.0));
            px[2] = static_cast<std::uint8_t>(
                std::clamp(255 * (1 - sky) * (inside ? 0.4 : 0.9) + 25 * grain, 0.0, 255.0));
        }
    return p;
}

struct JpegFile {
    std::vector<unsigned char> bytes;
};

JpegFile Compress(const RgbPicture& picture) {
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = static_cast<JDIMENSION>(picture.width);
    c.image_height = static_cast<JDIMENSION>(picture.height);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, kQuality, TRUE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(picture.At(0, static_cast<int>(c.next_scanline)));
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    JpegFile f{std::vector<unsigned char>(out, out + size)};
    std::free(out);
    return f;
}

void DecompressTo565(const JpegFile& file, std::uint16_t* pixels) {
    jpeg_decompress_struct d{};
    jpeg_error_mgr err{};
    d.err = jpeg_std_error(&err);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, file.bytes.data(), static_cast<unsigned long>(file.bytes.size()));
    jpeg_read_header(&d, TRUE);
    d.out_color_space = JCS_RGB565;
    d.dither_mode = JDITHER_NONE;
    jpeg_start_decompress(&d);
    while (d.output_scanline < d.output_height) {
        JSAMPROW row =
            reinterpret_cast<JSAMPROW>(pixels + static_cast<std::size_t>(d.output_scanline) * d.output_width);
        jpeg_read_scanlines(&d, &row, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
}

struct Fixture {
    int width, height;
    JpegFile jpeg;
    std::vector<std::uint8_t> key, inter;
    std::vector<std::uint16_t> shownKey;
};

const Fixture& Get(int width, int height) {
    static std::map<int, Fixture> fixtures;
    auto it = fixtures.find(width * 10000 + height);
    if (it != fixtures.end())
        return it->second;
    Fixture f{width, height, {}, {}, {}, {}};
    const RgbPicture first = Scene(width, height, 40, 30), next = Scene(width, height, 43, 32);
    f.jpeg = Compress(first);
    const auto frames = Velkgen::HnmTool::EncodeVideo({first, next}, kQuality);
    f.key = frames[0];
    f.inter = frames[1];
    Velkgen::Hnm6Decoder d;
    d.Prepare(16, width, height);
    f.shownKey.resize(static_cast<std::size_t>(width) * height);
    d.DecodeFrame(f.key.data(), f.key.size(), nullptr, f.shownKey.data());

    return fixtures.emplace(width * 10000 + height, std::move(f)).first->second;
}

double Seconds(const std::function<void()>& work) {
    const auto t0 = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Our decode's time over libjpeg-turbo's for the same picture: the two alternate, so that whatever
// else the machine does weighs on both alike, and the medians are compared.
double ShareOfJpeg(const Fixture& f, const std::function<void()>& ours) {
    std::vector<std::uint16_t> pixels(f.shownKey.size());
    std::vector<double> a, b;
    for (int round = 0; round < 41; ++round) {
        a.push_back(Seconds(ours));
        b.push_back(Seconds([&] { DecompressTo565(f.jpeg, pixels.data()); }));
    }
    std::nth_element(a.begin(), a.begin() + 20, a.end());
    std::nth_element(b.begin(), b.begin() + 20, b.end());
    return a[20] / b[20];
}

void Report(benchmark::State& state, const Fixture& f, std::size_t bytes, const std::function<void()>& ours) {
    state.counters["of_jpeg"] = ShareOfJpeg(f, ours);
    state.counters["bytes"] = static_cast<double>(bytes);
    state.SetItemsProcessed(state.iterations() * f.width * f.height);
}

void Hnm6Key(benchmark::State& state) {
    const Fixture& f = Get(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    Velkgen::Hnm6Decoder d;
    d.Prepare(16, f.width, f.height);
    std::vector<std::uint16_t> out(f.shownKey.size());
    auto decode = [&] { d.DecodeFrame(f.key.data(), f.key.size(), nullptr, out.data()); };
    for (auto _ : state) {
        decode();
        benchmark::DoNotOptimize(out.data());
    }
    Report(state, f, f.key.size(), decode);
}

void Hnm6Inter(benchmark::State& state) {
    const Fixture& f = Get(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    Velkgen::Hnm6Decoder d;
    d.Prepare(16, f.width, f.height);
    std::vector<std::uint16_t> out(f.shownKey.size());
    auto decode = [&] { d.DecodeFrame(f.inter.data(), f.inter.size(), f.shownKey.data(), out.data()); };
    for (auto _ : state) {
        decode();
        benchmark::DoNotOptimize(out.data());
    }
    Report(state, f, f.inter.size(), decode);
}

void JpegTurbo(benchmark::State& state) {
    const Fixture& f = Get(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    std::vector<std::uint16_t> out(f.shownKey.size());
    auto decode = [&] { DecompressTo565(f.jpeg, out.data()); };
    for (auto _ : state) {
        decode();
        benchmark::DoNotOptimize(out.data());
    }
    Report(state, f, f.jpeg.bytes.size(), decode);
}

// The ratios only mean something side by side: every case runs in the same program.
BENCHMARK(JpegTurbo)->Args({640, 480})->Args({512, 512})->Unit(benchmark::kMicrosecond);
BENCHMARK(Hnm6Key)->Args({640, 480})->Unit(benchmark::kMicrosecond);
BENCHMARK(Hnm6Key)->Name("Hnm6Face")->Args({512, 512})->Unit(benchmark::kMicrosecond);
BENCHMARK(Hnm6Inter)->Args({640, 480})->Unit(benchmark::kMicrosecond);

} // namespace
