#include "game/level/bottle_flight_template.h"

#include "log_system.h"
#include "particles/particle_fx.h"
#include "particles/particle_system.h"

namespace M3 {

namespace {

KX::ParticleFX* loadTemplate(KX::ParticleSystem* particles, const char* name) {
    KX::ParticleFX* effect = particles->getParticleFX(name, false);
    if (!effect) {
        KX::writeLog("WARNING: bottle effect '%s' not found", name);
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
