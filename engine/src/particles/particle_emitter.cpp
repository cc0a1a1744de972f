/*
 * Runs one emitter over a fixed pool of Particle records. prepare clamps the counts, allocates the
 * pool, loads the sprite, attaches the affectors and restarts. Each update advances the emitter
 * clock, emits into slots taken from the free list, steps every live particle through its life,
 * and then lets the affectors act. Dead slots are chained through nextFree from mFreeHead, and
 * step, resizePool and rebuildFreeList all maintain that chain. The second half holds every call
 * into the sprite and its manager, including draw, which places the one shared sprite at each live
 * particle in turn.
 */
#include "particles/particle_emitter.h"

#include "config_manager.h"
#include "iarchive.h"
#include "log_system.h"
#include "nvp.h"
#include "object_factory.h"
#include "particles/particle_affector.h"
#include "particles/particle_fx.h"
#include "sprite.h"
#include "sprite_manager.h"
#include "xml_cached_files_manager.h"
#include "xml_data_reader.h"
#include "xml_iarchive.h"
#include "xml_oarchive.h"

namespace KX {

ParticleEmitter::ParticleEmitter() = default;

// Copies the settings but not the pool: mParticles stays null until prepare. Each affector is
// cloned through the factory, so the copy owns its own affectors.
ParticleEmitter::ParticleEmitter(const ParticleEmitter& other)
    : ISerializable(other),
      mMinParticlesCount(other.mMinParticlesCount),
      mMaxParticlesCount(other.mMaxParticlesCount),
      mPosition(other.mPosition),
      mEmitRate(other.mEmitRate),
      mSpriteFileName(other.mSpriteFileName),
      mSpriteTableName(other.mSpriteTableName),
      mInitialLifeTime(other.mInitialLifeTime),
      mParticleColor(other.mParticleColor),
      mInitialScaleX(other.mInitialScaleX),
      mInitialScaleY(other.mInitialScaleY),
      mEmitterLifeTime(other.mEmitterLifeTime),
      mEmitterTime(other.mEmitterTime),
      mLooped(other.mLooped),
      // No pool until prepare makes one.
      mCapacity(0),
      mGlobalCoords(other.mGlobalCoords),
      mEmitterDelay(other.mEmitterDelay),
      mBlendMode(other.mBlendMode),
      mUseTails(other.mUseTails),
      mTailSettings(other.mTailSettings) {
    // The copy gets its own sprite from the manager, since each emitter hands back the one it
    // holds when destroyed.
    mSprite = copySprite(other.mSprite);
    if (!other.mParticleAffectors.empty()) {
        ObjectFactory* factory = ObjectFactory::checkInstance();
        mParticleAffectors.reserve(other.mParticleAffectors.size());
        for (const ParticleAffector* affector : other.mParticleAffectors) {
            mParticleAffectors.push_back(factory->clone(affector));
        }
    }
}

// The emitter owns its affectors, the tails hanging off its records, the pool and its sprite.
// Tails go before the array because Particle has no destructor, so deleting the array does not
// free them.
ParticleEmitter::~ParticleEmitter() {
    for (ParticleAffector* affector : mParticleAffectors) {
        delete affector;
    }
    deleteTails();
    delete[] mParticles;
    releaseSprite();
}

void ParticleEmitter::serialize(IArchive& archive) { serializeCommon(archive); }

void ParticleEmitter::load(XmlIArchive& archive) { loadCommon(archive); }

void ParticleEmitter::save(XmlOArchive& archive) { saveCommon(archive); }

// One list serves both reading and writing, so the order here is the order in a file. The five
// trail settings are stored as plain members of the emitter.
template <class Archive>
void ParticleEmitter::commonMembers(Archive& archive) {
    member(archive, nvp<int>("mMinParticlesCount", &mMinParticlesCount));
    member(archive, nvp<int>("mMaxParticlesCount", &mMaxParticlesCount));
    member(archive, nvp<Vector2<float>>("mPosition", &mPosition));
    member(archive, nvp<TimedValueInterval<float>>("mEmitRate", &mEmitRate));
    member(archive, nvp<std::string>("mSpriteFileName", &mSpriteFileName));
    member(archive, nvp<std::string>("mSpriteTableName", &mSpriteTableName));
    member(archive, nvp<TimedValueInterval<float>>("mInitialLifeTime", &mInitialLifeTime));
    member(archive, nvp<TimedValueInterval<Color>>("mParticleColor", &mParticleColor));
    member(archive, nvp<TimedValueInterval<float>>("mInitialScaleX", &mInitialScaleX));
    member(archive, nvp<TimedValueInterval<float>>("mInitialScaleY", &mInitialScaleY));
    member(archive, family_nvp<ParticleAffector>("mParticleAffectors", &mParticleAffectors));
    member(archive, nvp<float>("mEmitterLifeTime", &mEmitterLifeTime));
    member(archive, nvp<bool>("mLooped", &mLooped));
    member(archive, nvp<float>("mEmitterDelay", &mEmitterDelay));
    member(archive, nvp<int>("mBlendMode", &mBlendMode));
    member(archive, nvp<bool>("mGlobalCoords", &mGlobalCoords));
    member(archive, nvp<bool>("mUseTails", &mUseTails));
    member(archive, nvp<int>("mHeadSizeTex", &mTailSettings.mHeadSizeTex));
    member(archive, nvp<int>("mMaxSegments", &mTailSettings.mMaxSegments));
    member(archive, nvp<float>("mFadeSpeed", &mTailSettings.mFadeSpeed));
    member(archive, nvp<float>("mMinDistSegments", &mTailSettings.mMinDistSegments));
    member(archive, nvp<int>("mHeadSize", &mTailSettings.mHeadSize));
}

void ParticleEmitter::serializeCommon(IArchive& archive) { commonMembers(archive); }

// Frees the affectors held so far, so the archive fills an empty list. Afterwards it checks the
// counts the file gave.
void ParticleEmitter::loadCommon(XmlIArchive& archive) {
    for (ParticleAffector* affector : mParticleAffectors) {
        delete affector;
    }
    mParticleAffectors.clear();
    commonMembers(archive);
    sanitiseCounts();
}

void ParticleEmitter::saveCommon(XmlOArchive& archive) { commonMembers(archive); }

// Clamps the pool size to 0..kMaxPoolSize, or to 0..kMaxTailedPoolSize with trails, and the
// segment count to 0..kMaxTailSegments, logging the value that was asked for. With trails, a file
// asking for 5000 particles gets 1024, and one asking for -3 gets 0.
void ParticleEmitter::sanitiseCounts() {
    const int maxPool = mUseTails ? kMaxTailedPoolSize : kMaxPoolSize;
    if (mMaxParticlesCount < 0 || mMaxParticlesCount > maxPool) {
        int wanted = mMaxParticlesCount;
        mMaxParticlesCount = mMaxParticlesCount < 0 ? 0 : maxPool;
        writeLog("WARNING: Particle emitter asks for %d particles; using %d", wanted, mMaxParticlesCount);
    }
    int& segments = mTailSettings.mMaxSegments;
    if (segments < 0 || segments > kMaxTailSegments) {
        int wanted = segments;
        segments = segments < 0 ? 0 : kMaxTailSegments;
        writeLog("WARNING: Particle emitter asks for %d tail segments; using %d", wanted, segments);
    }
}

// Without an owner, the emitter sits at its own position and is never held back by a dead owner.
Vector2<float> ParticleEmitter::ownerPosition() const { return mOwner ? mOwner->mPosition : Vector2<float>(); }

bool ParticleEmitter::ownerIsDead() const { return mOwner ? mOwner->effectIsDead() : false; }

// Tears down any earlier pool first, so prepare may be called again. The sprite is loaded only
// when none is held and both names are set.
void ParticleEmitter::prepare() {
    deleteTails();
    delete[] mParticles;
    mParticles = nullptr;
    // Counts may have been set by code rather than read from a file.
    sanitiseCounts();
    mCapacity = mMaxParticlesCount;
    mParticles = mCapacity > 0 ? new Particle[size_t(mCapacity)] : nullptr;
    if (!mSprite && !mSpriteFileName.empty() && !mSpriteTableName.empty()) {
        loadSprite();
    }
    // Affectors attach after the pool exists, so they can size their per-slot data from it.
    for (ParticleAffector* affector : mParticleAffectors) {
        affector->attach(this);
    }
    restart();
}

// Stops at once when there is no pool, whatever mCapacity says.
void ParticleEmitter::deleteTails() {
    for (int i = 0; i < mCapacity && mParticles; ++i) {
        delete mParticles[i].tail;
        mParticles[i].tail = nullptr;
    }
}

// Links every slot in ascending order, 0 → 1 → … → capacity-1 → -1, so the first spawns take the
// lowest slots. An empty pool leaves the list empty at -1.
void ParticleEmitter::rebuildFreeList() {
    mFreeHead = mCapacity > 0 ? 0 : -1;
    for (int i = 0; i < mCapacity; ++i) {
        mParticles[i].nextFree = i + 1 < mCapacity ? i + 1 : -1;
    }
}

// Puts the emitter back at its start: the clock and the leftover emission time go to zero, and
// every record is cleared and freed while keeping its tail.
void ParticleEmitter::restart() {
    mEmitterTime = 0.0f;
    mEmitAccumulator = 0.0;
    rebuildSpriteGrid();
    // clear keeps the tail attached without touching its contents, so the tail is reset here
    // instead.
    if (mUseTails) {
        for (int i = 0; i < mCapacity; ++i) {
            if (mParticles[i].tail) {
                mParticles[i].tail->reset();
            }
        }
    }
    for (int i = 0; i < mCapacity; ++i) {
        mParticles[i].clear();
    }
    rebuildFreeList();
    // The texture and ring size are filled in before any new tail is given the settings. Slots
    // that already have a tail keep it.
    if (mUseTails) {
        readTailTexture();
        mTailSettings.ringSize = mTailSettings.mMaxSegments + 7;
        for (int i = 0; i < mCapacity; ++i) {
            if (!mParticles[i].tail) {
                mParticles[i].tail = new ParticleTail;
                mParticles[i].tail->init(mSprite, &mTailSettings);
            }
        }
    }
    mLiveCount = 0;
    mAliveCount = 0;
    // A zero step with every record dead leaves the live count at 0. It also applies any pending
    // pool resize or segment change.
    step(0.0f);
}

// Follows a change of mMaxParticlesCount while running, keeping the records that still fit in
// their slots, together with their tails.
void ParticleEmitter::resizePool() {
    // A negative count is undone rather than clamped: the pool keeps its size and the count goes
    // back to it.
    if (mMaxParticlesCount < 0) {
        mMaxParticlesCount = mCapacity;
        return;
    }
    if (mMaxParticlesCount > (mUseTails ? kMaxTailedPoolSize : kMaxPoolSize)) {
        sanitiseCounts();
    }
    int size = mMaxParticlesCount;
    Particle* particles = size > 0 ? new Particle[size_t(size)] : nullptr;
    // For example, shrinking from 100 to 60 keeps slots 0–59 and deletes the tails of 60–99.
    // Growing from 60 to 100 adds 40 dead records without tails.
    int kept = size < mCapacity ? size : mCapacity;
    for (int i = 0; i < kept; ++i) {
        particles[i] = mParticles[i];
    }
    // Records cut off take their tails with them.
    for (int i = kept; i < mCapacity; ++i) {
        delete mParticles[i].tail;
    }
    delete[] mParticles;
    mParticles = particles;
    mCapacity = size;
    for (ParticleAffector* affector : mParticleAffectors) {
        affector->resize(size);
    }
    // Only dead slots are free: a live particle listed as free would be
    // handed out again while it flies, and its death would then link the
    // free list into a loop.
    mFreeHead = -1;
    mAliveCount = 0;
    // Walking down from the top and pushing each dead slot leaves the list in ascending order, as
    // rebuildFreeList does.
    for (int i = mCapacity - 1; i >= 0; --i) {
        if (mParticles[i].dead) {
            mParticles[i].nextFree = mFreeHead;
            mFreeHead = i;
        } else {
            mParticles[i].nextFree = -1;
            ++mAliveCount;
        }
    }
}

// Emits first, so a particle born in this update is aged by dt in the same step. The affectors run
// last, on positions and ages already updated.
void ParticleEmitter::update(float dt) {
    mEmitterTime += dt;
    // A looped emitter with a positive life time starts its clock again once the clock passes that
    // life time.
    if (mEmitterLifeTime > 0.0f && mLooped && mEmitterTime > mEmitterLifeTime) {
        mEmitterTime = 0.0f;
    }
    // A dead owner stops new particles, but the live ones still step and fade.
    if (!ownerIsDead() && mEmitterTime > mEmitterDelay && (mLooped || mEmitterTime < mEmitterLifeTime)) {
        emit(dt);
    }
    step(dt);
    for (ParticleAffector* affector : mParticleAffectors) {
        affector->update(dt);
    }
}

// Turns elapsed time into spawns at the current rate. A rate of 10 gives an interval of 0.1, so
// 0.25 s of accumulated time yields two particles and leaves 0.05 for the next call.
void ParticleEmitter::emit(float dt) {
    // With a life time of zero or more, nothing is emitted once the clock has reached it. Emitting
    // without end therefore needs a negative life time, or looping with a positive one.
    if (mEmitterLifeTime >= 0.0f && !(mEmitterTime < mEmitterLifeTime)) {
        return;
    }
    mEmitAccumulator += double(dt);
    // The rate curve is read at the emitter's curve time and scaled by the emit coefficient the
    // effect sets.
    float rate = mEmitRate.getAverage(emitterIndex()) * mEmitCoef;
    // A zero or negative rate gives an interval so long that the loop does not run in practice.
    float interval = rate > 0.0f ? 1.0f / rate : 99999997952.0f;
    while (mEmitAccumulator > double(interval)) {
        // mLiveCount is the count from the last step, and spawns here do not add to it. Within one
        // call, it is the free list that bounds a burst.
        if (mLiveCount >= mMaxParticlesCount) {
            mEmitAccumulator = 0.0;
            return;
        }
        if (mFreeHead == -1) {
            // Every slot is taken: the time left could only be spent by
            // looping without spawning (for ever, at a huge rate), so it is
            // dropped as when the live count reaches the cap.
            mEmitAccumulator = 0.0;
            return;
        }
        int slot = mFreeHead;
        mFreeHead = mParticles[slot].nextFree;
        // spawn puts the particle at mPosition, and the shape then moves it to its birth point.
        // The affectors see that point before any global offset is added.
        spawn(slot);
        placeParticle(slot);
        for (ParticleAffector* affector : mParticleAffectors) {
            affector->initParticle(slot);
        }
        // In global coordinates the particle keeps the world position it was born at, so it stays
        // behind when the owner moves. Otherwise positions stay relative and are offset when
        // stepped and drawn.
        if (mGlobalCoords) {
            mParticles[slot].position += mPosition + ownerPosition();
        }
        mEmitAccumulator -= double(interval);
    }
}

// Life time is read at the emitter's curve time, and colour and scale at the start of their
// curves. The alive count rises only for a slot that was dead.
void ParticleEmitter::spawn(int slot) {
    Particle& p = mParticles[slot];
    if (p.dead) {
        ++mAliveCount;
    }
    p.dead = false;
    p.remainingLife = mInitialLifeTime.getAverage(emitterIndex());
    p.age = 0.0f;
    p.color = mParticleColor.getAverage(0);
    p.scale = Vector2<float>(mInitialScaleX.getAverage(0), mInitialScaleY.getAverage(0));
    p.position = mPosition;
    p.angle = 0.0f;
    p.nextFree = -1;
    if (mUseTails && p.tail) {
        p.tail->reset();
    }
}

// Re-initialises every existing tail with the current settings after the segment count changes.
void ParticleEmitter::rebuildTails() {
    mTailSettings.ringSize = mTailSettings.mMaxSegments + 7;
    for (int i = 0; i < mCapacity; ++i) {
        if (mParticles[i].tail) {
            mParticles[i].tail->init(mSprite, &mTailSettings);
        }
    }
}

// Applies pending changes to the pool size or segment count. It then ages every live particle,
// pushes those that run out onto the free list, and counts those still alive.
void ParticleEmitter::step(float dt) {
    if (mCapacity != mMaxParticlesCount) {
        resizePool();
    }
    if (mUseTails && mBuiltSegments != mTailSettings.mMaxSegments) {
        if (mTailSettings.mMaxSegments < 0 || mTailSettings.mMaxSegments > kMaxTailSegments) {
            sanitiseCounts();
        }
        rebuildTails();
    }
    mLiveCount = 0;
    const Vector2<float> localOrigin = mPosition + ownerPosition();
    const float textureHeight = mTailSettings.textureHeight;
    for (int i = 0; i < mCapacity; ++i) {
        Particle& p = mParticles[i];
        if (p.dead) {
            continue;
        }
        p.age += dt;
        p.remainingLife -= dt;
        float total = p.age + p.remainingLife;
        // t is the percentage of the particle's whole life already spent, and the life-time curves
        // are read there. For example, age 0.3 with 0.7 left gives t = 30.
        int t = total != 0.0f ? int(100.0f * p.age / total) : 0;
        p.color = mParticleColor.getValue(0, t);
        p.scale.x = mInitialScaleX.getValue(0, t);
        p.scale.y = mInitialScaleY.getValue(0, t);
        // A particle that dies here still has its tail updated below, but it is not counted in the
        // live count.
        if (p.remainingLife <= 0.0f) {
            p.dead = true;
            p.nextFree = mFreeHead;
            mFreeHead = i;
            --mAliveCount;
        }
        if (mUseTails && p.tail) {
            p.tail->setWidth(p.scale.y * textureHeight);
            // Tails take world positions: relative particles are offset by the emitter's position
            // plus the owner's.
            p.tail->update(dt, mGlobalCoords ? p.position : p.position + localOrigin);
        }
        if (!p.dead) {
            ++mLiveCount;
        }
    }
    // Recording the count that was built lets the next step rebuild tails only when the segment
    // count changes.
    mBuiltSegments = mTailSettings.mMaxSegments;
}

} // namespace KX

// The sprite side of the emitter: loading, copying and drawing with the one
// sprite every particle of the emitter shares.
namespace KX {

void ParticleEmitter::loadSprite() {
    XmlCachedFilesManager* cache = XmlCachedFilesManager::checkInstance();
    ConfigManager* config = ConfigManager::instance();
    // Without a config manager, the language is empty.
    std::string language = config ? config->mCurrentLanguage : std::string();
    // A description in the current language's package wins; the file system
    // falls back to "default" for a file the language does not have.
    XmlDataReader* reader = cache->get(language.c_str(), mSpriteFileName.c_str());
    if (!reader) {
        reader = cache->get("default", mSpriteFileName.c_str());
    }
    SpriteManager<Sprite>* sprites = SpriteManager<Sprite>::checkInstance();
    // An opened table element builds the sprite from the reader. Otherwise the manager is asked by
    // file name, table name and default.
    if (reader && reader->openElement(mSpriteTableName.c_str())) {
        mSprite = sprites->createSprite(*reader);
        reader->closeElement();
    } else {
        mSprite = sprites->createSprite(mSpriteFileName, mSpriteTableName, "default");
    }
    if (reader) {
        // The reader goes back to the cache whichever way the sprite was made.
        cache->release(reader);
    }
}

// A null source gives null; any other source gets a new sprite from the manager, built from it.
Sprite* ParticleEmitter::copySprite(Sprite* source) {
    if (!source) {
        return nullptr;
    }
    return SpriteManager<Sprite>::checkInstance()->createSprite(*source);
}

// Hands the sprite back to its manager and forgets it, so a second call does nothing.
void ParticleEmitter::releaseSprite() {
    if (!mSprite) {
        return;
    }
    SpriteManager<Sprite>::checkInstance()->releaseSprite(mSprite);
    mSprite = nullptr;
}

void ParticleEmitter::setSprite(Sprite* sprite) {
    // Setting the sprite already held must not release it, or mSprite would point at a sprite that
    // has been handed back.
    if (sprite == mSprite) {
        return;
    }
    releaseSprite();
    mSprite = sprite;
}

void ParticleEmitter::rebuildSpriteGrid() {
    if (mSprite) {
        mSprite->updateGrid();
    }
}

// Reads the first source rectangle of the sprite. Without a sprite or rectangles, every trail
// texture value is 0.
void ParticleEmitter::readTailTexture() {
    Rect source = mSprite && mSprite->getSrcRectCount() > 0 ? mSprite->getSrcRect(0) : Rect();
    mTailSettings.textureWidth = source.right - source.left;
    mTailSettings.textureHeight = source.bottom - source.top;
    mTailSettings.textureX = source.left;
    mTailSettings.textureY = source.top;
}

// Draws each live particle by moving, turning, scaling and colouring the one shared sprite and
// drawing it, or by drawing the particle's tail instead.
void ParticleEmitter::draw(const Vector2<float>& origin) {
    if (!mSprite) {
        return;
    }
    const Vector2<float> size = mSprite->getSize();
    const Vector2<float> localOrigin = origin + mPosition;
    mSprite->setBlendMode(mBlendMode);
    for (int i = 0; i < mCapacity; ++i) {
        const Particle& particle = mParticles[i];
        if (particle.dead) {
            continue;
        }
        // Trail and global positions are already in world space. Relative ones are offset by the
        // effect's origin and the emitter's position.
        Vector2<float> point = mUseTails || mGlobalCoords ? particle.position : localOrigin + particle.position;
        // half places the sprite's centre on the particle position and is also the point it turns
        // about. Trails draw at the point itself.
        Vector2<float> half = mUseTails ? Vector2<float>()
                                        : Vector2<float>(size.x * particle.scale.x * 0.5f,
                                                         size.y * particle.scale.y * 0.5f);
        // Clamped, not wrapped: a multiplier above 1 must not turn a bright
        // particle transparent.
        float alpha = float(particle.color.a()) / 255.0f * 255.0f * mAlpha;
        // The product is the colour's alpha times mAlpha: alpha 200 at mAlpha 1.5 gives 300 and
        // clamps to 255, and at 0.5 it gives 100.
        int a = alpha >= 255.0f ? 255 : (alpha > 0.0f ? int(alpha) : 0);
        // Only the top byte of argb changes; the colour channels pass through unchanged.
        mSprite->setColor(Color((particle.color.argb & 0x00FFFFFFu) | (uint32_t(a) << 24)));
        mSprite->mRotationCenter = half;
        mSprite->setPosition(point - half);
        mSprite->setAngle(particle.angle);
        if (!mUseTails) {
            mSprite->setScale(particle.scale);
            mSprite->updateVertices();
            mSprite->draw();
        } else {
            // Tails draw at unit scale, since their width was already set from the particle's
            // scale in step.
            mSprite->setScale(1.0f, 1.0f);
            if (particle.tail) {
                particle.tail->draw();
            }
        }
    }
}

} // namespace KX
