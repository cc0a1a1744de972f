/*
 * Connects the level to the power-up objects through one stateless implementation of
 * ILevelPowerups. The create and release calls own the game's bonus manager, totems manager and
 * totems panel: they build them with new, and later delete them and null the members. The booster
 * system is a separate singleton that is bound to a game and later unbound from it. Every update,
 * render and query checks its object first, so before creation or after release these calls do
 * nothing, or answer false or null.
 */
#include "game/powerups/level_powerups.h"

#include "game/level/match3_game_extension.h"
#include "game/powerups/bonus_manager.h"
#include "game/powerups/bonus_token_components.h"
#include "game/powerups/booster.h"
#include "game/powerups/booster_system.h"
#include "game/powerups/totem.h"
#include "game/powerups/totems_manager.h"
#include "game/powerups/totems_panel.h"

namespace M3 {

namespace {

class LevelPowerups final : public ILevelPowerups {
public:
    void registerTokenBuilders() override { BaseBonusTokenComponent::registerBuilders(); }

    void createBonuses(Match3GameExtension& game) override { game.mBonusManager = new BonusManager(&game); }

    void createTotems(Match3GameExtension& game) override {
        // The totems reach the effect pool through this member while they are built.
        game.mTotemsManager = new TotemsManager(&game);
        game.mTotemsManager->createTotems();
        // The panel is built after the totems exist, and releaseTotems deletes it first, in the
        // reverse order.
        game.mTotemsPanel = new TotemsPanel(&game);
    }

    void bindBoosters(Match3GameExtension& game) override {
        BoosterSystem* boosters = BoosterSystem::checkInstance();
        boosters->bind(&game);
        boosters->initEffects();
    }

    void releaseBonuses(Match3GameExtension& game) override {
        // Unbinds only when the booster system is bound to this game, so releasing another game's
        // bonuses leaves the current binding in place.
        if (BoosterSystem* boosters = BoosterSystem::instance(); boosters && boosters->mGame == &game) {
            boosters->bind(nullptr);
        }
        // The member is nulled so the update, render and hasBonus checks see that the manager is
        // gone.
        delete game.mBonusManager;
        game.mBonusManager = nullptr;
    }

    void releaseTotems(Match3GameExtension& game) override {
        delete game.mTotemsPanel;
        game.mTotemsPanel = nullptr;
        delete game.mTotemsManager;
        game.mTotemsManager = nullptr;
    }

    // Null before createTotems or after releaseTotems.
    IGameMessageListener* totemsListener(Match3GameExtension& game) override { return game.mTotemsManager; }

    void stopBonuses(Match3GameExtension& game) override {
        if (game.mBonusManager) {
            game.mBonusManager->stopAll();
        }
    }

    void applySelectedBoosters() override {
        if (BoosterSystem* boosters = BoosterSystem::instance()) {
            boosters->applySelectedBoosters();
        }
    }

    void updateBonuses(Match3GameExtension& game, float dt) override {
        if (game.mBonusManager) {
            game.mBonusManager->update(dt);
        }
    }

    void updateTotems(Match3GameExtension& game, float dt) override {
        if (game.mTotemsManager) {
            game.mTotemsManager->update(dt);
        }
        if (game.mTotemsPanel) {
            game.mTotemsPanel->update(dt);
        }
    }

    void updateBoosters(float dt) override {
        if (BoosterSystem* boosters = BoosterSystem::instance()) {
            boosters->update(dt);
        }
    }

    void renderTotemsPanel(Match3GameExtension& game) override {
        if (game.mTotemsPanel) {
            game.mTotemsPanel->render();
        }
    }

    void renderBonuses(Match3GameExtension& game) override {
        if (game.mBonusManager) {
            game.mBonusManager->render();
        }
    }

    void renderTotemsAndBoosters(Match3GameExtension& game) override {
        if (game.mTotemsManager) {
            game.mTotemsManager->render();
        }
        if (BoosterSystem* boosters = BoosterSystem::instance()) {
            boosters->render();
        }
    }

    bool hasBonus(const Match3GameExtension& game, const GameFieldToken* token) override {
        return game.mBonusManager && game.mBonusManager->findBonusInMatch(token);
    }

    bool totemAtWork(const Match3GameExtension& game) override {
        // Looks at slots 1 up to kSlots - 1. The manager is tested on each round, so without one
        // the loop ends at once and the answer is false.
        for (int index = 1; game.mTotemsManager && index < TotemsManager::kSlots; ++index) {
            const ITotem* totem = game.mTotemsManager->getTotem(index);
            if (totem && totem->isActive()) {
                return true;
            }
        }
        return false;
    }

    IBooster* findBooster(const char* name) override {
        BoosterSystem* boosters = BoosterSystem::instance();
        return boosters ? boosters->findBooster(name) : nullptr;
    }

    // A null booster neither starts with the level nor can be activated.
    bool startsWithLevel(const IBooster* booster) override { return booster && booster->mStartFlag; }

    bool canActivate(const IBooster* booster) override { return booster && booster->canActivate(); }

    void activateBooster(IBooster* booster) override {
        if (BoosterSystem* boosters = BoosterSystem::instance()) {
            boosters->activateBooster(booster);
        }
    }
};

} // namespace

// A function-local static, built on the first call; the same object is returned on every later
// call.
ILevelPowerups& levelPowerups() {
    static LevelPowerups powerups;
    return powerups;
}

} // namespace M3
