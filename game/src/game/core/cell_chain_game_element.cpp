/*
 * A chain element that marks the cells of its covered area as chained from attach until its last
 * stage breaks or it is detached. Each accepted token removal advances mStageCount; while a stage
 * remains, the element plays that stage and sends a hit message, and otherwise the cells are freed
 * and the field destroys the element.
 */
#include "game/core/cell_chain_game_element.h"

#include "game/core/element_scene.h"
#include "game/core/game_field.h"
#include "game/core/match3_game_base.h"
#include "game/core/staged_hit.h"

#include <vector>

namespace M3 {

IGameElement* CellChainGameElement::clone() const {
    // The copy starts unattached, with no game and no held cells.
    CellChainGameElement* copy = new CellChainGameElement();
    copyBaseInto(copy);
    copy->mStageCount = mStageCount;
    copy->mLastMove = mLastMove;
    return copy;
}

void CellChainGameElement::setCellsChained(uint8_t value) {
    GameField* field = mGame ? mGame->mField : nullptr;
    if (!field) {
        return;
    }
    std::vector<ElementCell> cells;
    getCoveredCells(cells, field);
    for (const ElementCell& cell : cells) {
        field->getCell(cell.x, cell.y)->mChained = value;
    }
}

void CellChainGameElement::attach(Match3GameBase* game) {
    mGame = game;
    setCellsChained(1);
    mHoldsCells = 1;
    playElementMarker(mScene, "idle", false);
}

void CellChainGameElement::detach() {
    if (mHoldsCells) {
        setCellsChained(0);
        mHoldsCells = 0;
    }
}

void CellChainGameElement::onTokenRemoved(Match3GameBase* game, GameFieldToken* token, int reason) {
    if (takeStagedHit(this, game, token, reason, mLastMove)) {
        hit(game, reason);
    }
}

void CellChainGameElement::hit(Match3GameBase* game, int) {
    ++mStageCount;
    float span = -1.0f;
    // span starts at -1, may be set by playStage, and is passed to destroyElement as it stands.
    if (playStage(this, mStageCount, span)) {
        sendElementHit(game, this);
        return;
    }
    // mHoldsCells stops a later detach from freeing the cells a second time.
    if (mHoldsCells) {
        setCellsChained(0);
        mHoldsCells = 0;
    }
    if (game && game->mField) {
        game->mField->destroyElement(this, span);
    }
}

void CellChainGameElement::reset() {
    IGameElement::reset();
    mLastMove = 0;
    mStageCount = 0;
    mHoldsCells = 0;
    mGame = nullptr;
}

} // namespace M3
