// What a totem shows on the level besides the totem bar: a pooled particle
// effect, either a burst at a point or a "flying thing" that travels from
// the totem bar to its target along a bent path and fades out after landing.
// Effects are cloned from per-level prototypes and picked out of the pool by
// their integer key.
#pragma once

#include "game/core/recycle_cache.h"
#include "game/powerups/bonus_effect.h"
#include "vector2.h"

namespace M3 {

class ITotemFX {
public:
    ITotemFX(int key, const char* effectName);
    virtual ~ITotemFX() = default;
    ITotemFX(const ITotemFX&) = delete;
    ITotemFX& operator=(const ITotemFX&) = delete;

    virtual ITotemFX* clone() const = 0;
    virtual void update(float dt) = 0;
    virtual void render();
    virtual void reset();
    virtual bool isFinished() const = 0;

    int getKey() const { return mKey; }
    bool hasEffect() const { return mEffect.exists(); }

    int mKey = 0;
    // Empty when the effect file failed to load: the object is still pooled
    // and timed, it just shows nothing.
    BonusEffect mEffect;
    KX::Vector2<float> mPosition;
    float mElapsed = 0.0f;

protected:
    // A copy of the source's key and particle effect, elapsed 0.
    explicit ITotemFX(const ITotemFX* source);
    void advanceEffect(float dt);
};

class TotemBasicFX : public ITotemFX {
public:
    // A burst is taken back this long after its start, whatever the
    // particle effect's own length.
    static constexpr float kLifetime = 4.0f;

    TotemBasicFX(int key, const char* effectName) : ITotemFX(key, effectName) {}

    ITotemFX* clone() const override;
    void update(float dt) override;
    bool isFinished() const override { return mElapsed > kLifetime; }

private:
    explicit TotemBasicFX(const TotemBasicFX* source);
};

class TotemFlyingThingFX : public ITotemFX {
public:
    static constexpr float kFadeDuration = 2.0f;

    TotemFlyingThingFX(int key, const char* effectName) : ITotemFX(key, effectName) {}

    ITotemFX* clone() const override;
    void update(float dt) override;
    void reset() override;
    bool isFinished() const override { return mElapsed > mFlightDuration + mFadeDuration; }

    // Everything a throw sets after reset: the path and its timing.
    void launch(const KX::Vector2<float>& start, const KX::Vector2<float>& end, bool side, float waveLength,
                float flightDuration);

    KX::Vector2<float> mEnd;
    KX::Vector2<float> mStart;
    bool mSide = false;
    float mWaveLength = 0.0f;
    float mFlightDuration = 0.0f;
    float mFadeDuration = kFadeDuration;

private:
    explicit TotemFlyingThingFX(const TotemFlyingThingFX* source);
};

// The rule every totem follows: an effect of the key is taken from the
// pool, put in use and reset; null (nothing shown) when the key has no
// prototype. The caller then places it.
ITotemFX* startTotemFX(RecycleCache<ITotemFX>& pool, int key);

} // namespace M3
