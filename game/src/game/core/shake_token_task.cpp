/*
 * Queues and runs delayed pushes on tokens. The shake functions take the tokens whose cells the
 * field camera sees. For each token they derive a push from the shake's origin and a delay that
 * grows with distance, then queue a ShakeTokenTask holding the token's handle rather than a
 * pointer. When the task runs, it resolves the handle through the token pool, so a token gone in
 * the meantime is skipped, and adds the impulse to the token's offset velocity.
 */
#include "game/core/shake_token_task.h"

#include "game/core/camera.h"
#include "game/core/game_field.h"
#include "game/core/game_field_token_manager.h"
#include "game/core/game_task_queue.h"
#include "game/core/match3_game_base.h"
#include "oriented_rect.h"

namespace M3 {

void ShakeTokenTask::run(Match3GameBase* owner) {
    GameFieldToken* token =
        owner && owner->mTokenManager ? owner->mTokenManager->getPool().resolve(mToken) : nullptr;
    if (!token) {
        return;
    }
    token->mOffsetVelocity.x += mImpulse.x;
    token->mOffsetVelocity.y += mImpulse.y;
}

namespace {

// Calls visit(token) for the token of every visible field cell that the
// camera really sees.
template <class Visit>
void forSeenTokens(GameField* field, Visit visit) {
    if (!field || !field->getCamera()) {
        return;
    }
    const KX::OrientedRect visible = field->getCamera()->getVisibleArea();
    const KX::OrientedRectProbe probe(visible, 0.95f * field->mCellSize.x / 2.0f, 0.95f * field->mCellSize.y / 2.0f);
    for (CellCluster* cluster : field->getVisibleClusters()) {
        for (GameFieldCell& cell : cluster->mCells) {
            // Cells past the field's width or height are skipped even inside a visible cluster,
            // and so are cells with no token.
            if (cell.x >= field->getWidth() || cell.y >= field->getHeight() || !cell.mToken) {
                continue;
            }
            const KX::Vector2<float> corner = field->cellToWorld(cell.x, cell.y);
            // The probe tests the cell's centre, which is half a cell past the corner that
            // cellToWorld returns.
            if (probe.intersects(KX::Vector2<float>(corner.x + field->mCellSize.x / 2.0f,
                                                    corner.y + field->mCellSize.y / 2.0f))) {
                visit(cell.mToken);
            }
        }
    }
}

void queueShake(Match3GameBase* game, GameFieldToken* token, const KX::Vector2<float>& impulse, float delay) {
    if (!game || !game->mTaskQueue) {
        return;
    }
    ShakeTokenTask* task = game->mTaskQueue->addShakeTokenTask(delay);
    task->mToken = token->mHandle;
    task->mImpulse = impulse;
}

} // namespace

void shakeTokenInLine(GameField* field, GameFieldToken* token, const ShakeLineParams& params) {
    const KX::Vector2<float> corner = field->cellToWorld(token->mCell.x, token->mCell.y);
    // The offset from the origin to the token's cell corner sets the delay. Example: at 1024 units
    // and kSpreadSpeed 2048, the delay is 0.5 s plus baseDelay.
    const KX::Vector2<float> v(corner.x - params.origin.x, corner.y - params.origin.y);
    KX::Vector2<float> direction;
    if (params.horizontal) {
        // Only the sign along the line's axis counts, so every token gets the full amplitude. A
        // token with a zero offset on that axis is pushed towards +1.
        direction = KX::Vector2<float>(v.x < 0.0f ? -1.0f : 1.0f, 0.0f);
    } else {
        direction = KX::Vector2<float>(0.0f, v.y < 0.0f ? -1.0f : 1.0f);
    }
    queueShake(params.game, token, KX::Vector2<float>(direction.x * params.amplitude, direction.y * params.amplitude),
               v.length() / ShakeTokenTask::kSpreadSpeed + params.baseDelay);
}

void shakeTokenFromPoint(GameField* field, GameFieldToken* token, const ShakePointParams& params) {
    const KX::Vector2<float> corner = field->cellToWorld(token->mCell.x, token->mCell.y);
    const KX::Vector2<float> v(corner.x - params.origin.x, corner.y - params.origin.y);
    // The push points straight away from the origin, and its length comes from amplitude alone
    // once the vector is normalized.
    KX::Vector2<float> direction = v;
    direction.normalize();
    queueShake(params.game, token, KX::Vector2<float>(direction.x * params.amplitude, direction.y * params.amplitude),
               v.length() / ShakeTokenTask::kSpreadSpeed + params.baseDelay);
}

void shakeTokensInLine(GameField* field, const ShakeLineParams& params) {
    forSeenTokens(field, [&](GameFieldToken* token) { shakeTokenInLine(field, token, params); });
}

void shakeTokensFromPoint(GameField* field, const ShakePointParams& params) {
    forSeenTokens(field, [&](GameFieldToken* token) { shakeTokenFromPoint(field, token, params); });
}

} // namespace M3
