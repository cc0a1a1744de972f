/*
 * Owns the sound device, the loaded resources and the voices that play them. Resources sit in an
 * id table with a name index and a reference count. Playing one takes a voice from a fixed free
 * list and a handle in the channel table; id 0 and handle 0 both mean none. Effects (group 0) are
 * also ranked by weight, which decides their admission and gain. update feeds streams, reclaims
 * finished channels and steps the music fade, all under one recursive mutex so locked methods can
 * call each other.
 */
#include "sound_system/sound_manager.h"

#include "application.h"
#include "fatal_error.h"
#include "log_system.h"
#include "sound_system/sound_buffer_oal.h"
#include "sound_system/sound_device_oal.h"
#include "sound_system/sound_oal.h"
#include "timer_manager.h"

#include <algorithm>

namespace KX {

namespace {
constexpr float kFloatEpsilon = 1.1920929e-7f;
constexpr float kMaxFrameTime = 0.1f;
constexpr int kVoiceAgeCap = 10;
constexpr int kVoiceGraceUpdates = 6;
constexpr int kLoopbackRate = 44100;
// The ranked effects are heard at five steps down from full volume.
constexpr float kRankVolumeStep = 1.0f / 5.0f;
} // namespace

// Chains the voices into the free list in array order, the last one's -1 ending it. A device that
// fails to open leaves mEnabled false, and most calls then return at once.
SoundManager::SoundManager(Output output) {
    mVoices = new SoundOAL[kVoiceCount];
    for (int i = 0; i < kVoiceCount; ++i) {
        mVoices[i].nextFree = i + 1 < kVoiceCount ? i + 1 : -1;
    }
    mFreeVoice = 0;
    mFreeVoiceCount = kVoiceCount;
    mRanking.reserve(10);

    mDevice = new SoundDeviceOAL;
    int failed = output == Output::Loopback ? mDevice->openLoopback(kLoopbackRate) : mDevice->open();
    mEnabled = failed == 0;
}

// Channels go first, while their resources exist. Resources come next, since their destructors
// delete OpenAL buffers, which needs the context that deleting mDevice closes.
SoundManager::~SoundManager() {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    for (int handle = 0; handle < kChannelCount; ++handle) {
        SoundOAL* voice = mChannels[handle];
        if (!voice) {
            continue;
        }
        unrankVoice(voice);
        voice->release();
        returnVoice(voice);
        mChannels[handle] = nullptr;
    }
    for (SoundResource*& resource : mResources) {
        delete resource;
        resource = nullptr;
    }
    mNames.clear();
    delete mDevice;
    mDevice = nullptr;
    delete[] mVoices;
    mVoices = nullptr;
}

// Round-robin from just after mLastId, so a freed id is not reused at once; mLastId itself is
// tried last. Id 0 is skipped, and 0 comes back when every other id is taken.
int SoundManager::pickId() const {
    for (int step = 1; step <= kResourceCount; ++step) {
        int id = (mLastId + step) % kResourceCount;
        if (id != 0 && !mResources[id]) {
            return id;
        }
    }
    return 0;
}

int SoundManager::storeResource(const std::string& name, SoundResource* resource) {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    // Another thread may have loaded the same name, or taken the free ids,
    // while this one was reading the file without the lock.
    int id = mNames.count(name) ? 0 : pickId();
    if (id == 0) {
        delete resource;
        return 0;
    }
    // The loader holds the first reference; acquireSound adds more and releaseSound drops them.
    resource->setRefCount(1);
    mResources[id] = resource;
    mNames[name] = id;
    mLastId = id;
    return id;
}

int SoundManager::loadSound(const SoundDesc& desc) {
    {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        // Checked before the slow load, so a disabled manager, a known name or a full table costs
        // no file read.
        if (!mEnabled || mNames.count(desc.name) || pickId() == 0) {
            return 0;
        }
    }
    // Reading and opening the file can take a while; other threads keep playing meanwhile.
    SoundResource* resource = new SoundResource(desc);
    // A resource whose file was missing or undecodable is still stored, without chunks, so the
    // name is not read again on the next play.
    return storeResource(desc.name, resource);
}

int SoundManager::loadSoundFromMemory(const SoundDesc& desc, std::vector<char> bytes) {
    {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        if (!mEnabled || mNames.count(desc.name) || pickId() == 0) {
            return 0;
        }
    }
    SoundResource* resource = new SoundResource(desc, std::move(bytes));
    return storeResource(desc.name, resource);
}

int SoundManager::acquireSound(const std::string& name) {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    auto found = mNames.find(name);
    if (!mEnabled || found == mNames.end() || !mResources[found->second]) {
        return 0;
    }
    mResources[found->second]->setRefCount(mResources[found->second]->getRefCount() + 1);
    return found->second;
}

int SoundManager::findSound(const std::string& name) {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    auto found = mNames.find(name);
    return found == mNames.end() ? 0 : found->second;
}

void SoundManager::releaseSound(int id) {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    if (!mEnabled || id <= 0 || id >= kResourceCount || !mResources[id]) {
        return;
    }
    SoundResource* resource = mResources[id];
    resource->setRefCount(resource->getRefCount() - 1);
    // With the last holder gone, the sound is unloaded, which frees every channel still playing
    // it.
    if (resource->getRefCount() <= 0) {
        unloadSound(id);
    }
}

// Callers hold mMutex and pass an occupied handle. The voice leaves the ranking first, so the
// ranking holds no voice that is back in the free list.
void SoundManager::releaseChannel(int handle) {
    SoundOAL* voice = mChannels[handle];
    unrankVoice(voice);
    voice->release();
    returnVoice(voice);
    mChannels[handle] = nullptr;
}

void SoundManager::unloadSound(int id) {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    if (!mEnabled || id <= 0 || id >= kResourceCount || !mResources[id]) {
        return;
    }
    SoundResource* resource = mResources[id];
    // Voices refer to this resource's chunks, so their channels are freed before it is deleted.
    for (int handle = 1; handle < kChannelCount; ++handle) {
        if (mChannels[handle] && mChannels[handle]->getResource() == resource) {
            releaseChannel(handle);
        }
    }
    for (auto it = mNames.begin(); it != mNames.end(); ++it) {
        if (it->second == id) {
            mNames.erase(it);
            break;
        }
    }
    delete resource;
    mResources[id] = nullptr;
}

int SoundManager::playSound(const std::string& name) {
    int id = 0;
    {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        if (!mEnabled) {
            return 0;
        }
        auto found = mNames.find(name);
        if (found != mNames.end()) {
            id = found->second;
        }
    }
    // An unknown name is loaded with a default description: group 0, volume 1, priority 0.
    if (id == 0) {
        SoundDesc desc;
        desc.name = name;
        id = loadSound(desc);
        // Lost a race with another thread loading the same name: play theirs.
        if (id == 0) {
            id = findSound(name);
        }
    }
    return id == 0 ? 0 : playSoundId(id);
}

int SoundManager::playSoundId(int id) {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    if (!mEnabled || id < 1 || id >= kResourceCount) {
        return 0;
    }
    // A freed id leaves a null slot; createSound then logs a bad resource and returns 0.
    return createSound(mResources[id]);
}

// Pops the head of the free list; -1 or a zero count means none is free.
SoundOAL* SoundManager::takeVoice() {
    if (mFreeVoice < 0 || mFreeVoiceCount <= 0) {
        return nullptr;
    }
    SoundOAL* voice = &mVoices[mFreeVoice];
    mFreeVoice = voice->nextFree;
    --mFreeVoiceCount;
    return voice;
}

void SoundManager::returnVoice(SoundOAL* voice) {
    voice->nextFree = mFreeVoice;
    mFreeVoice = int(voice - mVoices);
    ++mFreeVoiceCount;
}

// Priority times the voice's volume, 0 without a resource: priority 3 at volume 0.5 weighs 1.5.
float SoundManager::voiceWeight(const SoundOAL* voice) const {
    const SoundResource* resource = voice->getResource();
    return resource ? voice->getVolume() * float(resource->getPriority()) : 0.0f;
}

int SoundManager::createSound(SoundResource* resource) {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    if (!mEnabled) {
        return 0;
    }
    if (!resource) {
        writeLog("WARNING: SoundManager::createSound Bad sound resource ptr!");
        return 0;
    }
    // A full ranking admits a new effect only if its weight strictly beats the lowest-ranked
    // voice: 1.5 against a last voice of 1.5 is turned away.
    if (resource->getGroup() == 0 && int(mRanking.size()) >= mRankingBudget) {
        float weight = float(resource->getPriority()) * resource->getVolume();
        if (!(weight > voiceWeight(mRanking.back()))) {
            writeLog("ERROR: SoundManager::createSound Sound can not be queued");
            return 0;
        }
    }
    int handle = 0;
    // Handles are searched round-robin after mLastHandle, skipping 0, which callers take as
    // failure.
    for (int step = 1; step <= kChannelCount; ++step) {
        int candidate = (mLastHandle + step) % kChannelCount;
        if (candidate != 0 && !mChannels[candidate]) {
            handle = candidate;
            break;
        }
    }
    if (handle == 0) {
        writeLog("ERROR: SoundManager::createSound Can't play sound");
        return 0;
    }
    // A free channel with no free voice stops the program instead of returning 0.
    SoundOAL* voice = takeVoice();
    if (!voice) {
        assertFailed("KX", "Failed to allocate Sound object on pool", "..\\..\\src\\sound_system\\sound_manager", 155);
        breakpointTrap();
    }
    voice->setup(resource);
    mChannels[handle] = voice;
    voice->play();
    mLastHandle = handle;
    // Only group 0 is ranked; other groups are never cut or stepped down by the ranking.
    if (resource->getGroup() == 0) {
        rankVoice(voice);
    }
    return handle;
}

void SoundManager::unrankVoice(SoundOAL* voice) {
    auto found = std::find(mRanking.begin(), mRanking.end(), voice);
    if (found != mRanking.end()) {
        mRanking.erase(found);
    }
}

// Reinserted at the front, then stably sorted by descending weight, so a new voice goes ahead of
// older ones of equal weight. Voices past mRankingBudget are muted and released but keep their
// channels until update reclaims them.
void SoundManager::rankVoice(SoundOAL* voice) {
    unrankVoice(voice);
    mRanking.insert(mRanking.begin(), voice);
    std::stable_sort(mRanking.begin(), mRanking.end(),
                     [this](const SoundOAL* a, const SoundOAL* b) { return voiceWeight(a) > voiceWeight(b); });
    while (int(mRanking.size()) > mRankingBudget) {
        SoundOAL* last = mRanking.back();
        last->applyGain(0.0f);
        last->release();
        mRanking.pop_back();
    }
    // Only the five highest-ranked effects are heard; any further ones that a
    // larger budget keeps stay silent until they end or rise in rank.
    for (size_t rank = 0; rank < mRanking.size(); ++rank) {
        // Ranks 0 to 4 get gains 1, 0.8, 0.6, 0.4 and 0.2.
        mRanking[rank]->applyGain(1.0f - float(rank) * kRankVolumeStep);
    }
}

// 0 on success, 1 for a bad handle or a disabled manager. The channel stays taken until update
// reclaims it.
int SoundManager::stopSound(int handle) {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    if (!mEnabled || handle < 1 || handle >= kChannelCount || !mChannels[handle]) {
        return 1;
    }
    mChannels[handle]->stop();
    mChannels[handle]->setStopped(true);
    return 0;
}

int SoundManager::setChannelVolume(int handle, float volume) {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    if (!mEnabled || handle < 1 || handle >= kChannelCount || !mChannels[handle]) {
        return 1;
    }
    mChannels[handle]->applyGain(volume);
    return 0;
}

bool SoundManager::isPlaying(int handle) {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    if (!mEnabled || handle < 1 || handle >= kChannelCount || !mChannels[handle]) {
        return false;
    }
    return mChannels[handle]->isPlaying();
}

void SoundManager::stopAllSounds() {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    if (!mEnabled) {
        return;
    }
    // Only voices holding a source are stopped; update reclaims their channels later.
    for (SoundOAL* voice : mChannels) {
        if (voice && voice->hasSource()) {
            voice->stop();
            voice->setStopped(true);
        }
    }
}

void SoundManager::reapplyAllGains() {
    for (SoundOAL* voice : mChannels) {
        if (voice) {
            voice->applyGain(voice->getVolume());
        }
    }
}

void SoundManager::setSoundVolume(float volume) { setGroupVolume(0, volume); }

void SoundManager::setMusicVolume(float volume) { setGroupVolume(1, volume); }

float SoundManager::getGroupVolume(int group) {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    if (!mEnabled) {
        return 0.0f;
    }
    // Groups 0 to 2 exist; any other group reads as a neutral 1.
    if (group < 0 || group > 2) {
        return 1.0f;
    }
    return mGroupVolumes[group];
}

void SoundManager::setGroupVolume(int group, float volume) {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    if (!mEnabled) {
        return;
    }
    if (group >= 0 && group <= 2) {
        mGroupVolumes[group] = volume;
    }
    reapplyAllGains();
}

void SoundManager::startFade(float fadeOut, float silence, float fadeIn) {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    if (!mEnabled) {
        return;
    }
    mFade.elapsed = 0.0f;
    mFade.group = 1;
    mFade.total = fadeOut + silence + fadeIn;
    mFade.fadeOut = fadeOut;
    mFade.silence = silence;
    mFade.fadeIn = fadeIn;
    // A fade restarted midway keeps the volume saved before the first fade, not the lowered one.
    if (!mFade.active) {
        mFade.savedVolume = mGroupVolumes[mFade.group];
    }
    mFade.active = true;
    // Stepping by 0 applies the start at once: full volume, or silence when fadeOut is 0.
    stepFade(0.0f);
}

// With fadeOut 1, silence 2 and fadeIn 1 (total 4), elapsed 0.5 gives factor 0.5, 2 and 3 give 0,
// 3.5 gives 0.5, and past 4 the saved volume returns.
void SoundManager::stepFade(float dt) {
    if (!mFade.active) {
        return;
    }
    mFade.elapsed += dt;
    float elapsed = mFade.elapsed;
    if (elapsed > mFade.total) {
        mFade.active = false;
        setGroupVolume(mFade.group, mFade.savedVolume);
        return;
    }
    float a = mFade.fadeOut;
    float quietEnd = mFade.fadeOut + mFade.silence;
    float factor = 1.0f;
    if (elapsed <= a) {
        factor = a > kFloatEpsilon ? 1.0f - std::min(elapsed, a) / a : 0.0f;
    } else if (elapsed < quietEnd) {
        factor = 0.0f;
    } else if (mFade.fadeIn > kFloatEpsilon) {
        // From the very end of the silence: its last instant stays quiet
        // instead of sounding at full volume for one frame.
        factor = std::min(elapsed - quietEnd, mFade.fadeIn) / mFade.fadeIn;
    }
    // This writes into mGroupVolumes itself, which is why the saved volume is kept apart.
    setGroupVolume(mFade.group, mFade.savedVolume * factor);
}

void SoundManager::update() {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    if (!mEnabled) {
        return;
    }
    if (Application::current()) {
        SoundDeviceOAL::applyActiveGain();
    }
    for (int handle = 0; handle < kChannelCount; ++handle) {
        SoundOAL* voice = mChannels[handle];
        if (!voice) {
            continue;
        }
        // Voices within their grace updates are fed even if not yet playing; older ones stay only
        // while holding a playing source. The age stops at kVoiceAgeCap.
        if (voice->getAge() < kVoiceGraceUpdates || (voice->hasSource() && voice->isPlaying())) {
            voice->updateStream();
            voice->setAge(std::min(voice->getAge() + 1, kVoiceAgeCap));
        } else {
            releaseChannel(handle);
        }
    }
    // The step is capped, so a frame time of 2 moves the fade on by only 0.1.
    float dt = TimerManager::checkInstance()->getFrameTime();
    stepFade(std::min(dt, kMaxFrameTime));
}

void SoundManager::setRankingBudget(int voices) {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    // At least one effect must be able to sound, and no more than there are channels.
    mRankingBudget = std::clamp(voices, 1, kChannelCount - 1);
}

SoundOAL* SoundManager::getVoice(int handle) {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return handle >= 1 && handle < kChannelCount ? mChannels[handle] : nullptr;
}

SoundResource* SoundManager::getResource(int id) {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return id >= 1 && id < kResourceCount ? mResources[id] : nullptr;
}

} // namespace KX
