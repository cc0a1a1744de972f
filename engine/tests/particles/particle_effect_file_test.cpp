/*
 * Checks how particle effects are read from XML and written back. The fixture's read parses text
 * with XmlIArchive the way the particle system does, then runs onLoaded on the result. The tests
 * cover every member of an effect, the empty effect given by missing parts, elements skipped with
 * a logged error when a class does not fit its list, and the clamping of oversized counts. The
 * expectSame helpers walk two effects member by member, down to each curve key. ShippedEffects
 * uses them to check that each effect file in the built content survives a write by XmlOArchive
 * and a second read.
 */
#include "effect_files.h"
#include "particle_fixtures.h"
#include "particles/particle_affector.h"
#include "particles/particle_auto_rotate_affector.h"
#include "particles/particle_box_emitter.h"
#include "particles/particle_circle_emitter.h"
#include "particles/particle_fx.h"
#include "particles/particle_graphic_move_affector.h"
#include "particles/particle_gravity_affector.h"
#include "particles/particle_gravity_point_affector.h"
#include "particles/particle_linear_movement_affector.h"
#include "particles/particle_quad_emitter.h"
#include "particles/particle_rotate_affector.h"
#include "particles/particle_rotate_sprite_affector.h"
#include "xml_iarchive.h"
#include "xml_oarchive.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <typeinfo>

namespace {

using KXTest::commonEmitterMembers;
using KXTest::flatCurve;

// Built on ParticleServices, whose log the tests search for the archive's warnings and errors.
class EffectFileTest : public KXTest::ParticleServices {
protected:
    // Reads the effect as the particle system does and fixes it up.
    std::unique_ptr<KX::ParticleFX> read(const std::string& text) {
        KX::XmlIArchive archive(text.data(), text.size());
        KX::ParticleFX* effect = nullptr;
        // The archive creates the effect through its class name and stores a raw pointer in
        // effect. The unique_ptr returned below takes ownership of it.
        archive.load(KX::nvp<KX::ParticleFX*>("ParticleFX", &effect));
        // The reader is expected back at depth 1 after the load, as the writer is in
        // ShippedEffects.
        EXPECT_EQ(1u, archive.depth());
        // Fix-up after reading, as the particle system does it. The owner links, pool sizes and
        // tail rings checked in these tests are only ever looked at after this call.
        effect->onLoaded();
        return std::unique_ptr<KX::ParticleFX>(effect);
    }
};

TEST_F(EffectFileTest, ReadsEveryMemberOfAnEffect) {
    // The emitters appear as e1 then e0, yet each lands at the index its name gives. Booleans are
    // read from "yes", "n", "T" and "1" alike, and an empty class_name on ParticleFX is accepted.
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
    // The pool capacity is taken from mMaxParticlesCount, 7 here.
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
    // In this test and the damaged-count one, the ring size is 7 more than mMaxSegments: 12 gives
    // 19, and 0 gives 7.
    EXPECT_EQ(19, quad->tailSettings().ringSize);
    EXPECT_EQ(30.0f, quad->tailSettings().mFadeSpeed);
    EXPECT_EQ(4.0f, quad->tailSettings().mMinDistSegments);
    EXPECT_EQ(6, quad->tailSettings().mHeadSize);
    // The emitter's owner points back at the effect that holds it.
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
    // The linear affector holds one motion for each slot of its emitter's pool of 7.
    EXPECT_EQ(7u, linear->motions().size());

    // "sz" 3 with e2 missing: a plain emitter with every member missing.
    EXPECT_STREQ("ParticleEmitter", effect->mParticleEmitters[2]->getClassName());
    EXPECT_EQ(0, effect->mParticleEmitters[2]->mCapacity);
}

TEST_F(EffectFileTest, MissingPartsGiveAnEffectThatIsDeadAtOnce) {
    // Three inputs give the same empty effect: a file with no ParticleFX, an empty ParticleFX, and
    // a ParticleFX under a differently named root.
    for (const char* text : {"<root/>", "<root><ParticleFX/></root>", "<effects><ParticleFX/></effects>"}) {
        auto effect = read(text);
        EXPECT_TRUE(effect->mParticleEmitters.empty()) << text;
        EXPECT_FALSE(effect->mDestroyIfDead);
        // With no emitters, the effect counts as dead straight after loading.
        EXPECT_TRUE(effect->effectIsDead());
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
    // Skipped elements leave no gap. Of the four entries, only the circle (e2) and the class-less
    // e3, read as a plain ParticleEmitter, remain, at indexes 0 and 1.
    ASSERT_EQ(2u, effect->mParticleEmitters.size());
    EXPECT_STREQ("ParticleCircleEmitter", effect->mParticleEmitters[0]->getClassName());
    EXPECT_STREQ("ParticleEmitter", effect->mParticleEmitters[1]->getClassName());
    // Inside the circle, the box emitter and the ParticleFX are skipped as affectors, leaving only
    // the auto-rotate affector.
    ASSERT_EQ(1u, effect->mParticleEmitters[0]->mParticleAffectors.size());
    EXPECT_STREQ("ParticleAutoRotateAffector", effect->mParticleEmitters[0]->mParticleAffectors[0]->getClassName());
    // Each skipped element is logged with its class and its path below the list that holds it.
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
    // The declared count of 2000000000 is cut to kMaxVectorSize, 4096 per the warning. Entries
    // past e1 are absent from the text and read as plain emitters with every member missing.
    ASSERT_EQ(size_t(KX::XmlIArchive::kMaxVectorSize), effect->mParticleEmitters.size());
    EXPECT_TRUE(log.contains("WARNING: Vector size 2000000000 is too large; reading 4096 elements"));
    KX::ParticleEmitter* first = effect->mParticleEmitters[0];
    // Every particle of a trail emitter owns a ring of segments, so those
    // pools are held smaller.
    EXPECT_EQ(KX::ParticleEmitter::kMaxTailedPoolSize, first->mCapacity);
    // A negative segment count becomes 0, and the ring still holds 7.
    EXPECT_EQ(0, first->tailSettings().mMaxSegments);
    EXPECT_EQ(7, first->tailSettings().ringSize);
    EXPECT_TRUE(log.contains("WARNING: Particle emitter asks for -7 tail segments; using 0"));

    KX::ParticleEmitter* second = effect->mParticleEmitters[1];
    // An mMaxParticlesCount of -3 gives a pool of 0.
    EXPECT_EQ(0, second->mCapacity);
    // A segment count of 99999999 is cut to kMaxTailSegments.
    EXPECT_EQ(KX::ParticleEmitter::kMaxTailSegments, second->tailSettings().mMaxSegments);
    // The curve declares a size of 99999999 and 256 lines, and only one line is kept.
    EXPECT_EQ(1, second->mEmitRate.mLinesCount);
    EXPECT_TRUE(log.contains("WARNING: A curve declares 256 lines; it is read as 1"));

    // Running it: the huge rate fills the clamped pool, trails included.
    for (int i = 0; i < 3; ++i) {
        first->update(0.05f);
        second->update(0.05f);
    }
    // The first emitter fills its clamped pool within 0.15 s. The second, with no pool, never
    // holds a particle.
    EXPECT_EQ(KX::ParticleEmitter::kMaxTailedPoolSize, first->aliveCount());
    EXPECT_EQ(0, second->aliveCount());
}

// Field-by-field comparison of two effects, every serialised member down to
// each key of each curve.
template <class T>
void expectSameCurve(const KX::TimedValueInterval<T>& a, const KX::TimedValueInterval<T>& b, const std::string& where) {
    // The where argument names the member in every message. The ASSERTs on sizes return from this
    // helper only, so a mismatch skips the key loop while the caller goes on comparing its other
    // members.
    EXPECT_EQ(a.mLinesCount, b.mLinesCount) << where;
    EXPECT_TRUE(a.mMinValue == b.mMinValue) << where;
    EXPECT_TRUE(a.mMaxValue == b.mMaxValue) << where;
    EXPECT_EQ(a.mSingleLine, b.mSingleLine) << where;
    ASSERT_EQ(a.mValues.size(), b.mValues.size()) << where;
    for (size_t line = 0; line < a.mValues.size(); ++line) {
        ASSERT_EQ(a.mValues[line].size(), b.mValues[line].size()) << where << " line " << line;
        for (size_t k = 0; k < a.mValues[line].size(); ++k) {
            EXPECT_EQ(a.mValues[line][k]->time, b.mValues[line][k]->time) << where << " key " << k;
            // Keys are compared by time and value within each line. Values are compared with ==
            // inside EXPECT_TRUE, which needs only operator== on T.
            EXPECT_TRUE(a.mValues[line][k]->value == b.mValues[line][k]->value) << where << " key " << k;
        }
    }
}

template <class T>
const T& same(const KX::ISerializable* a) {
    // Unchecked downcast. Callers use it only after asserting that both objects have the same
    // dynamic type, and a failed ASSERT returns from the caller before this is reached.
    return *static_cast<const T*>(a);
}

void expectSameAffector(const KX::ParticleAffector* a, const KX::ParticleAffector* b, const std::string& where) {
    // The types must match before any member is compared. On a mismatch the helper returns, and
    // the message names both classes.
    ASSERT_TRUE(typeid(*a) == typeid(*b))
        << where << ": " << a->getClassName() << " read back as " << b->getClassName();
    // dynamic_cast also matches subclasses, so the first branch whose class a derives from decides
    // which members are compared. An affector of any other class gets only the type check.
    if (auto* linear = dynamic_cast<const KX::ParticleLinearMovementAffector*>(a)) {
        auto& y = same<KX::ParticleLinearMovementAffector>(b);
        EXPECT_EQ(linear->mInitialDirection.mMinVal, y.mInitialDirection.mMinVal) << where;
        EXPECT_EQ(linear->mInitialDirection.mMaxVal, y.mInitialDirection.mMaxVal) << where;
        expectSameCurve(linear->mInitialVelocity, y.mInitialVelocity, where + "/mInitialVelocity");
    } else if (auto* graphic = dynamic_cast<const KX::ParticleGraphicMoveAffector*>(a)) {
        auto& y = same<KX::ParticleGraphicMoveAffector>(b);
        expectSameCurve(graphic->mAngleGraphic, y.mAngleGraphic, where + "/mAngleGraphic");
        expectSameCurve(graphic->mVelocityGraphic, y.mVelocityGraphic, where + "/mVelocityGraphic");
    } else if (auto* rotate = dynamic_cast<const KX::ParticleRotateAffector*>(a)) {
        auto& y = same<KX::ParticleRotateAffector>(b);
        expectSameCurve(rotate->mInitialAngleVelocity, y.mInitialAngleVelocity, where + "/mInitialAngleVelocity");
        EXPECT_EQ(rotate->mInitialRotateCoeffMin, y.mInitialRotateCoeffMin) << where;
        EXPECT_EQ(rotate->mInitialRotateCoeffMax, y.mInitialRotateCoeffMax) << where;
    } else if (auto* spin = dynamic_cast<const KX::ParticleRotateSpriteAffector*>(a)) {
        auto& y = same<KX::ParticleRotateSpriteAffector>(b);
        expectSameCurve(spin->mInitialAngleVelocity, y.mInitialAngleVelocity, where + "/mInitialAngleVelocity");
        EXPECT_EQ(spin->mInitialMinAngle, y.mInitialMinAngle) << where;
        EXPECT_EQ(spin->mInitialMaxAngle, y.mInitialMaxAngle) << where;
        EXPECT_EQ(spin->mInitialRotateCoeffMin, y.mInitialRotateCoeffMin) << where;
        EXPECT_EQ(spin->mInitialRotateCoeffMax, y.mInitialRotateCoeffMax) << where;
    } else if (auto* gravity = dynamic_cast<const KX::ParticleGravityAffector*>(a)) {
        auto& y = same<KX::ParticleGravityAffector>(b);
        expectSameCurve(gravity->mForce, y.mForce, where + "/mForce");
        EXPECT_EQ(gravity->mDirection, y.mDirection) << where;
    } else if (auto* pull = dynamic_cast<const KX::ParticleGravityPointAffector*>(a)) {
        auto& y = same<KX::ParticleGravityPointAffector>(b);
        expectSameCurve(pull->mForce, y.mForce, where + "/mForce");
        EXPECT_EQ(pull->mMaxVelocity, y.mMaxVelocity) << where;
    } else if (auto* turn = dynamic_cast<const KX::ParticleAutoRotateAffector*>(a)) {
        EXPECT_EQ(turn->mDiffAngle, same<KX::ParticleAutoRotateAffector>(b).mDiffAngle) << where;
    }
}

void expectSameEmitter(const KX::ParticleEmitter* a, const KX::ParticleEmitter* b, const std::string& where) {
    ASSERT_TRUE(typeid(*a) == typeid(*b))
        << where << ": " << a->getClassName() << " read back as " << b->getClassName();
    // Shape members come first, for the three emitter kinds handled here. Then come the members
    // every emitter reads from file, compared whatever the class.
    if (auto* box = dynamic_cast<const KX::ParticleBoxEmitter*>(a)) {
        EXPECT_EQ(box->mRect, same<KX::ParticleBoxEmitter>(b).mRect) << where;
        EXPECT_EQ(box->mRectAngle, same<KX::ParticleBoxEmitter>(b).mRectAngle) << where;
    } else if (auto* quad = dynamic_cast<const KX::ParticleQuadEmitter*>(a)) {
        auto& y = same<KX::ParticleQuadEmitter>(b);
        EXPECT_EQ(quad->mPointLeftTop, y.mPointLeftTop) << where;
        EXPECT_EQ(quad->mPointLeftBottom, y.mPointLeftBottom) << where;
        EXPECT_EQ(quad->mPointRightTop, y.mPointRightTop) << where;
        EXPECT_EQ(quad->mPointRightBottom, y.mPointRightBottom) << where;
    } else if (auto* circle = dynamic_cast<const KX::ParticleCircleEmitter*>(a)) {
        EXPECT_EQ(circle->mRadius, same<KX::ParticleCircleEmitter>(b).mRadius) << where;
    }
    EXPECT_EQ(a->mMinParticlesCount, b->mMinParticlesCount) << where;
    EXPECT_EQ(a->mMaxParticlesCount, b->mMaxParticlesCount) << where;
    EXPECT_EQ(a->mPosition, b->mPosition) << where;
    expectSameCurve(a->mEmitRate, b->mEmitRate, where + "/mEmitRate");
    EXPECT_EQ(a->mSpriteFileName, b->mSpriteFileName) << where;
    EXPECT_EQ(a->mSpriteTableName, b->mSpriteTableName) << where;
    expectSameCurve(a->mInitialLifeTime, b->mInitialLifeTime, where + "/mInitialLifeTime");
    expectSameCurve(a->mParticleColor, b->mParticleColor, where + "/mParticleColor");
    expectSameCurve(a->mInitialScaleX, b->mInitialScaleX, where + "/mInitialScaleX");
    expectSameCurve(a->mInitialScaleY, b->mInitialScaleY, where + "/mInitialScaleY");
    // Affectors are compared pairwise in list order, with paths built like the archive's element
    // names.
    ASSERT_EQ(a->mParticleAffectors.size(), b->mParticleAffectors.size()) << where;
    for (size_t i = 0; i < a->mParticleAffectors.size(); ++i) {
        expectSameAffector(a->mParticleAffectors[i], b->mParticleAffectors[i],
                           where + "/mParticleAffectors/e" + std::to_string(i));
    }
    EXPECT_EQ(a->mEmitterLifeTime, b->mEmitterLifeTime) << where;
    EXPECT_EQ(a->mLooped, b->mLooped) << where;
    EXPECT_EQ(a->mEmitterDelay, b->mEmitterDelay) << where;
    EXPECT_EQ(a->mBlendMode, b->mBlendMode) << where;
    EXPECT_EQ(a->mGlobalCoords, b->mGlobalCoords) << where;
    EXPECT_EQ(a->mUseTails, b->mUseTails) << where;
    // The tail members are compared as read; the derived ring size is not compared.
    EXPECT_EQ(a->tailSettings().mHeadSizeTex, b->tailSettings().mHeadSizeTex) << where;
    EXPECT_EQ(a->tailSettings().mMaxSegments, b->tailSettings().mMaxSegments) << where;
    EXPECT_EQ(a->tailSettings().mFadeSpeed, b->tailSettings().mFadeSpeed) << where;
    EXPECT_EQ(a->tailSettings().mMinDistSegments, b->tailSettings().mMinDistSegments) << where;
    EXPECT_EQ(a->tailSettings().mHeadSize, b->tailSettings().mHeadSize) << where;
}

void expectSameEffect(const KX::ParticleFX& a, const KX::ParticleFX& b, const std::string& where) {
    EXPECT_EQ(a.mPosition, b.mPosition) << where;
    EXPECT_EQ(a.mDestroyIfDead, b.mDestroyIfDead) << where;
    EXPECT_EQ(a.mAnimationFilename, b.mAnimationFilename) << where;
    EXPECT_EQ(a.mLoopedAnimation, b.mLoopedAnimation) << where;
    // The ASSERT on the emitter count returns from this helper only, so the per-emitter comparison
    // is skipped when the counts differ.
    ASSERT_EQ(a.mParticleEmitters.size(), b.mParticleEmitters.size()) << where;
    for (size_t i = 0; i < a.mParticleEmitters.size(); ++i) {
        expectSameEmitter(a.mParticleEmitters[i], b.mParticleEmitters[i],
                          where + "/mParticleEmitters/e" + std::to_string(i));
    }
}

// Every effect file the game ships, read as the particle system reads it
// (by name through the file system), written by the output archive and read
// back: the same effect, member by member.
TEST(ShippedEffects, ReadBackTheSameAfterWriting) {
    // Collects every log line, so the end of the test can fail on any error logged while reading
    // or writing.
    KXTest::LogCapture log;
    const std::string media = KXTest::builtContentDirectory();
    KXTest::ContentFolderScope folder(media);
    KX::FileSystem fs;
    KX::ObjectFactory factory;
    KX::ParticleSystem system;

    int effects = 0;
    // Walks the built content's particles folder and all its subfolders, taking only .xml files.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(media + "particles")) {
        if (entry.path().extension() != ".xml") {
            continue;
        }
        std::string name = entry.path().stem().string();
        // Each file is registered in package "default" under its stem. Its path is relative to the
        // content folder, starts with "/" and uses forward slashes. It is then read by name, as
        // the particle system reads it.
        fs.registerFile("default", name, "/" + std::filesystem::relative(entry.path(), media).generic_string());
        KX::XmlIArchive shipped("default", name, true);
        std::unique_ptr<KX::ParticleFX> original;
        {
            KX::ParticleFX* loaded = nullptr;
            // onLoaded is not called here, so both sides of the comparison are freshly read
            // effects.
            shipped.load(KX::nvp<KX::ParticleFX*>("ParticleFX", &loaded));
            original.reset(loaded);
        }
        // A file with no usable ParticleFX reads as an empty effect, which would compare equal to
        // its rewrite, so an empty read fails outright.
        ASSERT_FALSE(original->mParticleEmitters.empty()) << name << " holds no effect";

        KX::XmlOArchive written;
        // save takes the address of a pointer, so a local copy is passed while original keeps
        // ownership.
        KX::ParticleFX* source = original.get();
        written.save(KX::nvp<KX::ParticleFX*>("ParticleFX", &source));
        EXPECT_EQ(1u, written.depth()) << name;
        std::string text = written.text();

        KX::XmlIArchive reread(text.data(), text.size());
        KX::ParticleFX* copy = nullptr;
        reread.load(KX::nvp<KX::ParticleFX*>("ParticleFX", &copy));
        std::unique_ptr<KX::ParticleFX> back(copy);
        expectSameEffect(*original, *back, name);
        ++effects;
    }
    // Fails when no effect file was found, so an empty or unbuilt content folder does not pass
    // silently.
    ASSERT_GT(effects, 0) << "no effect files under " << media << "particles: run make content first";
    for (const std::string& line : log.lines()) {
        // Any log line containing ERROR fails the test and is printed.
        EXPECT_EQ(std::string::npos, line.find("ERROR")) << line;
    }
}

} // namespace
