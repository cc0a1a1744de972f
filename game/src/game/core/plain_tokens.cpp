/*
 * Decides which board tokens are plain colour tokens and gathers them: a token qualifies when it
 * has exactly one component whose definition name is in a fixed list of colour names, and
 * collectPlainTokens walks every cell of every cluster, keeping such tokens that are not being
 * destroyed or shuffled and, optionally, not in one group.
 */
#include "game/core/plain_tokens.h"

#include "game/core/game_field.h"
#include "game/core/game_field_token.h"
#include "game/core/game_field_token_component.h"
#include "game/core/game_field_token_component_def.h"

#include <string>

namespace M3 {

namespace {

const char* const kPlainTokens[] = {"token_blue",   "token_green",  "token_orange", "token_red",
                                    "token_yellow", "token_purple", "token_white"};

bool isPlainName(const std::string& name) {
    for (const char* plain : kPlainTokens) {
        if (name == plain) {
            return true;
        }
    }
    return false;
}

} // namespace

bool isPlainToken(const GameFieldToken* token) {
    // Null tokens and tokens with any other number of components, stacked layers included, are
    // never plain.
    if (!token || token->mComponentCount != 1) {
        return false;
    }
    const GameFieldTokenComponent* component = token->mComponents[0];
    return component && component->mDef && isPlainName(component->mDef->mName);
}

bool isTokenLeaving(const GameFieldToken* token) {
    return token->mState == TokenDestroying || token->mState == TokenShuffling;
}

void collectPlainTokens(const GameField* field, std::vector<GameFieldToken*>& out, int excludedGroup) {
    if (!field) {
        return;
    }
    const CellCluster* clusters = field->getClusters();
    for (int c = 0; c < field->getClusterCount(); ++c) {
        for (const GameFieldCell& cell : clusters[c].mCells) {
            GameFieldToken* token = cell.mToken;
            // Cells outside the field's width or height are skipped, as are empty ones.
            if (cell.x >= field->getWidth() || cell.y >= field->getHeight() || !token) {
                continue;
            }
            if (isTokenLeaving(token) || !isPlainToken(token)) {
                continue;
            }
            // The group is read from the token's single component; with -1 every plain token is
            // kept.
            if (excludedGroup == -1 || GameFieldToken::getGroup(token->mComponents, 1) != excludedGroup) {
                out.push_back(token);
            }
        }
    }
}

} // namespace M3
