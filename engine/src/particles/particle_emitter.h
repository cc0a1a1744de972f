// The working core of the particle system: a fixed pool of particles with a
// free list, emission at a rate read over the emitter's own clock, particles
// placed by the shape (the derived class), moved by the affectors, aged,
// coloured and scaled over their life, and drawn with one shared sprite.
// Nothing is allocated while an emitter runs.
#pragma once

#include "color.h"
#include "particles/particle.h"
#include "particles/particle_tail.h"
#include "particles/timed_value_interval.h"
#include "serializable.h"
#include "vector2.h"

#include <cstdint>
#include <string>
#include <vector>

namespace KX {

class ParticleAffector;
class ParticleFX;
class Sprite;

class ParticleEmitter : public ISerializable {
public:
    // Largest pool an emitter makes; a file asking for more gets this many.
    static constexpr int kMaxPoolSize = 65536;
    // Trails: every particle owns a ring of segments, so both the segment
    // count and the pool of an emitter with trails are held smaller.
    static constexpr int kMaxTailSegments = 256;
    static constexpr int kMaxTailedPoolSize = 1024;

    ParticleEmitter();
    ParticleEmitter(const ParticleEmitter& other);
    ParticleEmitter& operator=(const ParticleEmitter&) = delete;
    ~ParticleEmitter() override;

    // Makes the pool, loads the sprite, attaches the affectors, restarts.
    virtual void prepare();
    void serialize(IArchive& archive) override;
    void load(XmlIArchive& archive) override;
    void save(XmlOArchive& archive) override;
    virtual const char* getClassName() const { return "ParticleEmitter"; }
    // Sets the birth position of the particle in slot; the plain emitter
    // leaves it at the emitter's origin.
    virtual void placeParticle(int /*slot*/) {}
    virtual void resizePool();

    void update(float dt);
    // origin: the effect's position.
    void draw(const Vector2<float>& origin);
    void restart();
    bool isDead() const { return !mLooped && !(mEmitterLifeTime > mEmitterTime) && mAliveCount == 0; }

    void setEmitCoef(float coef) { mEmitCoef = coef; }
    void setAlpha(float alpha) { mAlpha = alpha; }
    float alpha() const { return mAlpha; }
    void setOwner(ParticleFX* owner) { mOwner = owner; }
    ParticleFX* getOwner() const { return mOwner; }
    Sprite* getSprite() const { return mSprite; }
    // Takes a sprite of the sprite manager for the particles (the one held
    // before goes back to the manager); trails pick it up at the next restart.
    void setSprite(Sprite* sprite);

    // The curve time of emitter-level curves.
    int emitterIndex() const {
        return mEmitterLifeTime > 0.0f ? int(100.0f * mEmitterTime / mEmitterLifeTime) : int(10.0f * mEmitterTime);
    }
    // The owner's position, (0, 0) without an owner.
    Vector2<float> ownerPosition() const;
    int liveCount() const { return mLiveCount; }
    int aliveCount() const { return mAliveCount; }
    int freeHead() const { return mFreeHead; }
    double emitAccumulator() const { return mEmitAccumulator; }
    const ParticleTailSettings& tailSettings() const { return mTailSettings; }

    std::vector<ParticleAffector*> mParticleAffectors;
    Particle* mParticles = nullptr;
    int32_t mMinParticlesCount = 0;
    int32_t mMaxParticlesCount = 0;
    Vector2<float> mPosition;
    TimedValueInterval<float> mEmitRate;
    std::string mSpriteFileName;
    std::string mSpriteTableName;
    TimedValueInterval<float> mInitialLifeTime;
    TimedValueInterval<Color> mParticleColor;
    TimedValueInterval<float> mInitialScaleX;
    TimedValueInterval<float> mInitialScaleY;
    float mEmitterLifeTime = 0.0f;
    float mEmitterTime = 0.0f;
    bool mLooped = false;
    int32_t mCapacity = 0;
    bool mGlobalCoords = false;
    float mEmitterDelay = 0.0f;
    int32_t mBlendMode = 0;
    bool mUseTails = false;

protected:
    // The shape's members come first in a file; each shape hands them to the
    // archive and then calls one of these for the members every emitter has.
    void serializeCommon(IArchive& archive);
    void loadCommon(XmlIArchive& archive);
    void saveCommon(XmlOArchive& archive);

private:
    template <class Archive>
    void commonMembers(Archive& archive);
    void emit(float dt);
    void spawn(int slot);
    void step(float dt);
    void rebuildFreeList();
    void rebuildTails();
    void deleteTails();
    // The sprite side: every call into the sprite and its manager.
    void loadSprite();
    static Sprite* copySprite(Sprite* source);
    void releaseSprite();
    void rebuildSpriteGrid();
    void readTailTexture();
    bool ownerIsDead() const;
    // Keeps the counts a file gave within what can be allocated.
    void sanitiseCounts();

    Sprite* mSprite = nullptr;
    float mEmitCoef = 1.0f;
    ParticleFX* mOwner = nullptr;
    ParticleTailSettings mTailSettings;
    int32_t mBuiltSegments = 0;
    float mAlpha = 1.0f;
    int32_t mFreeHead = -1;
    // Emission time not yet turned into particles. Kept in double: the
    // frame times and the interval are floats, and in single precision the
    // remainder after each spawn drifts, so a steady rate would stutter.
    double mEmitAccumulator = 0.0;
    int32_t mLiveCount = 0;
    // Live particles right now (spawns included), so that asking whether
    // the emitter is dead does not walk the pool.
    int32_t mAliveCount = 0;
};

} // namespace KX
