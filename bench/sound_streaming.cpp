// The sound work done on the main thread: decoding one chunk of a sound the
// first time a voice needs it, and the manager's per-frame pass over voices.
#include "ogg_vorbis_encoder.h"
#include "sound_system/sound_buffer_oal.h"
#include "sound_system/sound_device_oal.h"
#include "sound_system/sound_manager.h"
#include "test_support.h"
#include "timer_manager.h"

#include <benchmark/benchmark.h>

namespace {

std::vector<char> stereoTone(int frames) {
    std::string bytes = KXTest::encodeOggVorbis(KXTest::makeTone(frames, 2, 44100, 440.0f), 2, 44100);
    return std::vector<char>(bytes.begin(), bytes.end());
}

// One 8192-sample stereo chunk: seek, decode to 16-bit PCM, upload to a buffer.
void BM_DecodeChunk(benchmark::State& state) {
    KXTest::LogCapture log;
    KX::SoundManager manager(KX::SoundManager::Output::Loopback);
    KX::SoundDesc desc;
    desc.name = "bench_music";
    KX::SoundResource* resource = manager.getResource(manager.loadSoundFromMemory(desc, stereoTone(44100 * 4)));
    int chunk = 0;
    for (auto _ : state) {
        resource->useChunk(chunk);
        resource->releaseChunk(chunk);
        chunk = (chunk + 1) % resource->getChunkCount();
    }
    state.counters["bytes_per_chunk"] = double(8192 * 2 * 2);
    state.SetItemsProcessed(state.iterations() * 8192);
}
BENCHMARK(BM_DecodeChunk);

// A frame's update with 5 ranked effects and a streaming music track, mixing
// the 735 frames a 60 Hz frame holds so the queues really turn over.
void BM_UpdatePass(benchmark::State& state) {
    KXTest::LogCapture log;
    KXTest::TestClockScope clock;
    KX::TimerManager timer;
    KX::SoundManager manager(KX::SoundManager::Output::Loopback);
    KX::SoundDesc music;
    music.name = "bench_music";
    music.group = 1;
    music.loop = true;
    manager.playSoundId(manager.loadSoundFromMemory(music, stereoTone(44100 * 4)));
    KX::SoundDesc effect;
    effect.name = "bench_effect";
    effect.loop = true;
    effect.priority = 1;
    int id = manager.loadSoundFromMemory(effect, stereoTone(20000));
    for (int i = 0; i < 5; ++i) {
        manager.playSoundId(id);
    }
    std::vector<short> mix(735 * 2);
    for (auto _ : state) {
        manager.getDevice()->renderSamples(mix.data(), 735);
        clock.advance(1.0 / 60.0);
        timer.update();
        manager.update();
    }
}
BENCHMARK(BM_UpdatePass);

// The manager's own update with every channel taken: a streaming music track,
// five ranked effects and 57 voices of the third group, all looping.
// mixing:0 is the steady pass over 63 playing voices; mixing:1 lets OpenAL
// mix a 60 Hz frame between passes (outside the timing), so buffers turn
// over and the pass also unqueues, requeues and decodes the chunks the three
// sounds need next (each decode is the cost BM_DecodeChunk measures).
void BM_UpdatePass63Voices(benchmark::State& state) {
    KXTest::LogCapture log;
    KXTest::TestClockScope clock;
    KX::TimerManager timer;
    KX::SoundManager manager(KX::SoundManager::Output::Loopback);
    KX::SoundDesc music;
    music.name = "bench_music";
    music.group = 1;
    music.loop = true;
    manager.playSoundId(manager.loadSoundFromMemory(music, stereoTone(44100 * 4)));
    KX::SoundDesc effect;
    effect.name = "bench_effect";
    effect.loop = true;
    effect.priority = 1;
    int effectId = manager.loadSoundFromMemory(effect, stereoTone(20000));
    for (int i = 0; i < 5; ++i) {
        manager.playSoundId(effectId);
    }
    KX::SoundDesc ambience;
    ambience.name = "bench_ambience";
    ambience.group = 2;
    ambience.loop = true;
    int ambienceId = manager.loadSoundFromMemory(ambience, stereoTone(30000));
    int voices = 6;
    while (manager.playSoundId(ambienceId) != 0) {
        ++voices;
    }
    if (voices != 63) {
        state.SkipWithError("not every channel is playing");
        return;
    }
    std::vector<short> mix(735 * 2);
    for (auto _ : state) {
        state.PauseTiming();
        if (state.range(0)) {
            manager.getDevice()->renderSamples(mix.data(), 735);
        }
        clock.advance(1.0 / 60.0);
        timer.update();
        state.ResumeTiming();
        manager.update();
    }
    state.counters["voices"] = double(voices);
}
BENCHMARK(BM_UpdatePass63Voices)->ArgName("mixing")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
