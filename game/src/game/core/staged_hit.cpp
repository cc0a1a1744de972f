/*
 * Decides whether a hit on a staged element counts, and plays a destroy stage's marker. A hit
 * counts at most once per value of the level's move count, which the caller keeps in lastMove. A
 * bonus must also hit a set bit of the element's shape.
 */
#include "game/core/staged_hit.h"

#include "game/core/game_element.h"
#include "game/core/game_field.h"
#include "game/core/level_stats.h"
#include "game/core/match3_game_base.h"
#include "scene/marker.h"
#include "scene/scene_node.h"

#include <cstdio>

namespace M3 {

bool takeStagedHit(IGameElement* element, Match3GameBase* game, const GameFieldToken* token, int reason,
                   int& lastMove) {
    if (!game || !game->mField) {
        return false;
    }
    if (reason == DestroyByBonus) {
        if (!token) {
            return false;
        }
        const TokenCell anchor = game->mField->worldToCell(element->mPosition);
        // Shape bits are relative to the cell under the element's position. Example: a token at
        // (5, 3) with the anchor at (4, 3) tests bit (1, 0).
        if (!element->mShape.testBit(token->mCell.x - anchor.x, token->mCell.y - anchor.y)) {
            return false;
        }
    }
    // Without level stats, moves is 0, so once lastMove is 0 no further hit counts.
    const int moves = game->mLevelStats ? game->mLevelStats->mMoves : 0;
    if (moves == lastMove) {
        return false;
    }
    lastMove = moves;
    return true;
}

bool playStage(IGameElement* element, int stage, float& spanTime) {
    spanTime = -1.0f;
    if (!element->mScene) {
        return false;
    }
    // 32 chars hold "destroy_stage", any int and the terminator.
    char name[32];
    std::snprintf(name, sizeof(name), "destroy_stage%i", stage);
    if (AE::Marker* marker = element->mScene->getMarker(name)) {
        marker->play(true);
        spanTime = marker->getSpanTime();
    }
    std::snprintf(name, sizeof(name), "destroy_stage%i", stage + 1);
    return element->mScene->getMarker(name) != nullptr;
}

} // namespace M3
