// Cost of 10,000 live particles with a colour curve, two scale curves,
// gravity, spin and linear movement: one update step, and one submission of
// every particle to the render system (GL via Mesa).
#include "bench_engine.h"
#include "file_system.h"
#include "object_factory.h"
#include "particles/particle_box_emitter.h"
#include "particles/particle_fx.h"
#include "particles/particle_gravity_affector.h"
#include "particles/particle_linear_movement_affector.h"
#include "particles/particle_rotate_sprite_affector.h"
#include "particles/particle_system.h"
#include "render_system_dx8.h"
#include "sprite.h"
#include "sprite_manager.h"
#include "test_support.h"
#include "texture_dx8.h"
#include "texture_manager.h"

#include "kx_platform.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

void flat(KX::TimedValueInterval<float>& curve, float a, float b) {
    curve.clearLines();
    curve.mLinesCount = 1;
    curve.addKey(0, 0, a);
    curve.addKey(0, 100, b);
}

// One emitter of the given pool with every behaviour the figure names; the
// effect owns it. The particles live long enough to stay alive throughout.
KX::ParticleBoxEmitter* addEmitter(KX::ParticleFX& effect, int pool) {
    auto* emitter = new KX::ParticleBoxEmitter;
    emitter->mRect = KX::Rect(-200, -150, 200, 150);
    emitter->mMaxParticlesCount = pool;
    emitter->mLooped = true;
    emitter->mEmitterLifeTime = -1.0f;
    flat(emitter->mEmitRate, 1e9f, 1e9f);
    flat(emitter->mInitialLifeTime, 1e6f, 1e6f);
    emitter->mParticleColor.clearLines();
    emitter->mParticleColor.addKey(0, 0, KX::Color::fromBytes(255, 255, 255, 0));
    emitter->mParticleColor.addKey(0, 30, KX::Color::fromBytes(255, 200, 100, 255));
    emitter->mParticleColor.addKey(0, 100, KX::Color::fromBytes(100, 50, 255, 0));
    flat(emitter->mInitialScaleX, 0.5f, 1.5f);
    flat(emitter->mInitialScaleY, 0.5f, 1.0f);
    auto* gravity = new KX::ParticleGravityAffector;
    flat(gravity->mForce, 50.0f, 50.0f);
    auto* spin = new KX::ParticleRotateSpriteAffector;
    flat(spin->mInitialAngleVelocity, 90.0f, 90.0f);
    spin->mInitialRotateCoeffMin = -1.0f;
    spin->mInitialRotateCoeffMax = 1.0f;
    auto* move = new KX::ParticleLinearMovementAffector;
    move->mInitialDirection.mMinVal = KX::Vector2<float>(-1, -1);
    move->mInitialDirection.mMaxVal = KX::Vector2<float>(1, -0.5f);
    flat(move->mInitialVelocity, 40.0f, 40.0f);
    emitter->mParticleAffectors = {gravity, spin, move};
    effect.mParticleEmitters.push_back(emitter);
    return emitter;
}

int liveParticles(const KX::ParticleFX& effect) {
    int live = 0;
    for (const KX::ParticleEmitter* emitter : effect.mParticleEmitters) {
        live += emitter->aliveCount();
    }
    return live;
}

// range(0): emitters; the 10,000 particles are shared out between them. Many
// small emitters show the cost of asking whether the owning effect is dead.
void BM_ParticleUpdate(benchmark::State& state) {
    KX::ObjectFactory factory;
    KX::ParticleSystem system;
    const int emitters = int(state.range(0));
    KX::ParticleFX effect;
    for (int i = 0; i < emitters; ++i) {
        addEmitter(effect, 10000 / emitters);
    }
    effect.onLoaded();
    effect.update(0.01f);
    if (liveParticles(effect) != 10000) {
        state.SkipWithError("the pool did not fill");
        return;
    }
    for (auto _ : state) {
        effect.update(1.0f / 60.0f);
    }
    state.counters["particles"] = double(liveParticles(effect));
}
BENCHMARK(BM_ParticleUpdate)->Arg(1)->Arg(50)->Unit(benchmark::kMicrosecond);

// The submission alone: every live particle placed, coloured and handed to
// the render system's batch. Frame begin, end and presentation are not timed.
void BM_ParticleDrawSubmission(benchmark::State& state) {
    if (!Bench::haveDisplay(state)) {
        return;
    }
    Bench::Engine engine(1024, 768, true);
    KX::RenderSystem* rs = engine.rs;
    {
        KX::TextureManager* textures = KX::TextureManager::checkInstance();
        KX::Texture* texture = textures->createEmptyTexture(16, 16, KX::TF_A8R8G8B8);
        textures->createPendingTextures();

        KX::ParticleFX effect;
        KX::ParticleBoxEmitter* emitter = addEmitter(effect, 10000);
        effect.onLoaded();
        emitter->setSprite(KX::SpriteManager<KX::Sprite>::checkInstance()->createSpriteFromData(texture));
        effect.mPosition = KX::Vector2<float>(512, 384);
        effect.update(0.01f);
        effect.update(0.5f);

        for (auto _ : state) {
            state.PauseTiming();
            rs->beginFrame();
            state.ResumeTiming();
            effect.draw();
            state.PauseTiming();
            rs->endFrame();
            rs->getDevice()->device->Present(nullptr, nullptr, nullptr, nullptr);
            state.ResumeTiming();
        }
        state.counters["particles"] = double(liveParticles(effect));
    }
}
BENCHMARK(BM_ParticleDrawSubmission)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
