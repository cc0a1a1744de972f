/*
 * Checks that a PropertyChange moves its property toward the target by a fraction f = dt / (time
 * left after this step) of the remaining distance. The target is reached on the step that uses up
 * the duration, and the change becomes inactive on the next update. A zero duration jumps to the
 * target, apply() sets it at once, and start() takes the property's current value as the new
 * origin. A UIState starts or applies each change it holds.
 */
#include "ui/ui_state.h"
#include "ui/ui_widget.h"

#include <gtest/gtest.h>

namespace {

using KX::Color;
using KX::UIState;
using KX::Vector2;

TEST(UIStateChange, TransparencyFollowsTheRemainingTimeAndLandsAFrameEarly) {
    KX::UIWidget widget("w", nullptr);
    UIState::PropertyChange<float> change(&widget, &widget.mTransparency, 0.0f, 0.5f);
    change.start();
    const float expected[] = {0.75f, 0.5f, 0.25f, 0.0f};
    for (float value : expected) {
        change.update(0.1f);
        EXPECT_NEAR(value, widget.mTransparency, 1e-5f);
        EXPECT_TRUE(change.mActive);
    }
    change.update(0.1f);
    EXPECT_FALSE(change.mActive);
    EXPECT_EQ(0.0f, widget.mTransparency);
    // Inactive changes no longer move the property.
    widget.mTransparency = 0.6f;
    change.update(0.1f);
    EXPECT_EQ(0.6f, widget.mTransparency);
}

TEST(UIStateChange, ZeroDurationJumpsAndApplyIsInstant) {
    Vector2<float> offset(10.0f, -4.0f);
    // Never started and given a null widget, a zero-duration change still writes its target on the
    // first update.
    UIState::PropertyChange<Vector2<float>> jump(nullptr, &offset, Vector2<float>(2.0f, 3.0f), 0.0f);
    jump.update(0.016f);
    EXPECT_EQ(Vector2<float>(2.0f, 3.0f), offset);
    EXPECT_FALSE(jump.mActive);

    float value = 1.0f;
    UIState::PropertyChange<float> slow(nullptr, &value, 0.0f, 10.0f);
    slow.apply();
    EXPECT_EQ(0.0f, value);
    EXPECT_FALSE(slow.mActive);
    // A restart moves from wherever the property is now.
    value = 0.5f;
    slow.start();
    slow.update(2.5f);  // f = 2.5 / 7.5
    EXPECT_NEAR(1.0f / 3.0f, value, 1e-6f);
}

TEST(UIStateChange, ColourChannelsMoveByTheirByteDifference) {
    Color color = Color::fromBytes(200, 200, 200, 255);
    // Half of the remaining distance in one step: f = 0.5, F = 127.
    UIState::PropertyChange<Color> change(nullptr, &color, Color::fromBytes(100, 100, 100, 255), 0.3f);
    change.start();
    change.update(0.1f);  // f = 0.1 / 0.2
    EXPECT_EQ(Color::fromBytes(150, 150, 150, 255), color);

    // Rising channels and a whole step (F = 255) reach the target exactly.
    Color low = Color::fromBytes(0, 10, 250, 0);
    // With duration 0.2, one step of 0.1 leaves f = 0.1 / 0.1 = 1, so every channel lands on its
    // target whichever way it moves.
    UIState::PropertyChange<Color> rise(nullptr, &low, Color::fromBytes(255, 11, 3, 128), 0.2f);
    rise.start();
    rise.update(0.1f);
    EXPECT_EQ(Color::fromBytes(255, 11, 3, 128), low);
}

TEST(UIStateChange, AStateStartsAndAppliesAllItsChanges) {
    KX::UIWidget widget("w", nullptr);
    UIState state("onIdle");
    state.addChange(new UIState::PropertyChange<float>(&widget, &widget.mTransparency, 0.0f, 1.0f));
    state.addChange(new UIState::PropertyChange<Vector2<float>>(&widget, &widget.mOffset, Vector2<float>(8, 8), 1.0f));
    state.apply();
    EXPECT_EQ(0.0f, widget.mTransparency);
    EXPECT_EQ(Vector2<float>(8, 8), widget.mOffset);
    widget.mTransparency = 1.0f;
    state.start();
    state.update(0.25f);  // f = 0.25 / 0.75
    EXPECT_NEAR(2.0f / 3.0f, widget.mTransparency, 1e-6f);
}

} // namespace
