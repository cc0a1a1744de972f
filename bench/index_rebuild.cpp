// Rebuilding the file index from "filelist.lua" and package scripts naming
// 5,000 files in all.
#include "config_manager.h"
#include "file_system.h"
#include "log_system.h"
#include "test_support.h"
#include "zip_reader.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

void BM_RebuildIndexOf5000Names(benchmark::State& state) {
    KX::LogSystem log;
    KXTest::TempDir dir;
    // A config with one platform, 'pc', which reads the 'common' directory; config.load() below
    // must read it before the index is built.
    dir.write("config.lua", "config = { platforms = { { name = 'pc', directories = { 'common' }, "
                            "resolution = { 1024, 768 } } }, currentPlatform = 'pc' }");
    std::string fileList = "directories = { common = {\n";
    // Ten package scripts of 500 entries each give the 5,000 names, and filelist.lua lists every
    // script under common.
    for (int p = 0; p < 10; ++p) {
        std::string script = "/packages/p" + std::to_string(p) + ".lua";
        fileList += "{ \"" + script + "\" },\n";
        std::string body = "name = \"package" + std::to_string(p) + "\"\nfilelist = {\n";
        for (int i = 0; i < 500; ++i) {
            std::string n = std::to_string(p * 500 + i);
            body += "{ name = \"image_" + n + "_png\", filename = \"/gfx/image_" + n + ".png\" },\n";
        }
        // substr(1) drops the leading slash so that the script is written inside the temporary
        // directory.
        dir.write(script.substr(1), body + "}\n");
    }
    dir.write("filelist.lua", fileList + "} }\n");

    KXTest::ContentFolderScope content(dir.path().string() + "/");
    KX::FileSystem fs;
    KX::ConfigManager config(21);
    config.load();
    for (auto _ : state) {
        // Only the rebuild is timed; writing the files and loading the config happen once before
        // the loop.
        fs.loadFilesLocationInfo();
    }
}
BENCHMARK(BM_RebuildIndexOf5000Names)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
