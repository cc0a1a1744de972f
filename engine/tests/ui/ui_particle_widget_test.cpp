// A particle effect widget built from a layout, drawn under Xvfb.
#include "../particles/effect_files.h"
#include "engine_fixture.h"

#include "particles/particle_emitter.h"
#include "particles/particle_fx.h"
#include "particles/particle_system.h"
#include "ui/ui_manager.h"
#include "ui/ui_particle_fx.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

class UIParticleWidget : public KXTest::EngineFixture {
protected:
    void SetUp() override {
        startEngine(200, 150);
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        addSolidPng("white_png", 4, 4, 0xFFFFFFFF);
        addFile("particles_lua", "Dot = { Image0 = \"white_png\", Size = { 8, 8 } }\n");
        // One long-lived red particle at the effect's position.
        addFile("dot_fx", "<root><ParticleFX><mParticleEmitters sz='1'><e0 class_name='ParticlePointEmitter'>"
                          "<mMaxParticlesCount v='1'/>" +
                              KXTest::flatCurve("mEmitRate", 1000) + KXTest::flatCurve("mInitialLifeTime", 100) +
                              KXTest::flatColour("mParticleColor", 255, 0, 0, 255) +
                              KXTest::flatCurve("mInitialScaleX", 1) + KXTest::flatCurve("mInitialScaleY", 1) +
                              "<mEmitterLifeTime v='-1'/><mLooped v='1'/><mSpriteFileName v='particles_lua'/>"
                              "<mSpriteTableName v='Dot'/></e0></mParticleEmitters></ParticleFX></root>");
        addFile("fx_ui", R"(
            holder = { id = "holder", class = "UIWidget", position = {40, 30}, initialState = "onIdle",
                states = { { id = "onIdle", propertyChanges = { { target = "holder", property = "transparency", value = 1 } } } },
                childs = { { id = "fx", class = "UIParticleFX", filename = "dot_fx", position = {20, 10},
                             states = { { id = "onIdle", propertyChanges = { { target = "fx", property = "transparency", value = 1 } } } } } } }
        )");
        ui = KX::UIManager::checkInstance();
    }

    KX::UIManager* ui = nullptr;
};

TEST_F(UIParticleWidget, TheEffectRunsAtTheWidgetAndFadesWithIt) {
    KX::UIWidget* holder = ui->loadUI("fx_ui", "holder", nullptr, "default");
    auto* fx = static_cast<KX::UIParticleFX*>(holder->findChild("fx"));
    ASSERT_NE(nullptr, fx->mEffect);

    ui->updateWidgets(0.01f);
    frame([&] { ui->render(); });
    frame([&] { ui->render(); });
    EXPECT_EQ(0xFF0000u, pixel(60, 40));
    EXPECT_EQ(0x000000u, pixel(40, 30));
    EXPECT_EQ(KX::Vector2<float>(60, 40), fx->mEffect->mPosition);

    fx->mTransparency = 0.5f;
    frame([&] { ui->render(); });
    EXPECT_TRUE(KXTest::nearColor(pixel(60, 40), 0x800000, 3)) << std::hex << pixel(60, 40);

    // Fully transparent: neither drawn nor advanced.
    fx->mTransparency = 0.0f;
    const float before = fx->mEffect->mParticleEmitters[0]->mEmitterTime;
    ui->updateWidgets(0.05f);
    EXPECT_EQ(before, fx->mEffect->mParticleEmitters[0]->mEmitterTime);
    frame([&] { ui->render(); });
    EXPECT_EQ(0x000000u, pixel(60, 40));

    // Destroying the widget hands the effect back.
    KX::ParticleFX* effect = fx->mEffect;
    ui->destroyWidget(holder);
    const auto& live = KX::ParticleSystem::checkInstance()->activeEffects();
    EXPECT_EQ(live.end(), std::find(live.begin(), live.end(), effect));
}

// The effect a layout names is part of the content: a missing file is
// fatal and names the file.
TEST_F(UIParticleWidget, AMissingEffectFileIsFatal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    addFile("lost_ui", R"(lost = { id = "lost", class = "UIParticleFX", filename = "no_such_fx" })");
    EXPECT_EXIT(
        {
            setenv("GLINTMOOR_FATAL", "cancel", 1);
            ui->loadUI("lost_ui", "lost", nullptr, "default");
            exit(0);
        },
        testing::ExitedWithCode(255), "Failed to open file to load xml_iarchive: no_such_fx");
}

} // namespace
