#include "game/level/bottle_flight_template.h"

#include "particles/particle_fx.h"
#include "particles/particle_system.h"

namespace M3 {

namespace {

KX::ParticleFX* loadTemplate(KX::ParticleSystem* particles, const char* name) {
    // A missing effect file is fatal in the particle system and names the file.
    KX::ParticleFX* effect = particles->getParticleFX(name, true);
    if (!effect) {
        return nullptr;
    }
    // The template only seeds copies; nothing must advance or show it.
    particles->unregisterActive(effect);
    effect->mActive = false;
    return effect;
}

} // namespace

BottleFlightTemplate::BottleFlightTemplate() {
    KX::ParticleSystem* particles = KX::ParticleSystem::instance();
    if (!particles) {
        return;
    }
    mFlyingEffect = loadTemplate(particles, kFlyingEffect);
    mRepaintEffect = loadTemplate(particles, kRepaintEffect);
}

} // namespace M3
