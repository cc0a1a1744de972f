/*
 * Static queries over a token's component layers: the match group a set of components forms,
 * whether every present layer holds its visual resource, and whether the top layer lets the token
 * be swapped.
 */
#include "game/core/game_field_token.h"

#include "game/core/game_field_token_component.h"
#include "game/core/game_field_token_component_def.h"

namespace M3 {

int GameFieldToken::getGroup(GameFieldTokenComponent* const* components, int count) {
    int group = -1;
    for (int i = 0; i < count; ++i) {
        const GameFieldTokenComponent* component = components[i];
        if (!component) {
            continue;
        }
        const GameFieldTokenComponentDef* def = component->mDef;
        // A present component without a definition, or one that cannot interact with a group,
        // makes the whole set groupless, whatever the other layers say.
        if (!def || !def->mCanInteractWithGroup) {
            return -1;
        }
        // Among the layers that can interact, the last one with a group wins: layers 0 and 2 with
        // groups 1 and 4 give 4.
        if (def->mGroup != -1) {
            group = def->mGroup;
        }
    }
    return group;
}

bool GameFieldToken::hasAllScenes(const GameFieldToken* token) {
    for (int i = 0; i < token->mComponentCount && i < kMaxLayers; ++i) {
        const GameFieldTokenComponent* component = token->mComponents[i];
        if (component && !component->mResource) {
            return false;
        }
    }
    return true;
}

bool GameFieldToken::isSwapable(const GameFieldToken* token) {
    if (token->mComponentCount <= 0) {
        return false;
    }
    int top = token->mComponentCount - 1;
    if (top >= kMaxLayers) {
        top = kMaxLayers - 1;
    }
    const GameFieldTokenComponent* component = token->mComponents[top];
    return component && component->mDef && component->mDef->mSwapable;
}

} // namespace M3
