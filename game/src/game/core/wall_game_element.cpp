/*
 * Breaks a wall one stage per accepted hit and destroys it after its last stage, and shakes it
 * when a hit lands next to it. onComponentRemoved lets takeStagedHit decide from mLastMove whether
 * a removed component counts. hit then advances mStageCount and asks the scene for that stage.
 */
#include "game/core/wall_game_element.h"

#include "game/core/element_scene.h"
#include "game/core/game_field.h"
#include "game/core/match3_game_base.h"
#include "game/core/staged_hit.h"

namespace M3 {

WallGameElement::WallGameElement() { mProperties.loadFrom("wall_game_element_config_xml"); }

IGameElement* WallGameElement::clone() const {
    // The private constructor skips the config read, so only the destroy delay of the properties
    // is copied.
    WallGameElement* copy = new WallGameElement(NoConfig{});
    copyBaseInto(copy);
    copy->mProperties.mDelayBeforeDestroy = mProperties.mDelayBeforeDestroy;
    copy->mStageCount = mStageCount;
    copy->mLastMove = mLastMove;
    return copy;
}

void WallGameElement::onComponentRemoved(Match3GameBase* game, GameFieldToken* token, GameFieldTokenComponent*,
                                         int reason) {
    if (takeStagedHit(this, game, token, reason, mLastMove)) {
        hit(game, reason);
    }
}

void WallGameElement::onNearbyHit(Match3GameBase* game, GameFieldToken* token) {
    if (!game || !game->mField || !token) {
        return;
    }
    // The step points one cell along the gravity direction; any value but 1, 2 or 3 keeps the
    // downward step.
    TokenCell step{0, 1};
    switch (game->mField->mGravityDirection) {
    case 1:
        step = TokenCell{0, -1};
        break;
    case 2:
        step = TokenCell{1, 0};
        break;
    case 3:
        step = TokenCell{-1, 0};
        break;
    default:
        break;
    }
    const TokenCell anchor = game->mField->worldToCell(mPosition);
    // Shape bits are taken relative to the cell under the wall's position.
    if (mShape.testBit(token->mCell.x + step.x - anchor.x, token->mCell.y + step.y - anchor.y)) {
        playElementMarker(mScene, "shake", true);
    }
}

void WallGameElement::hit(Match3GameBase* game, int) {
    ++mStageCount;
    float span = -1.0f;
    if (playStage(this, mStageCount, span)) {
        sendElementHit(game, this);
        return;
    }
    if (game && game->mField) {
        game->mField->destroyElement(this, mProperties.mDelayBeforeDestroy);
    }
}

void WallGameElement::reset() {
    IGameElement::reset();
    mLastMove = 0;
    mStageCount = 0;
}

} // namespace M3
