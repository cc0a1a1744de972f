/*
 * Breaks on its first hit: any token component destroy reported to it plays the "destroy" marker
 * and asks the field to remove the element after the configured delay. Clones skip reading the
 * config and copy only the delay on top of the base state.
 */
#include "game/core/single_tile_game_element.h"

#include "game/core/element_scene.h"
#include "game/core/game_field.h"
#include "game/core/match3_game_base.h"

namespace M3 {

SingleTileGameElement::SingleTileGameElement() { mProperties.loadFrom("single_tile_game_element_config_xml"); }

IGameElement* SingleTileGameElement::clone() const {
    SingleTileGameElement* copy = new SingleTileGameElement(NoConfig{});
    copyBaseInto(copy);
    copy->mProperties.mDelayBeforeDestroy = mProperties.mDelayBeforeDestroy;
    return copy;
}

void SingleTileGameElement::onComponentDestroyStarted(Match3GameBase* game, GameFieldToken*, GameFieldTokenComponent*,
                                                      int reason) {
    hit(game, reason);
}

void SingleTileGameElement::hit(Match3GameBase* game, int) {
    playElementMarker(mScene, "destroy", true);
    if (game && game->mField) {
        game->mField->destroyElement(this, mProperties.mDelayBeforeDestroy);
    }
}

} // namespace M3
