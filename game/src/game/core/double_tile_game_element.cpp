/*
 * Implements a two-hit tile. When a component under it starts being destroyed, the tile plays its
 * destroy marker, asks the field to remove it after the configured delay, and puts a single tile
 * where it stood. Clones copy the delay rather than reading the configuration resource again.
 */
#include "game/core/double_tile_game_element.h"

#include "game/core/element_scene.h"
#include "game/core/game_elements_manager.h"
#include "game/core/game_field.h"
#include "game/core/match3_game_base.h"

namespace M3 {

DoubleTileGameElement::DoubleTileGameElement() { mProperties.loadFrom("double_tile_game_element_config_xml"); }

IGameElement* DoubleTileGameElement::clone() const {
    // The tag constructor skips the configuration read.
    DoubleTileGameElement* copy = new DoubleTileGameElement(NoConfig{});
    copyBaseInto(copy);
    copy->mProperties.mDelayBeforeDestroy = mProperties.mDelayBeforeDestroy;
    return copy;
}

void DoubleTileGameElement::onComponentDestroyStarted(Match3GameBase* game, GameFieldToken*, GameFieldTokenComponent*,
                                                      int reason) {
    hit(game, reason);
}

void DoubleTileGameElement::hit(Match3GameBase* game, int) {
    playElementMarker(mScene, "destroy", true);
    if (!game || !game->mField) {
        return;
    }
    // Copied first so that the replacement is placed where this tile stood, whatever
    // destroyElement does to the element.
    const KX::Vector2<float> position = mPosition;
    game->mField->destroyElement(this, mProperties.mDelayBeforeDestroy);
    if (game->mElementsManager) {
        if (IGameElement* single = game->mElementsManager->getElementByName("SingleTileGameElement")) {
            game->mField->addElement(single, position);
        }
    }
}

} // namespace M3
