/*
 * Owns an icon scene loaded by name and keeps it on the "playerIcon" child of a level node in the
 * map scene. moveToLevel sets the target level and either places the icon there at once or starts
 * a hop. update then advances the hop or follows the target anchor, and scales the icon up in
 * portrait. The hop runs along two curved halves through an apex above the higher end.
 */
#include "game/screens/map_player_icon.h"

#include "scene/scene_loader.h"
#include "scene/scene_node.h"

#include <algorithm>
#include <cmath>

namespace M3 {

namespace {

float length(KX::Vector2<float> v) { return std::sqrt(v.x * v.x + v.y * v.y); }

KX::Vector2<float> normalised(KX::Vector2<float> v) {
    const float l = length(v);
    // A zero vector stays zero, so equal start and end points do not divide by zero.
    return l > 0.0f ? KX::Vector2<float>(v.x / l, v.y / l) : KX::Vector2<float>(0.0f, 0.0f);
}

} // namespace

MapPlayerIcon::MapPlayerIcon(AE::ISceneNode* mapScene, const std::string& sceneName) : mMapScene(mapScene) {
    mIconScene = AE::loadScene(sceneName);
    if (mIconScene) {
        mIconScene->play(true);
    }
}

// Only the icon scene is owned here; the map scene and the anchors belong to the map.
MapPlayerIcon::~MapPlayerIcon() { delete mIconScene; }

void MapPlayerIcon::reset(AE::ISceneNode* mapScene) {
    mMapScene = mapScene;
    // With the target cleared, update does nothing until the next moveToLevel; the current level
    // name is kept.
    mTargetAnchor = nullptr;
    mMoving = false;
    mHopTime = 0.0f;
}

AE::ISceneNode* MapPlayerIcon::findAnchor(const std::string& levelName) const {
    AE::ISceneNode* level = mMapScene ? mMapScene->findChild(levelName) : nullptr;
    return level ? level->findChild("playerIcon") : nullptr;
}

KX::Vector2<float> MapPlayerIcon::anchorPosition(const std::string& levelName) const {
    AE::ISceneNode* anchor = findAnchor(levelName);
    return anchor ? anchor->mWorldPosition : KX::Vector2<float>(0.0f, 0.0f);
}

void MapPlayerIcon::moveToLevel(const std::string& levelName, bool immediate) {
    AE::ISceneNode* anchor = findAnchor(levelName);
    if (!anchor) {
        return;
    }
    mTargetAnchor = anchor;
    mTargetLevel = levelName;
    // Asking for the level already reached only re-targets the anchor, with no hop.
    if (mTargetLevel == mCurrentLevel) {
        return;
    }
    if (immediate) {
        mPosition = anchor->mWorldPosition;
        mCurrentLevel = mTargetLevel;
        placeScene();
    } else {
        mMoving = true;
        mHopTime = 0.0f;
    }
}

KX::Vector2<float> MapPlayerIcon::hop(KX::Vector2<float> start, KX::Vector2<float> end, float t) {
    const KX::Vector2<float> across(end.x - start.x, end.y - start.y);
    const KX::Vector2<float> n = normalised(across);
    // The apex lies above the midpoint, 50 pixels above the higher end: start (0,100) and end
    // (100,200) give apex (50,50).
    const KX::Vector2<float> apex(start.x + 0.5f * length(across) * n.x, std::min(start.y, end.y) - kApexHeight);
    KX::Vector2<float> point;
    if (t < kHalfHopTime) {
        // k is clamped at 1, so each half stops at its end point.
        const float k = std::min(t / kHalfHopTime, 1.0f);
        const KX::Vector2<float> up(apex.x - start.x, apex.y - start.y);
        const float l = length(up);
        const KX::Vector2<float> m = normalised(up);
        point.x = start.x + k * l * m.x;
        // 2k − k² rises fast and slows near the apex: from y 100 toward 50, k 0.5 gives 100 − 0.75
        // × 50 = 62.5.
        point.y = start.y + (2.0f * k - k * k) * l * m.y;
    } else {
        const float k = std::min((t - kHalfHopTime) / kHalfHopTime, 1.0f);
        const KX::Vector2<float> down(end.x - apex.x, end.y - apex.y);
        const float l = length(down);
        const KX::Vector2<float> m = normalised(down);
        point.x = apex.x + k * l * m.x;
        // k² starts slowly at the apex and speeds up toward the landing point.
        point.y = apex.y + k * k * l * m.y;
    }
    return point;
}

void MapPlayerIcon::advanceHop(float dt) {
    // Both ends are read from the anchors each frame, so the hop follows the map while it scrolls.
    const KX::Vector2<float> start = anchorPosition(mCurrentLevel);
    const KX::Vector2<float> end = anchorPosition(mTargetLevel);
    const KX::Vector2<float> left(end.x - mPosition.x, end.y - mPosition.y);
    // The hop lands once the remaining distance is below 300 × dt pixels, which is 5 pixels at dt
    // = 1/60.
    if (length(left) >= kSnapSpeed * dt) {
        // The point is taken before the time advances, so the first frame of a hop is at the
        // start.
        mPosition = hop(start, end, mHopTime);
        mHopTime += dt;
        return;
    }
    mPosition = end;
    mMoving = false;
    mCurrentLevel = mTargetLevel;
    mHopTime = 0.0f;
}

void MapPlayerIcon::placeScene() {
    if (mIconScene) {
        mIconScene->setPosition(mPosition);
    }
}

void MapPlayerIcon::update(float dt, bool landscape) {
    if (!mIconScene || !mTargetAnchor) {
        return;
    }
    if (mMoving) {
        advanceHop(dt);
    } else {
        // Standing still, the icon tracks its anchor each frame, so it moves with the scrolled
        // map.
        mPosition = mTargetAnchor->mWorldPosition;
    }
    placeScene();
    const float scale = landscape ? 1.0f : 1.3f;
    mIconScene->setScaleX(scale);
    mIconScene->setScaleY(scale);
    mIconScene->update(dt);
}

void MapPlayerIcon::render() {
    if (mIconScene) {
        AE::renderScene(mIconScene);
    }
}

} // namespace M3
