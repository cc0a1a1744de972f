/*
 * Reads and writes the destroy delay. It also fills the delay from a configuration resource
 * through a scratch object, so a failed read leaves the current value untouched.
 */
#include "game/core/element_delay_properties.h"

#include "game/shell/save_game_input_serializer.h"
#include "game/shell/save_game_output_serializer.h"

namespace M3 {

template <class Io> int ElementDelayProperties::fields(Io& io) {
    return io.field("mDelayBeforeDestroy", mDelayBeforeDestroy);
}

int ElementDelayProperties::save(SaveGameOutputSerializer& out) { return fields(out); }

int ElementDelayProperties::load(SaveGameInputSerializer& in) { return fields(in); }

void ElementDelayProperties::loadFrom(const char* resource) {
    SaveGameInputSerializer in;
    if (in.loadConfig(resource) != 0) {
        return;
    }
    ElementDelayProperties read;
    // The member is copied only when loadObject returns zero.
    if (in.loadObject("Properties", read) == 0) {
        mDelayBeforeDestroy = read.mDelayBeforeDestroy;
    }
}

} // namespace M3
