// A bonus advances the effect it holds once a frame, on its own clock. The
// particle system's own pass runs every frame as long as no particle scene
// node exists (the game's scenes have none), and it must not move a held
// effect a second time.
#include "game/powerups/bonus_effect.h"

#include "file_system.h"
#include "object_factory.h"
#include "particles/particle_emitter.h"
#include "particles/particle_fx.h"
#include "particles/particle_system.h"
#include "test_support.h"
#include "timer_manager.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

TEST(BonusEffectClock, AHeldEffectAdvancesOnceAFrameWhileTheSystemsPassRuns) {
    KXTest::LogCapture log;
    KXTest::TempDir content;
    KXTest::ContentFolderScope folder(content.path().string() + "/");
    KX::FileSystem files;
    KX::ObjectFactory factory;
    KX::ParticleSystem system;
    content.write("spark_fx", "<root><ParticleFX><mParticleEmitters sz='1'><e0 class_name='ParticlePointEmitter'>"
                              "<mEmitterLifeTime v='-1'/><mLooped v='1'/></e0></mParticleEmitters></ParticleFX></root>");
    files.registerFile("default", "spark_fx", "/spark_fx");
    KXTest::TestClockScope clock;
    KX::TimerManager timer;
    timer.update();

    M3::BonusEffect bonus;
    bonus.take("spark_fx");
    ASSERT_TRUE(bonus.exists());
    for (int frame = 0; frame < 3; ++frame) {
        clock.advance(0.05);
        timer.update();
        system.update();
        bonus.update(0.05f);
    }
    EXPECT_NEAR(0.15f, bonus.get()->mParticleEmitters[0]->mEmitterTime, 1e-5f);
    bonus.release();
}

} // namespace
