// A chain over cells: while it lies on the field its cells cannot be
// selected or used by the move search. Broken in stages like a wall, by
// whole tokens removed in its response zone.
#pragma once

#include "game/core/game_element.h"

#include <cstdint>

namespace M3 {

class CellChainGameElement : public IGameElement {
public:
    const char* getTypeName() const override { return "CellChainGameElement"; }
    IGameElement* clone() const override;
    void onTokenRemoved(Match3GameBase* game, GameFieldToken* token, int reason) override;
    void hit(Match3GameBase* game, int reason) override;
    void reset() override;
    // Chains the cells of the response zone and plays "idle".
    void attach(Match3GameBase* game) override;
    // A chain taken off the field without falling frees its cells too.
    void detach() override;

    int32_t mStageCount = 0;
    int32_t mLastMove = -1;

private:
    void setCellsChained(uint8_t value);

    Match3GameBase* mGame = nullptr;
    // Set between attach and the release of the cells.
    uint8_t mHoldsCells = 0;
};

} // namespace M3
