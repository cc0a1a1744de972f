// The one setting the breakable element kinds read from their configuration
// resource: how long the destroy animation plays before the element goes.
#pragma once

#include "game/shell/save_game_serializer.h"

namespace M3 {

class ElementDelayProperties final : public ISaveGameRecord {
public:
    static constexpr float kDefaultDelay = 0.25f;

    int save(SaveGameOutputSerializer& out) override;
    int load(SaveGameInputSerializer& in) override;
    // The stored members in stored order, for save() and load() alike.
    template <class Io> int fields(Io& io);
    // Member "Properties" of the resource's root; the default when the
    // resource or the member cannot be read.
    void loadFrom(const char* resource);

    float mDelayBeforeDestroy = kDefaultDelay;
};

} // namespace M3
