// Finding a present name in the package archive's table (5,000 entries).
#include "kxp_reader.h"
#include "kxp_writer.h"
#include "log_system.h"
#include "test_support.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

void BM_KXPLookupPresentName(benchmark::State& state) {
    KX::LogSystem log;
    KXTest::TempDir dir;
    std::vector<std::string> names;
    KX::KXPWriter writer;
    for (int i = 0; i < 5000; ++i) {
        // Fifty tiles share each level directory, so paths have long common prefixes; i = 123
        // gives "/gfx/level2/tile_123.png".
        names.push_back("/gfx/level" + std::to_string(i / 50) + "/tile_" + std::to_string(i) + ".png");
        // Each entry holds one byte, because only the table is searched.
        writer.addEntry(names.back(), "x");
    }
    writer.write(dir.file("data.kxp").string());
    KX::KXPReader reader(dir.file("data.kxp").string());
    const KX::KXPReader::HashTable* table = reader.getTable();
    size_t i = 0;
    for (auto _ : state) {
        const KX::KXPReader::TableEntry* entry = table->find(names[i].c_str());
        benchmark::DoNotOptimize(entry);
        // Steps through all 5,000 names in order and wraps to 0, so every lookup asks for a name
        // that is present.
        i = i + 1 == names.size() ? 0 : i + 1;
    }
}
BENCHMARK(BM_KXPLookupPresentName);

} // namespace

BENCHMARK_MAIN();
