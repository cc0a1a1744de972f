#include "game/powerups/crystal_collector_booster.h"

#include "game/core/game_field.h"
#include "game/core/level_stats.h"
#include "game/level/match3_game_extension.h"
#include "game/level/token_crystals_controller.h"

namespace M3 {

namespace {

template <class Visit>
void forEachCrystalToken(const GameField* field, Visit visit) {
    if (!field) {
        return;
    }
    const CellCluster* clusters = field->getClusters();
    for (int c = 0; c < field->getClusterCount(); ++c) {
        for (const GameFieldCell& cell : clusters[c].mCells) {
            if (cell.x >= field->getWidth() || cell.y >= field->getHeight() || !carriesCrystal(cell.mToken)) {
                continue;
            }
            visit(cell);
        }
    }
}

} // namespace

bool carriesCrystal(const GameFieldToken* token) {
    if (!token || token->mComponentCount < 2) {
        return false;
    }
    for (int i = 1; i < token->mComponentCount && i < GameFieldToken::kMaxLayers; ++i) {
        if (TokenCrystalsController::isCrystalComponent(token->mComponents[i])) {
            return true;
        }
    }
    return false;
}

void collectCrystalTokens(const GameField* field, std::vector<TokenCell>& cells) {
    forEachCrystalToken(field, [&](const GameFieldCell& cell) { cells.push_back(TokenCell{cell.x, cell.y}); });
}

void destroyCrystalTokens(GameField* field, bool instant) {
    forEachCrystalToken(field, [&](const GameFieldCell& cell) {
        field->destroyToken(cell.mToken, DestroyAutomatic, instant, -1.0f);
    });
}

void CrystalCollectorBooster::apply() {
    if (!mGame || !mGame->mField) {
        return;
    }
    // The crystals are gathered, not lined up: they fill the column and the
    // player's purse but score nothing, count for no gathering goal and
    // break nothing under or beside them, or the magnet alone would win a
    // level before the first swap. They are taken at once,
    // so that every crystal is counted inside this call: the effect has
    // shown the gathering already.
    LevelStats* stats = mGame->mLevelStats;
    if (stats) {
        stats->mGatheringCrystals = true;
    }
    destroyCrystalTokens(mGame->mField, true);
    if (stats) {
        stats->mGatheringCrystals = false;
    }
}

} // namespace M3
