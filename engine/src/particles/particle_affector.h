// A per-particle behaviour attached to an emitter. The emitter calls it at
// fixed points: attach when the pool is made, initParticle for every new
// particle (after the shape has placed it), update once per emitter update
// (after the particles have aged), resize when the pool changes size. The
// plain affector does nothing; it stands for an element that names no class.
#pragma once

#include "serializable.h"

namespace KX {

class ParticleEmitter;

class ParticleAffector : public ISerializable {
public:
    ParticleAffector() = default;
    // A copy starts detached and without per-particle data: its emitter's
    // prepare attaches it.
    ParticleAffector(const ParticleAffector&) : ISerializable() {}
    ParticleAffector& operator=(const ParticleAffector&) = delete;
    ~ParticleAffector() override = default;

    virtual void update(float /*dt*/) {}
    virtual void initParticle(int /*slot*/) {}
    virtual void attach(ParticleEmitter* emitter) { mEmitter = emitter; }
    virtual void resize(int /*poolSize*/) {}
    void serialize(IArchive&) override {}
    void load(XmlIArchive&) override {}
    void save(XmlOArchive&) override {}
    virtual const char* getClassName() const { return "ParticleAffector"; }

    ParticleEmitter* getEmitter() const { return mEmitter; }

protected:
    ParticleEmitter* mEmitter = nullptr;
};

} // namespace KX
