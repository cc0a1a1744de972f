// A tile that takes two hits: the first leaves a single tile in its place.
#pragma once

#include "game/core/element_delay_properties.h"
#include "game/core/game_element.h"

namespace M3 {

class DoubleTileGameElement : public IGameElement {
public:
    using Properties = ElementDelayProperties;

    // Reads "double_tile_game_element_config_xml"; clones copy instead.
    DoubleTileGameElement();
    const char* getTypeName() const override { return "DoubleTileGameElement"; }
    IGameElement* clone() const override;
    void onComponentDestroyStarted(Match3GameBase* game, GameFieldToken* token, GameFieldTokenComponent* component,
                                   int reason) override;
    void hit(Match3GameBase* game, int reason) override;

    Properties mProperties;

private:
    struct NoConfig {};
    explicit DoubleTileGameElement(NoConfig) {}
};

} // namespace M3
