// The game's achievements: read from "achivments_config_xml", advanced by
// game messages, announced one at a time by the popup scene
// "get_achiv_scene_xml", and saved per profile.
#pragma once

#include "game/shell/common_achivment.h"
#include "game/shell/game_message_listener.h"

#include "singleton.h"

#include <memory>
#include <vector>

namespace AE {
class ISceneNode;
}

namespace M3 {

class AchivmentsSystem : public KX::Singleton<AchivmentsSystem>, public IGameMessageListener {
public:
    // One list place; it owns its achievement, and an empty place (a list
    // that grew on reading) gets a fresh one when an item is read into it.
    struct Entry {
        std::unique_ptr<CommonAchivment> mAchivment;
        int save(SaveGameOutputSerializer& out);
        int load(SaveGameInputSerializer& in);
    };

    AchivmentsSystem();
    ~AchivmentsSystem() override;

    // The list under "mAchivmentsList".
    virtual int save(SaveGameOutputSerializer& out);
    virtual int load(SaveGameInputSerializer& in);
    // The same list under another key (a profile's progress file).
    int saveList(SaveGameOutputSerializer& out, const char* key);
    int loadList(SaveGameInputSerializer& in, const char* key);

    // True when reading the configuration failed.
    bool loadConfig();
    // Back to the configuration: every achievement anew, no popup queued.
    void reset();
    void update(float dt);
    void onGameMessage(GameMessage& message) override;
    int getTotalPartsCount() const;

    // The achievement at a list place, or null.
    CommonAchivment* get(size_t index) const;

    void showPopup(CommonAchivment& achivment);
    void fillPopup(const CommonAchivment& achivment);

    AE::ISceneNode* mPopup = nullptr;
    std::vector<Entry> mAchivmentsList;
    std::vector<CommonAchivment*> mPopupQueue;
    bool mShowing = false;
    float mElapsed = 0.0f;
    float mDuration = 0.0f;
    // Set while a profile's progress is read or written.
    bool mProgressMode = false;

private:
    void clear();
    // Hides the popup once its "show" marker no longer plays.
    void putAwayPlayedPopup();
    // Queued achievements that a shorter list no longer holds are dropped.
    void pruneQueue();
};

} // namespace M3
