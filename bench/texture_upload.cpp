// Uploading a decoded 1024x1024 RGBA image into a device texture: the red and
// blue exchange into the locked rows and the hand-over to the driver.
#include "bench_engine.h"
#include "file_system.h"
#include "render_system_dx8.h"
#include "test_support.h"
#include "texture_dx8.h"
#include "texture_manager.h"

#include "kx_platform.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace {

void BM_UploadRgba1024(benchmark::State& state) {
    if (!Bench::haveDisplay(state)) {
        return;
    }
    Bench::Engine engine(320, 240, false);

    KX::TextureManager* textures = KX::TextureManager::checkInstance();
    KX::Texture* texture = textures->createEmptyTexture(1024, 1024, KX::TF_A8R8G8B8);
    textures->createPendingTextures();
    std::vector<uint8_t> rgba(1024 * 1024 * 4);
    for (size_t i = 0; i < rgba.size(); ++i) {
        rgba[i] = uint8_t(i * 31 + i / 4096);
    }
    for (auto _ : state) {
        texture->updatePixels(1024, 1024, rgba.data(), 0);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(rgba.size()));
    textures->release(texture);
}
BENCHMARK(BM_UploadRgba1024)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
