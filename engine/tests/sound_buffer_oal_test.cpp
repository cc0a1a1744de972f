/*
 * Tests sound resources made from Ogg Vorbis bytes in memory by a SoundManager on a loopback
 * OpenAL device. A resource splits its samples into chunks starting every 8192 samples and decodes
 * a chunk into an OpenAL buffer only when useChunk is called. Voices share decoded chunks through
 * use counts, and a chunk is unloaded when its count returns to zero. The sound memory ledger
 * counts the file bytes and each decoded chunk. render() advances the device by hand so that
 * manager.update() sees queued buffers consumed and can stream, loop or end voices. Broken files
 * must still give a resource whose voice ends.
 */
#include "ogg_vorbis_encoder.h"
#include "sound_system/sound_buffer_oal.h"
#include "sound_system/sound_device_oal.h"
#include "sound_system/sound_manager.h"
#include "sound_system/sound_oal.h"
#include "test_support.h"
#include "timer_manager.h"

#include "kx_platform.h"

#include <AL/al.h>
#include <gtest/gtest.h>

#include <cstdio>

namespace {

// Copies the encoder's output bytes into the form loadSoundFromMemory takes.
std::vector<char> toBytes(const std::string& text) { return std::vector<char>(text.begin(), text.end()); }

// Encodes a 440 Hz tone. The serial gives each logical stream its own number, so two encodings can
// be chained back to back.
std::vector<char> tone(int frames, int channels, int rate = 44100, int serial = 1) {
    return toBytes(KXTest::encodeOggVorbis(KXTest::makeTone(frames, channels, rate, 440.0f), channels, rate, serial));
}

// A loopback OpenAL device: buffers and sources work, nothing is heard.
class SoundBufferTest : public ::testing::Test {
protected:
    // These members are declared before the manager, so they are built before it and destroyed
    // after it.
    KXTest::LogCapture log;
    KXTest::TestClockScope clock;
    KX::TimerManager timer;
    KX::SoundManager manager{KX::SoundManager::Output::Loopback};

    // The bytes are moved into the manager. The resource is then looked up by the id that load
    // returns.
    KX::SoundResource* load(const std::string& name, std::vector<char> bytes, bool loop = false) {
        KX::SoundDesc desc;
        desc.name = name;
        desc.loop = loop;
        int id = manager.loadSoundFromMemory(desc, std::move(bytes));
        return manager.getResource(id);
    }

    // The buffer holds two interleaved shorts per frame and is thrown away. Its only job is to
    // move playback forward.
    void render(int frames) {
        std::vector<short> out(size_t(frames) * 2);
        manager.getDevice()->renderSamples(out.data(), frames);
    }
};

TEST_F(SoundBufferTest, DecodesEachLayoutIntoChunks) {
    struct Case {
        const char* name;
        std::vector<char> bytes;
        int channels;
        int rate;
        int64_t samples;
        std::vector<int> chunkSamples;
    };
    // Two stereo links with different serials, 20000 + 7000 = 27000 samples in all.
    std::vector<char> chained = tone(20000, 2, 44100, 1);
    std::vector<char> second = tone(7000, 2, 44100, 2);
    chained.insert(chained.end(), second.begin(), second.end());
    // 20000 samples split as 8192 + 8192 + 3616. The chained 27000 split as 3 x 8192 + 2424. A
    // sound shorter than 8192 is one chunk.
    Case cases[] = {
        {"mono", tone(20000, 1, 22050), 1, 22050, 20000, {8192, 8192, 3616}},
        {"stereo", tone(20000, 2), 2, 44100, 20000, {8192, 8192, 3616}},
        {"surround", tone(20000, 6), 6, 44100, 20000, {8192, 8192, 3616}},
        {"short", tone(3000, 1), 1, 44100, 3000, {3000}},
        {"chained", chained, 2, 44100, 27000, {8192, 8192, 8192, 2424}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        KX::SoundResource* resource = load(c.name, c.bytes);
        ASSERT_NE(resource, nullptr);
        EXPECT_EQ(resource->getDecoder().getChannels(), c.channels);
        EXPECT_EQ(resource->getDecoder().getSampleRate(), c.rate);
        EXPECT_EQ(resource->getDecoder().getTotalSamples(), c.samples);
        ASSERT_EQ(resource->getChunkCount(), int(c.chunkSamples.size()));
        for (int i = 0; i < resource->getChunkCount(); ++i) {
            KX::SoundChunk& chunk = resource->getChunk(i);
            EXPECT_EQ(chunk.firstSample, int64_t(i) * 8192);
            EXPECT_EQ(chunk.sampleCount, c.chunkSamples[size_t(i)]);
            EXPECT_FALSE(chunk.loaded);
            // Every chunk decodes whole, including those far past the work area
            // (8192 six-channel samples are 96 KB).
            ASSERT_TRUE(resource->useChunk(i));
            EXPECT_TRUE(chunk.loaded);
            EXPECT_NE(chunk.buffer, 0u);
            // Each sample frame takes two bytes per channel, so a stereo chunk of 8192 is 32768
            // bytes.
            EXPECT_EQ(chunk.byteSize, chunk.sampleCount * c.channels * 2);
            ALint bufferChannels = 0;
            alGetBufferi(chunk.buffer, AL_CHANNELS, &bufferChannels);
            EXPECT_EQ(bufferChannels, c.channels);
            // Releasing the chunk's one use unloads it and clears its buffer id.
            resource->releaseChunk(i);
            EXPECT_FALSE(chunk.loaded);
            EXPECT_EQ(chunk.buffer, 0u);
        }
    }
    // A chained link of another channel count is not decoded into the first
    // link's format: the chunk that reaches it ends where the stereo link ends.
    std::vector<char> mixed = tone(20000, 2, 44100, 1);
    std::vector<char> mono = tone(7000, 1, 44100, 2);
    // The total is still 27000 samples, so there are four chunks. Chunk 2 would span samples 16384
    // to 24575, but the stereo link ends at 20000. That leaves 3616 stereo samples, 3616 x 2 x 2
    // bytes.
    mixed.insert(mixed.end(), mono.begin(), mono.end());
    KX::SoundResource* resource = load("mixed", mixed);
    ASSERT_NE(resource, nullptr);
    ASSERT_EQ(resource->getChunkCount(), 4);
    ASSERT_TRUE(resource->useChunk(2));
    EXPECT_EQ(resource->getChunk(2).byteSize, (20000 - 2 * 8192) * 2 * 2);
    resource->releaseChunk(2);
}

// The memory ledger holds a sound's file while it is loaded and each decoded
// chunk while a voice holds it, and has it all back once the sound goes.
TEST_F(SoundBufferTest, TheMemoryLedgerCountsFilesAndDecodedChunks) {
    // The ledger is read as differences from its starting value.
    const uint64_t before = KXP::memoryStatistics().sound;
    std::vector<char> bytes = tone(20000, 2);
    const uint64_t fileBytes = bytes.size();
    KX::SoundDesc desc;
    desc.name = "counted";
    const int id = manager.loadSoundFromMemory(desc, std::move(bytes));
    KX::SoundResource* resource = manager.getResource(id);
    ASSERT_NE(resource, nullptr);
    EXPECT_EQ(KXP::memoryStatistics().sound - before, fileBytes);
    ASSERT_TRUE(resource->useChunk(0));
    ASSERT_TRUE(resource->useChunk(2));
    // Chunks 0 and 2 of a 20000-sample stereo sound hold 8192 and 3616 samples, 4 bytes each.
    EXPECT_EQ(KXP::memoryStatistics().sound - before, fileBytes + (8192 + 3616) * 2 * 2);
    resource->releaseChunk(0);
    EXPECT_EQ(KXP::memoryStatistics().sound - before, fileBytes + 3616 * 2 * 2);
    manager.releaseSound(id);
    EXPECT_EQ(KXP::memoryStatistics().sound, before) << "a chunk still held when the sound went is given back";
}

TEST_F(SoundBufferTest, BrokenFilesGiveSilentResources) {
    std::vector<char> good = tone(20000, 2);
    // Random bytes and the first 200 bytes of a good file. The scrambled case flips every seventh
    // byte from a third of the way in.
    std::vector<char> garbage(4000, 'x');
    std::vector<char> truncated(good.begin(), good.begin() + 200);
    std::vector<char> scrambled = good;
    for (size_t i = scrambled.size() / 3; i < scrambled.size(); i += 7) {
        scrambled[i] = char(scrambled[i] ^ 0x5a);
    }
    // Intact headers but a broken page in the middle of the audio.
    std::vector<char> damaged = good;
    for (size_t i = damaged.size() / 2; i < damaged.size() / 2 + 16; ++i) {
        damaged[i] = char(damaged[i] ^ 0x5a);
    }
    struct Case {
        const char* name;
        std::vector<char> bytes;
    } cases[] = {{"garbage", garbage}, {"truncated", truncated}, {"empty", {}}, {"scrambled", scrambled},
                 {"damaged", damaged}};
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        KX::SoundResource* resource = load(c.name, c.bytes);
        ASSERT_NE(resource, nullptr);
        // Whatever survived must play and end without harm.
        int handle = manager.playSound(c.name);
        ASSERT_NE(handle, 0);
        // Up to 40 rounds of 4096 frames and an update. The voice must be gone before they run
        // out.
        for (int i = 0; i < 40 && manager.getVoice(handle); ++i) {
            render(4096);
            manager.update();
        }
        EXPECT_EQ(manager.getVoice(handle), nullptr);
    }
    // A broken looping sound has nothing to loop: its voice ends as well.
    load("broken_loop", garbage, true);
    int handle = manager.playSound("broken_loop");
    ASSERT_NE(handle, 0);
    EXPECT_FALSE(manager.isPlaying(handle));
    for (int i = 0; i < 7; ++i) {
        manager.update();
    }
    EXPECT_EQ(manager.getVoice(handle), nullptr);
}

TEST_F(SoundBufferTest, MemoryCallbacks) {
    const char data[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    // The source holds the data, its size of 10 and a position of 0.
    KX::OggMemorySource source{data, 10, 0};
    // The decoder learns the stream's length from the end: it must be the size.
    EXPECT_EQ(KX::oggMemorySeek(&source, 0, SEEK_END), 0);
    EXPECT_EQ(KX::oggMemoryTell(&source), 10);
    char out[8] = {};
    EXPECT_EQ(KX::oggMemoryRead(out, 1, 4, &source), 0u) << "nothing to read at the end";
    // Any target outside 0 to 10 is refused: 11 from the start, 1 past the end, or 11 back from
    // the end.
    EXPECT_EQ(KX::oggMemorySeek(&source, 11, SEEK_SET), -1) << "past the end is refused";
    EXPECT_EQ(KX::oggMemorySeek(&source, 1, SEEK_END), -1);
    EXPECT_EQ(KX::oggMemorySeek(&source, -11, SEEK_END), -1);
    EXPECT_EQ(KX::oggMemoryTell(&source), 10) << "a refused seek leaves the position";
    // 5 back from the position of 10 gives 5.
    EXPECT_EQ(KX::oggMemorySeek(&source, -5, SEEK_CUR), 0);
    EXPECT_EQ(KX::oggMemoryTell(&source), 5);

    // Four elements of 2 bytes ask for 8 bytes, but only 5 remain (bytes 5 to 9). So 2 whole
    // elements, 4 bytes, are read and the position moves to 9.
    EXPECT_EQ(KX::oggMemoryRead(out, 2, 4, &source), 2u) << "only whole elements up to the end";
    EXPECT_EQ(out[0], 5);
    EXPECT_EQ(out[3], 8);
    EXPECT_EQ(KX::oggMemoryTell(&source), 9);
    // A null buffer or source reads nothing. Tell and close report -1 for a null source.
    EXPECT_EQ(KX::oggMemoryRead(nullptr, 1, 4, &source), 0u);
    EXPECT_EQ(KX::oggMemoryRead(out, 1, 4, nullptr), 0u);
    EXPECT_EQ(KX::oggMemoryTell(nullptr), -1);
    EXPECT_EQ(KX::oggMemoryClose(nullptr), -1);
    EXPECT_EQ(KX::oggMemoryClose(&source), 0);
}

TEST_F(SoundBufferTest, VoicesShareDecodedChunks) {
    // Both voices start on chunk 0 of the same resource, so it is decoded once and used twice.
    KX::SoundResource* resource = load("shared", tone(20000, 1));
    int first = manager.playSound("shared");
    int second = manager.playSound("shared");
    ASSERT_NE(first, 0);
    ASSERT_NE(second, 0);
    KX::SoundChunk& chunk = resource->getChunk(0);
    EXPECT_EQ(chunk.useCount, 2);
    ALuint buffer = chunk.buffer;
    ASSERT_TRUE(alIsBuffer(buffer));

    // The buffer is deleted only when the last user stops.
    manager.stopSound(first);
    EXPECT_EQ(chunk.useCount, 1);
    EXPECT_TRUE(chunk.loaded);
    EXPECT_TRUE(alIsBuffer(buffer)) << "the other voice still plays it";
    manager.stopSound(second);
    EXPECT_EQ(chunk.useCount, 0);
    EXPECT_FALSE(chunk.loaded);
    EXPECT_FALSE(alIsBuffer(buffer));
}

TEST_F(SoundBufferTest, OneChunkLoopQueuesItsChunkTwiceAndWraps) {
    // 3000 samples make a single chunk. For the loop to continue, that chunk is queued behind
    // itself.
    KX::SoundResource* resource = load("loop", tone(3000, 1), true);
    int handle = manager.playSound("loop");
    KX::SoundOAL* voice = manager.getVoice(handle);
    ASSERT_NE(voice, nullptr);
    EXPECT_EQ(resource->getChunk(0).useCount, 1) << "play queues the one chunk there is";
    manager.update();
    EXPECT_EQ(resource->getChunk(0).useCount, 2) << "streaming queues it again behind itself";
    EXPECT_EQ(voice->getCurrentChunk(), 0);
    // 20 rounds of 1500 frames, 30000 in all, pass through the 3000-sample chunk many times. The
    // queue must stay at exactly two buffers of it throughout.
    for (int i = 0; i < 20; ++i) {
        render(1500);
        manager.update();
        ALint queued = 0;
        alGetSourcei(voice->getSource(), AL_BUFFERS_QUEUED, &queued);
        ASSERT_EQ(queued, 2);
        ASSERT_EQ(resource->getChunk(0).useCount, 2);
    }
    EXPECT_TRUE(manager.isPlaying(handle));
}

TEST_F(SoundBufferTest, NonLoopingSoundEndsAfterItsLastChunk) {
    KX::SoundResource* resource = load("once", tone(20000, 1));
    int handle = manager.playSound("once");
    KX::SoundOAL* voice = manager.getVoice(handle);
    ASSERT_NE(voice, nullptr);
    int highest = 0;
    // Three chunks of 20000 mono samples. The loop stops as soon as the voice stops playing, and
    // highest records the latest chunk it reached.
    for (int i = 0; i < 12 && manager.isPlaying(handle); ++i) {
        render(4096);
        manager.update();
        highest = std::max(highest, voice->getCurrentChunk());
    }
    EXPECT_FALSE(manager.isPlaying(handle));
    EXPECT_GE(highest, 2) << "the last chunk was queued";
    for (int i = 0; i < resource->getChunkCount(); ++i) {
        EXPECT_EQ(resource->getChunk(i).useCount, 0);
        EXPECT_FALSE(resource->getChunk(i).loaded);
    }
    // A voice that has ended is removed by later updates, not at once.
    for (int i = 0; i < 6; ++i) {
        manager.update();
    }
    EXPECT_EQ(manager.getVoice(handle), nullptr) << "the ended voice is reclaimed";
}

} // namespace
