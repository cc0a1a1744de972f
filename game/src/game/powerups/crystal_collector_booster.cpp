#include "game/powerups/crystal_collector_booster.h"

#include "game/core/game_field.h"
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

void destroyCrystalTokens(GameField* field) {
    forEachCrystalToken(field, [&](const GameFieldCell& cell) {
        field->destroyToken(cell.mToken, DestroyAutomatic, false, -1.0f);
    });
}

void CrystalCollectorBooster::apply() {
    if (mGame && mGame->mField) {
        destroyCrystalTokens(mGame->mField);
    }
}

} // namespace M3
