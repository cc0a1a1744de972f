// The engine's sound service: loaded sounds by id and name, up to 63 playing
// channels, a budget of ranked effects of which the five highest are heard,
// three volume groups and the music fade. Safe to call from any thread.
#pragma once

#include "singleton.h"
#include "sound_system/sound_desc.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace KX {

class SoundDeviceOAL;
class SoundOAL;
class SoundResource;

struct SoundFade {
    bool active = false;
    float elapsed = 0.0f;
    float total = 0.0f;
    float savedVolume = 1.0f;
    float fadeOut = 0.0f;
    float silence = 0.0f;
    float fadeIn = 0.0f;
    int group = 1;
};

class SoundManager : public Singleton<SoundManager> {
public:
    static constexpr int kVoiceCount = 64;
    static constexpr int kChannelCount = 64;
    static constexpr int kResourceCount = 1024;
    static constexpr int kRankingBudget = 5;

    enum class Output { Default, Loopback };

    // Opens the default OpenAL device; a loopback device renders on request
    // (renderSamples) instead of playing.
    explicit SoundManager(Output output = Output::Default);
    ~SoundManager() override;

    int loadSound(const SoundDesc& desc);
    // Stores a sound decoded from a whole file in memory under desc.name.
    int loadSoundFromMemory(const SoundDesc& desc, std::vector<char> bytes);
    int acquireSound(const std::string& name);
    // The same by a description's name; its other fields are ignored.
    int acquireSound(const SoundDesc& desc) { return acquireSound(desc.name); }
    void releaseSound(int id);
    void unloadSound(int id);

    int playSound(const std::string& name);
    int playSoundId(int id);
    int createSound(SoundResource* resource);
    int stopSound(int handle);
    int setChannelVolume(int handle, float volume);
    bool isPlaying(int handle);
    void stopAllSounds();

    void setSoundVolume(float volume);
    void setMusicVolume(float volume);
    float getGroupVolume(int group);
    void setGroupVolume(int group, float volume);

    void startFade(float fadeOut, float silence, float fadeIn);
    void update();

    // How many ranked effects are kept at once (5 unless the game sets it);
    // of those, the five highest are heard.
    void setRankingBudget(int voices);

    bool isEnabled() const { return mEnabled; }
    std::recursive_mutex& getMutex() { return mMutex; }
    SoundDeviceOAL* getDevice() const { return mDevice; }

    // The voice on a channel, or null; the resource under an id, or null.
    SoundOAL* getVoice(int handle);
    SoundResource* getResource(int id);
    int findSound(const std::string& name);
    const SoundFade& getFade() const { return mFade; }

private:
    int storeResource(const std::string& name, SoundResource* resource);
    int pickId() const;
    SoundOAL* takeVoice();
    void returnVoice(SoundOAL* voice);
    void releaseChannel(int handle);
    void rankVoice(SoundOAL* voice);
    void unrankVoice(SoundOAL* voice);
    float voiceWeight(const SoundOAL* voice) const;
    void reapplyAllGains();
    void stepFade(float dt);

    SoundOAL* mVoices = nullptr;
    int mFreeVoice = 0;
    int mFreeVoiceCount = kVoiceCount;
    SoundDeviceOAL* mDevice = nullptr;
    SoundOAL* mChannels[kChannelCount] = {};
    SoundResource* mResources[kResourceCount] = {};
    bool mEnabled = false;
    std::map<std::string, int> mNames;
    int mLastId = 0;
    int mLastHandle = 0;
    std::vector<SoundOAL*> mRanking;
    float mGroupVolumes[3] = {1.0f, 1.0f, 1.0f};
    std::recursive_mutex mMutex;
    SoundFade mFade;
    int mRankingBudget = kRankingBudget;
};

} // namespace KX
