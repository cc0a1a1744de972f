// One looping background track per named music state ("MainMenuState",
// "MapState", "GameState", ...), read from "music_player_config_xml". A state
// with several tracks starts one of them at random each time it begins.
#pragma once

#include "singleton.h"

#include <string>
#include <vector>

namespace M3 {

class MusicPlayer : public KX::Singleton<MusicPlayer> {
public:
    struct Track {
        std::string mFileName;
        // 0 when not loaded.
        int mSoundId = 0;
        // 0 when not playing.
        int mChannel = 0;
    };
    struct State {
        std::string mName;
        std::vector<Track> mTracks;
        bool mDefault = false;
    };

    // Registers the instance and reads the configuration.
    MusicPlayer();
    ~MusicPlayer() override;

    void loadConfig();
    // Reads a configuration document; states are appended.
    void loadConfig(const char* bytes, size_t size);

    // Switches to the named state, or to the default state when no state has
    // that name; the state already playing goes on undisturbed.
    void playState(const std::string& name);
    State* findState(const std::string& name);

    void stopAllTracks();
    void stopTrack(int index);
    void playTrack(int index);

    std::vector<State> mStates;
    // Index into mStates rather than a pointer, so that the list may grow.
    int mCurrentState = -1;

    State* getCurrentState() { return mCurrentState < 0 ? nullptr : &mStates[size_t(mCurrentState)]; }

private:
    Track* currentTrack(int index);
};

} // namespace M3
