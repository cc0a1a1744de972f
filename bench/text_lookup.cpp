// Looking a text up by key among a game's worth of texts, as every UI label
// and text node does when it is built.
#include "test_support.h"
#include "ui/text_manager.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

void BM_TextLookup(benchmark::State& state) {
    KXTest::LogCapture log;
    KX::TextManager texts;
    std::vector<std::string> keys;
    std::string xml = "<root>";
    for (int i = 0; i < 2000; ++i) {
        keys.push_back("UI_LABEL_KEY_" + std::to_string(i * 7919 % 2000));
        xml += "<s><text>" + keys.back() + "</text><translate>Text number " + std::to_string(i) + "</translate></s>";
    }
    xml += "</root>";
    texts.loadFromMemory(xml.data(), xml.size());
    size_t i = 0;
    for (auto _ : state) {
        const std::wstring& text = texts.getText(keys[i]);
        benchmark::DoNotOptimize(&text);
        i = i + 1 == keys.size() ? 0 : i + 1;
    }
}
BENCHMARK(BM_TextLookup);

} // namespace

BENCHMARK_MAIN();
