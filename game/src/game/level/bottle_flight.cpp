/*
 * Moves a spark along an eased arc, then holds it at its end for the repaint time. It drives two
 * private copies of particle effects that the particle system does not advance. launch resets the
 * state and the effects, advance is called every frame until mActive drops to 0, and draw shows
 * both effects. clone gives a new idle spark its own effect copies, which the destructor releases.
 */
#include "game/level/bottle_flight.h"

#include "particles/particle_fx.h"
#include "particles/particle_system.h"

#include <algorithm>
#include <cmath>

namespace M3 {

namespace {

// Restarting before deactivating leaves the effect at its beginning, ready for the next startAt.
void stop(KX::ParticleFX* effect) {
    if (effect) {
        effect->restart();
        effect->mActive = false;
    }
}

void startAt(KX::ParticleFX* effect, const KX::Vector2<float>& position) {
    if (effect) {
        effect->mPosition = position;
        effect->restart();
    }
}

} // namespace

BottleFlight::~BottleFlight() {
    releaseEffect(mFlyingEffect);
    releaseEffect(mRepaintEffect);
}

KX::ParticleFX* BottleFlight::copyEffect(const KX::ParticleFX* effect) {
    KX::ParticleSystem* particles = KX::ParticleSystem::instance();
    // With no particle system or no source effect the copy is null, and the spark runs without
    // that picture.
    if (!effect || !particles) {
        return nullptr;
    }
    KX::ParticleFX* copy = particles->cloneParticleFX(effect);
    if (copy) {
        particles->unregisterActive(copy);
        copy->mActive = false;
    }
    return copy;
}

void BottleFlight::releaseEffect(KX::ParticleFX*& effect) {
    if (!effect) {
        return;
    }
    if (KX::ParticleSystem* particles = KX::ParticleSystem::instance()) {
        particles->releaseParticleFX(effect);
    } else {
        // Taken off the system's list when made: nobody else owns it now.
        delete effect;
    }
    effect = nullptr;
}

BottleFlight* BottleFlight::clone() const {
    BottleFlight* copy = new BottleFlight;
    copy->mFlyingEffect = copyEffect(mFlyingEffect);
    copy->mRepaintEffect = copyEffect(mRepaintEffect);
    copy->mDuration = mDuration;
    return copy;
}

void BottleFlight::launch(const KX::Vector2<float>& start, const KX::Vector2<float>& end, TokenHandle target,
                          int colour) {
    mActive = 1;
    mFlying = 1;
    mElapsed = 0.0f;
    mRepaintElapsed = 0.0f;
    mStart = start;
    mEnd = end;
    mTarget = target;
    mColour = colour;
    startAt(mFlyingEffect, start);
    if (mRepaintEffect) {
        // The repaint effect is placed at the end now but kept stopped until the spark lands.
        mRepaintEffect->mPosition = end;
    }
    stop(mRepaintEffect);
}

KX::Vector2<float> BottleFlight::getPosition() const {
    const KX::Vector2<float> d = mEnd - mStart;
    // Both fractions are clamped, so after kFlightTime the position stays at the end. For example,
    // at 0.2 s of the 0.8 s flight, x has covered a quarter of the way and y 0.0625 of half the
    // height. In the second half, h runs from -1 to 0 and y goes from half the height to all of
    // it.
    const float p = std::min(mElapsed / kFlightTime, 1.0f);
    const float halfTime = kFlightTime / 2.0f;
    KX::Vector2<float> position;
    position.x = mStart.x + p * d.x;
    if (p <= 0.5f) {
        const float u = std::min(mElapsed / halfTime, 1.0f);
        position.y = mStart.y + (d.y / 2.0f) * u * u * u * u;
    } else {
        const float h = std::min((mElapsed - halfTime) / halfTime, 1.0f) - 1.0f;
        position.y = mStart.y + d.y / 2.0f - (d.y / 2.0f) * (h * h * h * h - 1.0f);
    }
    return position;
}

void BottleFlight::advance(float dt) {
    if (mFlying) {
        mElapsed += dt;
        const KX::Vector2<float> position = getPosition();
        if (mFlyingEffect) {
            mFlyingEffect->mPosition = position;
        }
        const KX::Vector2<float> left = mEnd - position;
        // Landing is judged by distance, not time, so a spark whose start lies within
        // kLandingDistance of its end lands on its first advance.
        if (std::sqrt(left.x * left.x + left.y * left.y) < kLandingDistance) {
            mFlying = 0;
            startAt(mRepaintEffect, mEnd);
            stop(mFlyingEffect);
        }
    } else if (mActive) {
        mRepaintElapsed += dt;
        if (mRepaintElapsed >= mDuration) {
            mActive = 0;
        }
    }
    if (mFlyingEffect) {
        mFlyingEffect->update(dt);
    }
    if (mRepaintEffect) {
        mRepaintEffect->update(dt);
    }
}

void BottleFlight::draw() {
    if (mFlyingEffect) {
        mFlyingEffect->draw();
    }
    if (mRepaintEffect) {
        mRepaintEffect->draw();
    }
}

} // namespace M3
