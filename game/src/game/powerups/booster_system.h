// The seven boosters, their prices and settings from "boosters_config_xml",
// the effects three of them show while they act, and the effects running
// now. The level controller binds itself here, asks for the selected
// boosters at every level start and updates and draws the system each frame.
#pragma once

#include "game/powerups/booster.h"
#include "singleton.h"

#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace M3 {

class IBoosterFX;
class Match3GameExtension;

class BoosterSystem : public KX::Singleton<BoosterSystem> {
public:
    BoosterSystem();
    ~BoosterSystem() override;

    // The boosters with their defaults, their effects, then the configuration.
    void createBoosters();
    void createEffects();
    // Reads "boosters_config_xml" over what the boosters and effects hold;
    // a missing or broken file changes nothing.
    void loadConfig();
    void loadConfig(const char* bytes, size_t size);

    // Binds the level controller (null unbinds) to the system and every booster.
    void bind(Match3GameExtension* game);
    void initEffects();
    // At a level start: clears what boosters set for the previous level and
    // fires the selected boosters that act from the start.
    void applySelectedBoosters();
    // Fires one booster now or through its effect; null does nothing.
    void activateBooster(IBooster* booster);
    void update(float dt);
    void render();

    IBooster* findBooster(const char* name) const;
    // Kinds 0 to 6; null for any other.
    IBooster* getBoosterByKind(int kind) const;
    IBoosterFX* findEffect(const char* name) const;

    Match3GameExtension* mGame = nullptr;
    IBooster* mBoosters[BoosterKindCount] = {};
    // By booster name; drawn in name order.
    std::map<std::string, IBoosterFX*> mEffects;
    std::vector<std::pair<IBooster*, IBoosterFX*>> mRunning;

private:
    void deleteAll();
    void prepareEffect(IBooster* booster, IBoosterFX* effect);
};

} // namespace M3
