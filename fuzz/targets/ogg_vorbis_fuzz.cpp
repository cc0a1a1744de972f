// An Ogg Vorbis sound: opened from memory as the sound system opens it, then
// decoded chunk by chunk from the start and once from its middle.
#include "fuzz_support.h"

#include "sound_system/sound_buffer_oal.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KXFuzz::setUp();
    KXFuzz::guarded([&] {
        KX::OggVorbisStream stream;
        if (!stream.openMemory(std::vector<char>(data, data + size))) {
            return;
        }
        std::vector<char> pcm;
        int64_t total = stream.getTotalSamples();
        for (int64_t first = 0, chunks = 0; first < total && chunks < 32; first += KX::kSoundChunkSamples, ++chunks) {
            if (stream.decode(first, KX::kSoundChunkSamples, pcm) <= 0) {
                break;
            }
        }
        stream.decode(total / 2, KX::kSoundChunkSamples, pcm);
        stream.decode(total + 1, KX::kSoundChunkSamples, pcm);
    });
    return 0;
}
