/*
 * Groups the emitters of one effect with an optional frame animation that can drive the effect's
 * position. Emitters are read or copied, owned, given the effect as owner and prepared. Each
 * update then advances the animation and the emitters with the same dt. draw hands the effect's
 * position to every emitter, and effectIsDead is what the emitters ask before emitting.
 */
#include "particles/particle_fx.h"

#include "animation.h"
#include "frame_animation.h"
#include "iarchive.h"
#include "nvp.h"
#include "object_factory.h"
#include "particles/particle_emitter.h"
#include "particles/particle_system.h"
#include "xml_iarchive.h"
#include "xml_oarchive.h"

#include <algorithm>
#include <mutex>

namespace KX {

// A copy clones every emitter through the factory and drops any clone that fails. It prepares the
// clones with this effect as owner, then registers itself with the particle system while holding
// its lock.
ParticleFX::ParticleFX(const ParticleFX& other)
    : ISerializable(other),
      mPosition(other.mPosition),
      mDestroyIfDead(other.mDestroyIfDead),
      mAnimationFilename(other.mAnimationFilename),
      mLoopedAnimation(other.mLoopedAnimation),
      mName(other.mName) {
    if (!other.mParticleEmitters.empty()) {
        ObjectFactory* factory = ObjectFactory::checkInstance();
        mParticleEmitters.reserve(other.mParticleEmitters.size());
        for (const ParticleEmitter* emitter : other.mParticleEmitters) {
            ParticleEmitter* copy = factory->clone(emitter);
            if (copy) {
                copy->setOwner(this);
                mParticleEmitters.push_back(copy);
            }
        }
    }
    attachAnimation();
    for (ParticleEmitter* emitter : mParticleEmitters) {
        emitter->setOwner(this);
        emitter->prepare();
    }
    ParticleSystem* system = ParticleSystem::checkInstance();
    std::lock_guard<std::recursive_mutex> lock(system->getMutex());
    system->registerActive(this);
}

ParticleFX::~ParticleFX() {
    delete mAnimation;
    for (ParticleEmitter* emitter : mParticleEmitters) {
        delete emitter;
    }
}

template <class Archive>
void ParticleFX::members(Archive& archive) {
    member(archive, nvp<Vector2<float>>("mPosition", &mPosition));
    member(archive, family_nvp<ParticleEmitter>("mParticleEmitters", &mParticleEmitters));
    member(archive, nvp<bool>("mDestroyIfDead", &mDestroyIfDead));
    member(archive, nvp<std::string>("mAnimationFilename", &mAnimationFilename));
    member(archive, nvp<bool>("mLoopedAnimation", &mLoopedAnimation));
}

void ParticleFX::serialize(IArchive& archive) { members(archive); }

// Old emitters are freed first so the archive reads into an empty list. onLoaded then attaches the
// animation and prepares them.
void ParticleFX::load(XmlIArchive& archive) {
    for (ParticleEmitter* emitter : mParticleEmitters) {
        delete emitter;
    }
    mParticleEmitters.clear();
    members(archive);
}

void ParticleFX::save(XmlOArchive& archive) { members(archive); }

void ParticleFX::onLoaded() {
    attachAnimation();
    for (ParticleEmitter* emitter : mParticleEmitters) {
        emitter->setOwner(this);
        emitter->prepare();
    }
}

// Replaces any animation held with a new one whose pos key is given the address of mPosition.
void ParticleFX::attachAnimation() {
    delete mAnimation;
    mAnimation = nullptr;
    if (mAnimationFilename.empty()) {
        return;
    }
    mAnimation = new FrameAnimation;
    Animation::addKeyToContainer(mAnimation->mTracks, "pos", &mPosition);
    // A script that does not load leaves the effect without an animation.
    if (!mAnimation->loadFromScript("", mAnimationFilename, "default")) {
        delete mAnimation;
        mAnimation = nullptr;
    }
}

// An inactive effect still runs, but with dt zero, so nothing moves or ages. The animation runs
// first, so the emitters see this update's position.
void ParticleFX::update(float dt) {
    if (!mActive) {
        dt = 0.0f;
    }
    if (mAnimation) {
        mAnimation->mLoop = mLoopedAnimation;
        mAnimation->update(dt);
    }
    for (ParticleEmitter* emitter : mParticleEmitters) {
        emitter->update(dt);
    }
    if (mAnimation) {
        const FrameAnimation& a = *mAnimation;
        // A looping animation is never finished. With mFrom set, it is finished once the time
        // passes mTo in the play direction, e.g. 0 to 2 at time 2, or 3 to 1 at time 1. Otherwise
        // it is finished once the time reaches the total duration.
        if (a.mLoop) {
            mAnimationFinished = false;
        } else if (a.mFrom >= 0.0f) {
            mAnimationFinished = a.mFrom < a.mTo ? a.mTime >= a.mTo : a.mTime <= a.mTo;
        } else {
            mAnimationFinished = a.mTotalDuration <= a.mTime;
        }
    }
}

// mAnimationFinished keeps its value until the next update works it out again.
void ParticleFX::restart() {
    if (mAnimation) {
        mAnimation->mTime = 0.0f;
    }
    for (ParticleEmitter* emitter : mParticleEmitters) {
        emitter->restart();
    }
    mActive = true;
}

void ParticleFX::draw() {
    for (ParticleEmitter* emitter : mParticleEmitters) {
        emitter->draw(mPosition);
    }
}

void ParticleFX::setEmitCoef(float coef) {
    for (ParticleEmitter* emitter : mParticleEmitters) {
        emitter->setEmitCoef(coef);
    }
}

void ParticleFX::setAlpha(float alpha) {
    for (ParticleEmitter* emitter : mParticleEmitters) {
        emitter->setAlpha(alpha);
    }
}

// Dead once the animation has finished or every emitter is dead. An effect with no emitters counts
// as dead.
bool ParticleFX::effectIsDead() const {
    if (mAnimationFinished) {
        return true;
    }
    return std::all_of(mParticleEmitters.begin(), mParticleEmitters.end(),
                       [](const ParticleEmitter* emitter) { return emitter->isDead(); });
}

} // namespace KX
