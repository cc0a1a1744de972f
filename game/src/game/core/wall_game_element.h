// A wall over cells, broken in stages: one stage per move that removes a
// token component in its response zone. Its scene's stage markers say how
// many stages it has.
#pragma once

#include "game/core/element_delay_properties.h"
#include "game/core/game_element.h"

#include <cstdint>

namespace M3 {

class WallGameElement : public IGameElement {
public:
    using Properties = ElementDelayProperties;

    // Reads "wall_game_element_config_xml"; clones copy instead.
    WallGameElement();
    const char* getTypeName() const override { return "WallGameElement"; }
    IGameElement* clone() const override;
    void onComponentRemoved(Match3GameBase* game, GameFieldToken* token, GameFieldTokenComponent* component,
                            int reason) override;
    void onNearbyHit(Match3GameBase* game, GameFieldToken* token) override;
    void hit(Match3GameBase* game, int reason) override;
    void reset() override;

    Properties mProperties;
    int32_t mStageCount = 0;
    int32_t mLastMove = -1;

private:
    struct NoConfig {};
    explicit WallGameElement(NoConfig) {}
};

} // namespace M3
