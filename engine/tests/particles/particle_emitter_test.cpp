/*
 * Exercises a particle emitter built in code through its public update cycle. Each test fills the
 * emitter's curves with setUpEndless, calls prepare to build the slot pool, then drives update
 * with fixed steps and reads the alive count, slot fields or free list. The cases cover emission
 * timing from stored time, particle death and life-indexed curves. They also cover looped and
 * one-shot emitter clocks, pool sizing and resizing, slot reuse, restart and cloning.
 */
#include "particles/particle_emitter.h"

#include "kx_crt_rand.h"
#include "particle_fixtures.h"
#include "particles/particle_fx.h"
#include "particles/particle_linear_movement_affector.h"
#include "particles/particle_point_emitter.h"

#include <gtest/gtest.h>

namespace {

using KXTest::setFlat;
using KXTest::setUpEndless;

class ParticleEmitterTest : public KXTest::ParticleServices {};

// At rate 10 the birth interval is 0.1 s, and the stored time runs 0.05, 0.10, 0.15. So the first
// birth comes on the third update and leaves 0.05, which repeats the two-step pattern.
TEST_F(ParticleEmitterTest, RateTenAtFiftyMillisecondsSpawnsEverySecondUpdate) {
    KX::ParticlePointEmitter emitter;
    setUpEndless(emitter, 10.0f, 100.0f, 50);
    emitter.prepare();
    std::vector<int> alive;
    for (int i = 0; i < 7; ++i) {
        emitter.update(0.05f);
        alive.push_back(emitter.aliveCount());
    }
    // The stored time has to exceed the interval strictly.
    EXPECT_EQ((std::vector<int>{0, 0, 1, 1, 2, 2, 3}), alive);
}

TEST_F(ParticleEmitterTest, ParticleOfQuarterSecondLifeDiesAfterTwoEighthSteps) {
    KX::ParticlePointEmitter emitter;
    // A pool of one and a rate of 1000 give exactly one birth in the first step, however many
    // intervals the stored time covers.
    setUpEndless(emitter, 1000.0f, 0.25f, 1);
    emitter.prepare();
    emitter.update(0.125f);
    ASSERT_EQ(1, emitter.aliveCount());
    // The particle born in this step has already lost the step's 0.125 s of its 0.25 s life.
    EXPECT_FLOAT_EQ(0.125f, emitter.mParticles[0].remainingLife);
    emitter.update(0.125f);
    // Remaining life reaching exactly zero counts as death, and the single slot is not reborn in
    // the same update.
    EXPECT_TRUE(emitter.mParticles[0].dead);
    EXPECT_EQ(0, emitter.liveCount());
}

TEST_F(ParticleEmitterTest, ColourAndScaleFollowTheLifeIndex) {
    KX::ParticlePointEmitter emitter;
    // Rate zero keeps the update from emitting, so the hand-revived slot below is the only live
    // particle.
    setUpEndless(emitter, 0.0f, 2.0f, 4);
    emitter.mInitialScaleX.clearLines();
    emitter.mInitialScaleX.addKey(0, 0, 0.0f);
    emitter.mInitialScaleX.addKey(0, 100, 100.0f);
    emitter.mParticleColor.clearLines();
    emitter.mParticleColor.addKey(0, 0, KX::Color::fromBytes(0, 0, 0, 255));
    emitter.mParticleColor.addKey(0, 100, KX::Color::fromBytes(200, 0, 0, 255));
    emitter.prepare();
    KX::Particle& p = emitter.mParticles[1];
    p.dead = false;
    p.age = 1.5f;
    p.remainingLife = 0.5f;
    // A zero step re-evaluates the curves without ageing. The life index is 1.5 / (1.5 + 0.5) = 75
    // %, so scale x reads 75 on the 0..100 key line and red reads 150 on the 0..200 line, while
    // scale y keeps its flat 1.
    emitter.update(0.0f);
    EXPECT_FLOAT_EQ(75.0f, p.scale.x);
    EXPECT_FLOAT_EQ(1.0f, p.scale.y);
    EXPECT_NEAR(150, p.color.r(), 2);
}

TEST_F(ParticleEmitterTest, LoopedEmitterPausesForItsDelayAfterEachWrap) {
    KX::ParticlePointEmitter emitter;
    // Life 100 means no particle dies during the test, so any rise in the alive count marks a
    // birth.
    setUpEndless(emitter, 100.0f, 100.0f, 1000);
    emitter.mEmitterLifeTime = 2.0f;
    emitter.mEmitterDelay = 0.5f;
    emitter.prepare();
    std::string pattern;
    for (int i = 0; i < 16; ++i) {
        int before = emitter.aliveCount();
        emitter.update(0.25f);
        // The expected pattern needs births only while the clock is past the 0.5 s delay and
        // before the 2.0 s life time. That gives none at 0.5 or 2.0, and five from 0.75 to 1.75 in
        // each cycle.
        pattern += emitter.aliveCount() > before ? 'E' : '.';
    }
    // Clock: 0.25 .. 2.0, wrap at 2.25 (to 0), then 0.25 .. 1.75.
    EXPECT_EQ("..EEEEE....EEEEE", pattern);
}

TEST_F(ParticleEmitterTest, OneShotEmittersStopAndThenDie) {
    KX::ParticlePointEmitter emitter;
    setUpEndless(emitter, 20.0f, 0.5f, 100);
    emitter.mLooped = false;
    emitter.mEmitterLifeTime = 1.0f;
    emitter.prepare();
    EXPECT_FALSE(emitter.isDead());
    for (int i = 0; i < 10; ++i) {
        emitter.update(0.1f);
    }
    // Ten steps of 0.1 s cover the whole one-second emitter life, and with a 0.5 s particle life
    // the last births are still alive.
    int afterOneSecond = emitter.aliveCount();
    EXPECT_GT(afterOneSecond, 0);
    emitter.update(0.1f);
    EXPECT_LE(emitter.aliveCount(), afterOneSecond);
    // The emitter has stopped emitting but is not dead while its particles live.
    EXPECT_FALSE(emitter.isDead());
    for (int i = 0; i < 6; ++i) {
        emitter.update(0.1f);
    }
    // By 1.7 s every particle born within the first second has outlived its 0.5 s.
    EXPECT_EQ(0, emitter.aliveCount());
    EXPECT_TRUE(emitter.isDead());

    KX::ParticlePointEmitter never;
    setUpEndless(never, 1000.0f, 1.0f, 10);
    never.mLooped = false;
    // A life time of -1 is endless on a looped emitter but leaves a one-shot emitter dead straight
    // after prepare.
    never.mEmitterLifeTime = -1.0f;
    never.prepare();
    EXPECT_TRUE(never.isDead());
    never.update(0.5f);
    EXPECT_EQ(0, never.aliveCount());

    // Without a life time a looped emitter never emits either.
    KX::ParticlePointEmitter zero;
    setUpEndless(zero, 1000.0f, 1.0f, 10);
    zero.mEmitterLifeTime = 0.0f;
    zero.prepare();
    zero.update(0.5f);
    EXPECT_EQ(0, zero.aliveCount());
    // Unlike the one-shot case, the looped zero-life emitter never reports itself dead.
    EXPECT_FALSE(zero.isDead());
}

TEST_F(ParticleEmitterTest, ZeroRateStoresTimeThatABurstSpendsBoundedByThePool) {
    KX::ParticlePointEmitter emitter;
    setUpEndless(emitter, 10.0f, 100.0f, 5);
    emitter.prepare();
    // A coefficient of zero stops births but, as the accumulator check shows, not the storing of
    // elapsed time.
    emitter.setEmitCoef(0.0f);
    for (int i = 0; i < 10; ++i) {
        emitter.update(0.1f);
    }
    EXPECT_EQ(0, emitter.aliveCount());
    EXPECT_NEAR(1.0f, emitter.emitAccumulator(), 1e-5);
    emitter.setEmitCoef(1.0f);
    // The stored 1.1 s covers eleven births at the 0.1 s interval, but the pool caps them at five.
    emitter.update(0.1f);
    EXPECT_EQ(5, emitter.aliveCount());
    // Pool full: the next emission call drops the stored time.
    emitter.update(0.15f);
    EXPECT_EQ(5, emitter.aliveCount());
    EXPECT_EQ(0.0f, emitter.emitAccumulator());
}

TEST_F(ParticleEmitterTest, HugeRatesFillThePoolAndReturn) {
    // An infinite rate in a file makes the curve read NaN: nothing is emitted.
    struct Case {
        float rate;
        int alive;
    } cases[] = {{1e9f, 64}, {1e30f, 64}, {std::numeric_limits<float>::infinity(), 0}};
    for (const Case& c : cases) {
        KX::ParticlePointEmitter emitter;
        setUpEndless(emitter, c.rate, 100.0f, 64);
        emitter.prepare();
        emitter.update(0.05f);
        emitter.update(0.05f);
        EXPECT_EQ(c.alive, emitter.aliveCount()) << c.rate;
    }
}

TEST_F(ParticleEmitterTest, FreedSlotsAreReusedLastFreedFirst) {
    KX::ParticlePointEmitter emitter;
    setUpEndless(emitter, 1000.0f, 100.0f, 3);
    emitter.prepare();
    emitter.update(0.01f);
    ASSERT_EQ(3, emitter.aliveCount());
    // Both slots expire in the next step, while coefficient zero keeps them from being refilled.
    emitter.mParticles[0].remainingLife = 0.001f;
    emitter.mParticles[2].remainingLife = 0.001f;
    emitter.setEmitCoef(0.0f);
    emitter.update(0.01f);
    // Slot 0 is freed first and slot 2 is pushed on top of it, so the list reads 2, 0, then -1 for
    // its end.
    EXPECT_EQ(2, emitter.freeHead());
    EXPECT_EQ(0, emitter.mParticles[2].nextFree);
    EXPECT_EQ(-1, emitter.mParticles[0].nextFree);
    EXPECT_EQ(1, emitter.aliveCount());
}

TEST_F(ParticleEmitterTest, GlobalParticlesStayWhereTheyWereBorn) {
    KX::ParticleFX effect;
    effect.mPosition = KX::Vector2<float>(100, 50);
    for (bool global : {false, true}) {
        // The effect takes each emitter into mParticleEmitters, and onLoaded is called again on
        // each pass to prepare the newly added one.
        auto* emitter = new KX::ParticlePointEmitter;
        effect.mParticleEmitters.push_back(emitter);
        setUpEndless(*emitter, 1000.0f, 100.0f, 1);
        emitter->mPosition = KX::Vector2<float>(3, 4);
        emitter->mGlobalCoords = global;
        effect.onLoaded();
        emitter->update(0.01f);
        ASSERT_EQ(1, emitter->aliveCount());
        // A global particle is born at the effect position plus the emitter offset, (100, 50) +
        // (3, 4). A local one is born at the emitter's own origin.
        KX::Vector2<float> expected = global ? KX::Vector2<float>(103, 54) : KX::Vector2<float>(0, 0);
        // Moving the effect after the birth must neither move a global particle nor change a local
        // particle's stored position.
        effect.mPosition = KX::Vector2<float>(-7, -7);
        emitter->update(0.01f);
        EXPECT_EQ(expected, emitter->mParticles[0].position) << global;
        // Restored so the second pass births at the same effect position.
        effect.mPosition = KX::Vector2<float>(100, 50);
    }
}

TEST_F(ParticleEmitterTest, PoolSizesFromFilesOrCodeAreBounded) {
    KX::ParticlePointEmitter negative;
    setUpEndless(negative, 10.0f, 1.0f, -5);
    negative.prepare();
    // A negative count is logged and clamped to an empty pool, which then emits nothing.
    EXPECT_EQ(0, negative.mCapacity);
    EXPECT_TRUE(log.contains("WARNING: Particle emitter asks for -5 particles; using 0"));
    negative.update(0.5f);
    EXPECT_EQ(0, negative.aliveCount());

    KX::ParticlePointEmitter huge;
    setUpEndless(huge, 10.0f, 1.0f, 2000000000);
    huge.prepare();
    // Requests above kMaxPoolSize are clamped to it.
    EXPECT_EQ(KX::ParticleEmitter::kMaxPoolSize, huge.mCapacity);

    // A negative count set while running keeps the pool as it is.
    KX::ParticlePointEmitter running;
    setUpEndless(running, 1000.0f, 10.0f, 8);
    running.prepare();
    running.update(0.1f);
    running.mMaxParticlesCount = -1;
    running.update(0.1f);
    // The invalid count is reset to the current one, and no resize happens.
    EXPECT_EQ(8, running.mMaxParticlesCount);
    EXPECT_EQ(8, running.mCapacity);
}

TEST_F(ParticleEmitterTest, ResizingKeepsLiveParticlesAndAffectorData) {
    KX::ParticlePointEmitter emitter;
    setUpEndless(emitter, 1000.0f, 10.0f, 10);
    auto* mover = new KX::ParticleLinearMovementAffector;
    mover->mInitialDirection.mMinVal = mover->mInitialDirection.mMaxVal = KX::Vector2<float>(1, 0);
    setFlat(mover->mInitialVelocity, 5.0f);
    emitter.mParticleAffectors.push_back(mover);
    emitter.prepare();
    emitter.update(0.1f);
    ASSERT_EQ(10, emitter.aliveCount());

    emitter.mMaxParticlesCount = 20;
    emitter.setEmitCoef(0.0f);
    // A zero step with coefficient zero applies the new size without ageing or emitting.
    emitter.update(0.0f);
    EXPECT_EQ(20, emitter.mCapacity);
    EXPECT_EQ(10, emitter.aliveCount());
    ASSERT_EQ(20u, mover->motions().size());
    // Affector per-slot data grows with the pool: kept slot 9 keeps its velocity of 5, and new
    // slot 10 starts at zero.
    EXPECT_EQ(5.0f, mover->motions()[9].velocity);
    EXPECT_EQ(0.0f, mover->motions()[10].velocity);
    // Only the new, dead slots are free: a live particle is never handed out.
    emitter.setEmitCoef(1.0f);
    emitter.update(0.1f);
    EXPECT_EQ(20, emitter.aliveCount());

    emitter.mMaxParticlesCount = 5;
    emitter.update(0.0f);
    // Shrinking to five cuts the pool and the affector's motion data alike, and the five kept
    // slots were all live.
    EXPECT_EQ(5, emitter.mCapacity);
    EXPECT_EQ(5u, mover->motions().size());
    EXPECT_EQ(5, emitter.aliveCount());
}

// Records cut off by a smaller pool take their trails with them; the
// sanitizer build reports a trail left behind as a leak.
TEST_F(ParticleEmitterTest, ShrinkingATrailedPoolKeepsTheTrailsOfTheRecordsItKeeps) {
    KX::ParticlePointEmitter emitter;
    setUpEndless(emitter, 1000.0f, 10.0f, 8);
    // Turns on trails so each live record holds a tail pointer.
    emitter.mUseTails = true;
    emitter.prepare();
    emitter.update(0.1f);
    ASSERT_EQ(8, emitter.aliveCount());
    emitter.mMaxParticlesCount = 3;
    emitter.update(0.0f);
    ASSERT_EQ(3, emitter.mCapacity);
    EXPECT_EQ(3, emitter.aliveCount());
    for (int i = 0; i < 3; ++i) {
        // Each record that survives the shrink must still own its trail.
        EXPECT_NE(nullptr, emitter.mParticles[i].tail) << i;
    }
}

TEST_F(ParticleEmitterTest, RestartEmptiesThePool) {
    KX::ParticlePointEmitter emitter;
    setUpEndless(emitter, 1000.0f, 10.0f, 6);
    emitter.prepare();
    emitter.update(0.5f);
    ASSERT_EQ(6, emitter.aliveCount());
    // Restart kills every particle, zeroes the emitter clock and rebuilds the free list in index
    // order, 0 to 5 and then -1.
    emitter.restart();
    EXPECT_EQ(0, emitter.aliveCount());
    EXPECT_EQ(0.0f, emitter.mEmitterTime);
    EXPECT_EQ(0, emitter.freeHead());
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(emitter.mParticles[i].dead);
        EXPECT_EQ(i + 1 < 6 ? i + 1 : -1, emitter.mParticles[i].nextFree);
    }
}

TEST_F(ParticleEmitterTest, CopiesCloneAffectorsByTheirClass) {
    KX::ParticlePointEmitter emitter;
    setUpEndless(emitter, 10.0f, 1.0f, 4);
    auto* mover = new KX::ParticleLinearMovementAffector;
    setFlat(mover->mInitialVelocity, 7.0f);
    emitter.mParticleAffectors.push_back(mover);
    emitter.mParticleAffectors.push_back(new KX::ParticleAffector);
    // The factory copy keeps the dynamic class of the emitter and of each affector, and owns new
    // affector objects.
    KX::ParticleEmitter* copy = factory.clone<KX::ParticleEmitter>(&emitter);
    EXPECT_STREQ("ParticlePointEmitter", copy->getClassName());
    ASSERT_EQ(2u, copy->mParticleAffectors.size());
    EXPECT_STREQ("ParticleLinearMovementAffector", copy->mParticleAffectors[0]->getClassName());
    EXPECT_STREQ("ParticleAffector", copy->mParticleAffectors[1]->getClassName());
    EXPECT_NE(mover, copy->mParticleAffectors[0]);
    // The pool is made when the copy is prepared.
    EXPECT_EQ(nullptr, copy->mParticles);
    EXPECT_EQ(0, copy->mCapacity);
    // Preparing the copy builds its four-slot pool and sizes the cloned affector's motion data to
    // match.
    copy->prepare();
    EXPECT_EQ(4, copy->mCapacity);
    EXPECT_EQ(4u, static_cast<KX::ParticleLinearMovementAffector*>(copy->mParticleAffectors[0])->motions().size());
    delete copy;
}

} // namespace
