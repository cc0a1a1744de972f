// Writes the game's sounds into a folder: short tones and chimes for the
// interface, noise bursts for explosions, and looping melodies for music.
// Usage: soundgen <output folder>
#include "ogg_vorbis_encoder.h"

#include <algorithm>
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

// Every sound part rises from silence and falls back to it over a few
// milliseconds: a part that starts or ends away from zero is heard as a click.
constexpr float kRamp = 0.005f;

// How loud a part is at sample i of count: 0 at both ends.
float edgeRamp(int i, int count) {
    const float ramp = kRamp * kRate;
    return std::min({1.0f, float(i) / ramp, float(count - 1 - i) / ramp});
}

// The samples a part can have: its length, cut where the track ends.
int partLength(const std::vector<float>& track, int first, float length) {
    return std::max(0, std::min(int(length * kRate), int(track.size()) - first));
}

// Adds a decaying sine note to a mono track.
void addNote(std::vector<float>& track, float start, float length, float frequency, float amplitude, float decay) {
    int first = int(start * kRate);
    int count = partLength(track, first, length);
    for (int i = 0; i < count; ++i) {
        float t = float(i) / kRate;
        float envelope = edgeRamp(i, count) * std::exp(-decay * t);
        float value = std::sin(kTwoPi * frequency * t) + 0.3f * std::sin(kTwoPi * 2.0f * frequency * t);
        track[size_t(first + i)] += amplitude * envelope * value;
    }
}

void addNoiseBurst(std::vector<float>& track, float start, float length, float amplitude, float decay) {
    int first = int(start * kRate);
    int count = partLength(track, first, length);
    float low = 0.0f;
    float lower = 0.0f;
    for (int i = 0; i < count; ++i) {
        float t = float(i) / kRate;
        // Two one-pole low-passes make the burst a rumble rather than a hiss,
        // without sample-to-sample leaps of its own.
        low += 0.2f * (noise() - low);
        lower += 0.12f * (low - lower);
        track[size_t(first + i)] += amplitude * edgeRamp(i, count) * std::exp(-decay * t) * lower * 3.0f;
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

// The interface's clicks and chimes, the blasts and the end-of-level fanfare.
bool writeInterfaceSounds(const std::filesystem::path& folder) {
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
    return ok;
}

// The totems: a two-note call per colour, the second variant a fifth higher.
bool writeTotemCalls(const std::filesystem::path& folder) {
    bool ok = true;
    const struct {
        const char* name;
        int step;
    } totems[] = {
        {"totem_white1.ogg", 0},  {"totem_white2.ogg", 4},  {"totem_yellow.ogg", 1}, {"totem_red1.ogg", 2},
        {"totem_red2.ogg", 6},    {"totem_blue1.ogg", 3},   {"totem_blue2.ogg", 7},  {"totem_green1.ogg", 4},
        {"totem_green2.ogg", 8},  {"totem_orange.ogg", 5},  {"totem_purp1.ogg", 6},  {"totem_purp2.ogg", 10},
    };
    for (const auto& totem : totems) {
        std::vector<float> call = silence(0.5f);
        addNote(call, 0.0f, 0.3f, note(totem.step) / 2.0f, 0.35f, 8.0f);
        addNote(call, 0.12f, 0.38f, note(totem.step + 2) / 2.0f, 0.35f, 8.0f);
        ok = writeSound(folder, totem.name, call, 1) && ok;
    }
    return ok;
}

// The bonuses' and boosters' sounds, and the three match sounds.
bool writeBonusSounds(const std::filesystem::path& folder) {
    bool ok = true;
    std::vector<float> bar = silence(0.3f);
    addNote(bar, 0.0f, 0.3f, note(11), 0.35f, 14.0f);
    addNote(bar, 0.05f, 0.25f, note(13), 0.25f, 14.0f);
    ok = writeSound(folder, "gem_bar.ogg", bar, 1) && ok;

    std::vector<float> lightning = silence(0.6f);
    addNoiseBurst(lightning, 0.0f, 0.6f, 0.5f, 9.0f);
    addNote(lightning, 0.0f, 0.2f, 2093.0f, 0.25f, 25.0f);
    ok = writeSound(folder, "bonus_lightning.ogg", lightning, 1) && ok;

    std::vector<float> coins = silence(0.5f);
    for (int i = 0; i < 4; ++i) {
        addNote(coins, 0.07f * float(i), 0.2f, note(9 + (i % 2) * 2), 0.3f, 20.0f);
    }
    ok = writeSound(folder, "bonus_coins.ogg", coins, 1) && ok;

    // Clock ticks: the time bonus, the time booster and the low-time warning.
    const struct {
        const char* name;
        int ticks;
        float frequency;
    } clocks[] = {{"bonus_time.ogg", 3, 1200.0f}, {"booster_time.ogg", 4, 900.0f}, {"time_warning.ogg", 2, 660.0f}};
    for (const auto& clock : clocks) {
        std::vector<float> ticks = silence(0.25f * float(clock.ticks) + 0.1f);
        for (int i = 0; i < clock.ticks; ++i) {
            addNote(ticks, 0.25f * float(i), 0.1f, clock.frequency, 0.4f, 40.0f);
        }
        ok = writeSound(folder, clock.name, ticks, 1) && ok;
    }

    std::vector<float> colorBomb = silence(0.9f);
    addNoiseBurst(colorBomb, 0.0f, 0.9f, 0.6f, 5.0f);
    for (int i = 0; i < 5; ++i) {
        addNote(colorBomb, 0.06f * float(i), 0.4f, note(7 + i), 0.2f, 10.0f);
    }
    ok = writeSound(folder, "bonus_color_bomb.ogg", colorBomb, 1) && ok;

    std::vector<float> collector = silence(0.7f);
    for (int i = 0; i < 6; ++i) {
        addNote(collector, 0.08f * float(i), 0.3f, note(14 - i), 0.25f, 12.0f);
    }
    ok = writeSound(folder, "booster_crystals_collector.ogg", collector, 1) && ok;

    // Three variants of the match sound, so repeated matches do not drone.
    for (int i = 0; i < 3; ++i) {
        std::vector<float> match = silence(0.3f);
        addNote(match, 0.0f, 0.3f, note(7 + 2 * i), 0.35f, 15.0f);
        addNoiseBurst(match, 0.0f, 0.1f, 0.15f, 40.0f);
        ok = writeSound(folder, "terminator" + std::to_string(i) + ".ogg", match, 1) && ok;
    }
    return ok;
}

// A level's start, a lost life, the frenzies, the combos and the slot machine.
bool writeLevelSounds(const std::filesystem::path& folder) {
    bool ok = true;
    std::vector<float> start = silence(0.9f);
    const int opening[] = {0, 4, 7};
    for (int i = 0; i < 3; ++i) {
        addNote(start, 0.15f * float(i), 0.5f, note(opening[i]), 0.3f, 6.0f);
    }
    ok = writeSound(folder, "new_level.ogg", toStereo(start), 2) && ok;

    std::vector<float> lost = silence(1.2f);
    const int falling[] = {4, 3, 2, 0};
    for (int i = 0; i < 4; ++i) {
        addNote(lost, 0.22f * float(i), 0.5f, note(falling[i]) / 2.0f, 0.3f, 4.0f);
    }
    ok = writeSound(folder, "life_lost.ogg", toStereo(lost), 2) && ok;

    for (int doubled = 0; doubled < 2; ++doubled) {
        std::vector<float> frenzy = silence(0.9f);
        for (int i = 0; i < 8; ++i) {
            addNote(frenzy, 0.08f * float(i), 0.2f, note(i + 7 * doubled), 0.25f, 14.0f);
        }
        ok = writeSound(folder, doubled ? "double_score_frenzy.ogg" : "score_frenzy.ogg", frenzy, 1) && ok;
    }

    // Combo sounds rise with the combo: one more note and a higher pitch each.
    for (int combo = 2; combo <= 7; ++combo) {
        std::vector<float> chime = silence(0.2f + 0.07f * float(combo));
        for (int i = 0; i < combo; ++i) {
            addNote(chime, 0.06f * float(i), 0.25f, note(combo + i), 0.25f, 14.0f);
        }
        ok = writeSound(folder, "combo" + std::to_string(combo) + ".ogg", chime, 1) && ok;
    }

    std::vector<float> multiplier = silence(0.5f);
    addNote(multiplier, 0.0f, 0.5f, note(7), 0.3f, 6.0f);
    addNote(multiplier, 0.0f, 0.5f, note(9), 0.3f, 6.0f);
    addNote(multiplier, 0.0f, 0.5f, note(11), 0.3f, 6.0f);
    ok = writeSound(folder, "multiplier.ogg", multiplier, 1) && ok;

    std::vector<float> spin = silence(1.0f);
    for (int i = 0; i < 20; ++i) {
        addNote(spin, 0.05f * float(i), 0.04f, 700.0f + 20.0f * float(i), 0.25f, 60.0f);
    }
    ok = writeSound(folder, "slot_machine_spin.ogg", spin, 1) && ok;

    std::vector<float> stop = silence(0.3f);
    addNote(stop, 0.0f, 0.3f, 220.0f, 0.5f, 20.0f);
    addNoiseBurst(stop, 0.0f, 0.08f, 0.3f, 50.0f);
    ok = writeSound(folder, "slot_machine_stop.ogg", stop, 1) && ok;
    return ok;
}

// Four tunes over a bass line, one per music state (two for the level).
// Each is a sixteen-note theme played in phrases that vary it (moved up
// the scale, backwards, upside down, with leaps of an octave) over a bass
// that moves with them, until the track lasts over a minute: a theme
// looped on its own comes round every few seconds and soon wears. The
// track loops seamlessly because every note has died away first.
bool writeMusic(const std::filesystem::path& folder) {
    bool ok = true;
    const struct {
        const char* name;
        float beat;
        int transpose;
        int melody[16];
        int bass[8];
    } tunes[] = {
        {"music_main.ogg", 0.3f, 0, {0, 2, 4, 2, 5, 4, 2, 0, 4, 5, 7, 5, 4, 2, 1, 0}, {0, 0, 3, 3, 4, 4, 0, 0}},
        {"music_map.ogg", 0.36f, 0, {4, 4, 2, 0, 2, 4, 5, 4, 7, 5, 4, 2, 0, 2, 4, 0}, {0, 0, 5, 5, 3, 3, 4, 0}},
        {"music_game1.ogg", 0.22f, 1, {0, 4, 7, 4, 2, 5, 9, 5, 0, 4, 7, 9, 7, 5, 4, 2}, {0, 0, 1, 1, 4, 4, 0, 0}},
        {"music_game2.ogg", 0.24f, 2, {7, 5, 4, 2, 4, 5, 7, 9, 7, 5, 4, 5, 4, 2, 1, 0}, {0, 3, 4, 0, 0, 3, 4, 0}},
    };
    constexpr float kLeastMusicSeconds = 62.0f;
    constexpr int kVariations = 6;
    // The bass's step under each variation of the theme.
    const int bassShift[kVariations] = {0, 3, 0, 4, 5, 0};
    // The theme's note i in variation v, a step of the scale (never below 0).
    auto varied = [](const int* melody, int v, int i) {
        switch (v) {
        case 1: return melody[i] + 2;
        case 2: return melody[15 - i];
        case 3: return 9 - melody[i];
        case 4: return melody[i] + (i % 2 ? 7 : 0);
        case 5: return melody[15 - i] + 2;
        default: return melody[i];
        }
    };
    for (const auto& tune : tunes) {
        const float phrase = tune.beat * 16.0f;
        // Whole rounds of the variations: the loop comes back to the theme
        // as written after the last of them, as each round does.
        int phrases = int(std::ceil(kLeastMusicSeconds / phrase));
        phrases += (kVariations - phrases % kVariations) % kVariations;
        std::vector<float> left = silence(phrase * float(phrases) + 0.2f);
        std::vector<float> right = left;
        for (int p = 0; p < phrases; ++p) {
            const int v = p % kVariations;
            const float at = phrase * float(p);
            for (int i = 0; i < 16; ++i) {
                float frequency = note(varied(tune.melody, v, i) + tune.transpose);
                addNote(left, at + tune.beat * float(i), tune.beat * 1.5f, frequency, 0.25f, 4.0f);
                addNote(right, at + tune.beat * float(i), tune.beat * 1.5f, frequency, 0.18f, 4.0f);
            }
            for (int i = 0; i < 8; ++i) {
                float frequency = note(tune.bass[i] + bassShift[v] + tune.transpose) / 4.0f;
                addNote(left, at + tune.beat * 2.0f * float(i), tune.beat * 2.0f, frequency, 0.2f, 2.0f);
                addNote(right, at + tune.beat * 2.0f * float(i), tune.beat * 2.0f, frequency, 0.28f, 2.0f);
            }
        }
        std::vector<float> music(left.size() * 2);
        for (size_t i = 0; i < left.size(); ++i) {
            music[2 * i] = left[i];
            music[2 * i + 1] = right[i];
        }
        ok = writeSound(folder, tune.name, music, 2) && ok;
    }
    return ok;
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
    // In this order: the noise bursts draw on one generator in turn.
    bool ok = writeInterfaceSounds(folder);
    ok = writeTotemCalls(folder) && ok;
    ok = writeBonusSounds(folder) && ok;
    ok = writeLevelSounds(folder) && ok;
    ok = writeMusic(folder) && ok;
    return ok ? 0 : 1;
}
