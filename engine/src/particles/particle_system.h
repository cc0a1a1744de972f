// The one place game and engine code get particle effects from. Each effect
// file is parsed once and kept as a template; callers get running copies,
// hand them back when done, and get a released one back, restarted, the
// next time they ask for that file. Effects are also asked for from job
// threads while a state loads, so every operation runs under one recursive
// mutex (recursive because an effect copy registers itself while the
// service already holds it).
#pragma once

#include "singleton.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace KX {

class ParticleFX;

class ParticleSystem : public Singleton<ParticleSystem> {
public:
    ParticleSystem();
    ~ParticleSystem() override;

    // A running effect of that file, or null when the file cannot be opened
    // and fatalIfMissing is clear (a missing file is fatal when it is set).
    ParticleFX* getParticleFX(const std::string& fileName, bool fatalIfMissing = true);
    // Takes an effect back into the pool of its name; null is ignored.
    void releaseParticleFX(ParticleFX* effect);
    // A new, restarted copy of any effect; a pooled instance of its name, if
    // any, is deleted in its place.
    ParticleFX* cloneParticleFX(const ParticleFX* effect);
    // Advances every active effect by the frame time (at most 0.1 s) and
    // deletes those that are dead and asked to be destroyed so.
    void update();

    // Called by every effect copy: lists it as active unless it already is.
    void registerActive(ParticleFX* effect);
    // Takes an effect off the active list, so that update leaves it alone:
    // its owner advances it itself, and the pass runs every frame until a
    // particle scene node exists (the game's scenes have none), which would
    // move such an effect twice a frame. Release still pools it as usual.
    void unregisterActive(ParticleFX* effect);

    std::recursive_mutex& getMutex() { return mMutex; }
    void setUpdateActiveEffects(bool update) { mUpdateActiveEffects = update; }
    void setPoolLimit(int limit) { mPoolLimit = limit; }

    const std::vector<std::string>& emitterClassNames() const { return mEmitterClassNames; }
    const std::vector<std::string>& affectorClassNames() const { return mAffectorClassNames; }
    const std::vector<ParticleFX*>& activeEffects() const { return mActiveEffects; }
    size_t pooledCount() const { return mPooledEffects.size(); }
    size_t templateCount() const { return mTemplates.size(); }

private:
    void registerParticleClasses();
    void listParticleClassNames();
    ParticleFX* reuse(ParticleFX* effect);

    std::vector<std::string> mEmitterClassNames;
    std::vector<std::string> mAffectorClassNames;
    std::multimap<std::string, ParticleFX*> mPooledEffects;
    std::vector<ParticleFX*> mActiveEffects;
    std::map<std::string, ParticleFX*> mTemplates;
    bool mUpdateActiveEffects = true;
    int mPoolLimit = -1;
    std::recursive_mutex mMutex;
};

} // namespace KX
