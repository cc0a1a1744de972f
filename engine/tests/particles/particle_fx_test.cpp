/*
 * Loads particle effects from effect files written into a temporary content folder, each with one
 * point emitter and an animation script. It checks how the effect's update drives the animation
 * along its frames, ends or loops it, and handles a backward play range or a missing script. It
 * also checks that the effect freezes when inactive and how a copy separates from its source.
 */
#include "particles/particle_fx.h"

#include "effect_files.h"
#include "frame_animation.h"
#include "particle_fixtures.h"

#include <gtest/gtest.h>

namespace {

using KXTest::commonEmitterMembers;
using KXTest::effectFile;

class ParticleFXTest : public KXTest::ParticleContent {
protected:
    void SetUp() override {
        ParticleContent::SetUp();
        // Two frames of one second each move the effect from (0, 0) to (100, 50), and the closing
        // zero-length frame holds the end point.
        addFile("path_lua", "Animation = { Frames = { { duration = 1, pos = { 0, 0 } },"
                            " { duration = 1, pos = { 100, 50 } }, { duration = 0, pos = { 100, 50 } } } }\n");
        addFile("looping_lua", "Animation = { loop = 1, Frames = { { duration = 1, pos = { 0, 0 } },"
                               " { duration = 1, pos = { 10, 0 } } } }\n");
    }

    // Writes an effect file naming the given script and loop flag, then loads it through the
    // particle system, which keeps ownership of the returned effect.
    KX::ParticleFX* effectWith(const std::string& name, const std::string& animation, bool looped) {
        addEffect(name, effectFile("<mAnimationFilename v='" + animation + "'/><mLoopedAnimation v='" +
                                   (looped ? "1" : "0") +
                                   "'/><mParticleEmitters sz='1'><e0 class_name='ParticlePointEmitter'>" +
                                   commonEmitterMembers(100, 10, 50) + "</e0></mParticleEmitters>"));
        return system->getParticleFX(name);
    }
};

TEST_F(ParticleFXTest, AnimationMovesTheEffectAndEndsIt) {
    KX::ParticleFX* effect = effectWith("path_fx", "path_lua", false);
    ASSERT_NE(nullptr, effect->mAnimation);
    effect->update(0.5f);
    // Half way through the first frame, the position is half way between (0, 0) and (100, 50).
    EXPECT_NEAR(50.0f, effect->mPosition.x, 1e-3);
    EXPECT_NEAR(25.0f, effect->mPosition.y, 1e-3);
    effect->update(1.0f);
    EXPECT_FALSE(effect->mAnimationFinished);
    effect->update(0.6f);
    // The path lasts two seconds, so it is still running at 1.5 s and finished at 2.1 s. The
    // finished animation also makes the effect dead.
    EXPECT_TRUE(effect->mAnimationFinished);
    EXPECT_TRUE(effect->effectIsDead());
    // A dead effect emits nothing more; its particles run out.
    int alive = effect->mParticleEmitters[0]->aliveCount();
    effect->update(0.1f);
    EXPECT_LE(effect->mParticleEmitters[0]->aliveCount(), alive);

    // Restarting rewinds the animation; the next update finds it running.
    effect->restart();
    effect->update(0.1f);
    EXPECT_FALSE(effect->mAnimationFinished);
}

TEST_F(ParticleFXTest, LoopedAnimationNeverFinishes) {
    KX::ParticleFX* effect = effectWith("loop_fx", "looping_lua", true);
    ASSERT_NE(nullptr, effect->mAnimation);
    // Five seconds of updates pass the two-second loop twice without finishing it.
    for (int i = 0; i < 50; ++i) {
        effect->update(0.1f);
        ASSERT_FALSE(effect->mAnimationFinished) << i;
    }
}

TEST_F(ParticleFXTest, BackwardPlayRangeFinishesAtItsEnd) {
    KX::ParticleFX* effect = effectWith("back_fx", "path_lua", false);
    ASSERT_NE(nullptr, effect->mAnimation);
    effect->mAnimation->mFrom = 1.8f;
    effect->mAnimation->mTo = 0.4f;
    effect->mAnimation->mTime = 1.8f;
    effect->update(0.0f);
    EXPECT_FALSE(effect->mAnimationFinished);
    effect->mAnimation->mTime = 0.4f;
    effect->update(0.0f);
    // Playing from 1.8 down to 0.4, the range ends at its lower bound, so reaching 0.4 finishes
    // it.
    EXPECT_TRUE(effect->mAnimationFinished);
}

TEST_F(ParticleFXTest, MissingAnimationScriptLeavesTheEffectWithoutOne) {
    KX::ParticleFX* effect = effectWith("lost_fx", "nowhere_lua", false);
    // A script that can't be found leaves no animation, and without one the effect neither
    // finishes nor dies.
    EXPECT_EQ(nullptr, effect->mAnimation);
    for (int i = 0; i < 30; ++i) {
        effect->update(0.1f);
    }
    EXPECT_FALSE(effect->mAnimationFinished);
    EXPECT_FALSE(effect->effectIsDead());
}

TEST_F(ParticleFXTest, InactiveEffectsStandStill) {
    KX::ParticleFX* effect = effectWith("still_fx", "path_lua", false);
    effect->update(0.5f);
    KX::ParticleEmitter* emitter = effect->mParticleEmitters[0];
    float clock = emitter->mEmitterTime;
    float age = emitter->mParticles[0].age;
    float time = effect->mAnimation->mTime;
    effect->mActive = false;
    // With mActive false, updates leave the emitter clock, particle ages and animation time
    // untouched.
    effect->update(1.0f);
    effect->update(1.0f);
    EXPECT_EQ(clock, emitter->mEmitterTime);
    EXPECT_EQ(age, emitter->mParticles[0].age);
    EXPECT_EQ(time, effect->mAnimation->mTime);
}

TEST_F(ParticleFXTest, CopiesStartWithTheirOwnEmittersAndFullAlpha) {
    KX::ParticleFX* effect = effectWith("copy_fx", "path_lua", false);
    effect->setAlpha(0.25f);
    effect->setEmitCoef(0.0f);
    KX::ParticleFX* copy = new KX::ParticleFX(*effect);
    // The copy starts at full alpha and with its own emitters, leaving the source's alpha at 0.25.
    EXPECT_EQ(1.0f, copy->mParticleEmitters[0]->alpha());
    EXPECT_EQ(0.25f, effect->mParticleEmitters[0]->alpha());
    EXPECT_NE(effect->mAnimation, copy->mAnimation);
    ASSERT_NE(nullptr, copy->mAnimation);
    copy->update(0.5f);
    // The copy emits although the source's coefficient is zero, so the coefficient is not carried
    // over.
    EXPECT_GT(copy->mParticleEmitters[0]->aliveCount(), 0);
    effect->update(0.5f);
    EXPECT_EQ(0, effect->mParticleEmitters[0]->aliveCount());
    // The copy is handed back to the particle system to release.
    system->releaseParticleFX(copy);
}

} // namespace
