// The player's figure on the map: it stands on the furthest unlocked level
// and hops to the next one when a level is won.
#pragma once

#include "vector2.h"

#include <string>

namespace AE {
class ISceneNode;
}

namespace M3 {

class MapPlayerIcon {
public:
    // Each half of a hop (up to the apex, down from it) lasts this long.
    static constexpr float kHalfHopTime = 0.15f;
    // Below this many pixels per second of remaining distance the icon snaps.
    static constexpr float kSnapSpeed = 300.0f;
    static constexpr float kApexHeight = 50.0f;

    // Loads the icon scene; without it the icon shows nothing but still
    // follows its levels.
    explicit MapPlayerIcon(AE::ISceneNode* mapScene, const std::string& sceneName = "playerIcon_xml");
    ~MapPlayerIcon();
    MapPlayerIcon(const MapPlayerIcon&) = delete;
    MapPlayerIcon& operator=(const MapPlayerIcon&) = delete;

    // A new map scene after a reload: the target is forgotten.
    void reset(AE::ISceneNode* mapScene);
    void moveToLevel(const std::string& levelName, bool immediate);
    void update(float dt, bool landscape);
    void render();

    // The point of a hop from start to end after t seconds.
    static KX::Vector2<float> hop(KX::Vector2<float> start, KX::Vector2<float> end, float t);

    KX::Vector2<float> getPosition() const { return mPosition; }
    const std::string& getCurrentLevel() const { return mCurrentLevel; }
    const std::string& getTargetLevel() const { return mTargetLevel; }
    bool isMoving() const { return mMoving; }
    AE::ISceneNode* getIconScene() const { return mIconScene; }
    AE::ISceneNode* getTargetAnchor() const { return mTargetAnchor; }

private:
    AE::ISceneNode* findAnchor(const std::string& levelName) const;
    KX::Vector2<float> anchorPosition(const std::string& levelName) const;
    void placeScene();
    void advanceHop(float dt);

    AE::ISceneNode* mMapScene = nullptr;
    AE::ISceneNode* mIconScene = nullptr;
    AE::ISceneNode* mTargetAnchor = nullptr;
    KX::Vector2<float> mPosition;
    std::string mCurrentLevel = "level_1_1_lvl";
    std::string mTargetLevel;
    bool mMoving = false;
    float mHopTime = 0.0f;
};

} // namespace M3
