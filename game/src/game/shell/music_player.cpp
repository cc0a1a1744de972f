/*
 * Plays looping background music by named state. The config lists states, each with track file
 * names and an optional default flag. playState picks the named state or the first default, stops
 * the tracks of the current state, records the new state's index and starts one of its tracks at
 * random. Each Track keeps its own sound id and channel, so stopping and starting both work
 * through the current state's track list.
 */
#include "game/shell/music_player.h"

#include "file_system.h"
#include "sound_system/sound_manager.h"

#include "kx_crt_rand.h"

#include <pugixml.hpp>

#include <cstring>

namespace M3 {

namespace {

const char* const kConfigName = "music_player_config_xml";

// True when the first character is 1, t, T, y or Y, so "true", "yes" and "1" all count. A null or
// empty text is false.
bool isTrueText(const char* text) {
    return text && text[0] != '\0' && std::strchr("1tTyY", text[0]) != nullptr;
}

} // namespace

MusicPlayer::MusicPlayer() { loadConfig(); }

// The music that plays goes on until the sound manager stops it.
MusicPlayer::~MusicPlayer() = default;

void MusicPlayer::loadConfig() {
    KX::FileSystem* fs = KX::FileSystem::instance();
    char* buffer = nullptr;
    // Without the resource, the state list stays as it is and playState has nothing to play.
    if (!fs || fs->readFile(kConfigName, buffer) != 0) {
        return;
    }
    loadConfig(buffer, std::strlen(buffer));
    delete[] buffer;
}

void MusicPlayer::loadConfig(const char* bytes, size_t size) {
    pugi::xml_document document;
    // A document that fails to parse adds no states.
    if (!document.load_buffer(bytes, size)) {
        return;
    }
    pugi::xml_node states = document.child("states");
    // next_sibling() is unfiltered, so every element after the first <state> is read as a state
    // whatever its tag; comments and text nodes are skipped. The track loop works the same way.
    for (pugi::xml_node node = states.child("state"); node; node = node.next_sibling()) {
        if (node.type() != pugi::node_element) {
            continue;
        }
        State state;
        state.mName = node.attribute("name").value();
        state.mDefault = isTrueText(node.attribute("default").value());
        for (pugi::xml_node track = node.child("track"); track; track = track.next_sibling()) {
            if (track.type() != pugi::node_element) {
                continue;
            }
            Track entry;
            entry.mFileName = track.attribute("filename").value();
            state.mTracks.push_back(entry);
        }
        // The state is copied into the vector, which may reallocate; this is why the current state
        // is kept as an index.
        mStates.push_back(state);
    }
}

MusicPlayer::State* MusicPlayer::findState(const std::string& name) {
    for (State& state : mStates) {
        if (state.mName == name) {
            return &state;
        }
    }
    return nullptr;
}

void MusicPlayer::playState(const std::string& name) {
    State* state = findState(name);
    if (!state) {
        // When the name is unknown, the first state flagged default, in file order, is used.
        for (State& candidate : mStates) {
            if (candidate.mDefault) {
                state = &candidate;
                break;
            }
        }
    }
    if (!state) {
        return;
    }
    State* current = getCurrentState();
    // States are compared by name, so asking for the state already playing leaves its track
    // running.
    if (current && current->mName == state->mName) {
        return;
    }
    // The old tracks are stopped before the index changes, because stopAllTracks works on whatever
    // getCurrentState returns.
    stopAllTracks();
    // The pointer difference gives the index; for the third state in mStates it is 2.
    mCurrentState = int(state - mStates.data());
    KX::crtSrandFromCounter();
    // A state without tracks stays silent rather than dividing by zero.
    if (state->mTracks.empty()) {
        return;
    }
    // The index is crtRand() modulo the track count; with 3 tracks, a roll of 7 starts track 1.
    playTrack(KX::crtRand() % int(state->mTracks.size()));
}

MusicPlayer::Track* MusicPlayer::currentTrack(int index) {
    State* state = getCurrentState();
    // Out-of-range indexes and the absence of a current state both give null, so the stop and play
    // functions return without acting.
    if (!state || index < 0 || index >= int(state->mTracks.size())) {
        return nullptr;
    }
    return &state->mTracks[size_t(index)];
}

void MusicPlayer::stopAllTracks() {
    State* state = getCurrentState();
    if (!state) {
        return;
    }
    for (int i = 0; i < int(state->mTracks.size()); ++i) {
        stopTrack(i);
    }
}

void MusicPlayer::stopTrack(int index) {
    Track* track = currentTrack(index);
    KX::SoundManager* sound = KX::SoundManager::instance();
    if (!track || !sound) {
        return;
    }
    // Zero means not playing or not loaded, so those calls are skipped.
    if (track->mChannel != 0) {
        sound->stopSound(track->mChannel);
    }
    if (track->mSoundId != 0) {
        sound->releaseSound(track->mSoundId);
    }
    // Reset to 0, so stopping the same track again does nothing.
    track->mChannel = 0;
    track->mSoundId = 0;
}

void MusicPlayer::playTrack(int index) {
    Track* track = currentTrack(index);
    KX::SoundManager* sound = KX::SoundManager::instance();
    if (!track || !sound) {
        return;
    }
    sound->startFade(0.0f, 1.0f, 1.0f);
    KX::SoundDesc desc;
    desc.name = track->mFileName;
    desc.group = 1;
    desc.volume = 1.0f;
    // Looped, so the track repeats until stopTrack stops it.
    desc.loop = true;
    track->mSoundId = sound->loadSound(desc);
    track->mChannel = sound->playSoundId(track->mSoundId);
}

} // namespace M3
