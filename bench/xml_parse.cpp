// Parsing a sprite-description-sized data file in place and reading every
// value of it, as a scene load does for each description it meets.
#include "test_support.h"
#include "xml_data_reader.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// A description of the given number of animations (400 make about 60 KB).
std::string spriteDescription(int animations) {
    std::string xml = "<?xml version=\"1.0\"?>\n<root>\n  <texture v='gems'/>\n  <anims>\n";
    for (int i = 0; i < animations; ++i) {
        std::string n = std::to_string(i);
        xml += "    <v" + n + "><name v='anim" + n + "'/><speed v='0." + n + "'/><loop v='yes'/>"
               "<frame v0='" + n + "' v1='0' v2='64' v3='64'/><pivot v0='32' v1='32'/>"
               "<tint r='255' g='128' b='" + std::to_string(i % 256) + "' a='255'/><count v='0x1" + n + "'/></v" +
               n + ">\n";
    }
    return xml + "  </anims>\n</root>\n";
}

void BM_XmlDataParseAndRead(benchmark::State& state) {
    KXTest::LogCapture log;
    const std::string xml = spriteDescription(int(state.range(0)));
    KX::XmlDataReader reader;
    for (auto _ : state) {
        reader.loadFromMemory(xml.data(), xml.size(), "bench_sxml");
        std::string text;
        float speed = 0;
        bool loop = false;
        unsigned count = 0;
        KX::Rect frame;
        KX::Vector2<float> pivot;
        KX::Color tint;
        reader.getString("texture", &text);
        reader.openElement("anims");
        KX::XmlDataReader::ValueCursor end = reader.endValues();
        KX::XmlDataReader::ValueCursor it = reader.beginValues();
        while (it != end) {
            reader.getString("name", &text);
            reader.getFloat("speed", &speed);
            reader.getBool("loop", &loop);
            reader.getRect("frame", &frame);
            reader.getVector2("pivot", &pivot);
            reader.getColor("tint", &tint);
            reader.getUInt("count", &count);
            reader.nextValue(it);
        }
        reader.closeElement();
        benchmark::DoNotOptimize(count);
        benchmark::DoNotOptimize(tint);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(xml.size()));
}
// A typical description holds a dozen animations; a large one hundreds, where
// the list walk's search for each item by name starts to show.
BENCHMARK(BM_XmlDataParseAndRead)->Arg(12)->Arg(400);

} // namespace

BENCHMARK_MAIN();
