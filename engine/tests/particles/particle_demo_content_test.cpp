// The demo effects of content/ load and animate: each built effect file is
// read with its sprites and images from the built content folder, run for a
// while and drawn, and must light pixels about its place and change them
// from frame to frame.
#include "engine_fixture.h"
#include "particles/particle_emitter.h"
#include "particles/particle_fx.h"
#include "particles/particle_system.h"
#include "render_system_dx8.h"
#include "test_support.h"
#include "texture_dx8.h"

#include "kx_d3d8.h"
#include "kx_platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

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

    // Lit pixels (any channel above 40) in a rectangle about the point.
    std::set<int> litAround(int cx, int cy, int halfX, int halfY) {
        IDirect3DSurface8* surface = nullptr;
        rs->getMainTexture()->getHandle()->GetSurfaceLevel(0, &surface);
        std::vector<uint32_t> screen(1024 * 768);
        EXPECT_TRUE(KXP::readSurfacePixels(surface, 0, 0, 1024, 768, screen.data()));
        surface->Release();
        std::set<int> lit;
        for (int y = std::max(0, cy - halfY); y < std::min(768, cy + halfY); ++y) {
            for (int x = std::max(0, cx - halfX); x < std::min(1024, cx + halfX); ++x) {
                uint32_t c = screen[size_t(y) * 1024 + size_t(x)];
                if (((c >> 16) & 0xFF) > 40 || ((c >> 8) & 0xFF) > 40 || (c & 0xFF) > 40) {
                    lit.insert(y * 1024 + x);
                }
            }
        }
        return lit;
    }
};

TEST_F(ParticleDemoContent, EveryDemoEffectLoadsDrawsAndAnimates) {
    // Where each effect is placed and the rectangle its particles are looked
    // for in; the trail follows its own path across the middle of the screen.
    struct Demo {
        const char* name;
        int x, y;
        int halfX, halfY;
    } demos[] = {
        {"sparkles_fx", 512, 205, 200, 80}, {"burst_fx", 220, 420, 120, 120}, {"fountain_fx", 512, 700, 150, 200},
        {"trail_fx", 450, 500, 320, 80}};
    KX::ParticleSystem* system = KX::ParticleSystem::checkInstance();
    for (const Demo& d : demos) {
        KX::ParticleFX* effect = system->getParticleFX(d.name, false);
        ASSERT_NE(nullptr, effect) << d.name;
        effect->mPosition = KX::Vector2<float>(float(d.x), float(d.y));
        for (KX::ParticleEmitter* emitter : effect->mParticleEmitters) {
            EXPECT_NE(nullptr, emitter->getSprite()) << d.name;
        }
        frame(); // the sprites' textures reach the device at a frame's end
        for (int i = 0; i < 20; ++i) {
            effect->update(1.0f / 60.0f);
        }
        frame([&] { effect->draw(); });
        std::set<int> first = litAround(d.x, d.y, d.halfX, d.halfY);
        for (int i = 0; i < 10; ++i) {
            effect->update(1.0f / 60.0f);
        }
        frame([&] { effect->draw(); });
        std::set<int> second = litAround(d.x, d.y, d.halfX, d.halfY);
        EXPECT_GT(first.size(), 4u) << d.name;
        EXPECT_GT(second.size(), 4u) << d.name;
        EXPECT_NE(first, second) << d.name << " does not move";
        system->releaseParticleFX(effect);
    }
}

} // namespace
