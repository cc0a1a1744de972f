#include "game/core/game_field_level_loader.h"

#include "game/core/camera.h"
#include "game/core/game_element.h"
#include "game/core/game_elements_manager.h"
#include "game/core/game_field.h"
#include "game/core/game_field_token_integrator.h"
#include "game/core/game_field_token_manager.h"
#include "game/core/game_field_token_spawner.h"
#include "game/core/level_background.h"
#include "game/core/level_goals_controller.h"
#include "game/core/level_mode.h"
#include "game/core/level_stats.h"
#include "game/core/match3_game_base.h"
#include "game/core/token_pool.h"
#include "game/shell/game_message.h"
#include "game/shell/game_message_dispatcher.h"
#include "game/shell/save_game_input_serializer.h"
#include "kx_crt_rand.h"
#include "log_system.h"

#include <utility>
#include <vector>

namespace M3 {

namespace {

// Reads the level file over the previous level's record into `next`; 0 when
// the level can be built from it.
int readLevelInfo(const char* name, const LevelInfo& previous, LevelInfo& next) {
    SaveGameInputSerializer in;
    int code = in.loadConfig(name);
    if (code != 0) {
        KX::writeLog("[ERROR] GameFieldLevelLoader::loadLevel failed to load level %s", name);
        return code;
    }
    // A file that lacks the lists, spawn rules or size must not rebuild the
    // previous level's content under a new name.
    // Keys the file lacks keep the previous level's values; the record is
    // taken only when the level can be built.
    next = previous;
    next.clearContent();
    in.loadLevelInfo(next);
    const int width = next.mFieldSizeInCells.x;
    const int height = next.mFieldSizeInCells.y;
    if (width < 1 || height < 1) {
        return 1;
    }
    // Every cell may hold a token, and cell coordinates are 16-bit.
    if (width > GameField::kMaxSide || height > GameField::kMaxSide ||
        static_cast<long long>(width) * height > TokenPool::kSlotCount) {
        KX::writeLog("[ERROR] GameFieldLevelLoader::loadLevel level %s is too large (%i; %i)", name, width, height);
        return 1;
    }
    return 0;
}

// The scene file of a token the level places or spawns that could not be
// loaded, or null: such tokens would be invisible, and a level whose goal
// counts them could never be won. Pre-placed "<RND>" tokens come from the
// spawnable ones and are not looked at apart.
const std::string* findMissingTokenScene(const GameFieldTokenManager& tokens, const LevelInfo& info,
                                         std::string& token) {
    std::vector<std::string> names;
    for (const LevelInfo::CellInfo& entry : info.mCells) {
        if (!entry.mTokenPrototype.empty() && entry.mTokenPrototype != "<RND>") {
            names.push_back(entry.mTokenPrototype);
        }
    }
    for (const LevelInfo::TokenSpawnInfo& spawn : info.mSpawnableTokensInfo) {
        if (spawn.mMaximumCountOnField != 0) {
            names.push_back(spawn.mTokenPrototypeName);
        }
    }
    if (info.mSpawnableTokensInfo.empty()) {
        for (int i = 0; i < GameFieldTokenSpawner::kDefaultColourCount; ++i) {
            names.emplace_back(GameFieldTokenSpawner::defaultColour(i));
        }
    }
    if (!info.mPrimaryToken.empty()) {
        names.push_back(info.mPrimaryToken);
    }
    for (const std::string& name : names) {
        const TokenPrototype* prototype = tokens.findPrototype(name.c_str());
        if (const std::string* scene = prototype ? tokens.findMissingScene(*prototype) : nullptr) {
            token = name;
            return scene;
        }
    }
    return nullptr;
}

// The field at the level's size, empty, and the spawner back to the seven
// default colours.
void resetField(Match3GameBase& owner, const LevelInfo& info) {
    owner.mField->resize(info.mFieldSizeInCells.x, info.mFieldSizeInCells.y);
    if (GameFieldTokenSpawner* spawner = owner.mSpawner) {
        // A running shuffle holds tokens of the board just cleared.
        spawner->cancelShuffle();
        spawner->resetSpawnInfos();
    }
}

void addGameElements(Match3GameBase& owner, const LevelInfo& info) {
    GameElementsManager* elements = owner.mElementsManager;
    if (!elements) {
        return;
    }
    for (const LevelInfo::GameElementInfo& entry : info.mGameElements) {
        IGameElement* element = elements->getElementByName(entry.mName);
        if (!element) {
            KX::writeLog("[GameFieldLevelLoader] Failed to get game element with name '%s'", entry.mName.c_str());
            continue;
        }
        if (entry.mUnique) {
            element->mIsUnique = 1;
            element->mReserveZone.clear();
            element->mResponseZone.clear();
            element->buildReserveZone(entry.mReserveZones);
            element->buildResponseZone(entry.mResponseZones);
        }
        owner.mField->addElement(element, entry.mPosition);
    }
}

// Sets each listed cell's type and puts its pre-placed token there, entering
// the board from ten cells against the gravity.
void placeCellTokens(GameFieldLevelLoader& loader, const LevelInfo& info) {
    Match3GameBase& owner = *loader.mOwner;
    GameField* field = owner.mField;
    GameFieldTokenManager* tokens = owner.mTokenManager;
    const float fallSpeed = owner.mIntegrator ? owner.mIntegrator->mFallSpeed : 0.0f;
    for (const LevelInfo::CellInfo& entry : info.mCells) {
        const int x = entry.mPosition.x;
        const int y = entry.mPosition.y;
        GameFieldCell* cell = field->getCell(x, y);
        if (!cell) {
            KX::writeLog("[WARNING] GameFieldLevelLoader::loadLevel() Bad token coords (%i; %i)", x, y);
            continue;
        }
        cell->mType = entry.mType;
        if (entry.mTokenPrototype.empty()) {
            continue;
        }
        const TokenPrototype* prototype = entry.mTokenPrototype == "<RND>"
                                              ? loader.getRandomSpawnablePrototype()
                                              : tokens->findPrototype(entry.mTokenPrototype.c_str());
        if (!prototype) {
            KX::writeLog("[WARNING] GameFieldLevelLoader::loadLevel() Failed to find token prototype with name %s",
                         entry.mTokenPrototype.c_str());
            continue;
        }
        if (cell->mToken) {
            KX::writeLog("[WARNING] GameFieldLevelLoader::loadLevel() Cell (%i; %i) already has token", x, y);
            continue;
        }
        if (cell->mReserved || cell->mType == CellHole) {
            continue;
        }
        GameFieldToken* token = tokens->createToken(prototype);
        if (!token) {
            continue;
        }
        if (field->placeToken(cell, token, false) != 0) {
            tokens->freeToken(token);
            continue;
        }
        KX::Vector2<float> g = field->getGravityVector();
        token->mState = TokenMoving;
        token->mTarget = field->cellToWorld(x, y);
        token->mPosition = KX::Vector2<float>((static_cast<float>(x) - 10.0f * g.x) * field->mCellSize.x,
                                              (static_cast<float>(y) - 10.0f * g.y) * field->mCellSize.y);
        token->mVelocity = KX::Vector2<float>(fallSpeed, fallSpeed);
    }
}

// The level's spawn rules, or the defaults where it has none, then the
// initial random fill of the cells still empty.
void applySpawnRulesAndFill(GameFieldTokenSpawner* spawner, const LevelInfo& info) {
    if (!spawner) {
        return;
    }
    if (!info.mSpawnableTokensInfo.empty()) {
        spawner->setSpawnInfos(info.mSpawnableTokensInfo);
    }
    if (!info.mPrimaryToken.empty()) {
        spawner->setPrimaryToken(info.mPrimaryToken);
        spawner->mPrimaryTokenChance = info.mPrimaryTokenSpawnChance;
    } else {
        spawner->choosePrimaryToken();
    }
    // A level loaded again after one whose mode stopped the refill (a
    // stack, replayed from its failed window) is filled all the same: the
    // new level's mode decides about the refill only at its start.
    spawner->mRefillEnabled = 1;
    spawner->fill(GameFieldTokenSpawner::InitialFill);
}

// Fresh statistics, the level's camera position and the spawner's entry
// cells for the new field.
void prepareForPlay(Match3GameBase& owner, const LevelInfo& info) {
    if (owner.mLevelStats) {
        owner.mLevelStats->reset();
    }
    owner.mField->getCamera()->mCentre = info.mInitialCameraPosition;
    if (owner.mSpawner) {
        owner.mSpawner->buildEntryMasks();
    }
}

// Leaves the current level mode and enters the one the level names, if any.
void switchLevelMode(Match3GameBase& owner, const LevelInfo& info) {
    if (owner.mLevelMode) {
        owner.mLevelMode->onDeactivate();
    }
    owner.mLevelMode = owner.findLevelMode(info.mLevelType.c_str());
    if (owner.mLevelMode) {
        owner.mLevelMode->onActivate();
    }
}

void loadBackground(Match3GameBase& owner, const LevelInfo& info) {
    if (owner.mBackground) {
        owner.mBackground->mFileName = info.mBackgroundSceneFilename;
        owner.mBackground->loadScene();
    }
}

void setGoals(Match3GameBase& owner, const LevelInfo& info) {
    if (LevelGoalsController* goals = owner.mGoals) {
        goals->clear();
        for (const LevelGoalDef& def : info.mLevelGoals) {
            goals->addGoal(def);
        }
    }
}

void announceLevelStarted() {
    if (GameMessageDispatcher* bus = GameMessageDispatcher::instance()) {
        GameMessage message;
        message.mType = LevelStarted;
        bus->dispatch(message);
    }
}

} // namespace

int GameFieldLevelLoader::loadLevel(const char* name) {
    Match3GameBase* owner = mOwner;
    if (!name || !owner || !owner->mField || !owner->mTokenManager) {
        return 1;
    }
    LevelInfo next;
    const int code = readLevelInfo(name, mLevelInfo, next);
    if (code != 0) {
        return code;
    }
    std::string token;
    if (const std::string* scene = findMissingTokenScene(*owner->mTokenManager, next, token)) {
        KX::writeLog("[ERROR] GameFieldLevelLoader::loadLevel level %s cannot be played: the scene %s of its token "
                     "%s could not be loaded",
                     name, scene->c_str(), token.c_str());
        return 1;
    }
    mLevelInfo = std::move(next);
    const LevelInfo& info = mLevelInfo;

    resetField(*owner, info);
    addGameElements(*owner, info);
    placeCellTokens(*this, info);
    applySpawnRulesAndFill(owner->mSpawner, info);
    prepareForPlay(*owner, info);
    switchLevelMode(*owner, info);
    loadBackground(*owner, info);
    setGoals(*owner, info);
    if (owner->mLevelMode) {
        owner->mLevelMode->start();
    }
    mLevelName = name;
    announceLevelStarted();
    return 0;
}

const TokenPrototype* GameFieldLevelLoader::getRandomSpawnablePrototype() {
    GameFieldTokenManager* tokens = mOwner ? mOwner->mTokenManager : nullptr;
    if (!tokens || tokens->getPrototypes().empty()) {
        return nullptr;
    }
    const std::vector<TokenPrototype>& prototypes = tokens->getPrototypes();
    const int count = static_cast<int>(prototypes.size());
    for (int draw = 0; draw < GameFieldTokenSpawner::kMaxDraws; ++draw) {
        const TokenPrototype* prototype = &prototypes[static_cast<size_t>(KX::crtRand() % count)];
        if (GameFieldTokenSpawner::canSpawn(prototype)) {
            return prototype;
        }
    }
    // The draws kept missing: choose among those that can spawn directly.
    std::vector<const TokenPrototype*> qualifying;
    for (const TokenPrototype& prototype : prototypes) {
        if (GameFieldTokenSpawner::canSpawn(&prototype)) {
            qualifying.push_back(&prototype);
        }
    }
    if (qualifying.empty()) {
        // The cell is reported as one whose prototype was not found.
        return nullptr;
    }
    return qualifying[static_cast<size_t>(KX::crtRand()) % qualifying.size()];
}

} // namespace M3
