// The prototype the bottle mode's spark cache copies: it holds the two
// effects every spark shows, loaded once.
#pragma once

#include "game/level/bottle_flight.h"

namespace M3 {

class BottleFlightTemplate : public BottleFlight {
public:
    static constexpr const char* kFlyingEffect = "bottle_flying_effect_fx";
    static constexpr const char* kRepaintEffect = "bottle_repaint_fx";

    // A missing effect file is logged; sparks then fly without that picture.
    BottleFlightTemplate();
};

} // namespace M3
