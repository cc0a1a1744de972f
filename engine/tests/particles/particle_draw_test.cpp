// Particles and trails drawn under Xvfb and read back.
#include "effect_files.h"
#include "engine_fixture.h"
#include "image_fixtures.h"
#include "particles/particle_emitter.h"
#include "particles/particle_fx.h"
#include "particles/particle_system.h"
#include "sprite.h"
#include "sprite_manager.h"

#include <gtest/gtest.h>

namespace {

using KXTest::flatColour;
using KXTest::flatCurve;

// Background colour, read back by pixel as 0xRRGGBB, wherever nothing was drawn.
constexpr uint32_t kClear = 0x000000;

class ParticleDrawing : public KXTest::EngineFixture {
protected:
    // Sets up a 200 × 150 screen and a 4 × 4 white image. Two sprite tables are made from that
    // image: Dot of 8 × 8 in a Lua script and Square of 12 × 12 in XML. Drawn squares therefore
    // have known sizes, and their colour comes wholly from the particle.
    void SetUp() override {
        startEngine(200, 150);
        // Returns early when the engine could not be started, so the test reports the skip or
        // failure instead of running on without a device.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        addSolidPng("white_png", 4, 4, 0xFFFFFFFF);
        addFile("particles_lua", "Dot = { Image0 = \"white_png\", Size = { 8, 8 } }\n");
        addFile("particles_sxml", "<root><Square><Image0 v='white_png'/><Size v0='12' v1='12'/></Square></root>");
        system = KX::ParticleSystem::checkInstance();
    }

    // One emitter with one long-lived particle of the given colour.
    std::string dotEffect(const std::string& colour, const std::string& extra,
                          const std::string& sprite = "<mSpriteFileName v='particles_lua'/>"
                                                      "<mSpriteTableName v='Dot'/>") {
        // Builds one point emitter with room for one particle, an emit rate of 1000 a second and a
        // life time of 100, looped with emitter life time -1. One particle appears on the first
        // update and stays for the whole test. colour and extra are spliced in as further XML
        // members.
        return "<root><ParticleFX><mParticleEmitters sz='1'><e0 class_name='ParticlePointEmitter'>"
               "<mMaxParticlesCount v='1'/>" +
               flatCurve("mEmitRate", 1000) + flatCurve("mInitialLifeTime", 100) + colour +
               flatCurve("mInitialScaleX", 1) + flatCurve("mInitialScaleY", 1) +
               "<mEmitterLifeTime v='-1'/><mLooped v='1'/>" + sprite + extra +
               "</e0></mParticleEmitters></ParticleFX></root>";
    }

    KX::ParticleFX* running(const std::string& name, const KX::Vector2<float>& at) {
        KX::ParticleFX* effect = system->getParticleFX(name);
        EXPECT_NE(nullptr, effect);
        effect->mPosition = at;
        // At 1000 a second, a 0.01 s step is enough for the one particle to be emitted before
        // anything is drawn.
        effect->update(0.01f);
        frame(); // the sprite's texture reaches the device
        return effect;
    }

    KX::ParticleSystem* system = nullptr;
};

TEST_F(ParticleDrawing, ParticleIsDrawnCentredOnItsPoint) {
    addFile("dot_fx", dotEffect(flatColour("mParticleColor", 255, 0, 0, 255), "<mPosition x='10' y='0'/>"));
    KX::ParticleFX* effect = running("dot_fx", KX::Vector2<float>(50, 40));
    frame([&] { effect->draw(); });
    // Effect (50, 40) plus emitter (10, 0): an 8 x 8 square about (60, 40).
    EXPECT_EQ(0xFF0000u, pixel(60, 40));
    // (57, 37) is 3 from the centre on each axis, inside the half size of 4. (60, 46) is 6 below
    // the centre, outside it.
    EXPECT_EQ(0xFF0000u, pixel(57, 37));
    EXPECT_EQ(kClear, pixel(50, 40));
    EXPECT_EQ(kClear, pixel(60, 46));
    system->releaseParticleFX(effect);
}

TEST_F(ParticleDrawing, AlphaMultiplierScalesAndClamps) {
    addFile("faint_fx", dotEffect(flatColour("mParticleColor", 255, 0, 0, 200), ""));
    KX::ParticleFX* effect = running("faint_fx", KX::Vector2<float>(100, 75));
    struct Case {
        float alpha;
        uint32_t red;
    } cases[] = {{1.0f, 200}, {0.5f, 100}, {2.0f, 255}};
    // Colour alpha 200 drawn over black leaves red equal to 200 times the multiplier: 200 at 1,
    // 100 at 0.5, and 400 at 2, which is clamped to 255. Each case allows 3 either way.
    for (const Case& c : cases) {
        effect->setAlpha(c.alpha);
        frame([&] { effect->draw(); });
        EXPECT_TRUE(KXTest::nearColor(pixel(100, 75), c.red << 16, 3)) << c.alpha << " " << std::hex << pixel(100, 75);
    }
}

TEST_F(ParticleDrawing, SpritesComeFromXmlDescriptionsToo) {
    addFile("square_fx", dotEffect(flatColour("mParticleColor", 0, 255, 0, 255), "",
                                   "<mSpriteFileName v='particles_sprites'/><mSpriteTableName v='Square'/>"));
    KX::ParticleFX* effect = running("square_fx", KX::Vector2<float>(100, 75));
    frame([&] { effect->draw(); });
    EXPECT_EQ(0x00FF00u, pixel(105, 80)); // 12 x 12: reaches 6 from the centre
    // (108, 75) is 8 from the centre, beyond the 6 that the square reaches.
    EXPECT_EQ(kClear, pixel(108, 75));
}

TEST_F(ParticleDrawing, EmitterWithoutASpriteRunsAndDrawsNothing) {
    addFile("nosprite_fx", dotEffect(flatColour("mParticleColor", 255, 0, 0, 255), "",
                                     "<mSpriteFileName v='particles_lua'/><mSpriteTableName v=''/>"));
    KX::ParticleFX* effect = running("nosprite_fx", KX::Vector2<float>(100, 75));
    // An empty table name gives no sprite. The particle is still emitted and alive, but drawing
    // leaves the screen clear.
    EXPECT_EQ(nullptr, effect->mParticleEmitters[0]->getSprite());
    EXPECT_EQ(1, effect->mParticleEmitters[0]->aliveCount());
    frame([&] { effect->draw(); });
    EXPECT_EQ(kClear, pixel(100, 75));
    system->releaseParticleFX(effect);
}

// Every copy of an effect makes its emitters' sprites anew; deleting the
// copy gives them back, so copies made and let go leave no sprite behind.
TEST_F(ParticleDrawing, DeletedCopiesGiveTheirSpritesBack) {
    addFile("dot_fx", dotEffect(flatColour("mParticleColor", 255, 0, 0, 255), ""));
    KX::ParticleFX* effect = system->getParticleFX("dot_fx");
    ASSERT_NE(nullptr, effect);
    ASSERT_NE(nullptr, effect->mParticleEmitters[0]->getSprite());
    auto* sprites = KX::SpriteManager<KX::Sprite>::checkInstance();
    const size_t before = sprites->getSpriteCount();
    system->setPoolLimit(0); // a released effect is deleted at once
    // Each round clones the effect, which makes a new sprite, then releases the clone, which under
    // the limit above deletes it together with its sprite. Four rounds leave the count where it
    // was.
    for (int i = 0; i < 4; ++i) {
        system->releaseParticleFX(system->cloneParticleFX(effect));
    }
    EXPECT_EQ(before, sprites->getSpriteCount());
    system->releaseParticleFX(effect);
    // Releasing the original under the same limit deletes it too, so its own sprite goes and the
    // count drops by one.
    EXPECT_EQ(before - 1, sprites->getSpriteCount());
    system->setPoolLimit(-1);
}

// A sprite the effect names but the content lacks stops the program with a
// fatal error that names the script and the table.
TEST_F(ParticleDrawing, MissingSpriteScriptOrTableIsFatal) {
    // The threadsafe style runs the death test in a freshly started copy of the test binary, so
    // the fixture's SetUp runs again there before the statement.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        const char* file;
        const char* table;
        const char* message;
    } cases[] = {
        {"particles_lua", "Nowhere", "Failed to open table 'Nowhere' in script 'particles_lua'"},
        {"nowhere_lua", "Dot", "Failed to load script 'nowhere_lua' from package 'default'"},
    };
    for (const auto& c : cases) {
        // Each case gets its own effect name, so it registers and loads its own file.
        const std::string name = std::string("lost_") + c.table + "_fx";
        addFile(name, dotEffect(flatColour("mParticleColor", 255, 0, 0, 255), "",
                                     std::string("<mSpriteFileName v='") + c.file + "'/><mSpriteTableName v='" +
                                         c.table + "'/>"));
        // The child reaches exit(0) only if getParticleFX returns. The expected outcome is exit
        // code 255 with the case's message in the child's error output, matched as a regular
        // expression.
        EXPECT_EXIT(
            {
                setenv("GLINTMOOR_FATAL", "cancel", 1);
                system->getParticleFX(name);
                exit(0);
            },
            ::testing::ExitedWithCode(255), c.message)
            << c.file << " " << c.table;
    }
}

TEST_F(ParticleDrawing, TrailDrawsATexturedStripBehindTheParticle) {
    addFile("trail_fx", dotEffect(flatColour("mParticleColor", 255, 255, 255, 255),
                                  "<mUseTails v='1'/><mHeadSize v='6'/><mHeadSizeTex v='1'/>"
                                  "<mMaxSegments v='40'/><mFadeSpeed v='0'/><mMinDistSegments v='2'/>"));
    KX::ParticleFX* effect = running("trail_fx", KX::Vector2<float>(20, 75));
    KX::ParticleEmitter* emitter = effect->mParticleEmitters[0];
    EXPECT_EQ(4.0f, emitter->tailSettings().textureHeight);
    for (float x = 20; x <= 160; x += 5) {
        // The effect moves 5 right each 0.02 s step from x 20 to 160. It stays level at y 75 up to
        // x 100, then y grows by a quarter of each step in x, so at x 140 the path is at 75 + 40 ·
        // 0.25 = 85.
        effect->mPosition = KX::Vector2<float>(x, 75 + (x > 100 ? (x - 100) * 0.25f : 0.0f));
        effect->update(0.02f);
    }
    frame([&] { effect->draw(); });
    // A strip about 8 wide along the path, nothing off it, and no sprite
    // square at the particle itself.
    for (int x : {40, 70, 95}) {
        EXPECT_EQ(0xFFFFFFu, pixel(x, 75)) << x;
        EXPECT_EQ(0xFFFFFFu, pixel(x, 77)) << x;
        // 2 below the path is on an 8-wide strip, while 7 below and 7 above are off it.
        EXPECT_EQ(kClear, pixel(x, 82)) << x;
        EXPECT_EQ(kClear, pixel(x, 68)) << x;
    }
    EXPECT_EQ(0xFFFFFFu, pixel(140, 85));
    EXPECT_EQ(kClear, pixel(140, 75));
    // x 10 lies before the path's start at 20, so no strip reaches it.
    EXPECT_EQ(kClear, pixel(10, 75));
}

TEST_F(ParticleDrawing, TrailHeadTakesTheLastTextureColumnsAndTheBodyTheRest) {
    // Left half red (the body's texture), right half blue (the head's columns).
    std::vector<uint8_t> texels;
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 8; ++x) {
            // RGBA bytes per texel: columns 0 to 3 red, 4 to 7 blue, alpha 255.
            texels.insert(texels.end(), {uint8_t(x < 4 ? 255 : 0), 0, uint8_t(x < 4 ? 0 : 255), 255});
        }
    }
    addFile("halves_png", KXTest::encodePng(8, 4, 4, texels));
    addFile("trails_lua", "Ribbon = { Image0 = \"halves_png\" }\n");
    // mHeadSizeTex 4 gives the head the last 4 texture columns, the blue ones, and leaves the
    // first 4, the red ones, to the body.
    addFile("ribbon_fx", dotEffect(flatColour("mParticleColor", 255, 255, 255, 255),
                                   "<mUseTails v='1'/><mHeadSize v='10'/><mHeadSizeTex v='4'/>"
                                   "<mMaxSegments v='40'/><mFadeSpeed v='0'/><mMinDistSegments v='2'/>",
                                   "<mSpriteFileName v='trails_lua'/><mSpriteTableName v='Ribbon'/>"));
    KX::ParticleFX* effect = running("ribbon_fx", KX::Vector2<float>(20, 75));
    for (float x = 20; x <= 150; x += 5) {
        effect->mPosition = KX::Vector2<float>(x, 75);
        effect->update(0.02f);
    }
    frame([&] { effect->draw(); });
    // The head is centred on the particle at x 150.
    EXPECT_TRUE(KXTest::nearColor(pixel(150, 75), 0x0000FF, 40)) << std::hex << pixel(150, 75);
    // Points 50 and 100 to the left of the head lie on the body. Each check allows 40 either way.
    EXPECT_TRUE(KXTest::nearColor(pixel(100, 75), 0xFF0000, 40)) << std::hex << pixel(100, 75);
    EXPECT_TRUE(KXTest::nearColor(pixel(50, 75), 0xFF0000, 40)) << std::hex << pixel(50, 75);
}

} // namespace
