/*
 * Draws one particle effect at the screen centre of each cell in mCells, moving the same effect
 * before each draw. reset clears the cells and the game pointer before the base reset.
 */
#include "game/powerups/board_booster_fx.h"

#include "game/core/camera.h"
#include "game/core/game_field.h"
#include "game/level/match3_game_extension.h"
#include "particles/particle_fx.h"

namespace M3 {

void BoardBoosterFX::render() {
    if (!mGame || !mEffect || !mGame->mField || !mGame->mField->getCamera()) {
        return;
    }
    const GameField* field = mGame->mField;
    const KX::Matrix3& toScreen = field->getCamera()->mTransform;
    for (const TokenCell& cell : mCells) {
        const KX::Vector2<float> corner = field->cellToWorld(cell.x, cell.y);
        // The corner plus half a cell gives the centre, which the camera transform then takes to
        // the screen.
        const KX::Vector2<float> centre(corner.x + field->mCellSize.x / 2.0f, corner.y + field->mCellSize.y / 2.0f);
        mEffect->mPosition = toScreen.transformPoint(centre);
        mEffect->draw();
    }
}

void BoardBoosterFX::reset() {
    mElapsed = 0.0f;
    mGame = nullptr;
    mCells.clear();
    IBoosterFX::reset();
}

} // namespace M3
