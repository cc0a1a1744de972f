// Encodes float samples to an Ogg Vorbis file in memory: the sound fixtures
// of the tests and the demo sounds of the content generator.
#pragma once

#include <string>
#include <vector>

namespace KXTest {

// samples: interleaved frames in -1..1, samples.size() = frames × channels.
// serial: the logical stream's serial number (chained files need distinct ones).
std::string encodeOggVorbis(const std::vector<float>& samples, int channels, int sampleRate, int serial = 1);

// A sine tone, the same in every channel.
std::vector<float> makeTone(int frames, int channels, int sampleRate, float frequency, float amplitude = 0.5f);

} // namespace KXTest
