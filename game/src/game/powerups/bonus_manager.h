// The bonuses that ride on tokens. This is the level controller's link to
// them: until the bonuses exist no bonus is placed or started by a match, so
// there is nothing to start, stop, update or draw. What others place through
// it (the bomb booster's dynamite) is already real.
#pragma once

#include "game/core/game_field.h"
#include "game/core/game_field_token_component.h"
#include "game/core/game_field_token_component_def.h"
#include "game/core/game_field_token_manager.h"
#include "game/level/match3_game_extension.h"
#include "game/shell/game_message_listener.h"
#include "game/shell/profile.h"
#include "game/shell/tolvaro_profile_system.h"

#include <cstring>
#include <vector>

namespace M3 {

class BonusManager : public IGameMessageListener {
public:
    explicit BonusManager(Match3GameExtension* game) : mGame(game) {}

    void onGameMessage(GameMessage& message) override { (void)message; }
    // Every running bonus stops and goes back to its pool.
    void stopAll() {}
    void update(float dt) { (void)dt; }
    void render() {}
    // The name of the bonus the token carries, or null.
    const char* findBonusInMatch(const GameFieldToken* token) const {
        (void)token;
        return nullptr;
    }

    // The plain colour tokens inside the field that may take a bonus, in
    // cluster and cell order; tokens of the excluded group (-1: none) are left out.
    static void collectBonusCandidates(GameField* field, std::vector<GameFieldToken*>& candidates, int excludedGroup) {
        static const char* const kPlain[] = {"token_blue",   "token_green",  "token_orange", "token_red",
                                             "token_yellow", "token_purple", "token_white"};
        if (!field) {
            return;
        }
        const CellCluster* clusters = field->getClusters();
        for (int c = 0; c < field->getClusterCount(); ++c) {
            for (const GameFieldCell& cell : clusters[c].mCells) {
                GameFieldToken* token = cell.mToken;
                if (cell.x >= field->getWidth() || cell.y >= field->getHeight() || !token ||
                    token->mState == TokenDestroying || token->mState == TokenShuffling || token->mComponentCount != 1 ||
                    !token->mComponents[0] || !token->mComponents[0]->mDef) {
                    continue;
                }
                if (excludedGroup != -1 && GameFieldToken::getGroup(token->mComponents, 1) == excludedGroup) {
                    continue;
                }
                for (const char* name : kPlain) {
                    if (token->mComponents[0]->mDef->mName == name) {
                        candidates.push_back(token);
                        break;
                    }
                }
            }
        }
    }

    // True when the current profile has bought the bonus of that class.
    static bool isBonusAvailable(const char* name) {
        TolvaroProfileSystem* profiles = TolvaroProfileSystem::instance();
        Profile* profile = profiles ? profiles->getCurrentProfile() : nullptr;
        if (!profile || !name) {
            return false;
        }
        const ProfileGameplayParams::EntitiesUpgrades& u = profile->mGamePlayParams.mEntitiesUpgrades;
        const struct {
            const char* name;
            int32_t level;
        } kLevels[] = {{"BonusDynamite", u.mBonusDynamite},     {"BonusColorBomb", u.mBonusColorBomb},
                       {"BonusCoins", u.mBonusCoins},           {"BonusTime", u.mBonusTime},
                       {"BonusAvailableMoves", u.mBonusAvailableMoves}, {"BonusLightning", u.mBonusLightning}};
        for (const auto& entry : kLevels) {
            if (std::strcmp(entry.name, name) == 0) {
                return entry.level > 0;
            }
        }
        return false;
    }

    // The token manager's dynamite component prototype; null when dynamite
    // is not available or the board defines none.
    GameFieldTokenComponent* findDynamitePrototype() const {
        if (!mGame || !mGame->mTokenManager || !isBonusAvailable("BonusDynamite")) {
            return nullptr;
        }
        for (GameFieldTokenComponent* prototype : mGame->mTokenManager->mComponentCache.mPrototypes) {
            if (prototype && prototype->mDef && prototype->mDef->mName == "token_bonus_dynamite") {
                return prototype;
            }
        }
        return nullptr;
    }

    Match3GameExtension* mGame;
};

} // namespace M3
