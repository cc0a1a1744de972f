// Decoding cost of textures in each file format, from memory.
#include "engine_allocators.h"
#include "image_fixtures.h"
#include "jpeg_image.h"
#include "kxt_image.h"
#include "png_image.h"
#include "test_support.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

// Side of the default picture and of the fixed-size palette and JPEG benchmarks, 256 pixels.
constexpr uint32_t kSide = 256;

// Builds a tightly packed RGBA buffer, 4 bytes per pixel, row after row. Red follows x and green
// follows y, blue is a sine wave from 28 to 228, and alpha is (x + y) / 2. Every value wraps into
// a byte, so a 1024-wide row repeats red four times.
std::vector<uint8_t> picture(uint32_t width = kSide, uint32_t height = kSide) {
    std::vector<uint8_t> rgba(size_t(width) * height * 4);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            uint8_t* p = &rgba[(size_t(y) * width + x) * 4];
            p[0] = uint8_t(x);
            p[1] = uint8_t(y);
            p[2] = uint8_t(128 + 100 * std::sin(x * 0.1f + y * 0.05f));
            p[3] = uint8_t((x + y) / 2);
        }
    }
    return rgba;
}

// Square RGBA files of the given side: 256, and 1024 for a full-screen picture.
void BM_DecodePng(benchmark::State& state) {
    KXTest::LogCapture log;
    const uint32_t side = uint32_t(state.range(0));
    // The file is encoded once outside the loop; iterations only decode from memory.
    std::string file = KXTest::encodePng(side, side, 4, picture(side, side));
    for (auto _ : state) {
        // Source and image are built inside the loop, so each iteration decodes from the start and
        // also pays for destroying the image.
        KX::MemoryImageSource source(file);
        KX::PngImage image;
        image.loadFromSource(source);
        benchmark::DoNotOptimize(image.data());
    }
    // Throughput counts the decoded RGBA size, side * side * 4: 262,144 bytes at 256 and 4,194,304
    // at 1024.
    state.SetBytesProcessed(int64_t(state.iterations()) * side * side * 4);
}
BENCHMARK(BM_DecodePng)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond);

// A 256x512 file, the size of the game's tile sheets.
void BM_DecodeKxtTiled32(benchmark::State& state) {
    KXTest::LogCapture log;
    // An EngineAllocators object stays alive for the whole benchmark, around every KXT decode.
    KX::EngineAllocators allocators;
    const uint32_t width = 256;
    const uint32_t height = 512;
    std::string file = KXTest::encodeKxtTiled32(width, height, picture(width, height));
    for (auto _ : state) {
        KX::MemoryImageSource source(file);
        KX::KXTImage image;
        image.loadFromSource(source, "bench");
        benchmark::DoNotOptimize(image.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * width * height * 4);
}
BENCHMARK(BM_DecodeKxtTiled32)->Unit(benchmark::kMicrosecond);

void BM_DecodeKxtTiledPalette(benchmark::State& state) {
    KXTest::LogCapture log;
    KX::EngineAllocators allocators;
    // A 1024-byte palette filled with i * 13 wrapped to a byte.
    std::vector<uint8_t> palette(1024);
    for (size_t i = 0; i < palette.size(); ++i) {
        palette[i] = uint8_t(i * 13);
    }
    std::vector<uint8_t> indices(size_t(kSide) * kSide);
    for (size_t i = 0; i < indices.size(); ++i) {
        // Indices depend on both the position and the row (i * 7 + row, wrapped), so neighbouring
        // rows differ.
        indices[i] = uint8_t(i * 7 + i / kSide);
    }
    std::string file = KXTest::encodeKxtTiledPalette(kSide, kSide, palette, indices);
    for (auto _ : state) {
        KX::MemoryImageSource source(file);
        KX::KXTImage image;
        image.loadFromSource(source, "bench");
        benchmark::DoNotOptimize(image.data());
    }
    // Counted at 4 bytes per output pixel, as for the other formats, although the file stores one
    // index byte per pixel.
    state.SetBytesProcessed(int64_t(state.iterations()) * kSide * kSide * 4);
}
BENCHMARK(BM_DecodeKxtTiledPalette);

void BM_DecodeJpegWithAlpha(benchmark::State& state) {
    KXTest::LogCapture log;
    std::vector<uint8_t> rgba = picture();
    std::vector<uint8_t> rgb;
    std::vector<uint8_t> alpha;
    // Splits the RGBA picture into a 3-channel colour plane and a 1-channel alpha plane, each
    // encoded as a separate JPEG.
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
        // Both files are loaded in every iteration, so the timing covers two JPEG decodes.
        image.loadFromSources(colourSource, &alphaSource, "bench_image");
        benchmark::DoNotOptimize(image.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kSide * kSide * 4);
}
BENCHMARK(BM_DecodeJpegWithAlpha);

} // namespace

BENCHMARK_MAIN();
