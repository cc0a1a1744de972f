/*
 * Switches a temple node between its locked and unlocked idle loops. showState rewinds and stops
 * one loop and plays the other according to mLocked. unlock either jumps the unlock marker to its
 * end at once, or plays it and starts a timer that update counts until it shows the unlocked loop.
 */
#include "game/screens/map_temple.h"

#include "scene/marker.h"
#include "scene/scene_node.h"

namespace M3 {

namespace {

void rewindAndStop(AE::Marker* marker) {
    if (marker) {
        marker->setTime(0.0f);
        marker->stop(false);
    }
}

} // namespace

void MapTemple::showState() {
    if (!mNode) {
        return;
    }
    AE::Marker* idle = mNode->getMarker("idle");
    AE::Marker* lockedIdle = mNode->getMarker("locked_idle");
    if (mLocked) {
        rewindAndStop(idle);
        if (lockedIdle) {
            lockedIdle->play(true);
        }
    } else {
        rewindAndStop(lockedIdle);
        if (idle) {
            idle->play(true);
        }
    }
}

void MapTemple::unlock(bool immediate) {
    if (!mNode) {
        return;
    }
    // Cleared before the marker lookup, so a node without an unlock marker is still unlocked.
    mLocked = false;
    AE::Marker* marker = mNode->getMarker("unlock");
    if (!marker) {
        return;
    }
    if (immediate) {
        marker->setTime(kUnlockDuration);
        showState();
        return;
    }
    mDuration = kUnlockDuration;
    mElapsed = 0.0f;
    marker->play(true);
    mAnimating = true;
}

void MapTemple::update(float dt) {
    if (!mAnimating || !mNode) {
        return;
    }
    mElapsed += dt;
    if (mElapsed >= mDuration) {
        mAnimating = false;
        showState();
    }
}

} // namespace M3
