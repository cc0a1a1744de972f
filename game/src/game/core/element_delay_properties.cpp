#include "game/core/element_delay_properties.h"

#include "game/shell/save_game_input_serializer.h"
#include "game/shell/save_game_output_serializer.h"

namespace M3 {

int ElementDelayProperties::save(SaveGameOutputSerializer& out) {
    return out.saveFloat("mDelayBeforeDestroy", mDelayBeforeDestroy);
}

int ElementDelayProperties::load(SaveGameInputSerializer& in) {
    return in.loadFloat("mDelayBeforeDestroy", mDelayBeforeDestroy);
}

void ElementDelayProperties::loadFrom(const char* resource) {
    SaveGameInputSerializer in;
    if (in.loadConfig(resource) != 0) {
        return;
    }
    ElementDelayProperties read;
    if (in.loadObject("Properties", read) == 0) {
        mDelayBeforeDestroy = read.mDelayBeforeDestroy;
    }
}

} // namespace M3
