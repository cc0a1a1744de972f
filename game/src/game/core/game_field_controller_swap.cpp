#include "game/core/game_field_controller_swap.h"

#include "game/core/game_field.h"
#include "game/core/game_field_token_manager.h"
#include "game/core/game_field_token_spawner.h"
#include "game/core/match3_game_base.h"
#include "game/shell/game_message.h"

namespace M3 {

void GameFieldControllerSwap::Run::add(GameFieldToken* token) {
    if (mCount >= MatchGroup::kMaxTokens) {
        return;
    }
    for (int i = 0; i < mCount; ++i) {
        if (mTokens[i] == token) {
            return;
        }
    }
    mTokens[mCount++] = token;
}

int GameFieldControllerSwap::groupOf(const GameFieldToken* token) {
    return GameFieldToken::getGroup(token->mComponents, token->mComponentCount);
}

void GameFieldControllerSwap::update(float dt) {
    mIdleTime += mActive && !mLocked ? dt : 0.0f;
    if (mActive) {
        pollUnlockTimer();
    }
    // Lines are destroyed also while the player may not move.
    destroyCascadeMatches();
}

int GameFieldControllerSwap::onInput(const AppInputEvent& event) {
    (void)event;
    return 0;
}

void GameFieldControllerSwap::onGameMessage(GameMessage& message) {
    if (message.mType == LevelStarted) {
        removeStartMatches();
    }
}

bool GameFieldControllerSwap::isCellInView(const TokenCell& cell) const {
    return mOwner && mOwner->mField && mOwner->mField->getCell(cell.x, cell.y);
}

void GameFieldControllerSwap::collectRun(Run& run, int group, const TokenCell& cell, const TokenCell& direction,
                                         bool restingOnly, bool inViewOnly) {
    GameField* field = mOwner ? mOwner->mField : nullptr;
    if (!field || group == -1) {
        return;
    }
    TokenCell at = cell;
    for (;;) {
        GameFieldCell* current = field->getCell(at.x, at.y);
        if (!current || !current->mToken) {
            return;
        }
        GameFieldToken* token = current->mToken;
        if (groupOf(token) != group || (inViewOnly && !isCellInView(at)) ||
            (restingOnly && token->mState != TokenResting) || token->mState == TokenDestroying) {
            return;
        }
        run.add(token);
        at.x += direction.x;
        at.y += direction.y;
    }
}

void GameFieldControllerSwap::collectLine(Run& run, int group, const TokenCell& cell, bool horizontal,
                                          bool restingOnly, bool inViewOnly) {
    collectRun(run, group, cell, horizontal ? TokenCell{-1, 0} : TokenCell{0, -1}, restingOnly, inViewOnly);
    collectRun(run, group, cell, horizontal ? TokenCell{1, 0} : TokenCell{0, 1}, restingOnly, inViewOnly);
}

void GameFieldControllerSwap::extendCrossRun(Run& cross, bool searchHorizontally, const Run& run, bool restingOnly,
                                             bool inViewOnly) {
    for (int i = 0; i < run.mCount; ++i) {
        const GameFieldToken* token = run.mTokens[i];
        Run candidate;
        collectLine(candidate, groupOf(token), token->mCell, searchHorizontally, restingOnly, inViewOnly);
        if (candidate.mCount >= 3) {
            cross = candidate;
            return;
        }
    }
}

void GameFieldControllerSwap::findMatch(MatchGroup& group, const TokenCell& cell, bool restingOnly, bool inViewOnly) {
    group.mCell = cell;
    group.mCount = 0;
    group.mMatched = 0;
    GameField* field = mOwner ? mOwner->mField : nullptr;
    GameFieldCell* start = field ? field->getCell(cell.x, cell.y) : nullptr;
    if (!start || !start->mToken) {
        return;
    }
    const int g = groupOf(start->mToken);
    Run horizontal;
    Run vertical;
    collectLine(horizontal, g, cell, true, restingOnly, inViewOnly);
    collectLine(vertical, g, cell, false, restingOnly, inViewOnly);
    if (horizontal.mCount >= 3 && vertical.mCount <= 2) {
        extendCrossRun(vertical, false, horizontal, restingOnly, inViewOnly);
    } else if (vertical.mCount >= 3 && horizontal.mCount <= 2) {
        extendCrossRun(horizontal, true, vertical, restingOnly, inViewOnly);
    }
    group.mMatched = horizontal.mCount >= 3 || vertical.mCount >= 3;
    if (horizontal.mCount >= 3) {
        for (int i = 0; i < horizontal.mCount; ++i) {
            group.add(horizontal.mTokens[i]);
        }
    }
    if (vertical.mCount >= 3) {
        for (int i = 0; i < vertical.mCount; ++i) {
            group.add(vertical.mTokens[i]);
        }
    }
}

void GameFieldControllerSwap::destroyCascadeMatches() {
    GameField* field = mOwner ? mOwner->mField : nullptr;
    if (!field) {
        return;
    }
    const KX::Vector2<float> g = field->getGravityVector();
    const int gx = static_cast<int>(g.x);
    const int gy = static_cast<int>(g.y);
    const TokenCell around[3] = {{-gx, -gy}, {gy, gx}, {-gy, -gx}};
    for (CellCluster* cluster : field->getVisibleClusters()) {
        for (GameFieldCell& cell : cluster->mCells) {
            if (cell.x >= field->getWidth() || cell.y >= field->getHeight()) {
                continue;
            }
            MatchGroup group;
            findMatch(group, TokenCell{cell.x, cell.y}, true, false);
            if (!group.mMatched) {
                continue;
            }
            // A same-group token still arriving next to the line will make
            // it longer: wait for it.
            const int first = groupOf(group.mTokens[0]);
            bool waiting = false;
            for (int i = 0; i < group.mCount && !waiting; ++i) {
                for (const TokenCell& offset : around) {
                    GameFieldCell* next =
                        field->getCell(group.mTokens[i]->mCell.x + offset.x, group.mTokens[i]->mCell.y + offset.y);
                    if (next && next->mToken && next->mToken->mState == TokenMoving && groupOf(next->mToken) == first) {
                        waiting = true;
                        break;
                    }
                }
            }
            if (!waiting) {
                field->destroyMatchGroup(group, DestroyAutomatic);
            }
        }
    }
}

void GameFieldControllerSwap::removeStartMatches() {
    mStartScans = 0;
    while (mStartScans < kMaxStartScans) {
        ++mStartScans;
        if (!replaceMatchesOnce()) {
            break;
        }
    }
}

bool GameFieldControllerSwap::replaceMatchesOnce() {
    GameField* field = mOwner ? mOwner->mField : nullptr;
    GameFieldTokenManager* tokens = mOwner ? mOwner->mTokenManager : nullptr;
    if (!field || !tokens) {
        return false;
    }
    bool found = false;
    for (int c = 0; c < field->getClusterCount(); ++c) {
        for (GameFieldCell& cell : field->getClusters()[c].mCells) {
            if (cell.x >= field->getWidth() || cell.y >= field->getHeight()) {
                continue;
            }
            MatchGroup group;
            findMatch(group, TokenCell{cell.x, cell.y}, true, false);
            if (!group.mMatched) {
                continue;
            }
            found = true;
            for (int i = 0; i < group.mCount; ++i) {
                GameFieldToken* token = group.mTokens[i];
                GameFieldCell* home = field->getCell(token->mCell.x, token->mCell.y);
                home->mToken = nullptr;
                tokens->freeToken(token);
                if (mOwner->mSpawner) {
                    mOwner->mSpawner->spawnToken(home, true, false, 2, true);
                }
            }
        }
    }
    return found;
}

} // namespace M3
