// The demo the window shows until the game's states exist, over the built content.
#include "game/shell/game_application.h"
#include "game/shell/sprite_demo.h"
#include "image_fixtures.h"
#include "particles/particle_system.h"
#include "render_system_dx8.h"
#include "sprite.h"
#include "sprite_manager.h"
#include "drawing_game_window.h"
#include "test_support.h"
#include "texture_dx8.h"

#include "kx_d3d8.h"
#include "kx_platform.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(SpriteDemo, DrawsTheTokenGemsOverTheClearedScreen) {
    if (!KXP::ensureVideo() || !getenv("DISPLAY")) {
        GTEST_SKIP() << "no display";
    }
    auto lines = std::make_shared<KXTest::CapturedLines>();
    KX::LogSystem::attachOnCreate(new KXTest::CaptureLogSink(lines));
    GameTest::DrawingGameWindow drawing(L"SpriteDemoTest", L"demo");
    ASSERT_NE(drawing.window(), nullptr);
    GameApplication* game = drawing.game;
    KX::RenderSystem* rs = KX::RenderSystem::checkInstance();
    game->startDevice();
    // The particle system keeps one template per effect file, with its
    // sprites, for the engine's whole life: load them first, so that they
    // count with the engine's own sprites (the system font's page).
    KX::ParticleSystem* particles = KX::ParticleSystem::checkInstance();
    particles->setPoolLimit(0);
    for (const char* effect : {"sparkles_fx", "burst_fx", "fountain_fx", "trail_fx"}) {
        particles->releaseParticleFX(particles->getParticleFX(effect, false));
    }
    particles->setPoolLimit(-1);
    const size_t engineSprites = KX::SpriteManager<KX::Sprite>::checkInstance()->getSpriteCount();
    auto* demo = new M3::SpriteDemo;
    EXPECT_EQ(demo->getSpriteCount(), 12u + 28u) << "every demo table loads";
    EXPECT_FALSE(lines->contains("ERROR: Failed to load sprite demo_sprites_lua TokenBlue"));
    // The first frame makes the device textures; the second draws with them.
    for (int i = 0; i < 2; ++i) {
        demo->update(0.016f);
        rs->beginFrame();
        demo->draw();
        rs->endFrame();
    }
    IDirect3DSurface8* surface = nullptr;
    rs->getMainTexture()->getHandle()->GetSurfaceLevel(0, &surface);
    auto at = [&](int x, int y) {
        uint32_t value = 0;
        EXPECT_TRUE(KXP::readSurfacePixels(surface, x, y, 1, 1, &value));
        return value & 0xFFFFFF;
    };
    // The blue token's middle is blue-ish; the corner of the screen is clear.
    uint32_t blue = at(128, 128);
    EXPECT_GT(blue & 0xFF, (blue >> 16) & 0xFF) << std::hex << blue;
    uint32_t red = at(640, 128);
    EXPECT_GT((red >> 16) & 0xFF, red & 0xFF) << std::hex << red;
    EXPECT_EQ(at(10, 10), 0u);
    EXPECT_EQ(at(1000, 740), 0u);
    surface->Release();

    delete demo;
    EXPECT_EQ(KX::SpriteManager<KX::Sprite>::checkInstance()->getSpriteCount(), engineSprites)
        << "the demo hands its sprites back";
    drawing.close();
}

} // namespace
