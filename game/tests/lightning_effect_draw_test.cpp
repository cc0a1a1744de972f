// The lightning bolts on screen, with the shipped bolt sprites: a strip
// along the bolt lights the screen between its ends and nowhere far from
// it, and drawing leaves the render system's camera as it found it.
#include "game/powerups/lightning_effect.h"
#include "game/app/game_application.h"
#include "matrix3.h"
#include "render_system_dx8.h"
#include "drawing_game_window.h"
#include "test_support.h"
#include "texture_dx8.h"

#include "kx_d3d8.h"
#include "kx_platform.h"
#include "kx_crt_rand.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

int brightness(uint32_t pixel) { return int(pixel & 0xFF) + int((pixel >> 8) & 0xFF) + int((pixel >> 16) & 0xFF); }

TEST(LightningEffectDraw, ABoltLightsTheScreenAlongItsLine) {
    if (!KXP::ensureVideo() || !getenv("DISPLAY")) {
        GTEST_SKIP() << "no display";
    }
    GameTest::DrawingGameWindow drawing(L"LightningDrawTest", L"bolts");
    ASSERT_NE(drawing.window(), nullptr);
    GameApplication* game = drawing.game;
    KX::RenderSystem* rs = KX::RenderSystem::checkInstance();
    game->startDevice();

    M3::LightningEffectDef def;
    for (int i = 0; i < M3::LightningEffectDef::kLayers; ++i) {
        def.mSpriteScript[i] = "bonus_lightning_sprites";
        def.mSpriteName[i] = "bonus_lightning_layer" + std::to_string(i);
        def.mWidth[i] = 64.0f;
        def.mColor[i] = KX::Color(1.0f, 1.0f, 1.0f, 1.0f);
    }
    M3::LightningEffect* bolts = new M3::LightningEffect(def);
    bolts->createLayers();
    ASSERT_NE(bolts->getLayer(0).sprite, nullptr) << "the shipped bolt sprites load";
    KX::crtSrand(2);
    bolts->addBolt(KX::Vector2<float>(100.0f, 400.0f), KX::Vector2<float>(900.0f, 400.0f));
    bolts->update(0.02f);

    const KX::CameraState before = rs->getCamera();
    auto grab = [&](bool withBolt) {
        rs->beginFrame();
        if (withBolt) {
            bolts->render(KX::Matrix3::identity());
        }
        rs->endFrame();
        IDirect3DSurface8* surface = nullptr;
        rs->getMainTexture()->getHandle()->GetSurfaceLevel(0, &surface);
        std::vector<uint32_t> screen(1024 * 768);
        EXPECT_TRUE(KXP::readSurfacePixels(surface, 0, 0, 1024, 768, screen.data()));
        surface->Release();
        return screen;
    };
    grab(true); // the first frame makes the device textures
    const std::vector<uint32_t> empty = grab(false);
    const std::vector<uint32_t> lit = grab(true);
    EXPECT_EQ(rs->getCamera().transformFlag, before.transformFlag);
    EXPECT_EQ(rs->getCamera().position, before.position);

    // Each column between the ends has a lit pixel within the bolt's reach
    // of its line; nothing lights up far above it or beyond its ends.
    auto litInColumn = [&](int x, int top, int bottom) {
        for (int y = top; y < bottom; ++y) {
            const size_t i = size_t(y) * 1024 + size_t(x);
            if (brightness(lit[i]) - brightness(empty[i]) > 90) {
                return true;
            }
        }
        return false;
    };
    for (int x : {300, 500, 700}) {
        EXPECT_TRUE(litInColumn(x, 150, 650)) << x;
    }
    EXPECT_FALSE(litInColumn(500, 0, 100));
    EXPECT_FALSE(litInColumn(40, 0, 768));
    EXPECT_FALSE(litInColumn(980, 0, 768));

    delete bolts;
    drawing.close();
}

} // namespace
