// A level or sub-level on the map: its scene node, the level icon copied
// under it, its place on the map (room and position) and its unlock state.
#pragma once

#include <string>

namespace AE {
class ISceneNode;
}

namespace M3 {

struct ProfileGameplayParams;

class ILevelType {
public:
    virtual ~ILevelType() = default;
    // Opens the level: at once (the icon's "unlock" put at its end) or
    // with the "unlock" animation.
    virtual void setUnlocked(bool immediate);
    virtual const char* getClassName() const = 0;
    virtual void update(float dt) { (void)dt; }
    virtual void onClick() {}

    const std::string& getName() const { return mName; }

    std::string mName;
    AE::ISceneNode* mIcon = nullptr; // owned by the scene once attached
    AE::ISceneNode* mNode = nullptr; // the level node of the map scene; not owned
    bool mUnlocked = false;
    bool mSubLevel = false;
    bool mEnabled = true;
};

class MapLevel : public ILevelType {
public:
    static constexpr int kLevelsPerRoom = 60;

    // Position -1 for a sub-level.
    MapLevel(AE::ISceneNode* node, int room, int position);
    ~MapLevel() override;
    MapLevel(const MapLevel&) = delete;
    MapLevel& operator=(const MapLevel&) = delete;

    const char* getClassName() const override { return "MapLevel"; }
    void update(float dt) override;

    // (room − 1) × 60 + position.
    int getIndex() const { return levelIndex(mRoom, mPosition); }
    static int levelIndex(int room, int position) { return (room - 1) * kLevelsPerRoom + position; }
    // "level_1_15_lvl" gives "15", "level_1_3d_lvl" gives "3d".
    static std::string labelText(const std::string& levelName);
    // The room number between the first and the second "_" of a name
    // ("map_2_scene_xml" gives 2); 0 when there is none.
    static int roomNumber(const std::string& name);
    // The furthest unlocked index a sub-level needs besides its parent.
    static int subLevelThreshold(const std::string& levelName);

    // Puts a copy of the icon template under the level node; done once every
    // level object of the room exists, so no icon is taken for a sub-level.
    void attachIcon(const AE::ISceneNode* iconTemplate, const ProfileGameplayParams* params);
    void updateLabel(const ProfileGameplayParams& params);
    // The key sign stands on a level whose key is still to earn: from the
    // third level on, no sub-level, and only where the level sets an extra goal.
    void updateKeySign(const ProfileGameplayParams& params);
    // Whether the level's file sets an extra goal (points above 0), read at
    // the first ask; a level whose file does not read offers no key.
    bool offersKey();
    // The icon's "unlocked" node, its click area; null when it has none.
    AE::ISceneNode* getClickNode() const;

    int mRoom = 1;
    int mPosition = 0;
    MapLevel* mLinkedSubLevel = nullptr;
    // Seconds between two idle animations of an unlocked icon, 3 to 10.
    float mIdleInterval = 3.0f;
    float mIdleTimer = 0.0f;
    // -1 until the level's file was read, then 0 or 1.
    int mOffersKey = -1;
};

} // namespace M3
