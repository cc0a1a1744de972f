/*
 * Implements the bonus-carrying token components. It registers one builder per bonus under its
 * component name, and copies the definition and armed flag on clone. When a token's scene
 * attaches, it plays the scene marker for the profile's upgrade level. When the token is
 * destroyed, it asks the running level's bonus manager to start the bonus at the token's cell.
 * Each bonus kind reads its level from its own field of the current profile's entity upgrades,
 * through one shared helper.
 */
#include "game/powerups/bonus_token_components.h"

#include "game/core/game_field.h"
#include "game/core/game_field_token.h"
#include "game/core/game_field_token_component_def.h"
#include "game/core/game_field_token_manager.h"
#include "game/level/game_state.h"
#include "game/level/match3_game_extension.h"
#include "game/powerups/bonus.h"
#include "game/powerups/bonus_manager.h"
#include "game/shell/profile_gameplay_params.h"
#include "scene/marker.h"
#include "scene/scene_node.h"

#include <cstdio>

namespace M3 {

namespace {

// A pointer to an int32_t member of EntitiesUpgrades, so one helper serves every bonus kind by
// naming the field to read.
typedef int32_t ProfileGameplayParams::EntitiesUpgrades::*UpgradeField;

// Reads the named upgrade field of the current params, or 0 when there are none; for example, a
// mBonusTime of 3 yields level 3 for the time token.
int upgradeLevel(UpgradeField field) {
    const ProfileGameplayParams* params = IBonus::currentParams();
    return params ? params->mEntitiesUpgrades.*field : 0;
}

} // namespace

// Six component names, one per bonus class; a name's builder creates that class, so
// "token_bonus_time" yields a BonusTimeTokenComponent.
void BaseBonusTokenComponent::registerBuilders() {
    GameFieldTokenManager::registerComponentBuilder("token_bonus_dynamite",
                                                    new TokenComponentBuilder<BonusDynamiteTokenComponent>());
    GameFieldTokenManager::registerComponentBuilder("token_bonus_color_bomb",
                                                    new TokenComponentBuilder<BonusColorBombTokenComponent>());
    GameFieldTokenManager::registerComponentBuilder("token_bonus_coins",
                                                    new TokenComponentBuilder<BonusCoinsTokenComponent>());
    GameFieldTokenManager::registerComponentBuilder("token_bonus_time",
                                                    new TokenComponentBuilder<BonusTimeTokenComponent>());
    GameFieldTokenManager::registerComponentBuilder("token_bonus_available_moves",
                                                    new TokenComponentBuilder<BonusAvailableMovesTokenComponent>());
    GameFieldTokenManager::registerComponentBuilder("token_bonus_lightning",
                                                    new TokenComponentBuilder<BonusLightningTokenComponent>());
}

// Only mDef and mArmed are carried into the freshly created copy; any other field keeps the copy's
// defaults. Returning the base pointer lets each clone() stay a single line.
GameFieldTokenComponent* BaseBonusTokenComponent::cloneBonus(BaseBonusTokenComponent* copy) const {
    copy->mDef = mDef;
    copy->mArmed = mArmed;
    return copy;
}

// Arming happens here, so a component that was never attached keeps mArmed at 0 and
// startBonusOnDestroy ignores its destruction.
void BaseBonusTokenComponent::onAttach(GameFieldToken*) { mArmed = 1; }

void BaseBonusTokenComponent::onSceneAttached(GameFieldToken*) {
    AE::ISceneNode* scene = mResource ? mResource->mScene : nullptr;
    if (!scene) {
        return;
    }
    // "level_" plus any int fits in 32 chars, and snprintf would truncate rather than overrun;
    // level 2 plays marker "level_2", and a scene without that marker plays nothing.
    char name[32];
    std::snprintf(name, sizeof(name), "level_%i", getBonusLevel());
    if (AE::Marker* marker = scene->getMarker(name)) {
        marker->play(true);
    }
}

// Each link of the state, game and manager chain is checked, so outside a running level this
// returns null and no bonus starts.
BonusManager* BaseBonusTokenComponent::findManager() {
    GameState* state = GameState::instance();
    Match3GameExtension* game = state ? state->getGame() : nullptr;
    return game ? game->mBonusManager : nullptr;
}

void BaseBonusTokenComponent::startBonusOnDestroy(GameFieldToken* token, int reason) {
    // Unarmed components, silent destructions and a null token start nothing.
    if (!mArmed || reason == DestroySilent || !token) {
        return;
    }
    if (BonusManager* manager = findManager()) {
        // The name passed is the string each bonus class reports, for example "BonusTime", paired
        // with the token's cell coordinates.
        manager->startBonus(getBonusName(), token->mCell.x, token->mCell.y);
    }
}

int BonusAvailableMovesTokenComponent::getBonusLevel() const {
    return upgradeLevel(&ProfileGameplayParams::EntitiesUpgrades::mBonusAvailableMoves);
}

int BonusColorBombTokenComponent::getBonusLevel() const {
    return upgradeLevel(&ProfileGameplayParams::EntitiesUpgrades::mBonusColorBomb);
}

int BonusLightningTokenComponent::getBonusLevel() const {
    return upgradeLevel(&ProfileGameplayParams::EntitiesUpgrades::mBonusLightning);
}

int BonusCoinsTokenComponent::getBonusLevel() const {
    return upgradeLevel(&ProfileGameplayParams::EntitiesUpgrades::mBonusCoins);
}

int BonusCoinsTokenComponent::getScore() const {
    // Indexed by level; index 0 is never read because levels below 1 return early.
    static const int kFactors[] = {0, 3, 5, 7, 10};
    const int level = getBonusLevel();
    // The range check keeps kFactors in bounds: level 2 with a base score of 50 gives 50 * 5 =
    // 250, while level 0 or 5 gives 0.
    if (level < 1 || level > 4) {
        return 0;
    }
    return GameFieldTokenComponent::getScore() * kFactors[level];
}

int BonusDynamiteTokenComponent::getBonusLevel() const {
    return upgradeLevel(&ProfileGameplayParams::EntitiesUpgrades::mBonusDynamite);
}

int BonusTimeTokenComponent::getBonusLevel() const {
    return upgradeLevel(&ProfileGameplayParams::EntitiesUpgrades::mBonusTime);
}

} // namespace M3
