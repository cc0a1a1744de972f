// The demo effects of content/ load and animate: each built effect file is
// read with its sprites and images from the built content folder, run for a
// while and drawn, and must light pixels about its place and change them
// from frame to frame.
#include "engine_fixture.h"
#include "particles/particle_emitter.h"
#include "particles/particle_fx.h"
#include "particles/particle_system.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <set>

namespace {

class ParticleDemoContent : public KXTest::EngineFixture {
protected:
    void SetUp() override {
        startEngine(1024, 768);
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        const std::string media = KXTest::builtContentDirectory();
        for (const char* file : {"particles/sparkles_fx.xml", "particles/burst_fx.xml", "particles/trail_fx.xml",
                                 "particles/fountain_fx.xml", "particles/particles.lua",
                                 "particles/trail_path.lua", "textures/particle_glow.png",
                                 "textures/particle_star.png", "textures/particle_trail.png"}) {
            std::string bytes = KXTest::readFile(media + file);
            ASSERT_FALSE(bytes.empty()) << file << ": run make content first";
            std::string name = std::filesystem::path(file).stem().string();
            std::string ext = std::filesystem::path(file).extension().string().substr(1);
            addFile(name.find("_fx") != std::string::npos ? name : name + "_" + ext, bytes);
        }
    }

    // Lit pixels (any channel above 40) in a square about the point.
    std::set<int> litAround(int cx, int cy, int half) {
        std::set<int> lit;
        for (int y = cy - half; y <= cy + half; y += 4) {
            for (int x = cx - half; x <= cx + half; x += 4) {
                uint32_t c = pixel(x, y);
                if (((c >> 16) & 0xFF) > 40 || ((c >> 8) & 0xFF) > 40 || (c & 0xFF) > 40) {
                    lit.insert(y * 1024 + x);
                }
            }
        }
        return lit;
    }
};

TEST_F(ParticleDemoContent, EveryDemoEffectLoadsDrawsAndAnimates) {
    struct Demo {
        const char* name;
        int x, y;
        int half; // the square its particles are looked for in
    } demos[] = {
        {"sparkles_fx", 512, 140, 120}, {"burst_fx", 220, 420, 100}, {"fountain_fx", 512, 640, 120},
        {"trail_fx", 820, 420, 160}};
    KX::ParticleSystem* system = KX::ParticleSystem::checkInstance();
    for (const Demo& d : demos) {
        KX::ParticleFX* effect = system->getParticleFX(d.name, false);
        ASSERT_NE(nullptr, effect) << d.name;
        effect->mPosition = KX::Vector2<float>(float(d.x), d.name == std::string("fountain_fx") ? 700.0f : float(d.y));
        for (KX::ParticleEmitter* emitter : effect->mParticleEmitters) {
            EXPECT_NE(nullptr, emitter->getSprite()) << d.name;
        }
        frame(); // the sprites' textures reach the device at a frame's end
        for (int i = 0; i < 20; ++i) {
            effect->update(1.0f / 60.0f);
        }
        frame([&] { effect->draw(); });
        std::set<int> first = litAround(d.x, d.y, d.half);
        for (int i = 0; i < 10; ++i) {
            effect->update(1.0f / 60.0f);
        }
        frame([&] { effect->draw(); });
        std::set<int> second = litAround(d.x, d.y, d.half);
        EXPECT_GT(first.size(), 4u) << d.name;
        EXPECT_GT(second.size(), 4u) << d.name;
        EXPECT_NE(first, second) << d.name << " does not move";
        system->releaseParticleFX(effect);
    }
}

} // namespace
