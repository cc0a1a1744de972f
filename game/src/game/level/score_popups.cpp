/*
 * Turns game messages into per-cell point sums and shows each positive sum as a pooled popup
 * animation at that cell. onMessage only adds points and colour; update first advances running
 * popups, then starts popups for changed cells, then ages and retires them after kLifetime
 * seconds; render draws the occupied slots. Cells form a row-major width-by-height grid taken from
 * the field at construction.
 */
#include "game/level/score_popups.h"

#include "game/core/camera.h"
#include "game/core/game_element.h"
#include "game/core/game_field.h"
#include "game/core/game_field_token.h"
#include "game/core/game_field_token_component.h"
#include "game/core/level_stats.h"
#include "game/core/match3_game_base.h"
#include "game/shell/game_message.h"
#include "scene/scene_node.h"
#include "scene/text_scene_node.h"

#include <cstdio>
#include <string>

namespace M3 {

namespace {

const KX::Color kElementColour(0.5f, 0.5f, 0.5f, 1.0f);

void writeText(AE::ISceneNode* node, const std::wstring& text) {
    if (auto* label = dynamic_cast<AE::TextSceneNode*>(node)) {
        label->mText = text;
        label->mLocaleEnable = false;
        label->refreshText();
    }
}

} // namespace

// Without a field or with an empty board, mCells stays empty and onMessage ignores every message.
ScorePopups::ScorePopups(Match3GameBase* game, GameField* field) : mGame(game), mField(field) {
    mPool.addScene(1, "points_anim_xml");
    mPool.fill(kCopies);
    // Every slot's copy is made now, so showing a popup never copies a scene.
    SceneNodeEntry* taken[kSlots] = {};
    for (SceneNodeEntry*& entry : taken) {
        entry = mPool.acquire(1);
    }
    for (SceneNodeEntry* entry : taken) {
        mPool.release(entry);
    }
    if (mField) {
        mWidth = mField->getWidth();
        mHeight = mField->getHeight();
    }
    if (mWidth > 0 && mHeight > 0) {
        mCells.resize(static_cast<size_t>(mWidth) * static_cast<size_t>(mHeight));
    }
}

// Slots still playing go back to the pool before it is destroyed with the object.
ScorePopups::~ScorePopups() {
    for (SceneNodeEntry*& entry : mSlots) {
        mPool.release(entry);
        entry = nullptr;
    }
}

KX::Color ScorePopups::colourOfGroup(int group) {
    static const float kColours[9][4] = {
        {0.5f, 0.5f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 1.0f},
        {1.0f, 0.5f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f, 1.0f}, {1.0f, 1.0f, 0.0f, 1.0f},
        {1.0f, 0.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.5f, 1.0f}, {0.0f, 0.5f, 0.0f, 1.0f},
    };
    if (group < 0 || group > 8) {
        return KX::Color(0u);
    }
    const float* c = kColours[group];
    return KX::Color(c[0], c[1], c[2], c[3]);
}

// Callers pass an index already checked against the grid. For example, 32000 + 1000 stores 32767.
// Any change marks the grid for the next update.
void ScorePopups::addPoints(int cellIndex, int points) {
    // A cell holds 16 bits: huge multiplied scores stop at the largest
    // number instead of wrapping round to a negative that is never shown.
    const int sum = mCells[static_cast<size_t>(cellIndex)].mPoints + points;
    mCells[static_cast<size_t>(cellIndex)].mPoints = static_cast<int16_t>(sum > 32767 ? 32767 : (sum < -32768 ? -32768 : sum));
    mChanged = 1;
}

void ScorePopups::onMessage(const GameMessage& message) {
    if (mCells.empty()) {
        return;
    }
    const LevelStats* stats = mGame ? mGame->mLevelStats : nullptr;
    // Every score is multiplied by the level's current multiplier, or 1 without level stats.
    const int multiplier = stats ? stats->getScoreMultiplier() : 1;
    switch (message.mType) {
    case TokenDestroyed: {
        const GameFieldToken* token = GameMessage::toPointer<const GameFieldToken>(message.mParam0);
        const GameFieldTokenComponent* component = GameMessage::toPointer<const GameFieldTokenComponent>(message.mObject);
        if (!token || !component) {
            return;
        }
        const TokenCell cell = token->mCell;
        if (cell.x < 0 || cell.y < 0 || cell.x >= mWidth || cell.y >= mHeight) {
            return;
        }
        // Row-major: on a 9-wide field, cell (2,3) is index 29.
        const int index = mWidth * cell.y + cell.x;
        GameFieldTokenComponent* const* components = token->mComponents;
        addPoints(index, component->getScore() * multiplier);
        // The token's group colour overwrites the cell's colour, so the last token destroyed there
        // sets the tint.
        mCells[static_cast<size_t>(index)].mColor =
            colourOfGroup(GameFieldToken::getGroup(components, token->mComponentCount));
        break;
    }
    case GameElementScored:
    case GameElementHit: {
        const IGameElement* element = GameMessage::toPointer<const IGameElement>(message.mParam0);
        if (!element || !mField) {
            return;
        }
        const KX::Vector2<float> position = element->mPosition;
        const KX::Vector2<float> size = mField->mCellSize;
        // Positions outside the field's cell extent, or a field without a positive cell size, are
        // dropped before worldToCell is asked.
        if (position.x < 0.0f || position.y < 0.0f || size.x <= 0.0f || size.y <= 0.0f ||
            position.x >= size.x * static_cast<float>(mWidth) || position.y >= size.y * static_cast<float>(mHeight)) {
            return;
        }
        const TokenCell cell = mField->worldToCell(position);
        if (cell.x < 0 || cell.y < 0 || cell.x >= mWidth || cell.y >= mHeight) {
            return;
        }
        const int index = mWidth * cell.y + cell.x;
        // Grey is used only for a cell without points yet, so a token colour set earlier in the
        // frame is kept.
        if (mCells[static_cast<size_t>(index)].mPoints == 0) {
            mCells[static_cast<size_t>(index)].mColor = kElementColour;
        }
        addPoints(index, element->mScore * multiplier);
        break;
    }
    default:
        break;
    }
}

// With all slots busy, or no entry from the pool, nothing is shown and the cell keeps its points
// for a later change to show.
void ScorePopups::showCell(int index) {
    int slot = -1;
    for (int i = 0; i < kSlots; ++i) {
        if (!mSlots[i]) {
            slot = i;
            break;
        }
    }
    if (slot < 0) {
        return;
    }
    SceneNodeEntry* entry = mPool.acquire(1);
    if (!entry) {
        return;
    }
    CellPoints& cell = mCells[static_cast<size_t>(index)];
    wchar_t text[16];
    std::swprintf(text, 16, L"+%i", static_cast<int>(cell.mPoints));
    AE::ISceneNode* node = entry->mNode;
    writeText(node->findChild("text"), text);
    // The tinted label's world colour is worked out here from its parent, so the new tint shows
    // without waiting for a colour pass.
    if (AE::ISceneNode* tinted = node->findChild("text2")) {
        writeText(tinted, text);
        tinted->mColor = cell.mColor;
        tinted->mWorldColor = tinted->getParent() ? tinted->getParent()->mWorldColor * cell.mColor : cell.mColor;
    }
    const KX::Vector2<float> origin = mField->cellToWorld(0, 0);
    const KX::Vector2<float> size = mField->mCellSize;
    // The root stays where it is put: its update places it by its own
    // position and leaves the motion to the nodes below it.
    node->setWorldPosition(KX::Vector2<float>(origin.x + static_cast<float>(index % mWidth) * size.x,
                                              origin.y + static_cast<float>(index / mWidth) * size.y));
    // Stopping and rewinding before play restarts a reused copy's animation from its first frame.
    node->stop(true);
    node->setTime(0.0f, true);
    node->play(true);
    entry->mAge = 0.0f;
    mSlots[slot] = entry;
    // Zeroing the sum stops the same points being shown again on the next change.
    cell.mPoints = 0;
}

void ScorePopups::update(float dt) {
    const Camera* camera = mField ? mField->getCamera() : nullptr;
    const KX::Matrix3 view = camera ? camera->mTransform : KX::Matrix3();
    // A popup's root sits at its cell's corner, seen through the field camera.
    const auto step = [dt, &view](AE::ISceneNode* node) {
        node->updateWithWorldMatrix(dt, KX::Matrix3::translation(node->mPosX, node->mPosY) * view);
    };
    for (SceneNodeEntry* entry : mSlots) {
        if (entry) {
            step(entry->mNode);
        }
    }
    // Only cells with a positive sum get a popup; negative sums are never shown.
    if (mChanged) {
        const int count = mWidth * mHeight;
        for (int i = 0; i < count; ++i) {
            if (mCells[static_cast<size_t>(i)].mPoints > 0) {
                showCell(i);
            }
        }
        mChanged = 0;
    }
    for (SceneNodeEntry*& entry : mSlots) {
        if (!entry) {
            continue;
        }
        // New popups get their first step here, in the frame they appear.
        step(entry->mNode);
        entry->mAge += dt;
        if (entry->mAge >= kLifetime) {
            entry->mAge = 0.0f;
            mPool.release(entry);
            entry = nullptr;
        }
    }
}

void ScorePopups::render() {
    for (SceneNodeEntry* entry : mSlots) {
        if (entry) {
            AE::renderScene(entry->mNode);
        }
    }
}

} // namespace M3
