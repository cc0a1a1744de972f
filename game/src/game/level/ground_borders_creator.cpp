/*
 * Builds and draws a ground border for a mining board. Rebuilding first loads any missing border
 * piece sprites and then refreshes. A refresh clears the placed pieces, gathers the cells of wall
 * elements not being destroyed, and runs build, in that order, so only the current walls are used.
 * Each placed piece keeps a world position and a sprite it does not own. Drawing maps that
 * position through the field camera on every frame.
 */
#include "game/level/ground_borders_creator.h"

#include "game/core/camera.h"
#include "game/core/game_element.h"
#include "game/core/game_field.h"
#include "game/level/match3_game_extension.h"
#include "sprite.h"
#include "sprite_manager.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace M3 {

GroundBordersCreator::~GroundBordersCreator() { releasePieces(); }

// Only empty entries are filled, so a second call after a partial load creates just the missing
// sprites. With no sprite manager nothing loads, and pieces of that kind are later placed with a
// null sprite that draw skips.
void GroundBordersCreator::loadPieces() {
    KX::SpriteManager<KX::Sprite>* sprites = KX::SpriteManager<KX::Sprite>::instance();
    if (!sprites) {
        return;
    }
    for (int kind = 0; kind < kPieceKinds; ++kind) {
        if (mPieces[kind]) {
            continue;
        }
        char table[64];
        // One table per kind: kind 3 names "s_ground_border_3_ground_border_psd".
        std::snprintf(table, sizeof table, "s_ground_border_%i_ground_border_psd", kind);
        mPieces[kind] = sprites->createSprite("mine_level_mode_sprites", table, "default");
    }
}

// The destructor also runs this. It nulls every entry even without a sprite manager, so a later
// loadPieces creates fresh sprites. Placed pieces are dropped as well, since they point at the
// released sprites.
void GroundBordersCreator::releasePieces() {
    KX::SpriteManager<KX::Sprite>* sprites = KX::SpriteManager<KX::Sprite>::instance();
    for (KX::Sprite*& piece : mPieces) {
        if (piece && sprites) {
            sprites->releaseSprite(piece);
        }
        piece = nullptr;
    }
    mPlaced.clear();
}

void GroundBordersCreator::rebuild() {
    loadPieces();
    refresh();
}

void GroundBordersCreator::refresh() {
    clearPlaced();
    collectInputCells();
    build();
}

void GroundBordersCreator::collectInputCells() {
    mInputCells.clear();
    GameField* field = mGame ? mGame->mField : nullptr;
    if (!field) {
        return;
    }
    for (const IGameElement* element : field->getElements()) {
        const char* type = element->getTypeName();
        // Only live wall elements count as ground. An element with no type name is skipped.
        if (!type || std::strcmp(type, "WallGameElement") != 0 || element->mIsDestroying) {
            continue;
        }
        const TokenCell cell = field->worldToCell(element->mPosition);
        mInputCells.push_back(Cell{cell.x, cell.y});
    }
}

// The board's outer edge has a frame of its own.
void GroundBordersCreator::adjustBorderFlags(BorderRecord& record) {
    GameField* field = mGame ? mGame->mField : nullptr;
    if (!field) {
        return;
    }
    // Closes each side on the board's edge. On a 9x9 board, cell (8,0) loses Right and Above.
    if (record.x == 0) {
        record.open[Left] = 0;
    }
    if (record.y == 0) {
        record.open[Above] = 0;
    }
    if (record.x == field->getWidth() - 1) {
        record.open[Right] = 0;
    }
    if (record.y == field->getHeight() - 1) {
        record.open[Below] = 0;
    }
}

KX::Vector2<float> GroundBordersCreator::getPieceSize(int kind) const {
    // An out-of-range kind or an unloaded sprite gives a zero size.
    if (kind < 0 || kind >= kPieceKinds || !mPieces[kind]) {
        return KX::Vector2<float>();
    }
    return mPieces[kind]->getSize();
}

KX::Vector2<float> GroundBordersCreator::getCellSize() const {
    return mGame && mGame->mField ? mGame->mField->mCellSize : KX::Vector2<float>();
}

KX::Vector2<float> GroundBordersCreator::getCellPosition(const BorderRecord& record) const {
    return mGame && mGame->mField ? mGame->mField->cellToWorld(record.x, record.y) : KX::Vector2<float>();
}

void GroundBordersCreator::placePiece(const KX::Vector2<float>& position, int kind) {
    if (kind < 0 || kind >= kPieceKinds) {
        return;
    }
    // The sprite pointer is shared with mPieces and not owned here. A null one is stored and
    // skipped at draw.
    mPlaced.push_back(PlacedPiece{position.x, position.y, mPieces[kind]});
}

void GroundBordersCreator::draw() {
    GameField* field = mGame ? mGame->mField : nullptr;
    if (!field) {
        return;
    }
    // Positions stay in world space and the camera is applied only here, so a camera move needs no
    // rebuild.
    const KX::Matrix3& camera = field->getCamera()->mTransform;
    for (const PlacedPiece& piece : mPlaced) {
        if (!piece.sprite) {
            continue;
        }
        // The sprite marks itself dirty only when the position really moved.
        piece.sprite->setPosition(camera.transformPoint(KX::Vector2<float>(piece.x, piece.y)));
        piece.sprite->updateVertices();
        piece.sprite->draw();
    }
}

} // namespace M3
