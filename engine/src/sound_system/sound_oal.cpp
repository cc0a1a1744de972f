/*
 * Drives one OpenAL source as a streaming voice over the chunks of a SoundResource. setup must run
 * first: it creates the source and turns OpenAL looping off, because looping is done by queueing
 * chunk 0 again after the last one. play clears the queue and queues the first chunks.
 * updateStream is called repeatedly: it unqueues played buffers, hands their chunks back with
 * releaseChunk and queues the next ones. stop and release unqueue everything and hand back the
 * chunks behind those buffers, and applyGain folds the device factor, group, resource and voice
 * volumes into one clamped gain.
 */
#include "sound_system/sound_oal.h"

#include "sound_system/sound_buffer_oal.h"
#include "sound_system/sound_device_oal.h"
#include "sound_system/sound_manager.h"

#include <AL/al.h>

#include <vector>

namespace KX {

namespace {
// Passed with __LINE__ to checkAlError so that OpenAL error reports name this code.
const char* const kSourceName = "..\\..\\src\\sound_system\\sound_oal";
// At most this many buffers sit on the source at once. play queues min(chunk count, 2), and
// updateStream tops the queue back up to this number.
constexpr int kQueuedChunks = 2;
} // namespace

void SoundOAL::setup(SoundResource* resource) {
    mResource = resource;
    mVolume = 1.0f;
    mCurrentChunk = -1;
    mStopped = false;
    mAge = 0;
    mSource = 0;
    alGenSources(1, &mSource);
    checkAlError(kSourceName, __LINE__);
    alSourcef(mSource, AL_PITCH, 1.0f);
    checkAlError(kSourceName, __LINE__);
    alSource3f(mSource, AL_POSITION, 0.0f, 0.0f, 0.0f);
    checkAlError(kSourceName, __LINE__);
    alSource3f(mSource, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
    checkAlError(kSourceName, __LINE__);
    alSourcei(mSource, AL_LOOPING, AL_FALSE);
    checkAlError(kSourceName, __LINE__);
    // Set only once the source is configured. Every other method returns early without it, so
    // applyGain can run only after this line.
    mHasSource = true;
    applyGain(mVolume);
}

// Reserves the chunk with useChunk, then queues its buffer. A chunk that is refused or fails to
// queue is released again, and false tells the caller to stop queueing.
bool SoundOAL::queueChunk(int index) {
    SoundChunk& chunk = mResource->getChunk(index);
    if (!mResource->useChunk(index)) {
        mResource->releaseChunk(index);
        return false;
    }
    alSourceQueueBuffers(mSource, 1, &chunk.buffer);
    if (checkAlError(kSourceName, __LINE__)) {
        mResource->releaseChunk(index);
        return false;
    }
    return true;
}

void SoundOAL::play() {
    if (!mHasSource) {
        return;
    }
    // Stopping first unqueues and releases anything left from an earlier play, so a replay starts
    // at chunk 0 rather than behind old buffers.
    stop();
    int count = mResource ? mResource->getChunkCount() : 0;
    if (count == 0) {
        return;
    }
    // mCurrentChunk ends as the last chunk queued. With 5 chunks it reaches 1 after queueing 0 and
    // 1; with a single chunk it stays 0. A failed queue returns before alSourcePlay.
    mCurrentChunk = -1;
    int first = count < kQueuedChunks ? count : kQueuedChunks;
    for (int i = 0; i < first; ++i) {
        ++mCurrentChunk;
        if (!queueChunk(i)) {
            return;
        }
    }
    alSourcePlay(mSource);
    checkAlError(kSourceName, __LINE__);
    applyGain(mVolume);
}

void SoundOAL::updateStream() {
    if (!mHasSource || mStopped || !mResource || mResource->getChunkCount() == 0) {
        return;
    }
    ALint processed = 0;
    alGetSourcei(mSource, AL_BUFFERS_PROCESSED, &processed);
    if (checkAlError(kSourceName, __LINE__)) {
        return;
    }
    // Each played buffer is mapped back to its chunk so the resource can release that chunk.
    for (ALint i = 0; i < processed; ++i) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(mSource, 1, &buffer);
        if (checkAlError(kSourceName, __LINE__)) {
            return;
        }
        mResource->releaseChunk(mResource->findChunkByBuffer(buffer));
    }

    ALint queued = 0;
    alGetSourcei(mSource, AL_BUFFERS_QUEUED, &queued);
    if (checkAlError(kSourceName, __LINE__)) {
        return;
    }
    int count = mResource->getChunkCount();
    // Example: 3 chunks, not looping, mCurrentChunk 1, one buffer queued. Chunk 2 is queued. On
    // the next call next is 3 >= 3, so nothing is queued, but mCurrentChunk still advances and
    // later calls stay past the end. A looping resource wraps 3 % 3 to chunk 0.
    for (int i = queued; i < kQueuedChunks; ++i) {
        int next = mCurrentChunk + 1;
        mCurrentChunk = next;
        if (!mResource->isLooping() && next >= count) {
            continue;
        }
        mCurrentChunk = next % count;
        if (!queueChunk(mCurrentChunk)) {
            return;
        }
    }

    ALint state = 0;
    alGetSourcei(mSource, AL_SOURCE_STATE, &state);
    if (checkAlError(kSourceName, __LINE__)) {
        return;
    }
    alGetSourcei(mSource, AL_BUFFERS_QUEUED, &queued);
    if (checkAlError(kSourceName, __LINE__)) {
        return;
    }
    // A source that ran dry before new buffers arrived stops by itself; this restarts it. A
    // finished sound with nothing queued stays stopped.
    if (state != AL_PLAYING && queued > 0) {
        alSourcePlay(mSource);
        checkAlError(kSourceName, __LINE__);
    }
}

void SoundOAL::stop() {
    if (!mHasSource) {
        return;
    }
    ALint state = 0;
    alGetSourcei(mSource, AL_SOURCE_STATE, &state);
    if (checkAlError(kSourceName, __LINE__)) {
        return;
    }
    if (state == AL_PLAYING) {
        alSourceStop(mSource);
        if (checkAlError(kSourceName, __LINE__)) {
            return;
        }
    }
    // After a stop every queued buffer counts as processed.
    std::vector<ALuint> unqueued;
    ALint processed = 0;
    alGetSourcei(mSource, AL_BUFFERS_PROCESSED, &processed);
    if (checkAlError(kSourceName, __LINE__)) {
        return;
    }
    ALint queued = 0;
    alGetSourcei(mSource, AL_BUFFERS_QUEUED, &queued);
    if (checkAlError(kSourceName, __LINE__)) {
        return;
    }
    // Every queued buffer is unqueued and collected; an error keeps only those taken so far.
    for (ALint i = 0; i < queued; ++i) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(mSource, 1, &buffer);
        if (checkAlError(kSourceName, __LINE__)) {
            break;
        }
        unqueued.push_back(buffer);
    }
    // Reset so the next play or updateStream starts again from chunk 0.
    mCurrentChunk = -1;
    alSourcei(mSource, AL_BUFFER, 0);
    checkAlError(kSourceName, __LINE__);
    // Buffers are deleted only once the source no longer refers to them.
    if (mResource) {
        for (ALuint buffer : unqueued) {
            mResource->releaseChunk(mResource->findChunkByBuffer(buffer));
        }
    }
}

bool SoundOAL::isPlaying() const {
    if (!mHasSource || mStopped) {
        return false;
    }
    // A sound that could not be decoded has nothing to play, looping or not;
    // otherwise a broken looping file would hold its channel for ever.
    if (!mResource || mResource->getChunkCount() == 0) {
        return false;
    }
    // A looping resource counts as playing without asking OpenAL, so it keeps its channel until
    // stopped or released.
    if (mResource->isLooping()) {
        return true;
    }
    ALint state = 0;
    alGetSourcei(mSource, AL_SOURCE_STATE, &state);
    checkAlError(kSourceName, __LINE__);
    if (state == AL_PLAYING) {
        return true;
    }
    // A source stopped by an underrun but still holding buffers counts as playing, since
    // updateStream restarts it.
    ALint queued = 0;
    alGetSourcei(mSource, AL_BUFFERS_QUEUED, &queued);
    checkAlError(kSourceName, __LINE__);
    return queued >= 1;
}

void SoundOAL::release() {
    if (!mHasSource) {
        return;
    }
    stop();
    // Set after stop so updateStream and isPlaying ignore this voice; setup clears it again.
    mStopped = true;
    alDeleteSources(1, &mSource);
    checkAlError(kSourceName, __LINE__);
    mSource = 0;
    mHasSource = false;
}

void SoundOAL::applyGain(float volume) {
    if (!mHasSource) {
        return;
    }
    // The requested volume is stored before clamping, so a later reapply starts from it.
    mVolume = volume;
    SoundManager* manager = SoundManager::instance();
    float group = manager && mResource ? manager->getGroupVolume(mResource->getGroup()) : 1.0f;
    float resourceVolume = mResource ? mResource->getVolume() : 1.0f;
    // Example: factor 1, group 0.5, resource 0.8, volume 2 gives 0.8. A product of 1.5 is clamped
    // to 1. Without a manager or resource those terms count as 1.
    float gain = SoundDeviceOAL::activeFactor() * group * resourceVolume * volume;
    if (gain < 0.0f) {
        gain = 0.0f;
    }
    if (gain > 1.0f) {
        gain = 1.0f;
    }
    alSourcef(mSource, AL_GAIN, gain);
    checkAlError(kSourceName, __LINE__);
}

} // namespace KX
