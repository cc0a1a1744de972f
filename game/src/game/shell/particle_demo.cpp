/*
 * Takes four named particle effects from the particle system when constructed and places each at
 * fixed virtual-screen coordinates. It draws them on request and hands them back to the system
 * when destroyed; effects it cannot get are left out.
 */
#include "game/shell/particle_demo.h"

#include "particles/particle_emitter.h"
#include "particles/particle_fx.h"
#include "particles/particle_system.h"

namespace M3 {

ParticleDemo::ParticleDemo() {
    struct Placement {
        const char* name;
        float x;
        float y;
    };
    const Placement demo[] = {
        {"sparkles_fx", 512.0f, 205.0f},
        {"burst_fx", 880.0f, 250.0f},
        {"fountain_fx", 900.0f, 590.0f},
        {"trail_fx", 450.0f, 500.0f},
    };
    KX::ParticleSystem* particles = KX::ParticleSystem::checkInstance();
    for (const Placement& p : demo) {
        // A null result drops that effect, so mEffects may hold fewer than four.
        if (KX::ParticleFX* effect = particles->getParticleFX(p.name, false)) {
            effect->mPosition = KX::Vector2<float>(p.x, p.y);
            mEffects.push_back(effect);
        }
    }
}

ParticleDemo::~ParticleDemo() {
    // If the particle system is already gone, the effects are not handed back.
    if (KX::ParticleSystem* particles = KX::ParticleSystem::instance()) {
        for (KX::ParticleFX* effect : mEffects) {
            particles->releaseParticleFX(effect);
        }
    }
}

void ParticleDemo::draw() {
    for (KX::ParticleFX* effect : mEffects) {
        effect->draw();
    }
}

// Counts emitters that have a sprite: an effect with three emitters, two of them with sprites,
// adds 2.
size_t ParticleDemo::getSpriteCount() const {
    size_t count = 0;
    for (const KX::ParticleFX* effect : mEffects) {
        for (const KX::ParticleEmitter* emitter : effect->mParticleEmitters) {
            count += emitter->getSprite() ? 1 : 0;
        }
    }
    return count;
}

} // namespace M3
