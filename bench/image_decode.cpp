// Decoding cost of one 256 by 256 texture in each file format, from memory.
#include "image_fixtures.h"
#include "jpeg_image.h"
#include "kxt_image.h"
#include "png_image.h"
#include "test_support.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

constexpr uint32_t kSide = 256;

std::vector<uint8_t> picture() {
    std::vector<uint8_t> rgba(size_t(kSide) * kSide * 4);
    for (uint32_t y = 0; y < kSide; ++y) {
        for (uint32_t x = 0; x < kSide; ++x) {
            uint8_t* p = &rgba[(size_t(y) * kSide + x) * 4];
            p[0] = uint8_t(x);
            p[1] = uint8_t(y);
            p[2] = uint8_t(128 + 100 * std::sin(x * 0.1f + y * 0.05f));
            p[3] = uint8_t((x + y) / 2);
        }
    }
    return rgba;
}

void BM_DecodePng(benchmark::State& state) {
    KXTest::LogCapture log;
    std::string file = KXTest::encodePng(kSide, kSide, 4, picture());
    for (auto _ : state) {
        KX::MemoryImageSource source(file);
        KX::PngImage image;
        image.loadFromSource(source);
        benchmark::DoNotOptimize(image.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kSide * kSide * 4);
}
BENCHMARK(BM_DecodePng);

void BM_DecodeKxtTiled32(benchmark::State& state) {
    KXTest::LogCapture log;
    std::string file = KXTest::encodeKxtTiled32(kSide, kSide, picture());
    for (auto _ : state) {
        KX::MemoryImageSource source(file);
        KX::KXTImage image;
        image.loadFromSource(source, "bench");
        benchmark::DoNotOptimize(image.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kSide * kSide * 4);
}
BENCHMARK(BM_DecodeKxtTiled32);

void BM_DecodeKxtTiledPalette(benchmark::State& state) {
    KXTest::LogCapture log;
    std::vector<uint8_t> palette(1024);
    for (size_t i = 0; i < palette.size(); ++i) {
        palette[i] = uint8_t(i * 13);
    }
    std::vector<uint8_t> indices(size_t(kSide) * kSide);
    for (size_t i = 0; i < indices.size(); ++i) {
        indices[i] = uint8_t(i * 7 + i / kSide);
    }
    std::string file = KXTest::encodeKxtTiledPalette(kSide, kSide, palette, indices);
    for (auto _ : state) {
        KX::MemoryImageSource source(file);
        KX::KXTImage image;
        image.loadFromSource(source, "bench");
        benchmark::DoNotOptimize(image.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kSide * kSide * 4);
}
BENCHMARK(BM_DecodeKxtTiledPalette);

void BM_DecodeJpegWithAlpha(benchmark::State& state) {
    KXTest::LogCapture log;
    std::vector<uint8_t> rgba = picture();
    std::vector<uint8_t> rgb;
    std::vector<uint8_t> alpha;
    for (size_t i = 0; i < rgba.size(); i += 4) {
        rgb.insert(rgb.end(), {rgba[i], rgba[i + 1], rgba[i + 2]});
        alpha.push_back(rgba[i + 3]);
    }
    std::string colour = KXTest::encodeJpeg(kSide, kSide, 3, rgb);
    std::string alphaFile = KXTest::encodeJpeg(kSide, kSide, 1, alpha);
    for (auto _ : state) {
        KX::MemoryImageSource colourSource(colour);
        KX::MemoryImageSource alphaSource(alphaFile);
        KX::JpegImage image;
        image.loadFromSources(colourSource, &alphaSource, "bench_image");
        benchmark::DoNotOptimize(image.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kSide * kSide * 4);
}
BENCHMARK(BM_DecodeJpegWithAlpha);

} // namespace

BENCHMARK_MAIN();
