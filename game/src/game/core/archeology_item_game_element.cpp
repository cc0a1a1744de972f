/*
 * An element that joins the game message dispatcher when attached. When an element of another type
 * is destroyed, it destroys itself with its "destroy" marker, unless some other element of a
 * different type still overlaps its cell box. isCoveredBy shifts the other element's box by the
 * cell difference between the two before comparing. clone copies the base state and the game
 * pointer but not the subscription.
 */
#include "game/core/archeology_item_game_element.h"

#include "game/core/element_scene.h"
#include "game/core/game_field.h"
#include "game/core/match3_game_base.h"
#include "game/shell/game_message.h"
#include "game/shell/game_message_dispatcher.h"

#include <cstdint>
#include <cstring>

namespace M3 {

// Detaching on destruction takes the element out of the dispatcher's list if it is subscribed.
ArcheologyItemGameElement::~ArcheologyItemGameElement() { detach(); }

IGameElement* ArcheologyItemGameElement::clone() const {
    ArcheologyItemGameElement* copy = new ArcheologyItemGameElement();
    copyBaseInto(copy);
    copy->mGame = mGame;
    return copy;
}

// It subscribes only when a dispatcher exists and mDispatcher is still null, so attaching again
// does not subscribe a second time.
void ArcheologyItemGameElement::attach(Match3GameBase* game) {
    mGame = game;
    GameMessageDispatcher* bus = GameMessageDispatcher::instance();
    if (bus && !mDispatcher) {
        bus->subscribe(this);
    }
}

void ArcheologyItemGameElement::detach() {
    if (mDispatcher) {
        mDispatcher->unsubscribe(this);
    }
}

// Boxes are inclusive and edges that touch count as covering. For example, mine at cell (3,4) and
// theirs at (5,4) give dx=2; their x box -1..0 becomes 1..2, which meets mine at 0..1, so the
// result is true if the y ranges also meet.
bool ArcheologyItemGameElement::isCoveredBy(const IGameElement* other) const {
    const GameField* field = mGame ? mGame->mField : nullptr;
    if (!field) {
        return false;
    }
    const TokenCell mine = field->worldToCell(mPosition);
    const TokenCell theirs = field->worldToCell(other->mPosition);
    // Shape offsets are bytes: the shifted box is kept in their range.
    const int8_t dx = static_cast<int8_t>(theirs.x - mine.x);
    const int8_t dy = static_cast<int8_t>(theirs.y - mine.y);
    const ElementBox& a = mShape.bounds();
    const ElementBox& b = other->mShape.bounds();
    const int8_t bx0 = static_cast<int8_t>(b.x0 + dx);
    const int8_t bx1 = static_cast<int8_t>(b.x1 + dx);
    const int8_t by0 = static_cast<int8_t>(b.y0 + dy);
    const int8_t by1 = static_cast<int8_t>(b.y1 + dy);
    return !(bx1 < a.x0 || bx0 > a.x1 || by1 < a.y0 || by0 > a.y1);
}

// Destruction of a null element, an untyped element or one of its own type is ignored, so these
// items never set each other off. The first element of another type that covers it stops the
// check. Otherwise it plays its marker and is destroyed after kFreeDelay.
void ArcheologyItemGameElement::onGameMessage(GameMessage& message) {
    if (message.mType != GameElementDestroyed || !mGame || !mGame->mField) {
        return;
    }
    const IGameElement* destroyed = GameMessage::toPointer<IGameElement>(message.mParam0);
    const char* type = destroyed ? destroyed->getTypeName() : nullptr;
    if (!type || std::strcmp(type, getTypeName()) == 0) {
        return;
    }
    for (const IGameElement* other : mGame->mField->getElements()) {
        if (other == this || other == destroyed) {
            continue;
        }
        const char* otherType = other->getTypeName();
        if (otherType && std::strcmp(otherType, getTypeName()) == 0) {
            continue;
        }
        if (isCoveredBy(other)) {
            return;
        }
    }
    playElementMarker(mScene, "destroy", true);
    mGame->mField->destroyElement(this, kFreeDelay);
}

} // namespace M3
