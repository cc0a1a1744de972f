// What the speakers get, captured through OpenAL Soft's wave-file output: a
// looping music keeps playing, without gaps or clicks, while a level loads on
// its job and the main loop goes on with its frames, which top the music up.
#include "function.h"
#include "job_manager.h"
#include "ogg_vorbis_encoder.h"
#include "sound_system/sound_manager.h"
#include "test_support.h"
#include "timer_manager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

// A jump between neighbouring samples above a quarter of full scale is heard
// as a click; the music's own steps stay far below it.
constexpr int kClickJump = 32768 / 4;

struct Capture {
    std::vector<int16_t> samples; // interleaved
    int channels = 0;
};

uint32_t readLittle(const std::string& bytes, size_t at, int size) {
    uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) {
        value = value << 8 | uint8_t(bytes[at + size_t(i)]);
    }
    return value;
}

// The 16-bit samples of a RIFF wave file; empty when it is not one.
Capture readWave(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Capture capture;
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) {
        return capture;
    }
    int bits = 0;
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const std::string id = bytes.substr(at, 4);
        size_t size = readLittle(bytes, at + 4, 4);
        const size_t body = at + 8;
        if (id == "fmt " && body + 16 <= bytes.size()) {
            capture.channels = int(readLittle(bytes, body + 2, 2));
            bits = int(readLittle(bytes, body + 14, 2));
        } else if (id == "data") {
            // A file whose writer did not finish has no size yet: take the rest.
            if (size == 0 || body + size > bytes.size()) {
                size = bytes.size() - body;
            }
            if (bits != 16 || capture.channels <= 0) {
                return Capture();
            }
            capture.samples.resize(size / 2);
            memcpy(capture.samples.data(), bytes.data() + body, capture.samples.size() * 2);
            return capture;
        }
        at = body + size + (size & 1);
    }
    return Capture();
}

struct Faults {
    int clicks = 0;
    int longestSilence = 0; // frames of (nearly) nothing between the first and last sound
};

Faults findFaults(const Capture& capture) {
    Faults faults;
    const int channels = capture.channels;
    const size_t frames = capture.samples.size() / size_t(channels);
    auto at = [&](size_t frame, int channel) { return int(capture.samples[frame * size_t(channels) + size_t(channel)]); };
    auto silent = [&](size_t frame) {
        for (int c = 0; c < channels; ++c) {
            if (std::abs(at(frame, c)) > 2) {
                return false;
            }
        }
        return true;
    };
    size_t first = 0;
    while (first < frames && silent(first)) {
        ++first;
    }
    size_t last = frames;
    while (last > first && silent(last - 1)) {
        --last;
    }
    int run = 0;
    for (size_t frame = first; frame < last; ++frame) {
        run = silent(frame) ? run + 1 : 0;
        faults.longestSilence = std::max(faults.longestSilence, run);
    }
    for (size_t frame = 1; frame < frames; ++frame) {
        for (int c = 0; c < channels; ++c) {
            if (std::abs(at(frame, c) - at(frame - 1, c)) > kClickJump) {
                ++faults.clicks;
            }
        }
    }
    return faults;
}

// The work of a level load on its job: it reads a sound of its own into the
// sound manager (the resource is made outside the manager's lock) and takes
// a while with the rest, far longer than the queued music lasts.
struct LevelLoad {
    void run() {
        const std::string bytes = KXTest::encodeOggVorbis(KXTest::makeTone(22050, 1, 22050, 440.0f, 0.5f), 1, 22050);
        KX::SoundDesc desc;
        desc.name = "level_sound";
        desc.group = 2;
        manager->loadSoundFromMemory(desc, std::vector<char>(bytes.begin(), bytes.end()));
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
    }
    KX::SoundManager* manager = nullptr;
};

// Runs in a fresh process, so OpenAL reads the wave output's configuration
// first. Plays a looping music at frame pace, loads a level on a job while
// the frames go on as the engine's idle pass runs them, plays on, fades out
// and stops; prints what the capture holds.
int captureAroundALevelLoad() {
    KXTest::TempDir folder;
    const std::filesystem::path wave = folder.file("out.wav");
    folder.write("alsoft.conf", "[general]\nfrequency=44100\nchannels=stereo\nsample-type=int16\ndither=false\n[wave]\nfile=" +
                                    wave.string() + "\n");
    setenv("ALSOFT_CONF", folder.file("alsoft.conf").c_str(), 1);
    setenv("ALSOFT_DRIVERS", "wave", 1);
    {
        KXTest::LogCapture log;
        KXTest::TestClockScope clock;
        KX::TimerManager timer;
        KX::JobManager jobs;
        KX::SoundManager manager;
        if (!manager.isEnabled()) {
            fprintf(stderr, "no wave output\n");
            return 2;
        }
        // One second of a 100 Hz tone is a whole number of periods: the loop
        // has no seam.
        const std::string bytes = KXTest::encodeOggVorbis(KXTest::makeTone(44100, 2, 44100, 100.0f, 0.8f), 2, 44100);
        KX::SoundDesc desc;
        desc.name = "music";
        desc.group = 1;
        desc.loop = true;
        manager.loadSoundFromMemory(desc, std::vector<char>(bytes.begin(), bytes.end()));
        const int handle = manager.playSound("music");
        if (handle == 0) {
            fprintf(stderr, "the music did not start\n");
            return 3;
        }
        auto frame = [&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(16));
            manager.update();
        };
        auto frames = [&](int count) {
            for (int i = 0; i < count; ++i) {
                frame();
            }
        };
        frames(30);
        LevelLoad load;
        load.manager = &manager;
        KX::Job* job = jobs.addJob(new KX::Function<LevelLoad>(&load, &LevelLoad::run));
        job->start();
        // While a job runs the main loop draws the loading screen, and its
        // idle pass still updates the sound manager every frame.
        for (int i = 0; i < 6000 && jobs.countRunningJobs() != 0; ++i) {
            frame();
        }
        if (jobs.countRunningJobs() != 0) {
            fprintf(stderr, "the level load did not end\n");
            return 5;
        }
        frames(30);
        for (int step = 9; step >= 0; --step) {
            manager.setChannelVolume(handle, float(step) / 10.0f);
            frames(2);
        }
        frames(10);
        manager.stopSound(handle);
    }
    const Capture capture = readWave(wave);
    if (capture.samples.empty()) {
        fprintf(stderr, "no capture\n");
        return 4;
    }
    const Faults faults = findFaults(capture);
    fprintf(stderr, "clicks %d, longest silence %d frames\n", faults.clicks, faults.longestSilence);
    // A frame or two of nothing is a waveform's own zero crossing.
    return faults.clicks == 0 && faults.longestSilence < 16 ? 0 : 1;
}

TEST(SoundCapture, MusicPlaysOnWithoutGapsOrClicksWhileALevelLoads) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(captureAroundALevelLoad()), testing::ExitedWithCode(0), "clicks 0, ");
}

} // namespace
