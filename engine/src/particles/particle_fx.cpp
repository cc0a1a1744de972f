#include "particles/particle_fx.h"

#include "nvp.h"
#include "object_factory.h"
#include "particles/particle_emitter.h"
#include "particles/particle_system.h"
#include "xml_iarchive.h"

#include <algorithm>
#include <mutex>

namespace KX {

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
    for (ParticleEmitter* emitter : mParticleEmitters) {
        delete emitter;
    }
}

void ParticleFX::load(XmlIArchive& archive) {
    archive.load(nvp<Vector2<float>>("mPosition", &mPosition));
    for (ParticleEmitter* emitter : mParticleEmitters) {
        delete emitter;
    }
    archive.loadKnownClasses(nvp<std::vector<ParticleEmitter*>>("mParticleEmitters", &mParticleEmitters));
    archive.load(nvp<bool>("mDestroyIfDead", &mDestroyIfDead));
    archive.load(nvp<std::string>("mAnimationFilename", &mAnimationFilename));
    archive.load(nvp<bool>("mLoopedAnimation", &mLoopedAnimation));
}

void ParticleFX::onLoaded() {
    attachAnimation();
    for (ParticleEmitter* emitter : mParticleEmitters) {
        emitter->setOwner(this);
        emitter->prepare();
    }
}

void ParticleFX::attachAnimation() {
    // Moving an effect along a keyed "pos" track needs the frame animation,
    // which the engine does not have yet; until then an effect runs as one
    // whose animation script did not load.
}

void ParticleFX::update(float dt) {
    if (!mActive) {
        dt = 0.0f;
    }
    for (ParticleEmitter* emitter : mParticleEmitters) {
        emitter->update(dt);
    }
}

void ParticleFX::restart() {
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

bool ParticleFX::isDead() const {
    if (mAnimationFinished) {
        return true;
    }
    return std::all_of(mParticleEmitters.begin(), mParticleEmitters.end(),
                       [](const ParticleEmitter* emitter) { return emitter->isDead(); });
}

} // namespace KX
