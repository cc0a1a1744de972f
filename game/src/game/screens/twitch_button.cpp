/*
 * While idle the wait clock counts up; once it reaches mDelay, each frame advances a twitch and
 * rotates the parent's scene, and when the twitch ends both clocks return to zero so the wait
 * starts again.
 */
#include "game/screens/twitch_button.h"

#include "game/widgets/widget_component_helpers.h"
#include "lua_script_2.h"
#include "scene/scene_node.h"

#include <cmath>

namespace M3 {

void TwitchButton::load(KX::LuaScript& script) {
    script.getFloat("delay", &mDelay);
    script.getFloat("angle", &mAngle);
    script.getInt("twitchCount", &mTwitchCount);
    script.getFloat("twitchDuration", &mTwitchDuration);
}

void TwitchButton::update(float dt) {
    if (!mTwitching) {
        mWaitClock += dt;
    }
    if (mWaitClock >= mDelay) {
        mTwitching = true;
        twitch(dt);
    }
}

void TwitchButton::twitch(float dt) {
    mTwitchClock += dt;
    const float a = mTwitchClock / mTwitchDuration;
    if (AE::ISceneNode* scene = sceneOfParent(mWidget)) {
        // The angle is sin(count·π·a)·mAngle, giving mTwitchCount half waves over the duration;
        // with the defaults that is four half waves in 0.5 seconds, up to 5 either way.
        scene->setRotation(std::sin(float(mTwitchCount) * 3.14159265f * a) * mAngle);
    }
    if (a >= 1.0f) {
        mTwitching = false;
        mTwitchClock = 0.0f;
        mWaitClock = 0.0f;
    }
}

} // namespace M3
