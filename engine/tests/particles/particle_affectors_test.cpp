/*
 * Checks each particle affector by running a single particle through one or two fixed time steps
 * and comparing its position, angle or drawn motion with values worked out by hand. The fixture's
 * born builds its emitter with the affectors given, prepares it and runs the first update, in
 * which the one particle appears. It then returns a reference into the emitter's particle array,
 * so later emitter.update calls move that same particle. Tests that need another emitter build a
 * box or point emitter by hand in the same order: setUpEndless, affectors, prepare, update.
 */
#include "kx_crt_rand.h"
#include "particle_fixtures.h"
#include "particles/particle_auto_rotate_affector.h"
#include "particles/particle_box_emitter.h"
#include "particles/particle_graphic_move_affector.h"
#include "particles/particle_gravity_affector.h"
#include "particles/particle_gravity_point_affector.h"
#include "particles/particle_linear_movement_affector.h"
#include "particles/particle_point_emitter.h"
#include "particles/particle_rotate_affector.h"
#include "particles/particle_rotate_sprite_affector.h"

#include <gtest/gtest.h>

namespace {

using KXTest::setFlat;
using KXTest::setUpEndless;

// One particle, born in the first update at start (a degenerate box), then
// driven by the affectors given.
class AffectorTest : public KXTest::ParticleServices {
protected:
    // Left equal to right and top equal to bottom shrink the box to a single point, so the
    // particle is born exactly at start. dt is the length of that first step, and the affectors
    // already act on the new particle during it, as the gravity test's 0.05 after one step shows.
    KX::Particle& born(std::initializer_list<KX::ParticleAffector*> affectors,
                       KX::Vector2<float> start = KX::Vector2<float>(), float dt = 0.1f) {
        setUpEndless(emitter, 100000.0f, 100.0f, 1);
        emitter.mRect = KX::Rect(start.x, start.y, start.x, start.y);
        for (KX::ParticleAffector* affector : affectors) {
            emitter.mParticleAffectors.push_back(affector);
        }
        emitter.prepare();
        emitter.update(dt);
        // EXPECT rather than ASSERT: a wrong count is reported, but the reference to slot 0 is
        // still returned.
        EXPECT_EQ(1, emitter.aliveCount());
        return emitter.mParticles[0];
    }

    KX::ParticleBoxEmitter emitter;
};

TEST_F(AffectorTest, GravityAcceleratesAlongItsDirection) {
    auto* gravity = new KX::ParticleGravityAffector;
    setFlat(gravity->mForce, 10.0f);
    KX::Particle& p = born({gravity});
    // A force of 10 along (0, 1) for 0.1 s gives 0.5 · 10 · 0.1² = 0.05. After 0.2 s in all it
    // gives 0.5 · 10 · 0.2² = 0.20, so the position follows constant acceleration across steps.
    EXPECT_NEAR(0.05f, p.position.y, 1e-5);
    emitter.update(0.1f);
    EXPECT_NEAR(0.20f, p.position.y, 1e-5); // 0.05 then 0.15
    EXPECT_EQ(0.0f, p.position.x);

    KX::ParticleBoxEmitter doubled;
    setUpEndless(doubled, 100000.0f, 100.0f, 1);
    auto* strong = new KX::ParticleGravityAffector;
    setFlat(strong->mForce, 10.0f);
    // The direction is not normalised: its length of 2 doubles the pull, so after 0.2 s the
    // particle is at 0.5 · 20 · 0.2² = 0.40.
    strong->mDirection = KX::Vector2<float>(0, 2);
    doubled.mParticleAffectors.push_back(strong);
    doubled.prepare();
    doubled.update(0.1f);
    doubled.update(0.1f);
    EXPECT_NEAR(0.40f, doubled.mParticles[0].position.y, 1e-5);
}

TEST_F(AffectorTest, GravityDefaultsToAMidRangePullDownwards) {
    KX::ParticleGravityAffector gravity;
    EXPECT_EQ(KX::Vector2<float>(0, 1), gravity.mDirection);
    EXPECT_FLOAT_EQ(2.5f, gravity.mForce.getAverage(40));
}

TEST_F(AffectorTest, GravityPointPullsTowardsTheBirthPoint) {
    auto* pull = new KX::ParticleGravityPointAffector;
    setFlat(pull->mForce, 2.0f);
    KX::Particle& p = born({pull}, KX::Vector2<float>(3, 0), 0.5f);
    // From (3, 0), a force of 2 for 0.5 s moves the particle 0.5 · 2 · 0.5² = 0.25 towards the
    // origin, to x 2.75, and leaves y untouched.
    EXPECT_NEAR(2.75f, p.position.x, 1e-5);
    EXPECT_NEAR(0.0f, p.position.y, 1e-5);

    // On the point itself the pull picks a random direction.
    KX::ParticleBoxEmitter onPoint;
    setUpEndless(onPoint, 100000.0f, 100.0f, 1);
    auto* centred = new KX::ParticleGravityPointAffector;
    setFlat(centred->mForce, 2.0f);
    onPoint.mParticleAffectors.push_back(centred);
    onPoint.prepare();
    onPoint.update(0.5f);
    // A particle born at the origin has no direction to it, so only the distance covered is
    // checked, 0.25 as above.
    EXPECT_NEAR(0.25f, onPoint.mParticles[0].position.length(), 1e-4);
}

TEST_F(AffectorTest, RotateOrbitsAboutTheEmitterOrigin) {
    auto* orbit = new KX::ParticleRotateAffector;
    setFlat(orbit->mInitialAngleVelocity, 3.14159f);
    orbit->mInitialRotateCoeffMin = orbit->mInitialRotateCoeffMax = 1.0f;
    KX::Particle& p = born({orbit}, KX::Vector2<float>(10, 0), 0.5f);
    // An angular velocity of about π a second for 0.5 s turns (10, 0) a quarter turn about the
    // origin to (0, 10). So the velocity is in radians, and positive angles turn x towards y.
    EXPECT_NEAR(0.0f, p.position.x, 1e-3);
    EXPECT_NEAR(10.0f, p.position.y, 1e-3);
}

TEST_F(AffectorTest, RotateSpriteAddsAStartAngleAndSpins) {
    auto* spin = new KX::ParticleRotateSpriteAffector;
    setFlat(spin->mInitialAngleVelocity, 90.0f);
    spin->mInitialMinAngle = spin->mInitialMaxAngle = 30.0f;
    spin->mInitialRotateCoeffMin = spin->mInitialRotateCoeffMax = 2.0f;
    // This affector has no angular velocity set, so it adds only its start angle of 5.
    auto* again = new KX::ParticleRotateSpriteAffector;
    again->mInitialMinAngle = again->mInitialMaxAngle = 5.0f;
    KX::Particle& p = born({spin, again}, KX::Vector2<float>(), 0.5f);
    // 30 + 5 at birth, then 90 degrees a second at factor 2 for 0.5 s.
    EXPECT_NEAR(125.0f, p.angle, 1e-3);
}

TEST_F(AffectorTest, AutoRotateFacesTheMotion) {
    // Each expected angle is the motion's heading in degrees plus the 15-degree mDiffAngle. Motion
    // (0, -1) gives 270 rather than -90, so headings are kept between 0 and 360.
    struct Case {
        KX::Vector2<float> direction;
        float angle;
    } cases[] = {{{0, -1}, 270.0f + 15.0f}, {{1, 0}, 0.0f + 15.0f}, {{-1, 0}, 180.0f + 15.0f}, {{0, 1}, 90.0f + 15.0f}};
    for (const Case& c : cases) {
        KX::ParticleBoxEmitter e;
        setUpEndless(e, 100000.0f, 100.0f, 1);
        auto* move = new KX::ParticleLinearMovementAffector;
        move->mInitialDirection.mMinVal = move->mInitialDirection.mMaxVal = c.direction;
        setFlat(move->mInitialVelocity, 10.0f);
        auto* face = new KX::ParticleAutoRotateAffector;
        face->mDiffAngle = 15.0f;
        e.mParticleAffectors = {move, face};
        e.prepare();
        e.update(0.1f);
        EXPECT_NEAR(c.angle, e.mParticles[0].angle, 1e-3) << c.direction.x << "," << c.direction.y;
    }
    // Hardly any motion keeps the angle.
    auto* still = new KX::ParticleAutoRotateAffector;
    KX::Particle& p = born({still});
    p.angle = 33.0f;
    // A move of 0.0001 is too small to set a heading, so the hand-set angle of 33 stays.
    p.position.x += 0.0001f;
    emitter.update(0.1f);
    EXPECT_EQ(33.0f, p.angle);
}

TEST_F(AffectorTest, LinearMovementDrawsOnTheSegmentBetweenItsVectors) {
    auto* move = new KX::ParticleLinearMovementAffector;
    move->mInitialDirection.mMinVal = KX::Vector2<float>(1, 0);
    move->mInitialDirection.mMaxVal = KX::Vector2<float>(1, 0);
    setFlat(move->mInitialVelocity, 50.0f);
    KX::Particle& p = born({move}, KX::Vector2<float>(), 0.5f);
    EXPECT_NEAR(25.0f, p.position.x, 1e-4);
    emitter.update(0.5f);
    EXPECT_NEAR(50.0f, p.position.x, 1e-4);
    EXPECT_EQ(0.0f, p.position.y);

    // A fixed seed makes the 50 drawn directions the same on every run.
    KX::crtSrand(7);
    KX::ParticlePointEmitter many;
    setUpEndless(many, 100000.0f, 100.0f, 50);
    auto* diagonal = new KX::ParticleLinearMovementAffector;
    // mMinVal keeps its default. Each drawn direction has equal x and y between 0 and 2, so a
    // single random factor serves both components rather than each being drawn on its own.
    diagonal->mInitialDirection.mMaxVal = KX::Vector2<float>(2, 2);
    setFlat(diagonal->mInitialVelocity, 1.0f);
    many.mParticleAffectors.push_back(diagonal);
    many.prepare();
    many.update(0.01f);
    for (int i = 0; i < 50; ++i) {
        const auto& m = diagonal->motions()[size_t(i)];
        EXPECT_EQ(m.directionX, m.directionY);
        EXPECT_TRUE(m.directionX >= 0.0f && m.directionX <= 2.0f);
    }
}

TEST_F(AffectorTest, GraphicMoveSteersByTheParticleAngle) {
    for (float start : {0.0f, 90.0f}) {
        KX::ParticleBoxEmitter e;
        setUpEndless(e, 100000.0f, 100.0f, 1);
        auto* turn = new KX::ParticleRotateSpriteAffector;
        turn->mInitialMinAngle = turn->mInitialMaxAngle = start;
        auto* steer = new KX::ParticleGraphicMoveAffector;
        setFlat(steer->mAngleGraphic, 0.0f);
        setFlat(steer->mVelocityGraphic, 30.0f);
        e.mParticleAffectors = {turn, steer};
        e.prepare();
        e.update(1.0f);
        // With the angle curve at 0, the particle moves along its own angle at 30 a second for 1
        // s: along x at angle 0, along y at angle 90. The start angle comes from the
        // sprite-rotating affector listed first.
        KX::Vector2<float> expected = start == 0.0f ? KX::Vector2<float>(30, 0) : KX::Vector2<float>(0, 30);
        EXPECT_NEAR(expected.x, e.mParticles[0].position.x, 1e-3) << start;
        EXPECT_NEAR(expected.y, e.mParticles[0].position.y, 1e-3) << start;
    }
}

TEST_F(AffectorTest, DeadParticlesAreNeverMoved) {
    auto* move = new KX::ParticleLinearMovementAffector;
    move->mInitialDirection.mMinVal = move->mInitialDirection.mMaxVal = KX::Vector2<float>(1, 0);
    setFlat(move->mInitialVelocity, 50.0f);
    auto* gravity = new KX::ParticleGravityAffector;
    setFlat(gravity->mForce, 10.0f);
    auto* steer = new KX::ParticleGraphicMoveAffector;
    setFlat(steer->mVelocityGraphic, 30.0f);
    KX::Particle& p = born({move, gravity, steer});
    // A remaining life of 0.01 ends inside the next 0.1 s step. Emission is off, so no new
    // particle is born into the pool meanwhile.
    p.remainingLife = 0.01f;
    emitter.setEmitCoef(0.0f);
    emitter.update(0.1f); // dies in this step, before the affectors run
    ASSERT_TRUE(p.dead);
    KX::Vector2<float> at = p.position;
    emitter.update(0.1f);
    // The dead particle keeps its position through a further step, although three affectors that
    // move particles are attached.
    EXPECT_EQ(at, p.position);
}

} // namespace
