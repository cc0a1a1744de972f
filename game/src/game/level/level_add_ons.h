// Bonuses, totems, boosters and the start-level window sit above level play.
// Level play reaches them only through these interfaces, which the program
// installs when it starts; a level started before that plays without them.
#pragma once

#include <string>

namespace M3 {

class GameFieldToken;
class IBooster;
class IGameMessageListener;
class Match3GameExtension;

class ILevelPowerups {
public:
    virtual ~ILevelPowerups() = default;

    // The token manager forgets its builders when it goes, so the bonus
    // layers' builders are registered again before every level load.
    virtual void registerTokenBuilders() = 0;

    // Each is called at its own place in the level controller's start-up and
    // shut-down, which keeps the order of the bus listeners and the frames.
    virtual void createBonuses(Match3GameExtension& game) = 0;
    virtual void createTotems(Match3GameExtension& game) = 0;
    virtual void bindBoosters(Match3GameExtension& game) = 0;
    // Unbinds the boosters from the controller and deletes its bonuses.
    virtual void releaseBonuses(Match3GameExtension& game) = 0;
    virtual void releaseTotems(Match3GameExtension& game) = 0;
    virtual IGameMessageListener* totemsListener(Match3GameExtension& game) = 0;

    virtual void stopBonuses(Match3GameExtension& game) = 0;
    virtual void applySelectedBoosters() = 0;
    virtual void updateBonuses(Match3GameExtension& game, float dt) = 0;
    virtual void updateTotems(Match3GameExtension& game, float dt) = 0;
    virtual void updateBoosters(float dt) = 0;
    virtual void renderTotemsPanel(Match3GameExtension& game) = 0;
    virtual void renderBonuses(Match3GameExtension& game) = 0;
    virtual void renderTotemsAndBoosters(Match3GameExtension& game) = 0;
    virtual bool hasBonus(const Match3GameExtension& game, const GameFieldToken* token) = 0;
    // Whether a totem of the level is still running its phases: it may yet
    // break tokens or add points.
    virtual bool totemAtWork(const Match3GameExtension& game) = 0;

    // The booster bar: the booster of a name (null for none), whether it
    // acts from the level's start, whether it can act now, and firing it.
    virtual IBooster* findBooster(const char* name) = 0;
    virtual bool startsWithLevel(const IBooster* booster) = 0;
    virtual bool canActivate(const IBooster* booster) = 0;
    virtual void activateBooster(IBooster* booster) = 0;
};

// The window that shows a level's goals and boosters before its start.
class ILevelStartWindow {
public:
    virtual ~ILevelStartWindow() = default;
    virtual void update() = 0;
    virtual void render() = 0;
    virtual void showFor(const std::string& levelName) = 0;
};

struct LevelAddOns {
    ILevelPowerups* powerups = nullptr;
    // A new, initialised window the caller owns.
    ILevelStartWindow* (*makeStartWindow)() = nullptr;
};

// The installer keeps what it installs alive while levels run.
void setLevelAddOns(const LevelAddOns& addOns);
const LevelAddOns& levelAddOns();

} // namespace M3
