/*
 * Keeps the bonus prototypes and the running bonuses. The constructor subscribes to game messages,
 * builds one prototype per bonus kind and sorts the token-component prototypes of available
 * bonuses into a small list and a big list. A MatchOfFourOrMore message then makes placeBonus hang
 * a random one of them on a random plain token. startBonus takes a bonus with the right name from
 * the recycle cache and runs it. update advances the running list, then the pending one, and hands
 * finished bonuses back to the cache.
 */
#include "game/powerups/bonus_manager.h"

#include "game/core/game_field.h"
#include "game/core/game_field_token.h"
#include "game/core/game_field_token_component.h"
#include "game/core/game_field_token_component_def.h"
#include "game/core/game_field_token_manager.h"
#include "game/core/match_group.h"
#include "game/core/plain_tokens.h"
#include "game/level/match3_game_extension.h"
#include "game/powerups/bonus.h"
#include "game/powerups/bonus_available_moves.h"
#include "game/powerups/bonus_coins.h"
#include "game/powerups/bonus_color_bomb.h"
#include "game/powerups/bonus_dynamite.h"
#include "game/powerups/bonus_lightning.h"
#include "game/powerups/bonus_time.h"
#include "game/shell/game_message.h"
#include "game/shell/game_message_dispatcher.h"
#include "game/shell/profile_gameplay_params.h"
#include "kx_crt_rand.h"

#include <algorithm>
#include <cstring>

namespace M3 {

// Maps the token component def name that carries a bonus to the bonus class name that getName
// reports and startBonus looks up.
const BonusManager::BonusKind BonusManager::kBonusTable[kBonusKinds] = {
    {"token_bonus_dynamite", "BonusDynamite"},
    {"token_bonus_color_bomb", "BonusColorBomb"},
    {"token_bonus_coins", "BonusCoins"},
    {"token_bonus_time", "BonusTime"},
    {"token_bonus_available_moves", "BonusAvailableMoves"},
    {"token_bonus_lightning", "BonusLightning"},
};

namespace {

const char* const kSmallBonuses[] = {"BonusDynamite", "BonusCoins", "BonusTime"};
const char* const kBigBonuses[] = {"BonusColorBomb", "BonusAvailableMoves", "BonusLightning"};

// Compares by content; a null name is never in the set.
template <size_t N>
bool inSet(const char* const (&set)[N], const char* name) {
    if (!name) {
        return false;
    }
    for (const char* entry : set) {
        if (std::strcmp(entry, name) == 0) {
            return true;
        }
    }
    return false;
}

} // namespace

BonusManager::BonusManager(Match3GameExtension* game) : mGame(game) {
    if (GameMessageDispatcher* bus = GameMessageDispatcher::instance()) {
        bus->subscribe(this);
    }
    createPrototypes();
    mCache.fill();
    sortComponentPrototypes();
}

BonusManager::~BonusManager() {
    // Pending bonuses are folded into the running list so both are released together.
    for (IBonus* bonus : mPending) {
        mRunning.push_back(bonus);
    }
    mPending.clear();
    for (IBonus* bonus : mRunning) {
        release(bonus);
    }
    mRunning.clear();
    if (mDispatcher) {
        mDispatcher->unsubscribe(this);
    }
}

void BonusManager::createPrototypes() {
    // Pushed in kBonusTable order; init lets each prototype take its particle effects, which the
    // shown bonuses' copy constructors clone.
    mCache.mPrototypes.push_back(new BonusDynamite(mGame));
    mCache.mPrototypes.push_back(new BonusColorBomb(mGame));
    mCache.mPrototypes.push_back(new BonusCoins(mGame));
    mCache.mPrototypes.push_back(new BonusTime(mGame));
    mCache.mPrototypes.push_back(new BonusAvailableMoves(mGame));
    mCache.mPrototypes.push_back(new BonusLightning(mGame));
    for (IBonus* prototype : mCache.mPrototypes) {
        prototype->init();
    }
}

void BonusManager::sortComponentPrototypes() {
    GameFieldTokenManager* tokens = mGame ? mGame->mTokenManager : nullptr;
    if (!tokens) {
        return;
    }
    for (GameFieldTokenComponent* prototype : tokens->mComponentCache.mPrototypes) {
        const char* name = bonusNameOfComponent(prototype);
        // Only components whose bonus has an upgrade level above zero in the current profile are
        // listed. The two lists are filled only here, so they keep the profile as it was at
        // construction.
        if (!isBonusAvailable(name)) {
            continue;
        }
        if (isSmallBonus(name)) {
            mSmallList.push_back(prototype);
        } else if (isBigBonus(name)) {
            mBigList.push_back(prototype);
        }
    }
}

void BonusManager::onGameMessage(GameMessage& message) {
    // Other message types and a null payload are ignored; mParam0 carries a MatchGroup pointer.
    if (message.mType != MatchOfFourOrMore || !message.mParam0) {
        return;
    }
    placeBonus(*reinterpret_cast<const MatchGroup*>(message.mParam0));
}

IBonus* BonusManager::startBonus(const char* name, int x, int y) {
    if (!name) {
        return nullptr;
    }
    // The name is copied into a bounded buffer and cut to 255 characters. The cache is then
    // searched for a bonus whose getName equals it.
    char key[256];
    std::strncpy(key, name, sizeof(key) - 1);
    key[sizeof(key) - 1] = '\0';
    auto sameName = [&key](const IBonus* bonus) { return std::strcmp(bonus->getName(), key) == 0; };
    IBonus* bonus = mCache.acquire(sameName);
    if (!bonus) {
        return nullptr;
    }
    // stop resets a recycled bonus before launch places it at cell (x, y).
    bonus->stop();
    bonus->launch(x, y, 0.0f);
    // When called during update, the new bonus waits in mPending and gets its first update after
    // the running pass.
    if (mUpdating) {
        mPending.push_back(bonus);
    } else {
        mRunning.push_back(bonus);
    }
    return bonus;
}

void BonusManager::update(float dt) {
    mUpdating = 1;
    // Bonuses started during this pass wait in the pending list.
    for (size_t i = 0; i < mRunning.size(); ++i) {
        mRunning[i]->update(dt);
    }
    mUpdating = 0;
    // They get their first update now; what they start in turn goes
    // straight to the running list.
    std::vector<IBonus*> pending;
    // The swap into a local empties mPending. Since mUpdating is already 0, bonuses started by
    // these updates go straight to mRunning and get their first update next frame.
    pending.swap(mPending);
    for (IBonus* bonus : pending) {
        bonus->update(dt);
        mRunning.push_back(bonus);
    }
    releaseFinished();
}

void BonusManager::release(IBonus* bonus) {
    // Returns the bonus to the cache's released list and lowers the acquired count; callers remove
    // it from mRunning themselves.
    mCache.mReleased.push_back(bonus);
    --mCache.mAcquired;
}

void BonusManager::releaseFinished() {
    // stable_partition keeps the unfinished bonuses at the front in their old order; the finished
    // tail is released and erased.
    auto finished = std::stable_partition(mRunning.begin(), mRunning.end(),
                                          [](const IBonus* bonus) { return !bonus->mFinished; });
    for (auto it = finished; it != mRunning.end(); ++it) {
        release(*it);
    }
    mRunning.erase(finished, mRunning.end());
}

void BonusManager::render() {
    for (IBonus* bonus : mRunning) {
        bonus->render();
    }
}

void BonusManager::stopAll() {
    for (IBonus* bonus : mPending) {
        mRunning.push_back(bonus);
    }
    mPending.clear();
    for (IBonus* bonus : mRunning) {
        bonus->stop();
        release(bonus);
    }
    mRunning.clear();
}

void BonusManager::giveBonus(GameFieldToken* token, const GameFieldTokenComponent* prototype) {
    GameFieldTokenManager* tokens = mGame ? mGame->mTokenManager : nullptr;
    // A null token or prototype, no token manager, or a token whose layers are all used leaves the
    // token unchanged.
    if (!token || !prototype || !tokens || token->mComponentCount >= GameFieldToken::kMaxLayers) {
        return;
    }
    // The prototype's def is staged in the next free layer slot, and the token manager is then
    // asked to acquire the token's components.
    token->mStagedDefs[token->mComponentCount] = prototype->mDef;
    ++token->mComponentCount;
    tokens->acquireComponents(token);
}

void BonusManager::collectBonusCandidates(const GameField* board, std::vector<GameFieldToken*>& candidates,
                                          int excludedGroup) {
    collectPlainTokens(board, candidates, excludedGroup);
}

void BonusManager::placeBonus(const MatchGroup& group) {
    mCandidates.clear();
    // Group -1 excludes nothing, so the matched group's own tokens can be candidates too.
    collectBonusCandidates(mGame ? mGame->mField : nullptr, mCandidates, -1);
    if (mCandidates.empty()) {
        return;
    }
    const BonusList* list = nullptr;
    // A match of five or more picks the big list, as does any match when no small bonus is
    // available; otherwise the small list is used. With both lists filled, a match of four gets a
    // small bonus. With neither filled, nothing is placed.
    if ((group.mCount >= 5 || mSmallList.empty()) && !mBigList.empty()) {
        list = &mBigList;
    } else if (!mSmallList.empty()) {
        list = &mSmallList;
    }
    if (!list) {
        return;
    }
    // The bonus kind and the token are drawn independently, each as crtRand modulo the list size.
    const size_t entry = static_cast<size_t>(KX::crtRand()) % list->size();
    const size_t candidate = static_cast<size_t>(KX::crtRand()) % mCandidates.size();
    giveBonus(mCandidates[candidate], (*list)[entry]);
}

void BonusManager::addRandomBonus(GameFieldToken* token) {
    // An even draw picks the big list; an odd draw, or an empty big list, falls back to the small
    // one.
    if (KX::crtRand() % 2 == 0 && !mBigList.empty()) {
        giveBonus(token, mBigList[static_cast<size_t>(KX::crtRand()) % mBigList.size()]);
    } else if (!mSmallList.empty()) {
        giveBonus(token, mSmallList[static_cast<size_t>(KX::crtRand()) % mSmallList.size()]);
    }
}

void BonusManager::addDynamiteToRandomToken() {
    mCandidates.clear();
    collectBonusCandidates(mGame ? mGame->mField : nullptr, mCandidates, -1);
    if (mCandidates.empty()) {
        return;
    }
    GameFieldToken* token = mCandidates[static_cast<size_t>(KX::crtRand()) % mCandidates.size()];
    // Only one random candidate is tried. Nothing is added if dynamite is not bought, the token is
    // leaving, or its layer count is not exactly one.
    if (!isBonusAvailable("BonusDynamite") || isTokenLeaving(token) || token->mComponentCount != 1) {
        return;
    }
    if (GameFieldTokenComponent* prototype = findDynamitePrototype()) {
        giveBonus(token, prototype);
    }
}

GameFieldTokenComponent* BonusManager::findDynamitePrototype() const {
    // The lists hold only available bonuses, so null also means dynamite is not bought. The small
    // list is searched first.
    for (const BonusList* list : {&mSmallList, &mBigList}) {
        for (GameFieldTokenComponent* prototype : *list) {
            const char* name = bonusNameOfComponent(prototype);
            if (name && std::strcmp(name, "BonusDynamite") == 0) {
                return prototype;
            }
        }
    }
    return nullptr;
}

bool BonusManager::isBonusAvailable(const char* name) {
    const ProfileGameplayParams* params = IBonus::currentParams();
    if (!name || !params) {
        return false;
    }
    const ProfileGameplayParams::EntitiesUpgrades& u = params->mEntitiesUpgrades;
    const struct {
        const char* name;
        int32_t level;
    } levels[] = {{"BonusDynamite", u.mBonusDynamite},     {"BonusColorBomb", u.mBonusColorBomb},
                  {"BonusCoins", u.mBonusCoins},           {"BonusTime", u.mBonusTime},
                  {"BonusAvailableMoves", u.mBonusAvailableMoves}, {"BonusLightning", u.mBonusLightning}};
    for (const auto& entry : levels) {
        if (std::strcmp(entry.name, name) == 0) {
            // Available means an upgrade level above zero; an unknown name or missing profile
            // params gives false.
            return entry.level > 0;
        }
    }
    return false;
}

bool BonusManager::isSmallBonus(const char* name) { return inSet(kSmallBonuses, name); }

bool BonusManager::isBigBonus(const char* name) { return inSet(kBigBonuses, name); }

const char* BonusManager::bonusNameOfComponent(const GameFieldTokenComponent* prototype) {
    if (!prototype || !prototype->mDef) {
        return nullptr;
    }
    for (const BonusKind& kind : kBonusTable) {
        if (prototype->mDef->mName == kind.componentName) {
            return kind.bonusName;
        }
    }
    return nullptr;
}

const char* BonusManager::findBonusInMatch(const GameFieldToken* token) const {
    if (!token) {
        return nullptr;
    }
    // Layers are scanned from index 0, bounded by kMaxLayers as well as the count. The first layer
    // that names a bonus wins.
    for (int i = 0; i < token->mComponentCount && i < GameFieldToken::kMaxLayers; ++i) {
        const GameFieldTokenComponent* component = token->mComponents[i];
        if (component && component->mDef) {
            if (const char* name = bonusNameOfComponent(component)) {
                return name;
            }
        }
    }
    return nullptr;
}

} // namespace M3
