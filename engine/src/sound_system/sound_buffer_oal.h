// A loaded sound: its compressed file kept in memory, the Ogg Vorbis decoder
// over it, and the chunks of decoded samples that voices queue on OpenAL.
#pragma once

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include "sound_system/sound_desc.h"

#include <cstdint>
#include <string>
#include <vector>

namespace KX {

// Every sound streams in chunks of at most this many samples.
constexpr int kSoundChunkSamples = 8192;

// The memory source the decoder reads through.
struct OggMemorySource {
    const char* data = nullptr;
    int64_t size = 0;
    int64_t position = 0;
};

// The decoder's callbacks over an OggMemorySource (C signatures of libvorbisfile).
size_t oggMemoryRead(void* destination, size_t elementSize, size_t count, void* source);
int oggMemorySeek(void* source, ogg_int64_t offset, int whence);
int oggMemoryClose(void* source);
long oggMemoryTell(void* source);

class OggVorbisStream {
public:
    OggVorbisStream() = default;
    ~OggVorbisStream();

    OggVorbisStream(const OggVorbisStream&) = delete;
    OggVorbisStream& operator=(const OggVorbisStream&) = delete;

    // Reads the sound through the file system (package "default").
    bool open(const std::string& name);
    // Takes a whole Ogg Vorbis file already in memory.
    bool openMemory(std::vector<char> bytes);
    void clear();

    bool isOpen() const { return mOpen; }
    bool isSeekable() { return mOpen && ov_seekable(&mFile) != 0; }
    int getChannels() const { return mChannels; }
    int getSampleRate() const { return mSampleRate; }
    int64_t getTotalSamples() const { return mTotalSamples; }

    // Decodes sampleCount samples from firstSample as 16-bit little-endian
    // interleaved PCM; returns the bytes produced (fewer at the end or on a
    // damaged page).
    int decode(int64_t firstSample, int sampleCount, std::vector<char>& out);

private:
    OggVorbis_File mFile = {};
    bool mOpen = false;
    std::vector<char> mBytes;
    int64_t mCountedBytes = 0;  // of mBytes, what the memory ledger holds
    OggMemorySource mSource;
    int mChannels = 0;
    int mSampleRate = 0;
    int64_t mTotalSamples = 0;
};

class SoundResource;

struct SoundChunk {
    unsigned int buffer = 0;
    SoundResource* resource = nullptr;
    bool loaded = false;
    int64_t firstSample = 0;
    int sampleCount = 0;
    int useCount = 0;
    int byteSize = 0;
};

class SoundResource {
public:
    // Opens the sound by name through the file system; a missing or broken
    // file gives a resource without chunks.
    explicit SoundResource(const SoundDesc& desc);
    // The same from a whole file already in memory.
    SoundResource(const SoundDesc& desc, std::vector<char> bytes);
    ~SoundResource();

    SoundResource(const SoundResource&) = delete;
    SoundResource& operator=(const SoundResource&) = delete;

    int getChunkCount() const { return int(mChunks.size()); }
    SoundChunk& getChunk(int index) { return mChunks[size_t(index)]; }
    const OggVorbisStream& getDecoder() const { return mDecoder; }

    // One more voice holds the chunk; decodes it into an OpenAL buffer first
    // when it has none. False when no buffer could be made.
    bool useChunk(int index);
    // One voice less; the buffer goes when no voice holds the chunk.
    void releaseChunk(int index);
    // Index of the first chunk whose buffer is this one, or -1.
    int findChunkByBuffer(unsigned int buffer) const;

    int getGroup() const { return mGroup; }
    float getVolume() const { return mVolume; }
    bool isLooping() const { return mLoop; }
    // Scene nodes decide looping per node after starting a channel.
    void setLooping(bool loop) { mLoop = loop; }
    unsigned int getPriority() const { return mPriority; }
    int getRefCount() const { return mRefCount; }
    void setRefCount(int count) { mRefCount = count; }

private:
    void copyDesc(const SoundDesc& desc);
    void layOutChunks();
    bool decodeChunk(SoundChunk& chunk);

    OggVorbisStream mDecoder;
    std::vector<SoundChunk> mChunks;
    int mGroup = 0;
    float mVolume = 1.0f;
    bool mLoop = false;
    unsigned int mPriority = 0;
    int mRefCount = 0;
};

} // namespace KX
