/*
 * Loads one particle effect named by a layout table's "filename" and drives it with the widget.
 * Updates run only while the widget is not fully transparent. Drawing places the effect at the
 * widget's absolute position and fades every emitter by the widget's colour alpha times its
 * transparency.
 */
#include "ui/ui_particle_fx.h"

#include "fatal_error.h"
#include "lua_script_2.h"
#include "particles/particle_emitter.h"
#include "particles/particle_fx.h"
#include "particles/particle_system.h"

namespace KX {

UIParticleFX::~UIParticleFX() {
    if (mEffect) {
        // Without a particle system there is nothing to hand the effect back to, so it is deleted
        // here.
        if (ParticleSystem* particles = ParticleSystem::instance()) {
            particles->releaseParticleFX(mEffect);
        } else {
            delete mEffect;
        }
    }
}

UIWidget* UIParticleFX::read(LuaScript& script, const std::string& name, UIWidget* parent) {
    std::string fileName;
    if (!script.getString("filename", &fileName)) {
        assertFailed("KX", "Failed to read filename for UIParticleFX", "ui_manager", 398);
        breakpointTrap();
    }
    UIParticleFX* widget = new UIParticleFX(name, parent);
    // A missing effect file is fatal in the particle system and names the file.
    if (ParticleSystem* particles = ParticleSystem::instance()) {
        widget->mEffect = particles->getParticleFX(fileName, true);
    }
    return widget;
}

void UIParticleFX::onUpdate(float dt) {
    if (mEffect && mTransparency > 0.0f) {
        mEffect->update(dt);
    }
}

void UIParticleFX::draw() {
    if (!mEffect || mTransparency <= 0.01f) {
        return;
    }
    // For example, colour alpha 128 with transparency 0.5 gives 128 / 255 * 0.5, about 0.25.
    const float alpha = mColor.a() / 255.0f * mTransparency;
    const Vector2<float> position = getAbsolutePosition();
    mEffect->mPosition = position;
    for (ParticleEmitter* emitter : mEffect->mParticleEmitters) {
        emitter->setAlpha(alpha);
        emitter->draw(position);
    }
}

} // namespace KX
