/*
 * Particle effects for totems. The base class holds a key, a particle effect, a position and the
 * elapsed time; clones copy these from a prototype, and reset rewinds a copy for reuse. A burst
 * only follows its position and ages. A flying thing works out its position on each update from
 * start, end, side and wave length, stops emitting after landing and then fades out.
 */
#include "game/powerups/totem_fx.h"

#include "math_helpers.h"
#include "particles/particle_fx.h"

namespace M3 {

namespace {

float clampUnit(float value) {
    // The negated test sends negatives and not-a-number to 0.
    if (!(value > 0.0f)) {
        return 0.0f;
    }
    return value < 1.0f ? value : 1.0f;
}

} // namespace

ITotemFX::ITotemFX(int key, const char* effectName) : mKey(key) { mEffect.take(effectName); }

ITotemFX::ITotemFX(const ITotemFX* source) : mKey(source->mKey), mPosition(source->mPosition) {
    mEffect.copyFrom(source->mEffect);
}

void ITotemFX::render() { mEffect.draw(); }

void ITotemFX::reset() {
    mEffect.restart();
    mEffect.setEmission(true);
    mPosition = KX::Vector2<float>();
    mElapsed = 0.0f;
}

void ITotemFX::advanceEffect(float dt) {
    mEffect.setPosition(mPosition);
    mEffect.update(dt);
}

TotemBasicFX::TotemBasicFX(const TotemBasicFX* source) : ITotemFX(source) {}

ITotemFX* TotemBasicFX::clone() const { return new TotemBasicFX(this); }

void TotemBasicFX::update(float dt) {
    advanceEffect(dt);
    mElapsed += dt;
}

TotemFlyingThingFX::TotemFlyingThingFX(const TotemFlyingThingFX* source) : ITotemFX(source) {
    mFlightDuration = source->mFlightDuration;
}

ITotemFX* TotemFlyingThingFX::clone() const { return new TotemFlyingThingFX(this); }

void TotemFlyingThingFX::reset() {
    ITotemFX::reset();
    mEnd = KX::Vector2<float>();
    if (KX::ParticleFX* effect = mEffect.get()) {
        effect->setAlpha(1.0f);
    }
}

void TotemFlyingThingFX::launch(const KX::Vector2<float>& start, const KX::Vector2<float>& end, bool side,
                                float waveLength, float flightDuration) {
    mStart = start;
    mPosition = start;
    mEnd = end;
    mSide = side;
    mWaveLength = waveLength;
    mFlightDuration = flightDuration;
}

void TotemFlyingThingFX::update(float dt) {
    // t is read before mElapsed grows, so the first update after reset draws the start point.
    const float t = mElapsed;
    const KX::Vector2<float> d(mEnd.x - mStart.x, mEnd.y - mStart.y);
    KX::Vector2<float> n = d;
    n.normalize();
    // s is one of the two unit normals to the path, chosen by mSide.
    const KX::Vector2<float> s = mSide ? KX::Vector2<float>(-n.y, n.x) : KX::Vector2<float>(n.y, -n.x);
    // A zero flight gives 0/0 (not a number, read as 0) at the first update
    // and lands at the next.
    const float k = clampUnit(t / mFlightDuration);
    // The bend is sin(k*pi) times the wave length: 0 at the start and the end, full at mid-flight.
    // Flying from (0,0) to (100,0) with side false, s is (0,-1), so k = 0.5 and a wave length of
    // 256 put it at (50,-256).
    const float w = KX::sinf(k * 3.1415927f) * mWaveLength;
    mPosition = KX::Vector2<float>(mStart.x + d.x * k + s.x * w, mStart.y + d.y * k + s.y * w);
    if (KX::ParticleFX* effect = mEffect.get()) {
        if (t > mFlightDuration) {
            effect->setEmitCoef(0.0f);
        }
        // Alpha falls linearly to 0 over the fade. With a 0.3 s flight and a 2 s fade it is 0.5 at
        // t = 1.3, and isFinished turns true past 2.3.
        const float f = clampUnit((t - mFlightDuration) / mFadeDuration);
        effect->setAlpha(1.0f - f);
    }
    advanceEffect(dt);
    mElapsed += dt;
}

ITotemFX* startTotemFX(RecycleCache<ITotemFX>& pool, int key) {
    ITotemFX* effect = pool.acquire([key](const ITotemFX* candidate) { return candidate->getKey() == key; });
    if (effect) {
        pool.mInUse.push_back(effect);
        effect->reset();
    }
    return effect;
}

} // namespace M3
