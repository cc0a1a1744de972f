// A tile on cells: the first token component destroyed in its response zone
// breaks it.
#pragma once

#include "game/core/element_delay_properties.h"
#include "game/core/game_element.h"

namespace M3 {

class SingleTileGameElement : public IGameElement {
public:
    using Properties = ElementDelayProperties;

    // Reads "single_tile_game_element_config_xml"; clones copy instead.
    SingleTileGameElement();
    const char* getTypeName() const override { return "SingleTileGameElement"; }
    IGameElement* clone() const override;
    void onComponentDestroyStarted(Match3GameBase* game, GameFieldToken* token, GameFieldTokenComponent* component,
                                   int reason) override;
    void hit(Match3GameBase* game, int reason) override;

    Properties mProperties;

protected:
    struct NoConfig {};
    explicit SingleTileGameElement(NoConfig) {}
};

} // namespace M3
