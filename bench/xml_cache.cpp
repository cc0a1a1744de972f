// Lending a cached sprite description (the path every sprite node takes while
// a scene loads) among 200 cached documents, and reading values from it.
#include "file_system.h"
#include "log_system.h"
#include "test_support.h"
#include "xml_cached_files_manager.h"
#include "xml_data_reader.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// Writes 200 identical sprite files to the temporary folder and registers each one.
struct CacheFixture {
    CacheFixture() {
        for (int i = 0; i < 200; ++i) {
            std::string name = "sprite" + std::to_string(i);
            dir.write(name + ".xml", "<root><texture v='gems'/><size v0='64' v1='64'/><frames><v0/><v1/></frames>"
                                     "<tint r='255' g='128' b='0' a='255'/><speed v='0.25'/></root>");
            fs.registerFile("default", name + "_sxml", "/" + name + ".xml");
            names.push_back(name + "_sprites");
            // Each document is fetched once and handed straight back, so all 200 are already in
            // the cache before any timing.
            cache.release(cache.get("default", names.back().c_str()));
        }
    }

    KX::LogSystem log;
    KXTest::TempDir dir;
    // Initialised from dir's path, so it must stay declared after dir.
    KXTest::ContentFolderScope content{dir.path().string() + "/"};
    KX::FileSystem fs;
    KX::XmlCachedFilesManager cache;
    std::vector<std::string> names;
};

void BM_XmlCacheLendAndReturn(benchmark::State& state) {
    CacheFixture fixture;
    size_t i = 0;
    for (auto _ : state) {
        KX::XmlDataReader* reader = fixture.cache.get("default", fixture.names[i].c_str());
        benchmark::DoNotOptimize(reader);
        fixture.cache.release(reader);
        // Walks the 200 names in order and wraps from 199 back to 0, so consecutive lookups hit
        // different entries.
        i = i + 1 == fixture.names.size() ? 0 : i + 1;
    }
}
BENCHMARK(BM_XmlCacheLendAndReturn);

void BM_XmlDataReaderSpriteValues(benchmark::State& state) {
    CacheFixture fixture;
    // One reader is borrowed for the whole run and returned only after the loop.
    KX::XmlDataReader* reader = fixture.cache.get("default", fixture.names[0].c_str());
    for (auto _ : state) {
        // The outputs are recreated every iteration, so each read starts from default values.
        std::string texture;
        KX::Vector2<float> size;
        KX::Color tint;
        float speed = 0;
        reader->getString("texture", &texture);
        reader->getVector2("size", &size);
        reader->getColor("tint", &tint);
        reader->getFloat("speed", &speed);
        benchmark::DoNotOptimize(speed);
        benchmark::DoNotOptimize(tint);
    }
    fixture.cache.release(reader);
}
BENCHMARK(BM_XmlDataReaderSpriteValues);

} // namespace

BENCHMARK_MAIN();
