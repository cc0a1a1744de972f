/*
 * Gives back play time. onThrow launches a flying effect from the bonus's screen centre to
 * mTarget, and updateFlight moves it along an arc by the current state's progress. onEffect plays
 * the action effect at the end point and calls giveBackPlayTime with the amount for the current
 * level.
 */
#include "game/powerups/bonus_time.h"

#include "game/level/match3_game_extension.h"
#include "game/shell/profile_gameplay_params.h"

#include <algorithm>
#include <cmath>

namespace M3 {

BonusTime::BonusTime(const BonusTime& other) : IBonus(other), mTarget(other.mTarget) {
    mAction.copyFrom(other.mAction);
    mFlyingThing.copyFrom(other.mFlyingThing);
}

float BonusTime::timeGiven(int level) {
    // The amount for the clamped level: level 0 gives 0 and level 4 gives 10.
    static const float kTimes[] = {0.0f, 3.0f, 5.0f, 7.0f, 10.0f};
    return kTimes[clampLevel(level)];
}

void BonusTime::init() {
    IBonus::init();
    mAction.take("time_bonus_action_fx");
    mFlyingThing.take("time_bonus_flying_thing_fx");
}

void BonusTime::update(float dt) {
    IBonus::update(dt);
    updateFlight(dt);
}

void BonusTime::updateFlight(float dt) {
    mAction.setPosition(mFlightEnd);
    mAction.update(dt);
    float u = 0.0f;
    if (mCurrent >= 0 && mCurrent < mCount) {
        const StateHelper::State& state = mStates[mCurrent];
        const float q = state.mElapsed / state.mDuration;
        // 0/0 at a zero duration is NaN and counts as the start; any other ratio is clamped to
        // 0..1.
        u = std::isnan(q) ? 0.0f : std::clamp(q, 0.0f, 1.0f);
    }
    const KX::Vector2<float> d = mFlightEnd - mFlightStart;
    KX::Vector2<float> n = d;
    n.normalize();
    // The sideways offset is zero at both ends and reaches kArcHeight at u 0.5. It is applied
    // along the perpendicular (n.y, -n.x) of the flight direction.
    const float side = kArcHeight * std::sin(3.14159265f * u);
    mFlyingThing.setPosition(KX::Vector2<float>(mFlightStart.x + d.x * u + n.y * side,
                                                mFlightStart.y + d.y * u - n.x * side));
    mFlyingThing.update(dt);
}

void BonusTime::render() {
    mAction.draw();
    mFlyingThing.draw();
}

void BonusTime::onThrow() {
    mFlightStart = toScreen(mCentre);
    mFlightEnd = mTarget;
    mFlyingThing.setEmission(true);
    mFlyingThing.setPosition(mFlightStart);
    mFlyingThing.restart();
    playSound("bonus_time_sound");
}

void BonusTime::onEffect() {
    mAction.setEmission(true);
    mAction.restart();
    mFlyingThing.setEmission(false);
    // With start equal to end, the straight part of the flight stays on the end point.
    mFlightStart = mFlightEnd;
    if (!mGame) {
        return;
    }
    const ProfileGameplayParams* params = currentParams();
    // Missing params give level 0, which adds no time.
    mGame->giveBackPlayTime(timeGiven(params ? params->mEntitiesUpgrades.mBonusTime : 0));
}

void BonusTime::stop() {
    reset();
    mAction.setEmission(false);
    mAction.restart();
    mFlyingThing.setEmission(false);
    mFlyingThing.restart();
}

} // namespace M3
