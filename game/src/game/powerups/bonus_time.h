// The time bonus: something flies on an arc from its cell to the level timer
// and, when it arrives, gives back a few seconds of play time.
#pragma once

#include "game/powerups/bonus.h"
#include "game/powerups/bonus_effect.h"

namespace M3 {

class BonusTime : public IBonus {
public:
    static constexpr float kArcHeight = 256.0f;

    explicit BonusTime(Match3GameExtension* game) : IBonus(game) {}
    BonusTime(const BonusTime& other);

    // Seconds given back, by upgrade level 0..4.
    static float timeGiven(int level);

    void init() override;
    void update(float dt) override;
    void render() override;
    const char* getName() const override { return "BonusTime"; }
    IBonus* clone() const override { return new BonusTime(*this); }
    void stop() override;
    float getPreparationDuration() const override { return 0.0f; }
    float getThrowDuration() const override { return 0.5f; }
    float getEffectDuration() const override { return 2.0f; }
    void collectTargets(int) override {}
    void onPreparation() override {}
    void onThrow() override;
    void onEffect() override;

    void updateFlight(float dt);

    BonusEffect mAction;
    BonusEffect mFlyingThing;
    KX::Vector2<float> mFlightStart;
    KX::Vector2<float> mFlightEnd;
    // The level timer on screen.
    KX::Vector2<float> mTarget = KX::Vector2<float>(756.0f, 102.0f);
};

} // namespace M3
