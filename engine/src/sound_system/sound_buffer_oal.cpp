#include "sound_system/sound_buffer_oal.h"

#include "log_system.h"
#include "sound_system/sound_device_oal.h"

#include "fatal_error.h"
#include "file.h"
#include "file_system.h"
#include "kx_platform.h"

#include <AL/al.h>
#include <AL/alext.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace KX {

namespace {

const char* const kSourceName = "..\\..\\src\\sound_system\\sound_buffer_oal";

// The decoder hands out at most this much per read call.
constexpr int kWorkAreaBytes = 32768;

// The OpenAL buffer format for a channel count; 0 when OpenAL has none.
ALenum formatForChannels(int channels) {
    switch (channels) {
    case 1:
        return AL_FORMAT_MONO16;
    case 2:
        return AL_FORMAT_STEREO16;
    case 4:
        return alGetEnumValue("AL_FORMAT_QUAD16");
    case 6:
        return alGetEnumValue("AL_FORMAT_51CHN16");
    default:
        return 0;
    }
}

// Vorbis orders 5.1 as FL, FC, FR, RL, RR, LFE; OpenAL wants FL, FR, FC, LFE, RL, RR.
void reorderFiveOne(char* bytes, int byteCount) {
    int frames = byteCount / 12;
    int16_t* samples = reinterpret_cast<int16_t*>(bytes);
    for (int i = 0; i < frames; ++i) {
        int16_t* f = samples + i * 6;
        int16_t fl = f[0], fc = f[1], fr = f[2], rl = f[3], rr = f[4], lfe = f[5];
        f[0] = fl;
        f[1] = fr;
        f[2] = fc;
        f[3] = lfe;
        f[4] = rl;
        f[5] = rr;
    }
}

// What is wrong with the pages of a whole Ogg file, or "" when nothing is.
// Every page carries a checksum, and the last one ends its stream: a page
// that fails its checksum has damaged bytes, and a file that stops before
// its stream's end has been cut. The decoder notices neither: it skips the
// one, takes the last whole page for the end of the other, and plays on.
std::string oggPageDamage(const char* bytes, int64_t size) {
    constexpr int64_t kFeed = 65536;
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    std::string damage;
    int64_t pageEnd = 0; // where the last whole page ends
    int64_t fed = 0;
    bool ended = false;
    while (damage.empty()) {
        ogg_page page;
        int result = ogg_sync_pageout(&sync, &page);
        if (result > 0) {
            pageEnd += page.header_len + page.body_len;
            ended = ogg_page_eos(&page) != 0;
            continue;
        }
        if (result < 0) {
            damage = formatString("damaged page at byte %lld", static_cast<long long>(pageEnd));
            break;
        }
        if (fed == size) {
            break;
        }
        const int64_t piece = std::min(kFeed, size - fed);
        char* buffer = ogg_sync_buffer(&sync, long(piece));
        if (!buffer) {
            break;
        }
        std::memcpy(buffer, bytes + fed, size_t(piece));
        ogg_sync_wrote(&sync, long(piece));
        fed += piece;
    }
    if (damage.empty() && (pageEnd < size || !ended)) {
        damage = formatString("the stream is cut short after byte %lld", static_cast<long long>(pageEnd));
    }
    ogg_sync_clear(&sync);
    return damage;
}

} // namespace

size_t oggMemoryRead(void* destination, size_t elementSize, size_t count, void* source) {
    OggMemorySource* memory = static_cast<OggMemorySource*>(source);
    if (!destination || !memory || !memory->data || elementSize == 0) {
        return 0;
    }
    int64_t bytes = int64_t(elementSize * count);
    if (memory->position + bytes <= 0) {
        return 0;
    }
    if (memory->position + bytes > memory->size) {
        count = size_t(memory->size - memory->position) / elementSize;
        bytes = int64_t(count * elementSize);
    }
    std::memcpy(destination, memory->data + memory->position, size_t(bytes));
    memory->position += bytes;
    return count;
}

int oggMemorySeek(void* source, ogg_int64_t offset, int whence) {
    OggMemorySource* memory = static_cast<OggMemorySource*>(source);
    if (!memory) {
        return -1;
    }
    int64_t target = 0;
    switch (whence) {
    case SEEK_SET:
        target = offset;
        break;
    case SEEK_CUR:
        target = memory->position + offset;
        break;
    case SEEK_END:
        // The end is the size itself, as for any file: the decoder takes the
        // position it finds there as the stream's length.
        target = memory->size + offset;
        break;
    default:
        return -1;
    }
    if (target < 0 || target > memory->size) {
        return -1;
    }
    memory->position = target;
    return 0;
}

int oggMemoryClose(void* source) { return source ? 0 : -1; }

long oggMemoryTell(void* source) {
    OggMemorySource* memory = static_cast<OggMemorySource*>(source);
    return memory ? long(memory->position) : -1;
}

OggVorbisStream::~OggVorbisStream() { clear(); }

void OggVorbisStream::clear() {
    if (mOpen) {
        ov_clear(&mFile);
        mOpen = false;
    }
    mFile = {};
    mBytes.clear();
    mBytes.shrink_to_fit();
    KXP::countMemory(KXP::MemoryKind::Sound, -mCountedBytes);
    mCountedBytes = 0;
    mSource = {};
    mChannels = 0;
    mSampleRate = 0;
    mTotalSamples = 0;
}

bool OggVorbisStream::open(const std::string& name) {
    clear();
    File* file = FileSystem::checkInstance()->openFile("default", name);
    if (!file) {
        writeLog("WARNING. Sound not found %s", name.c_str());
        return false;
    }
    int size = file->size();
    std::vector<char> bytes(size_t(size > 0 ? size : 0));
    size_t got = 0;
    while (got < bytes.size()) {
        int read = int(file->read(bytes.data() + got, int(bytes.size() - got)));
        if (read <= 0) {
            break;
        }
        got += size_t(read);
    }
    delete file;
    // A damaged sound is named, once, with what is wrong with it; what was
    // read of a file that stops short still plays as far as it goes.
    const size_t whole = bytes.size();
    if (got < whole) {
        writeLog("ERROR: Failed to read sound %s: %zu of %zu bytes", name.c_str(), got, whole);
    }
    bytes.resize(got);
    if (!openMemory(std::move(bytes))) {
        if (got == whole) {
            writeLog("ERROR: Failed to decode sound %s: not an Ogg Vorbis stream", name.c_str());
        }
        return false;
    }
    // A stream that opens may still be damaged further on, where the decoder
    // would skip or stop in silence; what is whole still plays.
    if (got == whole) {
        const std::string damage = oggPageDamage(mBytes.data(), int64_t(mBytes.size()));
        if (!damage.empty()) {
            writeLog("ERROR: Failed to decode sound %s: %s", name.c_str(), damage.c_str());
        }
    }
    return true;
}

bool OggVorbisStream::openMemory(std::vector<char> bytes) {
    clear();
    mBytes = std::move(bytes);
    mSource.data = mBytes.data();
    mSource.size = int64_t(mBytes.size());
    mSource.position = 0;

    ov_callbacks callbacks;
    callbacks.read_func = oggMemoryRead;
    callbacks.seek_func = oggMemorySeek;
    callbacks.close_func = oggMemoryClose;
    callbacks.tell_func = oggMemoryTell;
    if (ov_open_callbacks(&mSource, &mFile, nullptr, 0, callbacks) != 0) {
        // ov_open_callbacks has already freed what it set up.
        mFile = {};
        mBytes.clear();
        mSource = {};
        return false;
    }
    mOpen = true;
    mCountedBytes = int64_t(mBytes.capacity());
    KXP::countMemory(KXP::MemoryKind::Sound, mCountedBytes);
    vorbis_info* info = ov_info(&mFile, -1);
    if (info) {
        mChannels = info->channels;
        mSampleRate = int(info->rate);
    }
    mTotalSamples = 0;
    long streams = ov_streams(&mFile);
    for (long i = 0; i < streams; ++i) {
        ogg_int64_t samples = ov_pcm_total(&mFile, int(i));
        if (samples > 0) {
            mTotalSamples += samples;
        }
    }
    return true;
}

int OggVorbisStream::decode(int64_t firstSample, int sampleCount, std::vector<char>& out) {
    out.clear();
    if (!mOpen || mChannels <= 0 || sampleCount <= 0) {
        return 0;
    }
    // Chunks are mostly decoded in order; a seek would throw away the
    // decoder's state and decode the page before the position again.
    if (ov_pcm_tell(&mFile) != firstSample && ov_pcm_seek(&mFile, firstSample) != 0) {
        return 0;
    }
    int wanted = sampleCount * mChannels * 2;
    out.resize(size_t(wanted));
    int got = 0;
    while (got < wanted) {
        int bitstream = 0;
        int ask = std::min(wanted - got, kWorkAreaBytes);
        long read = ov_read(&mFile, out.data() + got, ask, 0, 2, 1, &bitstream);
        if (read <= 0) {
            break;
        }
        // A chained link with another channel layout cannot share this chunk's format.
        vorbis_info* info = ov_info(&mFile, bitstream);
        if (!info || info->channels != mChannels) {
            break;
        }
        got += int(read);
    }
    out.resize(size_t(got));
    return got;
}

SoundResource::SoundResource(const SoundDesc& desc) {
    copyDesc(desc);
    if (mDecoder.open(desc.name)) {
        layOutChunks();
    }
}

SoundResource::SoundResource(const SoundDesc& desc, std::vector<char> bytes) {
    copyDesc(desc);
    if (mDecoder.openMemory(std::move(bytes))) {
        layOutChunks();
    }
}

SoundResource::~SoundResource() {
    mDecoder.clear();
    for (SoundChunk& chunk : mChunks) {
        if (chunk.loaded) {
            alDeleteBuffers(1, &chunk.buffer);
            checkAlError(kSourceName, __LINE__);
            KXP::countMemory(KXP::MemoryKind::Sound, -int64_t(chunk.byteSize));
        }
    }
}

void SoundResource::copyDesc(const SoundDesc& desc) {
    mGroup = desc.group;
    mVolume = desc.volume;
    mLoop = desc.loop;
    mPriority = desc.priority;
    mRefCount = 0;
}

void SoundResource::layOutChunks() {
    mChunks.clear();
    if (!mDecoder.isOpen() || !mDecoder.isSeekable()) {
        return;
    }
    // Only layouts OpenAL can take are laid out; anything else would be
    // played as noise, so such a sound stays silent instead.
    if (formatForChannels(mDecoder.getChannels()) == 0) {
        writeLog("WARNING. Sound has %i channels, which cannot be played", mDecoder.getChannels());
        return;
    }
    int64_t total = mDecoder.getTotalSamples();
    int64_t count = total / kSoundChunkSamples + (total % kSoundChunkSamples ? 1 : 0);
    mChunks.resize(size_t(count));
    for (int64_t i = 0; i < count; ++i) {
        SoundChunk& chunk = mChunks[size_t(i)];
        chunk.resource = this;
        chunk.firstSample = i * kSoundChunkSamples;
        chunk.sampleCount = int(std::min<int64_t>(kSoundChunkSamples, total - chunk.firstSample));
    }
}

bool SoundResource::decodeChunk(SoundChunk& chunk) {
    std::vector<char> data;
    int bytes = mDecoder.decode(chunk.firstSample, chunk.sampleCount, data);
    int channels = mDecoder.getChannels();
    if (channels == 6) {
        reorderFiveOne(data.data(), bytes);
    }
    alGenBuffers(1, &chunk.buffer);
    if (checkAlError(kSourceName, __LINE__)) {
        chunk.buffer = 0;
        return false;
    }
    alBufferData(chunk.buffer, formatForChannels(channels), data.data(), bytes, mDecoder.getSampleRate());
    checkAlError(kSourceName, __LINE__);
    chunk.byteSize = bytes;
    chunk.loaded = true;
    KXP::countMemory(KXP::MemoryKind::Sound, int64_t(bytes));
    return true;
}

bool SoundResource::useChunk(int index) {
    if (index < 0 || index >= getChunkCount()) {
        return false;
    }
    SoundChunk& chunk = mChunks[size_t(index)];
    ++chunk.useCount;
    if (!chunk.loaded) {
        return decodeChunk(chunk);
    }
    return true;
}

void SoundResource::releaseChunk(int index) {
    if (index < 0 || index >= getChunkCount()) {
        return;
    }
    SoundChunk& chunk = mChunks[size_t(index)];
    --chunk.useCount;
    if (chunk.useCount <= 0) {
        chunk.useCount = 0;
        if (chunk.loaded) {
            alDeleteBuffers(1, &chunk.buffer);
            checkAlError(kSourceName, __LINE__);
            KXP::countMemory(KXP::MemoryKind::Sound, -int64_t(chunk.byteSize));
            chunk.buffer = 0;
            chunk.byteSize = 0;
            chunk.loaded = false;
        }
    }
}

int SoundResource::findChunkByBuffer(unsigned int buffer) const {
    for (size_t i = 0; i < mChunks.size(); ++i) {
        if (mChunks[i].loaded && mChunks[i].buffer == buffer) {
            return int(i);
        }
    }
    return -1;
}

} // namespace KX
