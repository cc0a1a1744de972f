// Opening and reading a whole 64 KB entry of the package archive (page cache warm).
#include "file.h"
#include "kxp_reader.h"
#include "kxp_writer.h"
#include "log_system.h"
#include "test_support.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

void BM_KXPOpenAndRead64K(benchmark::State& state) {
    KX::LogSystem log;
    KXTest::TempDir dir;
    KX::KXPWriter writer;
    const int kSize = 64 * 1024;
    for (int i = 0; i < 16; ++i) {
        // Sixteen entries of 65,536 bytes, each filled with a different letter.
        writer.addEntry("/sounds/s" + std::to_string(i) + ".ogg", std::string(size_t(kSize), char('a' + i)));
    }
    writer.write(dir.file("data.kxp").string());
    KX::KXPReader reader(dir.file("data.kxp").string());
    std::vector<char> buffer(static_cast<size_t>(kSize));
    int i = 0;
    for (auto _ : state) {
        std::unique_ptr<KX::File> file(reader.open("/sounds/s" + std::to_string(i) + ".ogg"));
        // The read length comes from file->size(), so it must not exceed the 64 KB buffer
        // allocated above.
        int got = file->read(buffer.data(), file->size());
        benchmark::DoNotOptimize(got);
        // Masking with 15 cycles i through 0 to 15, so each of the sixteen entries is opened in
        // turn.
        i = (i + 1) & 15;
    }
    // Counts 65,536 bytes per iteration, one whole entry.
    state.SetBytesProcessed(int64_t(state.iterations()) * kSize);
}
BENCHMARK(BM_KXPOpenAndRead64K);

} // namespace

BENCHMARK_MAIN();
