/*
 * Implements the shared part of board elements: building from a definition, copying into a clone,
 * resetting, turning the response mask into field cells, and sending the hit message. Kinds
 * override the empty event hooks and call copyBaseInto from their own clone. The element owns its
 * scene, so building, copying and destroying each delete the old scene before replacing it.
 */
#include "game/core/game_element.h"

#include "game/core/board_scene_loader.h"
#include "game/core/game_element_def.h"
#include "game/core/game_elements_manager.h"
#include "game/core/game_field.h"
#include "game/core/match3_game_base.h"
#include "game/shell/game_message.h"
#include "game/shell/game_message_dispatcher.h"
#include "scene/scene_node.h"

namespace M3 {

IGameElement::~IGameElement() { delete mScene; }

IGameElement* IGameElement::clone() const {
    IGameElement* copy = new IGameElement();
    copyBaseInto(copy);
    return copy;
}

void IGameElement::copyBaseInto(IGameElement* copy) const {
    // The target's existing scene is deleted before the clone replaces it, so a copy never shares
    // a scene with its source.
    delete copy->mScene;
    copy->mScene = mScene ? mScene->clone(nullptr) : nullptr;
    copy->mPosition = mPosition;
    copy->mIsDestroying = mIsDestroying;
    copy->mShape = mShape;
    copy->mReserveZone = mReserveZone;
    copy->mResponseZone = mResponseZone;
    copy->mIsUnique = mIsUnique;
    copy->mDefIndex = mDefIndex;
    copy->mScore = mScore;
    copy->mDefaultZOrder = mDefaultZOrder;
    copy->mZOrder = mZOrder;
    // A copy always starts visible, whatever the source's hidden flag says.
    copy->mIsHidden = 0;
}

void IGameElement::onTokenDestroyStarted(Match3GameBase*, GameFieldToken*, int) {}
void IGameElement::onComponentDestroyStarted(Match3GameBase*, GameFieldToken*, GameFieldTokenComponent*, int) {}
void IGameElement::onTokenRemoved(Match3GameBase*, GameFieldToken*, int) {}
void IGameElement::onComponentRemoved(Match3GameBase*, GameFieldToken*, GameFieldTokenComponent*, int) {}
void IGameElement::onNearbyHit(Match3GameBase*, GameFieldToken*) {}
void IGameElement::hit(Match3GameBase*, int) {}
void IGameElement::attach(Match3GameBase*) {}
void IGameElement::detach() {}

void IGameElement::reset() {
    mIsDestroying = 0;
    mIsHidden = 0;
    // mDefaultZOrder holds the definition's value, so any z order changed at run time is undone
    // here.
    mZOrder = mDefaultZOrder;
    if (mScene) {
        mScene->setTime(0.0f, true);
        mScene->stopMarkers(false, true);
    }
}

void IGameElement::initFromDef(const GameElementDef& def) {
    delete mScene;
    mScene = loadBoardScene(def.mSceneFileName);
    mPosition = def.mPosition;
    mDefIndex = def.mIndex;
    mScore = def.mScore;
    mZOrder = def.mZOrder;
    // Both z orders take the definition's value; the default one is kept for reset.
    mDefaultZOrder = def.mZOrder;
    buildShape(def.mShapeAABBs);
    buildReserveZone(def.mReserveZones);
    buildResponseZone(def.mResponseZones);
}

void IGameElement::buildMask(BitField& mask, const std::vector<ElementBox>& boxes) {
    // The mask is first sized to the bounds of all boxes, and each box then sets its cells with
    // both ends included. E.g. x0 0, x1 1, y0 2, y1 2 sets two bits, (0,2) and (1,2).
    mask.resize(BitField::boundsOf(boxes));
    for (const ElementBox& box : boxes) {
        for (int y = box.y0; y <= box.y1; ++y) {
            for (int x = box.x0; x <= box.x1; ++x) {
                mask.setBit(x, y, true);
            }
        }
    }
}

void IGameElement::buildShape(const std::vector<ElementBox>& boxes) { buildMask(mShape, boxes); }
void IGameElement::buildReserveZone(const std::vector<ElementBox>& boxes) { buildMask(mReserveZone, boxes); }
void IGameElement::buildResponseZone(const std::vector<ElementBox>& boxes) { buildMask(mResponseZone, boxes); }

void IGameElement::getCoveredCells(std::vector<ElementCell>& out, const GameField* field) const {
    out.clear();
    if (!field) {
        return;
    }
    // Offsets and the anchor are added as ints: boards can be wider than
    // the byte range of the offsets.
    TokenCell anchor = field->worldToCell(mPosition);
    // Only set bits inside the zone's bounds are visited, and cells the field lacks are dropped,
    // so a zone that hangs over the board edge yields fewer cells. E.g. anchor (5,3) with offset
    // (-1,2) gives cell (4,5).
    const ElementBox& b = mResponseZone.bounds();
    for (int y = b.y0; y <= b.y1; ++y) {
        for (int x = b.x0; x <= b.x1; ++x) {
            if (!mResponseZone.testBit(x, y)) {
                continue;
            }
            int cx = anchor.x + x;
            int cy = anchor.y + y;
            if (field->getCell(cx, cy)) {
                ElementCell cell;
                cell.x = static_cast<int16_t>(cx);
                cell.y = static_cast<int16_t>(cy);
                out.push_back(cell);
            }
        }
    }
}

void IGameElement::sendElementHit(Match3GameBase* game, IGameElement* element) {
    GameMessageDispatcher* bus = GameMessageDispatcher::instance();
    if (!bus || !element) {
        return;
    }
    GameMessage message;
    // The element travels in mParam0, and its definition, looked up by mDefIndex, travels in
    // mObject.
    message.mType = GameElementHit;
    message.mParam0 = GameMessage::fromPointer(element);
    GameElementsManager* manager = game ? game->mElementsManager : nullptr;
    // Without a game or a manager the message still goes out, with a null definition; without a
    // dispatcher or an element, nothing is sent.
    message.mObject = GameMessage::fromPointer(manager ? manager->getDefByIndex(element->mDefIndex) : nullptr);
    bus->dispatch(message);
}

} // namespace M3
