/*
 * Keeps crystal layers on the field's plain tokens. At construction it maps each colour group to
 * the token manager's crystal component prototype of that colour, and attachCrystal uses this map
 * to stack that crystal onto a token as a new top layer. When a level starts, placeCrystals
 * scatters enough crystals to reach getMaxCrystals, and each later one-layer spawn gets a crystal
 * while countCrystals is below that limit. Destroyed crystal components are reported to the level
 * statistics, and a won or lost level clears the booster's extra allowance.
 */
#include "game/level/token_crystals_controller.h"

#include "game/core/game_field.h"
#include "game/core/game_field_token_component.h"
#include "game/core/game_field_token_component_def.h"
#include "game/core/game_field_token_manager.h"
#include "game/core/plain_tokens.h"
#include "game/level/level_stats_ext.h"
#include "game/level/match3_game_extension.h"
#include "game/shell/game_message.h"
#include "game/shell/profile.h"
#include "game/shell/tolvaro_profile_system.h"
#include "kx_crt_rand.h"

#include <cstring>

namespace M3 {

namespace {

// A component whose definition bears one of these names counts as a crystal.
const char* const kCrystals[] = {"token_component_crystal_blue",   "token_component_crystal_green",
                                 "token_component_crystal_orange", "token_component_crystal_red",
                                 "token_component_crystal_yellow", "token_component_crystal_purple",
                                 "token_component_crystal_white"};

template <size_t N>
bool isOneOf(const std::string& name, const char* const (&names)[N]) {
    for (const char* candidate : names) {
        if (name == candidate) {
            return true;
        }
    }
    return false;
}

// The token's colour group, the key into mCrystalComponents.
int groupOf(const GameFieldToken* token) {
    GameFieldTokenComponent* const* components = token->mComponents;
    return GameFieldToken::getGroup(components, token->mComponentCount);
}

} // namespace

TokenCrystalsController::TokenCrystalsController(Match3GameExtension* game) : mGame(game) {
    collectCrystalComponents();
}

// Needs the token manager at construction: without it the map stays empty and no crystal is ever
// attached. If two prototypes share a group, emplace keeps the first.
void TokenCrystalsController::collectCrystalComponents() {
    mCrystalComponents.clear();
    const GameFieldTokenManager* manager = mGame ? mGame->mTokenManager : nullptr;
    if (!manager) {
        return;
    }
    for (GameFieldTokenComponent* component : manager->mComponentCache.mPrototypes) {
        if (isCrystalComponent(component)) {
            mCrystalComponents.emplace(component->mDef->mGroup, component);
        }
    }
}

bool TokenCrystalsController::isSimpleToken(const GameFieldToken* token) { return isPlainToken(token); }

bool TokenCrystalsController::isCrystalComponent(const GameFieldTokenComponent* component) {
    return component && component->mDef && isOneOf(component->mDef->mName, kCrystals);
}

// Upgrade 0 allows only the booster's extra crystals, so none without it; upgrades 1 to 3 allow 5
// to 7, and any other value 8. Without a profile the upgrade is 0.
int TokenCrystalsController::getMaxCrystals() const {
    int upgrade = 0;
    if (TolvaroProfileSystem* profiles = TolvaroProfileSystem::instance()) {
        if (const Profile* profile = profiles->getCurrentProfile()) {
            upgrade = profile->mGamePlayParams.mEntitiesUpgrades.mEntityMaxCrystalsOnField;
        }
    }
    switch (upgrade) {
    case 0:
        return mExtraCrystals;
    case 1:
        return 5 + mExtraCrystals;
    case 2:
        return 6 + mExtraCrystals;
    case 3:
        return 7 + mExtraCrystals;
    default:
        return 8 + mExtraCrystals;
    }
}

// Counts crystal layers on tokens inside the field's width and height, across all clusters. Layer
// 0 is never counted, so one-layer tokens are skipped, and a token carrying two crystal layers
// counts twice.
int TokenCrystalsController::countCrystals() const {
    const GameField* field = mGame ? mGame->mField : nullptr;
    if (!field) {
        return 0;
    }
    int count = 0;
    const CellCluster* clusters = field->getClusters();
    for (int c = 0; c < field->getClusterCount(); ++c) {
        for (const GameFieldCell& cell : clusters[c].mCells) {
            const GameFieldToken* token = cell.mToken;
            if (cell.x >= field->getWidth() || cell.y >= field->getHeight() || !token ||
                token->mComponentCount < 2) {
                continue;
            }
            for (int layer = 1; layer < token->mComponentCount && layer < GameFieldToken::kMaxLayers; ++layer) {
                if (isCrystalComponent(token->mComponents[layer])) {
                    ++count;
                }
            }
        }
    }
    return count;
}

void TokenCrystalsController::collectSimpleTokens(std::vector<GameFieldToken*>& list) const {
    list.clear();
    collectPlainTokens(mGame ? mGame->mField : nullptr, list, -1);
}

bool TokenCrystalsController::attachCrystal(GameFieldToken* token) {
    GameFieldTokenManager* manager = mGame ? mGame->mTokenManager : nullptr;
    // There must be room for one more layer, since the crystal's definition is staged at index
    // mComponentCount before the count grows.
    if (!token || !manager || token->mComponentCount < 0 || token->mComponentCount >= GameFieldToken::kMaxLayers) {
        return false;
    }
    // Fails when the token's colour group has no crystal prototype in the map.
    const auto found = mCrystalComponents.find(groupOf(token));
    if (found == mCrystalComponents.end() || !found->second->mDef) {
        return false;
    }
    // Read before the layer count grows, from whether the base layer already holds a resource.
    const bool shown = token->mComponentCount > 0 && token->mComponents[0] && token->mComponents[0]->mResource;
    token->mStagedDefs[token->mComponentCount] = found->second->mDef;
    ++token->mComponentCount;
    manager->acquireComponents(token);
    // A token on screen shows its crystal at once; one off screen gets its
    // scenes when its cluster comes into view.
    if (shown) {
        manager->acquireComponentScenes(token);
    }
    token->mRefresh = 1;
    return true;
}

void TokenCrystalsController::placeCrystals(int count) {
    std::vector<GameFieldToken*> candidates;
    collectSimpleTokens(candidates);
    while (count > 0 && !candidates.empty()) {
        // Picks a random candidate and removes it by moving the last one into its place, so no
        // token is tried twice; a failed attach still uses up one of count. With a limit of 6 and
        // 2 crystals present, 4 tokens are tried, fewer if the field has fewer plain tokens.
        const size_t index = static_cast<size_t>(KX::crtRand()) % candidates.size();
        attachCrystal(candidates[index]);
        candidates[index] = candidates.back();
        candidates.pop_back();
        --count;
    }
}

void TokenCrystalsController::onTokenSpawned(GameFieldCell* cell, GameFieldToken* token, bool allowReserved,
                                             bool enter) {
    (void)enter;
    // The level's own first tokens get their crystals from the start's
    // scattering, not one by one as they appear.
    const GameFieldTokenSpawner* spawner = mGame ? mGame->mSpawner : nullptr;
    // Only unreserved spawns of a single layer qualify; tokens that already carry layers are left
    // alone.
    if (!cell || !token || allowReserved || (spawner && spawner->mInitialFilling) || token->mComponentCount != 1) {
        return;
    }
    // One crystal at most per spawn, and only while the field holds fewer than the limit.
    if (countCrystals() < getMaxCrystals() && !mCrystalComponents.empty() && isSimpleToken(token)) {
        attachCrystal(token);
    }
}

void TokenCrystalsController::onMessage(GameMessage& message) {
    switch (message.mType) {
    case LevelStarted:
        // A negative difference, when the field already holds more than allowed, places nothing.
        placeCrystals(getMaxCrystals() - countCrystals());
        break;
    case TokenDestroyed:
        // Only crystal components are counted, and only when level statistics exist; those are
        // treated as LevelStatsExt.
        if (isCrystalComponent(GameMessage::toPointer<const GameFieldTokenComponent>(message.mObject)) && mGame &&
            mGame->mLevelStats) {
            static_cast<LevelStatsExt*>(mGame->mLevelStats)->addCrystal();
        }
        break;
    case LevelWon:
    case LevelLost:
        mExtraCrystals = 0;
        break;
    default:
        break;
    }
}

} // namespace M3
