/*
 * Reads a booster's price and typed settings from its XML element; every lookup takes the "value"
 * attribute of a named child.
 */
#include "game/powerups/booster.h"

#include <pugixml.hpp>

#include <cstdlib>

namespace M3 {

// A missing Price child sets the price to 0, not to kDefaultPrice.
void IBooster::loadConfig(const pugi::xml_node& element) { mPrice = readInt(element, "Price"); }

int32_t IBooster::readInt(const pugi::xml_node& element, const char* key) {
    return element.child(key).attribute("value").as_int(0);
}

float IBooster::readFloat(const pugi::xml_node& element, const char* key) {
    const pugi::xml_attribute value = element.child(key).attribute("value");
    return value ? static_cast<float>(std::strtod(value.value(), nullptr)) : 0.0f;
}

} // namespace M3
