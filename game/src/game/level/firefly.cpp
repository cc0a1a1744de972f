#include "game/level/firefly.h"

#include "game/core/board_scene_loader.h"
#include "game/level/firefly_level_mode.h"
#include "scene/marker.h"
#include "scene/scene_node.h"

#include <cmath>

namespace M3 {

namespace {

float length(const KX::Vector2<float>& v) { return std::sqrt(v.x * v.x + v.y * v.y); }

} // namespace

Firefly::Firefly(FireflyLevelMode* mode) : mMode(mode) {
    mScene = loadBoardScene("firefly_xml");
    addState(Alive, 0, 0.0f);
    addState(Dying, 1, kDyingTime);
    addState(Dead, 0, 0.0f);
    setState(Alive);
}

Firefly::~Firefly() { delete mScene; }

void Firefly::onStateChanged(int32_t previous, int32_t next) {
    (void)previous;
    (void)next;
}

GameFieldToken* Firefly::targetToken() const { return mTarget && mMode ? mMode->resolve(mTarget) : nullptr; }

void Firefly::playMarker(const char* name) {
    if (!mScene) {
        return;
    }
    if (AE::Marker* marker = mScene->getMarker(name)) {
        marker->play(true);
    }
}

void Firefly::rewindMarkers() {
    if (mScene) {
        mScene->stopMarkers(true, true);
    }
}

void Firefly::park() {
    mPosition = parkingPosition();
    mTarget = 0;
    mMoving = 0;
}

void Firefly::flyToNewTarget() {
    if (!mMode || !mMode->pickTarget(this)) {
        return;
    }
    GameFieldToken* token = targetToken();
    if (!token) {
        return;
    }
    mMoving = 1;
    mHopStart = mPosition;
    playMarker("fly");
    mSpeed = length(token->mPosition - mPosition) / kHopTime;
}

void Firefly::update(float dt) {
    StateHelper::update(dt);
    if (getCurrent() != Alive) {
        if (mScene) {
            mScene->update(dt);
        }
        return;
    }
    if (mTarget && !targetToken()) {
        // Its token left the board without being destroyed: it looks for
        // another one instead of dying, and waits as a spare if none is free.
        mTarget = 0;
        mMoving = 0;
        flyToNewTarget();
        if (!mTarget) {
            park();
        }
    }
    if (!mTarget) {
        return;
    }
    if (mScene) {
        mScene->update(dt);
    }
    if (!mMoving) {
        mRestTime += dt;
        if (mRestTime >= mDelay) {
            flyToNewTarget();
            mRestTime = 0.0f;
        }
    }
    GameFieldToken* token = targetToken();
    if (!token) {
        return;
    }
    const KX::Vector2<float> target = token->mPosition;
    if (length(mScenePosition - target) < 1.1920929e-7f) {
        mPosition = target;
        rewindMarkers();
    } else if (mMoving) {
        hopStep(dt, target);
    } else {
        mPosition = target;
    }
    placeScene();
}

void Firefly::hopStep(float dt, const KX::Vector2<float>& target) {
    const KX::Vector2<float> toTarget = target - mPosition;
    const float remaining = length(toTarget);
    if (remaining <= dt * mSpeed) {
        mPosition = target;
        mMoving = 0;
        mScale = 1.0f;
        return;
    }
    mPosition += toTarget * (mSpeed * dt / remaining);
    // The firefly swells in the middle of its hop. The token it flies to may
    // fall away meanwhile, so the hop can grow longer than it started; the
    // swelling then stays within its bounds instead of taking the root of a
    // negative number.
    const float total = length(target - mHopStart);
    if (total <= 1.1920929e-7f) {
        mScale = 1.0f;
        return;
    }
    const float e = length(target - mPosition) / total - 1.0f;
    const float bulge = std::sqrt(std::fmax(0.0f, 1.0f - e * e));
    mScale = e < 0.5f ? 1.0f + 0.25f * bulge : 1.0f + 0.25f * (bulge - 1.0f);
}

void Firefly::placeScene() {
    mScenePosition = mMatrix.transformPoint(mPosition);
    if (!mScene) {
        return;
    }
    mScene->setPosition(mScenePosition);
    mScene->setScaleX(mScale);
    mScene->setScaleY(mScale);
}

void Firefly::draw() {
    if (mScene && mTarget) {
        AE::renderScene(mScene);
    }
}

} // namespace M3
