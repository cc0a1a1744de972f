/*
 * Picks which token prototype goes into each empty cell, creates the token through the token
 * manager and places it on the field, and runs the board shuffle. fill() gathers the candidate
 * cells, using the entry masks from buildEntryMasks() when refilling, and calls spawnToken() for
 * each. spawnToken() tries the level's count-limited spawn infos first and then draws from the
 * unlimited ones, then starts the fall animation and notifies listeners. Counts of limited tokens
 * are cached for one fill() pass and kept current by noteSpawned(). startShuffle() pairs visible
 * tokens and swaps their cells, and updateShuffle() moves them along a spinning path through the
 * field centre until all have landed.
 */
#include "game/core/game_field_token_spawner.h"

#include "game/core/board_scene_loader.h"
#include "game/core/camera.h"
#include "game/core/game_field.h"
#include "game/core/game_field_controller.h"
#include "game/core/game_field_token_component.h"
#include "game/core/game_field_token_integrator.h"
#include "game/core/game_field_token_manager.h"
#include "game/core/level_goals_controller.h"
#include "game/core/match3_game_base.h"
#include "game/shell/game_message.h"
#include "game/shell/game_message_dispatcher.h"
#include "kx_crt_rand.h"
#include "log_system.h"
#include "math_helpers.h"
#include "oriented_rect.h"
#include "scene/scene_node.h"

#include <algorithm>
#include <map>
#include <cmath>

namespace M3 {

namespace {

const char* const kDefaultColours[GameFieldTokenSpawner::kDefaultColourCount] = {"token_blue",   "token_green",  "token_orange", "token_red",
                                        "token_yellow", "token_purple", "token_white"};

// Clamps the field's gravity direction to a mask index from 0 to 3; any other value falls back to
// 0.
int gravityKind(const GameField* field) {
    int kind = field->mGravityDirection;
    return kind >= 0 && kind <= 3 ? kind : 0;
}

} // namespace

// Returns null for an index outside 0..kDefaultColourCount-1.
const char* GameFieldTokenSpawner::defaultColour(int index) {
    return index >= 0 && index < kDefaultColourCount ? kDefaultColours[index] : nullptr;
}

// The spawner owns the loaded scene and deletes it in the destructor; it may be null, which
// startShuffle() allows for.
GameFieldTokenSpawner::GameFieldTokenSpawner(Match3GameBase* owner) : mOwner(owner) {
    mNoMoreMovesScene = loadBoardScene("no_more_moves_xml");
}

GameFieldTokenSpawner::~GameFieldTokenSpawner() { delete mNoMoreMovesScene; }

// Only ShuffleRequested is handled; every other message type is ignored.
void GameFieldTokenSpawner::onGameMessage(GameMessage& message) {
    switch (message.mType) {
    case ShuffleRequested:
        startShuffle();
        break;
    default:
        break;
    }
}

// Logs the first failure only; mWarned is cleared again by a successful spawn or by a new set of
// spawn infos, so the next failure after that is logged again.
void GameFieldTokenSpawner::warnOnce(const char* line) {
    if (!mWarned) {
        mWarned = true;
        KX::writeLog("%s", line);
    }
}

void GameFieldTokenSpawner::fill(int mode) {
    GameField* field = mOwner ? mOwner->mField : nullptr;
    // Refilling is off unless mRefillEnabled is exactly 1.
    if (mRefillEnabled != 1 || !field) {
        return;
    }
    KX::crtSrandFromCounter();
    const int gravity = gravityKind(field);
    mCandidates.clear();
    for (int y = 0; y < field->getHeight(); ++y) {
        for (int x = 0; x < field->getWidth(); ++x) {
            GameFieldCell* cell = field->getCell(x, y);
            if (cell->mToken || cell->mReserved) {
                continue;
            }
            // An initial fill takes every empty, unreserved cell that is not a hole. A refill
            // takes only entry cells for the current gravity, where tokens come in from outside
            // the board.
            if (mode == InitialFill ? cell->mType == CellHole : !isEntryCell(x, y, gravity)) {
                continue;
            }
            mCandidates.push_back(cell);
        }
    }
    if (mCandidates.empty()) {
        return;
    }
    const int count = static_cast<int>(mCandidates.size());
    // Each position is swapped with a random one, so the spawn order does not follow rows and
    // columns.
    for (int i = 0; i < count; ++i) {
        std::swap(mCandidates[static_cast<size_t>(i)], mCandidates[static_cast<size_t>(KX::crtRand() % count)]);
    }
    // The limited counts are built once here, and noteSpawned() adds to them, so each spawn in
    // this pass does not have to scan the field again.
    countLimitedTokens();
    mCountsCached = true;
    mInitialFilling = mode == InitialFill ? 1 : 0;
    for (GameFieldCell* cell : mCandidates) {
        if (mode == InitialFill) {
            // Initial tokens start 10 cells back and are checked against making lines; refill
            // tokens start 2 cells back.
            spawnToken(cell, false, true, 10, true);
        } else {
            spawnToken(cell, false, true, 2, false);
        }
        // Scenes are acquired only for tokens whose cluster is not hidden.
        if (cell->mToken && !field->getClusterOfCell(cell)->mHidden && mOwner->mTokenManager) {
            mOwner->mTokenManager->acquireComponentScenes(cell->mToken);
        }
    }
    mInitialFilling = 0;
    mCountsCached = false;
}

// Builds one bit mask per gravity index. A cell's bit is set when walking from it in that index's
// kAgainst direction passes only holes before leaving the field. Cell (x,y) uses bit index
// y*width+x; in a 9-wide field, (3,2) is index 21, so it is byte 2, bit 5.
void GameFieldTokenSpawner::buildEntryMasks() {
    GameField* field = mOwner ? mOwner->mField : nullptr;
    const int width = field ? field->getWidth() : 0;
    const int height = field ? field->getHeight() : 0;
    mMaskWidth = width;
    mMaskHeight = height;
    // One bit per cell plus a spare byte: 81 cells gives 81/8+1 = 11 bytes.
    mEntryMaskBytes = width * height / 8 + 1;
    static const int kAgainst[4][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
    for (int k = 0; k < 4; ++k) {
        mEntryMasks[k].assign(static_cast<size_t>(mEntryMaskBytes), 0);
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (field->getCell(x, y)->mType == CellHole) {
                continue;
            }
            for (int k = 0; k < 4; ++k) {
                int cx = x + kAgainst[k][0];
                int cy = y + kAgainst[k][1];
                const GameFieldCell* next = field->getCell(cx, cy);
                // Holes are skipped, so a cell below a column of holes still counts as an entry
                // cell.
                while (next && next->mType == CellHole) {
                    cx += kAgainst[k][0];
                    cy += kAgainst[k][1];
                    next = field->getCell(cx, cy);
                }
                // The walk ran off the board because getCell returned null, so nothing in the
                // field can feed this cell.
                if (!next) {
                    int index = y * width + x;
                    mEntryMasks[k][static_cast<size_t>(index / 8)] |= static_cast<uint8_t>(1u << (index % 8));
                }
            }
        }
    }
}

bool GameFieldTokenSpawner::isEntryCell(int x, int y, int gravity) const {
    // Masks of another layout say nothing about this one.
    const GameField* field = mOwner ? mOwner->mField : nullptr;
    if (!field || field->getWidth() != mMaskWidth || field->getHeight() != mMaskHeight) {
        return false;
    }
    // Out-of-range coordinates or gravity give false instead of reading outside the masks.
    if (x < 0 || y < 0 || x >= mMaskWidth || y >= mMaskHeight || gravity < 0 || gravity > 3) {
        return false;
    }
    int index = y * mMaskWidth + x;
    return (mEntryMasks[gravity][static_cast<size_t>(index / 8)] >> (index % 8)) & 1u;
}

// Only the top layer (the last one) decides: it must exist, have a definition and a non-zero spawn
// chance. Null or layerless prototypes never spawn.
bool GameFieldTokenSpawner::canSpawn(const TokenPrototype* prototype) {
    if (!prototype || prototype->mLayerCount < 1) {
        return false;
    }
    const GameFieldTokenComponent* top = prototype->mLayers[prototype->mLayerCount - 1];
    return top && top->mDef && top->mDef->mSpawnChance != 0;
}

// Joins the names of the token's component definitions with '#', bottom layer first, skipping
// empty layers. This gives the form the spawn infos use as prototype names, for example "a#b".
void GameFieldTokenSpawner::buildTokenName(const GameFieldToken* token, std::string& out) {
    out.clear();
    for (int i = 0; i < token->mComponentCount && i < GameFieldToken::kMaxLayers; ++i) {
        const GameFieldTokenComponent* component = token->mComponents[i];
        if (!component || !component->mDef) {
            continue;
        }
        if (!out.empty()) {
            out += '#';
        }
        out += component->mDef->mName;
    }
}

int GameFieldTokenSpawner::countTokensWithPrototype(const char* name) {
    GameField* field = mOwner ? mOwner->mField : nullptr;
    if (!field || !name) {
        return 0;
    }
    int count = 0;
    for (int i = 0; i < field->getClusterCount(); ++i) {
        for (const GameFieldCell& cell : field->getClusters()[i].mCells) {
            // Cluster cells beyond the field's width or height are skipped.
            if (cell.x >= field->getWidth() || cell.y >= field->getHeight() || !cell.mToken) {
                continue;
            }
            buildTokenName(cell.mToken, mNameScratch);
            if (mNameScratch == name) {
                ++count;
            }
        }
    }
    return count;
}

void GameFieldTokenSpawner::countLimitedTokens() {
    // Resets to zero for every info, so the vector lines up index for index with mSpawnInfos even
    // when nothing is counted.
    mLimitedCounts.assign(mSpawnInfos.size(), 0);
    bool anyLimited = false;
    for (const LevelInfo::TokenSpawnInfo& info : mSpawnInfos) {
        anyLimited = anyLimited || info.mMaximumCountOnField >= 1;
    }
    GameField* field = mOwner ? mOwner->mField : nullptr;
    if (!anyLimited || !field) {
        return;
    }
    // One pass over the field for all limited infos.
    for (int i = 0; i < field->getClusterCount(); ++i) {
        for (const GameFieldCell& cell : field->getClusters()[i].mCells) {
            if (cell.x >= field->getWidth() || cell.y >= field->getHeight() || !cell.mToken) {
                continue;
            }
            buildTokenName(cell.mToken, mNameScratch);
            for (size_t k = 0; k < mSpawnInfos.size(); ++k) {
                // One token can count toward several infos that share a name.
                if (mSpawnInfos[k].mMaximumCountOnField >= 1 && mSpawnInfos[k].mTokenPrototypeName == mNameScratch) {
                    ++mLimitedCounts[k];
                }
            }
        }
    }
}

// Counts only while fill() holds the cached counts; otherwise chooseLimitedPrototype() recounts
// from the field.
void GameFieldTokenSpawner::noteSpawned(const GameFieldToken* token) {
    if (!mCountsCached) {
        return;
    }
    buildTokenName(token, mNameScratch);
    for (size_t k = 0; k < mSpawnInfos.size(); ++k) {
        if (mSpawnInfos[k].mMaximumCountOnField >= 1 && mSpawnInfos[k].mTokenPrototypeName == mNameScratch) {
            ++mLimitedCounts[k];
        }
    }
}

// Requires a token manager; spawnToken() checks for one before calling. Among the limited infos
// still below their cap and naming a known prototype, the last one in the list wins. For example,
// with caps 2 and 1 and counts 2 and 0, only the second info qualifies.
const TokenPrototype* GameFieldTokenSpawner::chooseLimitedPrototype() {
    GameFieldTokenManager* manager = mOwner->mTokenManager;
    const TokenPrototype* winner = nullptr;
    for (size_t k = 0; k < mSpawnInfos.size(); ++k) {
        const LevelInfo::TokenSpawnInfo& info = mSpawnInfos[k];
        if (info.mMaximumCountOnField < 1) {
            continue;
        }
        int count = mCountsCached ? mLimitedCounts[k] : countTokensWithPrototype(info.mTokenPrototypeName.c_str());
        if (count >= info.mMaximumCountOnField) {
            continue;
        }
        // An info naming no prototype could never fill its cell.
        if (const TokenPrototype* prototype = manager->findPrototype(info.mTokenPrototypeName.c_str())) {
            winner = prototype;
        }
    }
    return winner;
}

const TokenPrototype* GameFieldTokenSpawner::drawAnyPrototype() {
    // Used only when no spawn infos are set: any prototype whose top layer can spawn. After
    // kMaxDraws random misses, it chooses evenly among all qualifying prototypes.
    const std::vector<TokenPrototype>& prototypes = mOwner->mTokenManager->getPrototypes();
    const int count = static_cast<int>(prototypes.size());
    for (int draw = 0; draw < kMaxDraws; ++draw) {
        const TokenPrototype* prototype = &prototypes[static_cast<size_t>(KX::crtRand() % count)];
        if (canSpawn(prototype)) {
            return prototype;
        }
    }
    std::vector<const TokenPrototype*> qualifying;
    for (const TokenPrototype& prototype : prototypes) {
        if (canSpawn(&prototype)) {
            qualifying.push_back(&prototype);
        }
    }
    if (qualifying.empty()) {
        return nullptr;
    }
    return qualifying[static_cast<size_t>(KX::crtRand()) % qualifying.size()];
}

// Draws an info index until it hits an unlimited one (cap below 0) and returns that info's
// prototype, which may be null or unable to spawn. drawUnlimitedPrototype() checks that. After
// kMaxDraws misses it uses the fallback.
const TokenPrototype* GameFieldTokenSpawner::chooseUnlimitedPrototype(bool initial) {
    GameFieldTokenManager* manager = mOwner ? mOwner->mTokenManager : nullptr;
    if (!manager || manager->getPrototypes().empty() || mSpawnInfos.empty()) {
        return nullptr;
    }
    const int length = static_cast<int>(mSpawnInfos.size());
    // A chance read from a level file may be anything: out of range (or not
    // a number) it is held where the draw behaves as at 0 or above 1.
    float scaled = mPrimaryTokenChance * 32767.0f;
    // The chance is scaled against 32767 and compared with a raw crtRand() value. A chance of 0.2
    // gives a threshold of 6553, and draws below it take the primary info. NaN or values of 0 or
    // less give 0, so the primary is never preferred.
    const int threshold = !(scaled > 0.0f) ? 0 : scaled > 65536.0f ? 65536 : static_cast<int>(scaled);
    const bool primaryValid = mPrimaryIndex >= 0 && mPrimaryIndex < length;
    for (int draw = 0; draw < kMaxDraws; ++draw) {
        int index = 0;
        // Initial fills and a primary index out of range draw evenly over all infos.
        if (initial || !primaryValid) {
            index = KX::crtRand() % length;
        } else {
            int r = KX::crtRand();
            // If the first draw does not pick the primary, a second draw chooses an index evenly.
            index = r < threshold ? mPrimaryIndex : KX::crtRand() % length;
        }
        if (mSpawnInfos[static_cast<size_t>(index)].mMaximumCountOnField < 0) {
            return manager->findPrototype(mSpawnInfos[static_cast<size_t>(index)].mTokenPrototypeName.c_str());
        }
    }
    return fallbackUnlimitedPrototype();
}

const TokenPrototype* GameFieldTokenSpawner::drawUnlimitedPrototype(bool initial) {
    if (mSpawnInfos.empty()) {
        return drawAnyPrototype();
    }
    const TokenPrototype* prototype = nullptr;
    // chooseUnlimitedPrototype() sets mDrawsExhausted when it has fallen back. The fallback
    // already searched every info, so the loop below stops there instead of drawing again.
    mDrawsExhausted = false;
    for (int draw = 0; draw < kMaxDraws && !canSpawn(prototype) && !mDrawsExhausted; ++draw) {
        prototype = chooseUnlimitedPrototype(initial);
    }
    return canSpawn(prototype) ? prototype : fallbackUnlimitedPrototype();
}

// Counts the run through this cell in each direction, including the cell itself. Two same-group
// tokens to the left give a row of 3, which is a line. A prototype with group -1 never lines up.
bool GameFieldTokenSpawner::linesUpAt(const GameFieldCell* cell, const TokenPrototype* prototype) const {
    GameField* field = mOwner ? mOwner->mField : nullptr;
    const int group = GameFieldToken::getGroup(prototype->mLayers, prototype->mLayerCount);
    if (!field || group == -1) {
        return false;
    }
    // Tokens still entering count at the cells they fall into: that is
    // where the line would stand once they land.
    auto sameGroup = [&](int x, int y) {
        const GameFieldCell* next = field->getCell(x, y);
        const GameFieldToken* token = next ? next->mToken : nullptr;
        return token && token->mState != TokenDestroying &&
               GameFieldToken::getGroup(token->mComponents, token->mComponentCount) == group;
    };
    auto run = [&](int dx, int dy) {
        int count = 1;
        for (int step = 1; sameGroup(cell->x + dx * step, cell->y + dy * step); ++step) {
            ++count;
        }
        for (int step = 1; sameGroup(cell->x - dx * step, cell->y - dy * step); ++step) {
            ++count;
        }
        return count;
    };
    return run(1, 0) >= 3 || run(0, 1) >= 3;
}

const TokenPrototype* GameFieldTokenSpawner::fallbackUnlimitedPrototype() {
    // The draws kept missing: choose directly among the unlimited infos
    // that name a prototype that can spawn, if there are any.
    mDrawsExhausted = true;
    std::vector<const TokenPrototype*> qualifying;
    for (const LevelInfo::TokenSpawnInfo& info : mSpawnInfos) {
        if (info.mMaximumCountOnField >= 0) {
            continue;
        }
        const TokenPrototype* prototype = mOwner->mTokenManager->findPrototype(info.mTokenPrototypeName.c_str());
        if (canSpawn(prototype)) {
            qualifying.push_back(prototype);
        }
    }
    if (qualifying.empty()) {
        return nullptr;
    }
    return qualifying[static_cast<size_t>(KX::crtRand()) % qualifying.size()];
}

void GameFieldTokenSpawner::spawnToken(GameFieldCell* cell, bool allowReserved, bool enter, int distance,
                                       bool initial) {
    GameField* field = mOwner ? mOwner->mField : nullptr;
    GameFieldTokenManager* manager = mOwner ? mOwner->mTokenManager : nullptr;
    // An occupied cell is never overwritten. A reserved cell is used only when the caller allows
    // it.
    if (!field || !manager || !cell || cell->mToken || (cell->mReserved && !allowReserved)) {
        return;
    }
    // Limited prototypes below their cap take priority over any unlimited draw.
    const TokenPrototype* prototype = chooseLimitedPrototype();
    if (!prototype) {
        if (manager->getPrototypes().empty()) {
            return;
        }
        // A level's first tokens are drawn again while they would line up
        // three with their neighbours: the level opens on a board without
        // lines, so no cascade scores before the player's first move.
        for (int draw = 0; draw < kMaxFreeDraws; ++draw) {
            prototype = drawUnlimitedPrototype(initial);
            // Only initial spawns are redrawn to avoid lines. If every one of the kMaxFreeDraws
            // draws lines up, the last prototype drawn is used anyway.
            if (!initial || !prototype || !linesUpAt(cell, prototype)) {
                break;
            }
        }
        if (!prototype) {
            warnOnce("WARNING: GameFieldTokenSpawner::spawnToken() no token prototype can spawn");
            return;
        }
    }
    GameFieldToken* token = manager->createToken(prototype);
    if (!token) {
        // The pool is full: the cell waits for a later refill.
        return;
    }
    // If the field refuses the token, the token is freed at once so its pool slot and components
    // are not held.
    if (field->placeToken(cell, token, allowReserved) != 0) {
        manager->freeToken(token);
        return;
    }
    // A successful spawn re-arms warnOnce().
    mWarned = false;
    if (enter) {
        token->mState = TokenMoving;
        token->mTarget = field->cellToWorld(cell->x, cell->y);
        KX::Vector2<float> g = field->getGravityVector();
        // The start point is distance cells back against the gravity vector, in cell units and
        // then scaled by cell size. Cell (4,0) with gravity (0,1) and distance 2 starts at cell
        // coordinates (4,-2).
        float fromX = static_cast<float>(cell->x) - static_cast<float>(distance) * g.x;
        float fromY = static_cast<float>(cell->y) - static_cast<float>(distance) * g.y;
        token->mPosition = KX::Vector2<float>(fromX * field->mCellSize.x, fromY * field->mCellSize.y);
        float speed = mOwner->mIntegrator ? mOwner->mIntegrator->mFallSpeed : 0.0f;
        token->mVelocity = KX::Vector2<float>(speed, speed);
    }
    for (TokenSpawnerEventListener* listener : mListeners) {
        listener->onTokenSpawned(cell, token, allowReserved, enter);
    }
    // Runs after the listeners and counts the new token toward its limited info during a fill()
    // pass.
    noteSpawned(token);
}

// The seven default colours, each unlimited (-1), then a primary token is picked among them.
void GameFieldTokenSpawner::resetSpawnInfos() {
    mSpawnInfos.clear();
    for (const char* name : kDefaultColours) {
        mSpawnInfos.emplace_back(name, -1);
    }
    mWarned = false;
    choosePrimaryToken();
}

// The primary index is left unchanged here; chooseUnlimitedPrototype() checks only that it is in
// range.
void GameFieldTokenSpawner::setSpawnInfos(const std::vector<LevelInfo::TokenSpawnInfo>& infos) {
    mSpawnInfos = infos;
    mWarned = false;
}

void GameFieldTokenSpawner::setPrimaryToken(const std::string& name) {
    mPrimaryToken = name;
    mPrimaryIndex = -1;
    for (size_t i = 0; i < mSpawnInfos.size(); ++i) {
        if (mSpawnInfos[i].mTokenPrototypeName == name) {
            mPrimaryIndex = static_cast<int32_t>(i);
            break;
        }
    }
}

// Resets the chance to 0.2. It tries up to kMaxDraws random picks for an info with a cap of
// exactly -1, and otherwise uses the first such info. If there is none, the primary name stays
// empty.
void GameFieldTokenSpawner::choosePrimaryToken() {
    mPrimaryToken.clear();
    mPrimaryTokenChance = 0.2f;
    mPrimaryIndex = -1;
    int firstUnlimited = -1;
    for (size_t i = 0; i < mSpawnInfos.size() && firstUnlimited < 0; ++i) {
        if (mSpawnInfos[i].mMaximumCountOnField == -1) {
            firstUnlimited = static_cast<int>(i);
        }
    }
    if (firstUnlimited >= 0) {
        const int length = static_cast<int>(mSpawnInfos.size());
        int chosen = firstUnlimited;
        for (int draw = 0; draw < kMaxDraws; ++draw) {
            int index = KX::crtRand() % length;
            if (mSpawnInfos[static_cast<size_t>(index)].mMaximumCountOnField == -1) {
                chosen = index;
                break;
            }
        }
        mPrimaryToken = mSpawnInfos[static_cast<size_t>(chosen)].mTokenPrototypeName;
    }
    // Resolves the name to the first info carrying it, or -1 if no info carries it.
    setPrimaryToken(mPrimaryToken);
}

// A token must be swappable and must have no layer whose definition sets mIgnoreShuffling.
bool GameFieldTokenSpawner::isShufflable(const GameFieldToken* token) {
    if (!GameFieldToken::isSwapable(token)) {
        return false;
    }
    for (int i = 0; i < token->mComponentCount && i < GameFieldToken::kMaxLayers; ++i) {
        const GameFieldTokenComponent* component = token->mComponents[i];
        if (component && component->mDef && component->mDef->mIgnoreShuffling) {
            return false;
        }
    }
    return true;
}

void GameFieldTokenSpawner::collectShuffleTokens(std::vector<GameFieldToken*>& list) {
    GameField* field = mOwner ? mOwner->mField : nullptr;
    if (!field) {
        return;
    }
    // The probe uses 95% of half a cell, and each cell is tested at its corner plus half a cell.
    // Only cells shown by the camera take part.
    const float halfW = field->mCellSize.x * 0.5f;
    const float halfH = field->mCellSize.y * 0.5f;
    KX::OrientedRectProbe view(field->getCamera()->getVisibleArea(), halfW * 0.95f, halfH * 0.95f);
    for (CellCluster* cluster : field->getVisibleClusters()) {
        for (GameFieldCell& cell : cluster->mCells) {
            if (cell.x >= field->getWidth() || cell.y >= field->getHeight() || !cell.mToken) {
                continue;
            }
            KX::Vector2<float> corner = field->cellToWorld(cell.x, cell.y);
            if (!view.intersects(KX::Vector2<float>(corner.x + halfW, corner.y + halfH))) {
                continue;
            }
            // Tokens being destroyed or already shuffling are left out. Shufflability is checked
            // later, in startShuffle().
            if (cell.mToken->mState != TokenDestroying && cell.mToken->mState != TokenShuffling) {
                list.push_back(cell.mToken);
            }
        }
    }
}

void GameFieldTokenSpawner::loseForNoMove() {
    // Fails the level only once; after that, mNoMoveLeft is expected to block repeat calls.
    if (mOwner && mOwner->mGoals && !mOwner->mGoals->mNoMoveLeft) {
        KX::writeLog("GameFieldTokenSpawner: no move is left and no shuffle can give one; the level is lost");
        mOwner->mGoals->failForNoMoveLeft();
    }
}

// True as soon as any group has three collected tokens. For example, tokens of groups 1, 2, 1, 1
// return true at the fourth token. Tokens with a negative group never count.
bool GameFieldTokenSpawner::canShuffleIntoMove() {
    std::vector<GameFieldToken*> tokens;
    collectShuffleTokens(tokens);
    std::map<int, int> perGroup;
    for (const GameFieldToken* token : tokens) {
        const int group = GameFieldToken::getGroup(token->mComponents, token->mComponentCount);
        if (group >= 0 && ++perGroup[group] >= 3) {
            return true;
        }
    }
    return false;
}

void GameFieldTokenSpawner::startShuffle() {
    GameField* field = mOwner ? mOwner->mField : nullptr;
    // A shuffle already running is not restarted.
    if (mState == Shuffling || !field) {
        return;
    }
    if (GameMessageDispatcher* bus = GameMessageDispatcher::instance()) {
        GameMessage message;
        message.mType = ShuffleStarted;
        bus->dispatch(message);
    }
    for (TokenSpawnerEventListener* listener : mListeners) {
        listener->onShuffleStarting();
    }
    mShuffleElapsed = 0.0f;
    mState = Shuffling;
    // The integrator and the current controller are held for the whole shuffle, so no player move
    // or normal movement interferes.
    if (GameFieldTokenIntegrator* integrator = mOwner->mIntegrator) {
        integrator->startShuffleHold(mShuffleDuration);
    }
    if (mOwner->mCurrentController) {
        mOwner->mCurrentController->lockFor(mShuffleDuration);
    }
    mShuffleTokens.clear();
    mMotions.clear();
    collectShuffleTokens(mShuffleTokens);
    // Each pass removes one or two tokens, so the loop ends. With an odd count, or when partners
    // run out, the leftover tokens stay where they are.
    while (mShuffleTokens.size() >= 2) {
        const int length = static_cast<int>(mShuffleTokens.size());
        const int last = length - 1;
        int m = KX::crtRand() % length;
        // m must differ from last so that a token is not paired with itself; with at least 2
        // tokens such an m exists.
        while (m == last) {
            m = KX::crtRand() % length;
        }
        GameFieldToken* t = mShuffleTokens[static_cast<size_t>(last)];
        GameFieldToken* u = mShuffleTokens[static_cast<size_t>(m)];
        const bool tOk = isShufflable(t);
        const bool uOk = isShufflable(u);
        if (tOk && uOk) {
            // last is erased before m, and m < last, so index m still points at the same token.
            mShuffleTokens.erase(mShuffleTokens.begin() + last);
            mShuffleTokens.erase(mShuffleTokens.begin() + m);
            GameFieldCell* tCell = field->getCell(t->mCell.x, t->mCell.y);
            GameFieldCell* uCell = field->getCell(u->mCell.x, u->mCell.y);
            // The tokens swap cells in the field now. Each token's target is its partner's current
            // position, which updateShuffle() moves it toward.
            std::swap(t->mCell, u->mCell);
            tCell->mToken = u;
            uCell->mToken = t;
            t->mState = TokenShuffling;
            u->mState = TokenShuffling;
            t->mTarget = u->mPosition;
            u->mTarget = t->mPosition;
            // The start position and the old draw depth are kept so the depth can be restored when
            // the token lands; the raised depth draws moving tokens above the rest.
            mMotions.push_back(ShuffleMotion{t, t->mPosition, t->mDrawDepth});
            mMotions.push_back(ShuffleMotion{u, u->mPosition, u->mDrawDepth});
            t->mDrawDepth = 100.0f;
            u->mDrawDepth = 100.0f;
            continue;
        }
        if (!tOk) {
            mShuffleTokens.erase(mShuffleTokens.begin() + last);
        }
        if (!uOk) {
            mShuffleTokens.erase(mShuffleTokens.begin() + m);
        }
    }
    if (mNoMoreMovesScene) {
        mNoMoreMovesScene->setTime(0.0f, true);
        mNoMoreMovesScene->play(true);
    }
    for (TokenSpawnerEventListener* listener : mListeners) {
        listener->onShuffleStarted();
    }
}

// Elapsed time is clamped to the duration, so the last second-half frame has a phase of exactly 1
// and puts every token on its target. This ends the shuffle even with large steps.
void GameFieldTokenSpawner::updateShuffle(float dt) {
    GameField* field = mOwner ? mOwner->mField : nullptr;
    if (mState != Shuffling || !field) {
        return;
    }
    mShuffleElapsed = std::min(mShuffleElapsed + dt, mShuffleDuration);
    if (mShuffleElapsed < mShuffleDelay) {
        return;
    }
    const float fieldW = static_cast<float>(field->getWidth()) * field->mCellSize.x;
    const float fieldH = static_cast<float>(field->getHeight()) * field->mCellSize.y;
    // Half the field diagonal. A 576 by 576 field gives about 407, and travel distances are
    // normalised by this value.
    const float radius = 0.5f * std::sqrt(fieldW * fieldW + fieldH * fieldH);
    const float half = mShuffleDuration * 0.5f;
    const bool firstHalf = mShuffleElapsed < half;
    // A zero duration gives a phase of 1, with firstHalf false, so tokens jump straight to their
    // targets.
    const float phase = half > 0.0f ? (firstHalf ? mShuffleElapsed / half : (mShuffleElapsed - half) / half) : 1.0f;
    // The pivot is the field centre shifted back by half a cell, the point all tokens pass through
    // at mid-shuffle.
    const KX::Vector2<float> pivot(fieldW * 0.5f - field->mCellSize.x * 0.5f,
                                   fieldH * 0.5f - field->mCellSize.y * 0.5f);
    size_t kept = 0;
    for (size_t i = 0; i < mMotions.size(); ++i) {
        ShuffleMotion motion = mMotions[i];
        GameFieldToken* token = motion.mToken;
        // Records whose token left the shuffling state, here on an earlier pass or elsewhere, are
        // dropped.
        if (!token || token->mState != TokenShuffling) {
            continue;
        }
        KX::Vector2<float> from = firstHalf ? motion.mStart : pivot;
        KX::Vector2<float> to = firstHalf ? pivot : token->mTarget;
        KX::Vector2<float> delta(to.x - from.x, to.y - from.y);
        // Short trips spin more: d=0 turns a full 720 degrees, out and back, and d=1 does not
        // turn. In the first half the angle goes from 0 toward -720*(1-d); in the second half it
        // goes from 720*(1-d) back to 0.
        float d = std::min(1.0f, std::max(0.0f, std::sqrt(delta.x * delta.x + delta.y * delta.y) / radius));
        float a0 = firstHalf ? 0.0f : 720.0f * (1.0f - d);
        float a1 = firstHalf ? -720.0f * (1.0f - d) : 0.0f;
        float angle = a0 + (a1 - a0) * phase;
        KX::Vector2<float> position(from.x + delta.x * phase, from.y + delta.y * phase);
        KX::rotatePointInPlace(position, angle, pivot.x, pivot.y);
        token->mPosition = position;
        float dx = token->mTarget.x - position.x;
        float dy = token->mTarget.y - position.y;
        // Within one unit of the target the token is treated as landed.
        if (dx * dx + dy * dy < 1.0f) {
            // The record goes on the next pass, when the token is no longer
            // shuffling.
            token->mState = TokenResting;
            token->mDrawDepth = motion.mDrawDepth;
        }
        mMotions[kept++] = motion;
    }
    mMotions.resize(kept);
    // Once no record is left, the spawner goes idle and announces the end of the shuffle.
    if (mMotions.empty()) {
        mState = Idle;
        GameMessage message;
        message.mType = ShuffleFinished;
        sendGameMessage(message);
    }
}

// Clears only the spawner's own shuffle records; tokens are not touched here.
void GameFieldTokenSpawner::cancelShuffle() {
    mState = Idle;
    mShuffleTokens.clear();
    mMotions.clear();
    mShuffleElapsed = 0.0f;
}

} // namespace M3
