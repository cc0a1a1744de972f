/*
 * Checks how the particle system caches and pools effects. The first request for a name parses its
 * file into one stored template, and every later request copies that template. Released copies
 * wait in a pool, up to a limit, and come back restarted in the order they were released. Each
 * update advances the active effects by the capped frame time and deletes dead effects that ask to
 * be destroyed. The fixture adds one effect file before each test. One threaded test holds a load
 * open so that two loads of the same file race to store the template.
 */
#include "particles/particle_system.h"

#include "effect_files.h"
#include "file_system.h"
#include "particle_fixtures.h"
#include "particles/particle_emitter.h"
#include "particles/particle_affector.h"
#include "particles/particle_fx.h"
#include "timer_manager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {

using KXTest::commonEmitterMembers;
using KXTest::effectFile;

// Fixture whose shared system, factory, content and log come from ParticleContent; it adds the
// spark_fx effect on top of the base set-up.
class ParticleSystemTest : public KXTest::ParticleContent {
protected:
    void SetUp() override {
        ParticleContent::SetUp();
        // spark_fx has one point emitter built from common members 100, 10 and 50. The last of
        // these shows up below as the emitter's mCapacity of 50.
        addEffect("spark_fx", effectFile("<mParticleEmitters sz='1'><e0 class_name='ParticlePointEmitter'>" +
                                         commonEmitterMembers(100, 10, 50) + "</e0></mParticleEmitters>"));
    }
};

// Matches by pointer identity, so a different effect with the same contents does not count as
// listed.
bool listed(const std::vector<KX::ParticleFX*>& list, const KX::ParticleFX* effect) {
    return std::find(list.begin(), list.end(), effect) != list.end();
}

// The file is removed between the two requests, so a non-null second copy proves that copies come
// from the stored template, not from a new parse.
TEST_F(ParticleSystemTest, OneParseGivesManyCopies) {
    KX::ParticleFX* first = system->getParticleFX("spark_fx");
    // The file is gone: the second copy can only come from the template.
    std::filesystem::remove(content.file("fx/spark_fx"));
    KX::ParticleFX* second = system->getParticleFX("spark_fx");
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    // Each request gets its own object, even though only one template exists.
    EXPECT_NE(first, second);
    EXPECT_EQ(1u, system->templateCount());
    EXPECT_EQ(2u, system->activeEffects().size());
    EXPECT_EQ("spark_fx", second->mName);
    ASSERT_EQ(1u, second->mParticleEmitters.size());
    // Emitters are copied too, not shared, and each copied emitter reports the copy that holds it
    // as its owner.
    EXPECT_NE(first->mParticleEmitters[0], second->mParticleEmitters[0]);
    EXPECT_EQ(second, second->mParticleEmitters[0]->getOwner());
    EXPECT_EQ(50, second->mParticleEmitters[0]->mCapacity);
}

// A running effect is released, then handed back. Its particles, emitter time and active flag are
// reset, but its position (40, 30) is kept.
TEST_F(ParticleSystemTest, ReleasedEffectsComeBackRestartedInReleaseOrder) {
    KX::ParticleFX* a = system->getParticleFX("spark_fx");
    KX::ParticleFX* b = system->getParticleFX("spark_fx");
    a->mPosition = KX::Vector2<float>(40, 30);
    a->update(0.5f);
    ASSERT_GT(a->mParticleEmitters[0]->aliveCount(), 0);
    a->mActive = false;
    system->releaseParticleFX(a);
    system->releaseParticleFX(b);
    EXPECT_FALSE(listed(system->activeEffects(), a));
    EXPECT_EQ(2u, system->pooledCount());

    KX::ParticleFX* again = system->getParticleFX("spark_fx");
    EXPECT_EQ(a, again);
    EXPECT_TRUE(listed(system->activeEffects(), a));
    EXPECT_EQ(0, again->mParticleEmitters[0]->aliveCount());
    EXPECT_EQ(0.0f, again->mParticleEmitters[0]->mEmitterTime);
    EXPECT_TRUE(again->mActive);
    EXPECT_EQ(KX::Vector2<float>(40, 30), again->mPosition);
    EXPECT_EQ(b, system->getParticleFX("spark_fx"));
    EXPECT_EQ(0u, system->pooledCount());
}

// Releasing the same effect twice pools it only once and logs a warning, and a null release is
// ignored.
TEST_F(ParticleSystemTest, ReleasingTwicePoolsOnce) {
    KX::ParticleFX* a = system->getParticleFX("spark_fx");
    system->releaseParticleFX(a);
    system->releaseParticleFX(a);
    system->releaseParticleFX(nullptr);
    EXPECT_EQ(1u, system->pooledCount());
    EXPECT_TRUE(log.contains("WARNING: Particle effect 'spark_fx' released twice"));
    KX::ParticleFX* first = system->getParticleFX("spark_fx");
    KX::ParticleFX* second = system->getParticleFX("spark_fx");
    EXPECT_EQ(a, first);
    // If a had been pooled twice, the second request would also return a. Instead the pool is
    // empty and a new copy is made.
    EXPECT_NE(a, second);
}

// With a limit of 1, the second release finds the pool full and deletes b. With a limit of 0,
// every release deletes the effect.
TEST_F(ParticleSystemTest, PoolLimitDeletesReleasedEffectsBeyondIt) {
    system->setPoolLimit(1);
    KX::ParticleFX* a = system->getParticleFX("spark_fx");
    KX::ParticleFX* b = system->getParticleFX("spark_fx");
    system->releaseParticleFX(a);
    system->releaseParticleFX(b); // deleted at once
    EXPECT_EQ(1u, system->pooledCount());
    system->setPoolLimit(0);
    system->releaseParticleFX(system->getParticleFX("spark_fx"));
    EXPECT_EQ(0u, system->pooledCount());
    EXPECT_TRUE(system->activeEffects().empty());
}

// The engine clock is driven by hand. Each case lists a real frame time and how far the emitter
// moved: a 0.25 s frame advances it only 0.1, while 0.05 and 0.1 pass through unchanged.
TEST_F(ParticleSystemTest, UpdateUsesTheCappedFrameTime) {
    KXTest::TestClockScope clock;
    KX::TimerManager timer;
    // The first timer update sets the starting point, so the first case measures only its own
    // advance.
    timer.update();
    KX::ParticleFX* effect = system->getParticleFX("spark_fx");
    struct Case {
        double frame;
        float advanced;
    } cases[] = {{0.25, 0.1f}, {0.05, 0.05f}, {0.1, 0.1f}};
    for (const Case& c : cases) {
        float before = effect->mParticleEmitters[0]->mEmitterTime;
        clock.advance(c.frame);
        timer.update();
        system->update();
        EXPECT_NEAR(c.advanced, effect->mParticleEmitters[0]->mEmitterTime - before, 1e-5) << c.frame;
    }
    // With active-effect updates switched off, system update leaves the emitter time exactly where
    // it was.
    system->setUpdateActiveEffects(false);
    float before = effect->mParticleEmitters[0]->mEmitterTime;
    clock.advance(0.05);
    timer.update();
    system->update();
    EXPECT_EQ(before, effect->mParticleEmitters[0]->mEmitterTime);
}

// empty_fx has no emitters and asks to be destroyed once dead. burst_fx asks the same but still
// has live particles after the first step. kept_fx is dead but does not ask to be destroyed.
TEST_F(ParticleSystemTest, DeadEffectsMarkedForDestructionAreDeleted) {
    addEffect("empty_fx", effectFile("<mDestroyIfDead v='1'/>"));
    addEffect("burst_fx",
              effectFile("<mDestroyIfDead v='1'/><mParticleEmitters sz='1'><e0 class_name='ParticleCircleEmitter'>"
                         "<mRadius v='5'/>" +
                         commonEmitterMembers(1000, 0.15f, 10, 0.1f, false) + "</e0></mParticleEmitters>"));
    addEffect("kept_fx", effectFile(""));
    KXTest::TestClockScope clock;
    KX::TimerManager timer;
    timer.update();
    KX::ParticleFX* empty = system->getParticleFX("empty_fx");
    KX::ParticleFX* burst = system->getParticleFX("burst_fx");
    KX::ParticleFX* kept = system->getParticleFX("kept_fx");
    // An effect with no emitters counts as dead from the start.
    EXPECT_TRUE(empty->effectIsDead());
    EXPECT_TRUE(kept->effectIsDead());

    clock.advance(0.05);
    timer.update();
    system->update();
    EXPECT_FALSE(listed(system->activeEffects(), empty));
    EXPECT_TRUE(listed(system->activeEffects(), burst));
    EXPECT_TRUE(listed(system->activeEffects(), kept)); // dead, but not asked to go
    EXPECT_GT(burst->mParticleEmitters[0]->aliveCount(), 0);

    bool gone = false;
    // burst_fx must be removed within ten more steps of 0.05 s, at most half a second, once its
    // particles are gone.
    for (int i = 0; i < 10 && !gone; ++i) {
        clock.advance(0.05);
        timer.update();
        system->update();
        gone = !listed(system->activeEffects(), burst);
    }
    EXPECT_TRUE(gone);
}

// A missing file with the fatal flag off returns null and leaves no template behind, so a file
// added later is read when the name is next requested.
TEST_F(ParticleSystemTest, MissingFilesAreNotCached) {
    EXPECT_EQ(nullptr, system->getParticleFX("later_fx", false));
    EXPECT_EQ(0u, system->templateCount());
    addEffect("later_fx", effectFile(""));
    KX::ParticleFX* effect = system->getParticleFX("later_fx", false);
    ASSERT_NE(nullptr, effect);
    EXPECT_TRUE(effect->mParticleEmitters.empty());
}

// A clone of an effect that has run for 0.5 s starts from zero: no live particles and no emitter
// time. It is also listed among the active effects.
TEST_F(ParticleSystemTest, ClonesAreRestartedCopies) {
    KX::ParticleFX* effect = system->getParticleFX("spark_fx");
    effect->update(0.5f);
    KX::ParticleFX* clone = system->cloneParticleFX(effect);
    EXPECT_TRUE(listed(system->activeEffects(), clone));
    EXPECT_EQ(0, clone->mParticleEmitters[0]->aliveCount());
    EXPECT_EQ(0.0f, clone->mParticleEmitters[0]->mEmitterTime);
}

// A scene node copied and destroyed in every level clones its effect and
// releases the copy: the pool must not keep one more instance per round.
// An effect class whose first instance waits inside its load until the test
// lets it go, and which counts its living instances.
class HeldLoadFX : public KX::ParticleFX {
public:
    // The live count is shared by all instances and is read at the end of the race test.
    HeldLoadFX() { ++live; }
    ~HeldLoadFX() override { --live; }
    // Only the first load (loads is 0) wakes the waiting test and then blocks until released is
    // set. Every later load passes straight through. The lock is dropped before the base load, so
    // parsing never holds the mutex.
    void load(KX::XmlIArchive& archive) override {
        std::unique_lock<std::mutex> lock(mutex);
        if (loads++ == 0) {
            changed.notify_all();
            changed.wait(lock, [] { return released; });
        }
        lock.unlock();
        ParticleFX::load(archive);
    }

    // All of these are static and so outlive one test. The race test resets loads and released
    // before it starts.
    static inline std::atomic<int> live{0};
    static inline std::mutex mutex;
    static inline std::condition_variable changed;
    static inline int loads = 0;
    static inline bool released = false;
};

// Two threads read one file at once: the second to store its template keeps
// a copy of what it read and deletes the rest.
TEST_F(ParticleSystemTest, ATemplateThatLosesTheRaceIsDeleted) {
    // Registering the class lets the file's class_name HeldLoadFX build a HeldLoadFX.
    factory->registerClass<HeldLoadFX>("HeldLoadFX");
    addEffect("held_fx", "<root><ParticleFX class_name='HeldLoadFX'/></root>");
    HeldLoadFX::loads = 0;
    HeldLoadFX::released = false;
    KX::ParticleFX* late = nullptr;
    // The thread's load blocks inside HeldLoadFX::load. Its template is stored last, so its copy
    // is named late.
    std::thread first([&] { late = system->getParticleFX("held_fx"); });
    {
        std::unique_lock<std::mutex> lock(HeldLoadFX::mutex);
        // Waits until the thread has entered the blocked load, so the main thread's request is
        // sure to be the second read of the file.
        HeldLoadFX::changed.wait(lock, [] { return HeldLoadFX::loads > 0; });
    }
    // This second load passes the gate and stores its template first.
    KX::ParticleFX* early = system->getParticleFX("held_fx");
    {
        std::lock_guard<std::mutex> lock(HeldLoadFX::mutex);
        HeldLoadFX::released = true;
    }
    HeldLoadFX::changed.notify_all();
    first.join();
    ASSERT_NE(nullptr, early);
    ASSERT_NE(nullptr, late);
    EXPECT_EQ(1u, system->templateCount());
    // Of the two objects the loads built, only one still exists, so the loser's template was
    // deleted rather than kept.
    EXPECT_EQ(1, HeldLoadFX::live.load()) << "only the stored template is left of the two loaded";
    system->releaseParticleFX(early);
    system->releaseParticleFX(late);
}

// Ten rounds of cloning one effect and releasing the clone leave a single pooled effect, not ten.
TEST_F(ParticleSystemTest, CopiesReleasedOverAndOverKeepThePoolAtItsSize) {
    KX::ParticleFX* effect = system->getParticleFX("spark_fx");
    for (int round = 0; round < 10; ++round) {
        system->releaseParticleFX(system->cloneParticleFX(effect));
    }
    EXPECT_EQ(1u, system->pooledCount());
    // The one pooled still comes back to a request by name.
    KX::ParticleFX* pooled = system->getParticleFX("spark_fx");
    EXPECT_EQ(0u, system->pooledCount());

    // An effect copied while it is itself pooled stays pooled and whole.
    system->releaseParticleFX(pooled);
    // Cloning an effect that sits in the pool leaves it in the pool. The next request by name
    // returns it, and the copy gets its own emitter that reports the copy as its owner.
    KX::ParticleFX* copy = system->cloneParticleFX(pooled);
    EXPECT_EQ(1u, system->pooledCount());
    EXPECT_EQ(pooled, system->getParticleFX("spark_fx"));
    ASSERT_EQ(1u, copy->mParticleEmitters.size());
    EXPECT_EQ(copy, copy->mParticleEmitters[0]->getOwner());
}

// The system lists 4 emitter class names and 7 affector class names. The factory builds each one
// into an object of the matching base type, and each affector reports the name it was built from.
// The caller deletes every object the factory returns.
TEST_F(ParticleSystemTest, ServiceListsItsClassesAndRegistersThemAll) {
    EXPECT_EQ(4u, system->emitterClassNames().size());
    EXPECT_EQ(7u, system->affectorClassNames().size());
    for (const auto& name : system->emitterClassNames()) {
        KX::ISerializable* object = factory->create(name);
        EXPECT_NE(nullptr, dynamic_cast<KX::ParticleEmitter*>(object)) << name;
        delete object;
    }
    for (const auto& name : system->affectorClassNames()) {
        KX::ISerializable* object = factory->create(name);
        auto* affector = dynamic_cast<KX::ParticleAffector*>(object);
        ASSERT_NE(nullptr, affector) << name;
        EXPECT_EQ(name, affector->getClassName());
        delete object;
    }
}

// Asking for a missing file with the fatal flag on ends the process with code 255. The message
// carries the archive's open error. The child process builds its own file system, factory and
// particle system.
TEST(ParticleSystemDeath, MissingFileIsFatalWhenAsked) {
    EXPECT_EXIT(
        {
            setenv("GLINTMOOR_FATAL", "cancel", 1);
            KXTest::LogCapture log;
            KX::FileSystem fs;
            KX::ObjectFactory factory;
            KX::ParticleSystem system;
            system.getParticleFX("nowhere_fx", true);
        },
        ::testing::ExitedWithCode(255), "Failed to open file to load xml_iarchive: nowhere_fx");
}

} // namespace
