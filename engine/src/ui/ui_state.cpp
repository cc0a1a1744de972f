/*
 * Timed approaches of widget properties to their targets, grouped by state. Each change moves its
 * property by the share of the remaining distance that this step's time is of the remaining time.
 * It snaps to the target once the time runs out. The state owns its changes and forwards update,
 * start and apply to each one.
 */
#include "ui/ui_state.h"

#include <algorithm>

namespace KX {

namespace {

// Below this the remaining time counts as none (2^-23).
constexpr float kArrival = 1.1920929e-7f;

void moveBy(float& value, const float& target, float f) { value = value + f * (target - value); }

void moveBy(Vector2<float>& value, const Vector2<float>& target, float f) {
    value.x = value.x + f * (target.x - value.x);
    value.y = value.y + f * (target.y - value.y);
}

// Channels move by their byte difference scaled by (F + 1) / 256, F being
// the fraction as a colour byte, so a whole step (F = 255) lands exactly.
void moveBy(Color& value, const Color& target, float f) {
    // E.g. f = 1 gives weight 256 and an exact landing. With weight 1, a difference of 100 moves
    // by 100 * 1 / 256 = 0 under integer division.
    const int weight = int(Color(f).a()) + 1;
    auto channel = [weight](int current, int wanted) { return current + (wanted - current) * weight / 256; };
    value = Color::fromBytes(uint8_t(channel(value.r(), target.r())), uint8_t(channel(value.g(), target.g())),
                             uint8_t(channel(value.b(), target.b())), uint8_t(channel(value.a(), target.a())));
}

} // namespace

template <class T>
void UIState::PropertyChange<T>::update(float dt) {
    if (!mActive) {
        return;
    }
    mElapsed += dt;
    float remaining = mDuration - mElapsed;
    if (remaining <= 0.0f) {
        remaining = 0.0f;
    }
    if (remaining < kArrival) {
        *mProperty = mTargetValue;
        mActive = false;
        return;
    }
    // E.g. going from 0 to 1 over a duration of 1 in steps of 0.25, f is 1/3, then 1/2, then 1.
    // The value is 1/3, then 2/3, and reaches 1 at elapsed 0.75.
    float f = std::min(dt, remaining) / remaining;
    f = std::clamp(f, 0.0f, 1.0f);
    moveBy(*mProperty, mTargetValue, f);
}

// update is defined only here, so only these three types have a PropertyChange that links.
template class UIState::PropertyChange<float>;
template class UIState::PropertyChange<Vector2<float>>;
template class UIState::PropertyChange<Color>;

UIState::~UIState() {
    for (IPropertyChange* change : mChanges) {
        delete change;
    }
}

void UIState::update(float dt) {
    for (IPropertyChange* change : mChanges) {
        change->update(dt);
    }
}

void UIState::start() {
    for (IPropertyChange* change : mChanges) {
        change->start();
    }
}

void UIState::apply() {
    for (IPropertyChange* change : mChanges) {
        change->apply();
    }
}

} // namespace KX
