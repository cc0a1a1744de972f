#include "particles/particle_system.h"

#include "frame_animation.h"
#include "log_system.h"
#include "nvp.h"
#include "object_factory.h"
#include "particles/particle_auto_rotate_affector.h"
#include "particles/particle_box_emitter.h"
#include "particles/particle_circle_emitter.h"
#include "particles/particle_fx.h"
#include "particles/particle_graphic_move_affector.h"
#include "particles/particle_gravity_affector.h"
#include "particles/particle_gravity_point_affector.h"
#include "particles/particle_linear_movement_affector.h"
#include "particles/particle_point_emitter.h"
#include "particles/particle_quad_emitter.h"
#include "particles/particle_rotate_affector.h"
#include "particles/particle_rotate_sprite_affector.h"
#include "timer_manager.h"
#include "xml_iarchive.h"

#include <algorithm>

namespace KX {

ParticleSystem::ParticleSystem() {
    registerParticleClasses();
    listParticleClassNames();
}

ParticleSystem::~ParticleSystem() {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    for (auto& entry : mPooledEffects) {
        delete entry.second;
    }
    mPooledEffects.clear();
    for (auto& entry : mTemplates) {
        delete entry.second;
    }
    mTemplates.clear();
    // Deleting an effect never touches the list, so a plain walk is safe.
    std::vector<ParticleFX*> active;
    active.swap(mActiveEffects);
    for (ParticleFX* effect : active) {
        delete effect;
    }
}

void ParticleSystem::registerParticleClasses() {
    ObjectFactory* factory = ObjectFactory::checkInstance();
    factory->registerClass<ParticlePointEmitter>("ParticlePointEmitter");
    factory->registerClass<ParticleBoxEmitter>("ParticleBoxEmitter");
    factory->registerClass<ParticleQuadEmitter>("ParticleQuadEmitter");
    factory->registerClass<ParticleCircleEmitter>("ParticleCircleEmitter");
    factory->registerClass<ParticleLinearMovementAffector>("ParticleLinearMovementAffector");
    factory->registerClass<ParticleGraphicMoveAffector>("ParticleGraphicMoveAffector");
    factory->registerClass<ParticleRotateAffector>("ParticleRotateAffector");
    factory->registerClass<ParticleRotateSpriteAffector>("ParticleRotateSpriteAffector");
    factory->registerClass<ParticleGravityAffector>("ParticleGravityAffector");
    factory->registerClass<ParticleGravityPointAffector>("ParticleGravityPointAffector");
    factory->registerClass<ParticleAutoRotateAffector>("ParticleAutoRotateAffector");
}

void ParticleSystem::listParticleClassNames() {
    mEmitterClassNames = {"ParticlePointEmitter", "ParticleBoxEmitter", "ParticleQuadEmitter",
                          "ParticleCircleEmitter"};
    mAffectorClassNames = {"ParticleLinearMovementAffector", "ParticleGraphicMoveAffector",
                           "ParticleGravityAffector",        "ParticleGravityPointAffector",
                           "ParticleRotateAffector",         "ParticleRotateSpriteAffector",
                           "ParticleAutoRotateAffector"};
}

void ParticleSystem::registerActive(ParticleFX* effect) {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    if (std::find(mActiveEffects.begin(), mActiveEffects.end(), effect) == mActiveEffects.end()) {
        mActiveEffects.push_back(effect);
    }
}

ParticleFX* ParticleSystem::reuse(ParticleFX* effect) {
    mActiveEffects.push_back(effect);
    // Position, emission coefficient and alpha stay as the last user left
    // them; only the run starts over.
    if (effect->mAnimation) {
        effect->mAnimation->mTime = 0.0f;
    }
    for (ParticleEmitter* emitter : effect->mParticleEmitters) {
        emitter->restart();
    }
    effect->mActive = true;
    return effect;
}

ParticleFX* ParticleSystem::getParticleFX(const std::string& fileName, bool fatalIfMissing) {
    std::unique_lock<std::recursive_mutex> lock(mMutex);
    auto pooled = mPooledEffects.find(fileName);
    if (pooled != mPooledEffects.end()) {
        // Equal names keep their release order: the earliest comes back first.
        ParticleFX* effect = pooled->second;
        mPooledEffects.erase(pooled);
        return reuse(effect);
    }
    auto cached = mTemplates.find(fileName);
    if (cached != mTemplates.end()) {
        return new ParticleFX(*cached->second);
    }

    // The file work runs without the lock, so that other threads are not
    // held up by a parse; two threads loading one file both parse it and
    // the first template stored wins.
    lock.unlock();
    XmlIArchive archive("default", fileName, fatalIfMissing);
    if (!archive.mIsOpen) {
        return nullptr;
    }
    ParticleFX* loaded = nullptr;
    archive.load(nvp<ParticleFX*>("ParticleFX", &loaded));

    lock.lock();
    if (!loaded) {
        return nullptr;
    }
    loaded->mName = fileName;
    loaded->onLoaded();
    auto inserted = mTemplates.emplace(fileName, loaded);
    if (!inserted.second) {
        // Another thread stored its template first; this caller still gets
        // a copy of the one it read.
        ParticleFX* copy = new ParticleFX(*loaded);
        delete loaded;
        return copy;
    }
    return new ParticleFX(*loaded);
}

void ParticleSystem::releaseParticleFX(ParticleFX* effect) {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    if (!effect) {
        return;
    }
    // A second release of the same effect must not pool it twice: two
    // callers would later be handed one object.
    auto range = mPooledEffects.equal_range(effect->mName);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second == effect) {
            writeLog("WARNING: Particle effect '%s' released twice", effect->mName.c_str());
            return;
        }
    }
    auto listed = std::find(mActiveEffects.begin(), mActiveEffects.end(), effect);
    if (listed != mActiveEffects.end()) {
        mActiveEffects.erase(listed);
    }
    if (mPoolLimit >= 0 && size_t(std::distance(range.first, range.second)) >= size_t(unsigned(mPoolLimit))) {
        delete effect;
        return;
    }
    mPooledEffects.emplace(effect->mName, effect);
}

ParticleFX* ParticleSystem::cloneParticleFX(const ParticleFX* effect) {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    // A copy is made anew, never taken from the pool, yet released into it:
    // the copy retires the earliest pooled instance of its name, or every
    // scene node copied and let go would stay pooled for good.
    auto range = mPooledEffects.equal_range(effect->mName);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second != effect) {
            delete it->second;
            mPooledEffects.erase(it);
            break;
        }
    }
    ParticleFX* copy = new ParticleFX(*effect);
    copy->restart();
    return copy;
}

void ParticleSystem::unregisterActive(ParticleFX* effect) {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    auto listed = std::find(mActiveEffects.begin(), mActiveEffects.end(), effect);
    if (listed != mActiveEffects.end()) {
        mActiveEffects.erase(listed);
    }
}

void ParticleSystem::update() {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    double frameTime = TimerManager::checkInstance()->getFrameTime();
    const float dt = frameTime < 0.1 ? float(frameTime) : 0.1f;
    if (!mUpdateActiveEffects) {
        return;
    }
    for (size_t i = 0; i < mActiveEffects.size();) {
        ParticleFX* effect = mActiveEffects[i];
        effect->update(dt);
        if (effect->effectIsDead() && effect->mDestroyIfDead) {
            delete effect;
            mActiveEffects.erase(mActiveEffects.begin() + std::ptrdiff_t(i));
        } else {
            ++i;
        }
    }
}

} // namespace KX
