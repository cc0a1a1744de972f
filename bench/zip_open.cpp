// Opening one entry of "data.zip" (500 entries) through the zip reader.
#include "file.h"
#include "file_system.h"
#include "log_system.h"
#include "test_support.h"
#include "zip_reader.h"

#include <benchmark/benchmark.h>
#include <zip.h>

#include <memory>
#include <string>

namespace {

void BM_ZipOpenEntry(benchmark::State& state) {
    KX::LogSystem log;
    KXTest::TempDir dir;
    zipFile zip = zipOpen(dir.file("data.zip").c_str(), APPEND_STATUS_CREATE);
    std::string payload(4096, 'z');
    for (int i = 0; i < 500; ++i) {
        zip_fileinfo info = {};
        std::string name = "gfx/image_" + std::to_string(i) + ".png";
        zipOpenNewFileInZip(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                            Z_DEFAULT_COMPRESSION);
        zipWriteInFileInZip(zip, payload.data(), unsigned(payload.size()));
        zipCloseFileInZip(zip);
    }
    zipClose(zip, nullptr);

    // The content folder is pointed at the directory only after zipClose, so the archive is
    // complete when the reader is created.
    KXTest::ContentFolderScope content(dir.path().string() + "/");
    KX::ZipReader reader;
    int i = 0;
    for (auto _ : state) {
        // The file is destroyed at the end of each iteration, so closing it is timed along with
        // opening it.
        std::unique_ptr<KX::File> file(reader.open("/gfx/image_" + std::to_string(i) + ".png"));
        benchmark::DoNotOptimize(file.get());
        // 7 and 500 share no factor, so the sequence 0, 7, 14, … visits all 500 entries before it
        // repeats.
        i = (i + 7) % 500;
    }
}
BENCHMARK(BM_ZipOpenEntry)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
