// Writes the demo's sounds into a folder: short tones and chimes for the
// interface, noise bursts for explosions, and a looping melody for music.
// Usage: soundgen <output folder>
#include "ogg_vorbis_encoder.h"

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr float kTwoPi = 6.2831853f;

// A fixed-seed generator so the content is the same on every build.
uint32_t gNoiseState = 12345u;
float noise() {
    gNoiseState = gNoiseState * 1664525u + 1013904223u;
    return float(int32_t(gNoiseState >> 8) - (1 << 23)) / float(1 << 23);
}

// Adds a decaying sine note to a mono track.
void addNote(std::vector<float>& track, float start, float length, float frequency, float amplitude, float decay) {
    int first = int(start * kRate);
    int count = int(length * kRate);
    for (int i = 0; i < count && first + i < int(track.size()); ++i) {
        float t = float(i) / kRate;
        float attack = std::min(1.0f, t / 0.005f);
        float envelope = attack * std::exp(-decay * t);
        float value = std::sin(kTwoPi * frequency * t) + 0.3f * std::sin(kTwoPi * 2.0f * frequency * t);
        track[size_t(first + i)] += amplitude * envelope * value;
    }
}

void addNoiseBurst(std::vector<float>& track, float start, float length, float amplitude, float decay) {
    int first = int(start * kRate);
    int count = int(length * kRate);
    float low = 0.0f;
    for (int i = 0; i < count && first + i < int(track.size()); ++i) {
        float t = float(i) / kRate;
        // A one-pole low-pass makes the burst a rumble rather than a hiss.
        low += 0.2f * (noise() - low);
        track[size_t(first + i)] += amplitude * std::exp(-decay * t) * low * 3.0f;
    }
}

std::vector<float> silence(float seconds) { return std::vector<float>(size_t(seconds * kRate), 0.0f); }

std::vector<float> toStereo(const std::vector<float>& mono) {
    std::vector<float> stereo(mono.size() * 2);
    for (size_t i = 0; i < mono.size(); ++i) {
        stereo[2 * i] = mono[i];
        stereo[2 * i + 1] = mono[i];
    }
    return stereo;
}

bool writeSound(const std::filesystem::path& folder, const std::string& name, const std::vector<float>& samples,
                int channels) {
    std::string bytes = KXTest::encodeOggVorbis(samples, channels, kRate);
    std::ofstream out(folder / name, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    if (bytes.empty() || !out) {
        std::fprintf(stderr, "soundgen: cannot write %s\n", name.c_str());
        return false;
    }
    return true;
}

// C major scale frequencies from C5.
float note(int step) {
    static const int kSemitones[] = {0, 2, 4, 5, 7, 9, 11};
    int octave = step / 7;
    int semitone = kSemitones[step % 7] + 12 * octave;
    return 523.25f * std::pow(2.0f, float(semitone) / 12.0f);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: soundgen <output folder>\n");
        return 1;
    }
    std::filesystem::path folder = argv[1];
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    bool ok = true;

    std::vector<float> click = silence(0.08f);
    addNote(click, 0.0f, 0.08f, 1760.0f, 0.5f, 60.0f);
    ok = writeSound(folder, "button_clicked.ogg", click, 1) && ok;

    std::vector<float> hint = silence(0.4f);
    addNote(hint, 0.0f, 0.2f, note(4), 0.4f, 12.0f);
    addNote(hint, 0.15f, 0.25f, note(7), 0.4f, 12.0f);
    ok = writeSound(folder, "hint.ogg", hint, 1) && ok;

    std::vector<float> gem = silence(0.25f);
    addNote(gem, 0.0f, 0.25f, note(9), 0.45f, 18.0f);
    ok = writeSound(folder, "gem_out.ogg", gem, 1) && ok;

    std::vector<float> blast = silence(0.7f);
    addNoiseBurst(blast, 0.0f, 0.7f, 0.8f, 6.0f);
    ok = writeSound(folder, "bonus_bynamite.ogg", blast, 1) && ok;

    std::vector<float> bomb = silence(0.9f);
    addNoiseBurst(bomb, 0.0f, 0.9f, 0.9f, 4.0f);
    addNote(bomb, 0.0f, 0.5f, 80.0f, 0.5f, 8.0f);
    ok = writeSound(folder, "booster_bomb.ogg", bomb, 1) && ok;

    std::vector<float> fanfare = silence(1.4f);
    const int rising[] = {0, 2, 4, 7};
    for (int i = 0; i < 4; ++i) {
        addNote(fanfare, 0.18f * float(i), 0.6f, note(rising[i]), 0.3f, 5.0f);
    }
    ok = writeSound(folder, "end_level.ogg", toStereo(fanfare), 2) && ok;

    // Eight bars of a simple tune over a bass line; loops seamlessly because
    // every note has died away before the end.
    const float beat = 0.3f;
    const int melody[] = {0, 2, 4, 2, 5, 4, 2, 0, 4, 5, 7, 5, 4, 2, 1, 0};
    const int bass[] = {0, 0, 3, 3, 4, 4, 0, 0};
    std::vector<float> left = silence(beat * 16 + 0.2f);
    std::vector<float> right = left;
    for (int i = 0; i < 16; ++i) {
        addNote(left, beat * float(i), beat * 1.5f, note(melody[i]), 0.25f, 4.0f);
        addNote(right, beat * float(i), beat * 1.5f, note(melody[i]), 0.18f, 4.0f);
    }
    for (int i = 0; i < 8; ++i) {
        float frequency = note(bass[i]) / 4.0f;
        addNote(left, beat * 2.0f * float(i), beat * 2.0f, frequency, 0.2f, 2.0f);
        addNote(right, beat * 2.0f * float(i), beat * 2.0f, frequency, 0.28f, 2.0f);
    }
    std::vector<float> music(left.size() * 2);
    for (size_t i = 0; i < left.size(); ++i) {
        music[2 * i] = left[i];
        music[2 * i + 1] = right[i];
    }
    ok = writeSound(folder, "music_main.ogg", music, 2) && ok;

    return ok ? 0 : 1;
}
