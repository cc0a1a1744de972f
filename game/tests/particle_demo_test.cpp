// The particle effects of the placeholder main menu, over the built content:
// all four load, run and light the screen about their places, beside the
// demo sprites.
#include "game/shell/game_application.h"
#include "game/shell/particle_demo.h"
#include "game/shell/sprite_demo.h"
#include "particles/particle_fx.h"
#include "particles/particle_system.h"
#include "render_system_dx8.h"
#include "drawing_game_window.h"
#include "test_support.h"
#include "texture_dx8.h"

#include "kx_d3d8.h"
#include "kx_platform.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(ParticleDemo, AllFourEffectsRunAndLightTheScreen) {
    if (!KXP::ensureVideo() || !getenv("DISPLAY")) {
        GTEST_SKIP() << "no display";
    }
    auto lines = std::make_shared<KXTest::CapturedLines>();
    KX::LogSystem::attachOnCreate(new KXTest::CaptureLogSink(lines));
    GameTest::DrawingGameWindow drawing(L"ParticleDemoTest", L"demo");
    ASSERT_NE(drawing.window(), nullptr);
    GameApplication* game = drawing.game;
    KX::RenderSystem* rs = KX::RenderSystem::checkInstance();
    game->startDevice();
    auto* sprites = new M3::SpriteDemo;
    auto* demo = new M3::ParticleDemo;
    EXPECT_EQ(4u, demo->getEffectCount());
    EXPECT_EQ(8u, demo->getSpriteCount()) << "every emitter has its sprite";

    // Advance the demo's effects by 0.3 s (the burst throws its ring at the
    // start of each cycle), then draw the frame with every demo.
    // The same frame before and after: the demo sprites stand still (they are
    // not updated), only the particles move.
    KX::ParticleSystem* particles = KX::ParticleSystem::checkInstance();
    auto grab = [&] {
        rs->beginFrame();
        sprites->draw();
        demo->draw();
        rs->endFrame();
        IDirect3DSurface8* surface = nullptr;
        rs->getMainTexture()->getHandle()->GetSurfaceLevel(0, &surface);
        std::vector<uint32_t> screen(1024 * 768);
        EXPECT_TRUE(KXP::readSurfacePixels(surface, 0, 0, 1024, 768, screen.data()));
        surface->Release();
        return screen;
    };
    grab(); // the first frame makes the device textures
    const std::vector<uint32_t> before = grab();
    for (int i = 0; i < 18; ++i) {
        for (KX::ParticleFX* effect : particles->activeEffects()) {
            effect->update(1.0f / 60.0f);
        }
    }
    const std::vector<uint32_t> after = grab();
    auto brighter = [&](int left, int top, int right, int bottom) {
        int count = 0;
        for (int y = top; y < bottom; ++y) {
            for (int x = left; x < right; ++x) {
                size_t i = size_t(y) * 1024 + size_t(x);
                int gain = 0;
                for (int shift = 0; shift < 24; shift += 8) {
                    gain += int((after[i] >> shift) & 0xFF) - int((before[i] >> shift) & 0xFF);
                }
                count += gain > 60 ? 1 : 0;
            }
        }
        return count;
    };
    EXPECT_GT(brighter(332, 150, 692, 260), 20) << "sparkles";
    EXPECT_GT(brighter(760, 130, 1000, 370), 20) << "burst";
    EXPECT_GT(brighter(800, 440, 1000, 600), 20) << "fountain";
    EXPECT_GT(brighter(150, 440, 750, 560), 20) << "trail";
    // Nothing of theirs reaches the corners.
    EXPECT_EQ(0, brighter(0, 0, 100, 60));
    EXPECT_EQ(0, brighter(0, 700, 100, 768));

    delete demo;
    EXPECT_EQ(4u, particles->pooledCount()) << "the demo hands its effects back";
    EXPECT_TRUE(particles->activeEffects().empty());
    delete sprites;
    drawing.close();
}

} // namespace
