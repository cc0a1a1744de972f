#include "effect_files.h"
#include "particle_fixtures.h"
#include "particles/particle_affector.h"
#include "particles/particle_box_emitter.h"
#include "particles/particle_circle_emitter.h"
#include "particles/particle_fx.h"
#include "particles/particle_gravity_affector.h"
#include "particles/particle_linear_movement_affector.h"
#include "particles/particle_quad_emitter.h"
#include "xml_iarchive.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using KXTest::commonEmitterMembers;
using KXTest::flatCurve;

class EffectFileTest : public KXTest::ParticleServices {
protected:
    // Reads the effect as the particle system does and fixes it up.
    std::unique_ptr<KX::ParticleFX> read(const std::string& text) {
        KX::XmlIArchive archive(text.data(), text.size());
        KX::ParticleFX* effect = nullptr;
        archive.load(KX::nvp<KX::ParticleFX*>("ParticleFX", &effect));
        EXPECT_EQ(1u, archive.depth());
        effect->onLoaded();
        return std::unique_ptr<KX::ParticleFX>(effect);
    }
};

TEST_F(EffectFileTest, ReadsEveryMemberOfAnEffect) {
    auto effect = read(R"(<root><ParticleFX class_name="">
        <mPosition x="10" y="20"/><mDestroyIfDead v="yes"/><mLoopedAnimation v="n"/>
        <mParticleEmitters sz="3">
          <e1 class_name="ParticleQuadEmitter">
            <mPointLeftTop x="0" y="0"/><mPointLeftBottom x="0" y="10"/>
            <mPointRightTop x="10" y="0"/><mPointRightBottom x="10" y="10"/>
            <mMaxParticlesCount v="7"/><mMinParticlesCount v="2"/>
            <mUseTails v="1"/><mHeadSizeTex v="8"/><mMaxSegments v="12"/><mFadeSpeed v="30"/>
            <mMinDistSegments v="4"/><mHeadSize v="6"/><mBlendMode v="1"/><mGlobalCoords v="T"/>
            <mEmitterDelay v="0.25"/><mEmitterLifeTime v="3"/><mLooped v="1"/>
            <mPosition x="5" y="6"/><mSpriteFileName v=""/><mSpriteTableName v="spark"/>
            <mParticleAffectors sz="2">
              <e0 class_name="ParticleGravityAffector">)" +
                       flatCurve("mForce", 9) + R"(<mDirection x="1" y="0"/></e0>
              <e1 class_name="ParticleLinearMovementAffector">
                <mInitialDirection><mMinVal x="1" y="2"/><mMaxVal x="3" y="4"/></mInitialDirection>
              </e1>
            </mParticleAffectors>
          </e1>
          <e0 class_name="ParticleBoxEmitter"><mRect left="1" top="2" right="3" bottom="4"/><mRectAngle v="45"/></e0>
        </mParticleEmitters></ParticleFX></root>)");
    EXPECT_EQ(KX::Vector2<float>(10, 20), effect->mPosition);
    EXPECT_TRUE(effect->mDestroyIfDead);
    EXPECT_FALSE(effect->mLoopedAnimation);
    ASSERT_EQ(3u, effect->mParticleEmitters.size());

    auto* box = dynamic_cast<KX::ParticleBoxEmitter*>(effect->mParticleEmitters[0]);
    ASSERT_NE(nullptr, box);
    EXPECT_EQ(KX::Rect(1, 2, 3, 4), box->mRect);
    EXPECT_EQ(45.0f, box->mRectAngle);
    // Missing members: no pool, no life time, so it never shows a particle.
    EXPECT_EQ(0, box->mCapacity);
    EXPECT_EQ(0.0f, box->mEmitterLifeTime);

    auto* quad = dynamic_cast<KX::ParticleQuadEmitter*>(effect->mParticleEmitters[1]);
    ASSERT_NE(nullptr, quad);
    EXPECT_EQ(KX::Vector2<float>(10, 10), quad->mPointRightBottom);
    EXPECT_EQ(7, quad->mCapacity);
    EXPECT_EQ(2, quad->mMinParticlesCount);
    EXPECT_EQ(KX::Vector2<float>(5, 6), quad->mPosition);
    EXPECT_TRUE(quad->mUseTails);
    EXPECT_TRUE(quad->mGlobalCoords);
    EXPECT_TRUE(quad->mLooped);
    EXPECT_EQ(1, quad->mBlendMode);
    EXPECT_EQ(0.25f, quad->mEmitterDelay);
    EXPECT_EQ(3.0f, quad->mEmitterLifeTime);
    EXPECT_EQ("spark", quad->mSpriteTableName);
    EXPECT_EQ(8, quad->tailSettings().mHeadSizeTex);
    EXPECT_EQ(12, quad->tailSettings().mMaxSegments);
    EXPECT_EQ(19, quad->tailSettings().ringSize);
    EXPECT_EQ(30.0f, quad->tailSettings().mFadeSpeed);
    EXPECT_EQ(4.0f, quad->tailSettings().mMinDistSegments);
    EXPECT_EQ(6, quad->tailSettings().mHeadSize);
    EXPECT_EQ(effect.get(), quad->getOwner());
    ASSERT_EQ(2u, quad->mParticleAffectors.size());
    auto* gravity = dynamic_cast<KX::ParticleGravityAffector*>(quad->mParticleAffectors[0]);
    ASSERT_NE(nullptr, gravity);
    EXPECT_EQ(9.0f, gravity->mForce.getAverage(30));
    EXPECT_EQ(KX::Vector2<float>(1, 0), gravity->mDirection);
    auto* linear = dynamic_cast<KX::ParticleLinearMovementAffector*>(quad->mParticleAffectors[1]);
    ASSERT_NE(nullptr, linear);
    EXPECT_EQ(KX::Vector2<float>(3, 4), linear->mInitialDirection.mMaxVal);
    // A missing curve is a curve without lines.
    EXPECT_TRUE(linear->mInitialVelocity.mValues.empty());
    EXPECT_EQ(0.0f, linear->mInitialVelocity.getAverage(50));
    EXPECT_EQ(7u, linear->motions().size());

    // "sz" 3 with e2 missing: a plain emitter with every member missing.
    EXPECT_STREQ("ParticleEmitter", effect->mParticleEmitters[2]->getClassName());
    EXPECT_EQ(0, effect->mParticleEmitters[2]->mCapacity);
}

TEST_F(EffectFileTest, MissingPartsGiveAnEffectThatIsDeadAtOnce) {
    for (const char* text : {"<root/>", "<root><ParticleFX/></root>", "<effects><ParticleFX/></effects>"}) {
        auto effect = read(text);
        EXPECT_TRUE(effect->mParticleEmitters.empty()) << text;
        EXPECT_FALSE(effect->mDestroyIfDead);
        EXPECT_TRUE(effect->isDead());
    }
}

TEST_F(EffectFileTest, MisplacedOrUnknownClassNamesAreSkipped) {
    auto effect = read(R"(<root><ParticleFX>
        <mParticleEmitters sz="4">
          <e0 class_name="ParticleGravityAffector"><mMaxParticlesCount v="5"/></e0>
          <e1 class_name="NoSuchEmitter"/>
          <e2 class_name="ParticleCircleEmitter"><mRadius v="3"/>
            <mParticleAffectors sz="3">
              <e0 class_name="ParticleBoxEmitter"/>
              <e1 class_name="ParticleAutoRotateAffector"><mDiffAngle v="90"/></e1>
              <e2 class_name="ParticleFX"/>
            </mParticleAffectors></e2>
          <e3/>
        </mParticleEmitters></ParticleFX></root>)");
    ASSERT_EQ(2u, effect->mParticleEmitters.size());
    EXPECT_STREQ("ParticleCircleEmitter", effect->mParticleEmitters[0]->getClassName());
    EXPECT_STREQ("ParticleEmitter", effect->mParticleEmitters[1]->getClassName());
    ASSERT_EQ(1u, effect->mParticleEmitters[0]->mParticleAffectors.size());
    EXPECT_STREQ("ParticleAutoRotateAffector", effect->mParticleEmitters[0]->mParticleAffectors[0]->getClassName());
    EXPECT_TRUE(log.contains(
        "ERROR: Class 'ParticleGravityAffector' does not fit 'mParticleEmitters/e0'; element skipped"));
    EXPECT_TRUE(log.contains("ERROR: Class 'NoSuchEmitter' does not fit 'mParticleEmitters/e1'; element skipped"));
    EXPECT_TRUE(
        log.contains("ERROR: Class 'ParticleBoxEmitter' does not fit 'mParticleAffectors/e0'; element skipped"));
    EXPECT_TRUE(log.contains("ERROR: Class 'ParticleFX' does not fit 'mParticleAffectors/e2'; element skipped"));
}

TEST_F(EffectFileTest, DamagedCountsAreCutToWhatCanBeAllocated) {
    auto effect = read("<root><ParticleFX><mParticleEmitters sz='2000000000'><e0 class_name='ParticlePointEmitter'>" +
                       commonEmitterMembers(1e30f, 1, 2000000000) +
                       "<mUseTails v='1'/><mMaxSegments v='-7'/></e0>"
                       "<e1 class_name='ParticlePointEmitter'><mMaxParticlesCount v='-3'/>"
                       "<mUseTails v='1'/><mMaxSegments v='99999999'/>"
                       "<mEmitRate><mValues sz='99999999'/><mLinesCount v='256'/></mEmitRate></e1>"
                       "</mParticleEmitters></ParticleFX></root>");
    ASSERT_EQ(size_t(KX::XmlIArchive::kMaxVectorSize), effect->mParticleEmitters.size());
    EXPECT_TRUE(log.contains("WARNING: Vector size 2000000000 is too large; reading 4096 elements"));
    KX::ParticleEmitter* first = effect->mParticleEmitters[0];
    // Every particle of a trail emitter owns a ring of segments, so those
    // pools are held smaller.
    EXPECT_EQ(KX::ParticleEmitter::kMaxTailedPoolSize, first->mCapacity);
    EXPECT_EQ(0, first->tailSettings().mMaxSegments);
    EXPECT_EQ(7, first->tailSettings().ringSize);
    EXPECT_TRUE(log.contains("WARNING: Particle emitter asks for -7 tail segments; using 0"));

    KX::ParticleEmitter* second = effect->mParticleEmitters[1];
    EXPECT_EQ(0, second->mCapacity);
    EXPECT_EQ(KX::ParticleEmitter::kMaxTailSegments, second->tailSettings().mMaxSegments);
    EXPECT_EQ(1, second->mEmitRate.mLinesCount);
    EXPECT_TRUE(log.contains("WARNING: A curve declares 256 lines; it is read as one line"));

    // Running it: the huge rate fills the clamped pool, trails included.
    for (int i = 0; i < 3; ++i) {
        first->update(0.05f);
        second->update(0.05f);
    }
    EXPECT_EQ(KX::ParticleEmitter::kMaxTailedPoolSize, first->aliveCount());
    EXPECT_EQ(0, second->aliveCount());
}

} // namespace
