// The small XML resources that tune a level mode: a "root" element whose
// children carry their number in a "value" attribute.
#pragma once

#include <pugixml.hpp>

namespace M3 {

enum ModeConfigResult {
    ModeConfigRead = 0,
    ModeConfigMissing = 1,
    ModeConfigBroken = 2,
};

// Fills the document from the named resource of the package "default".
// A missing resource or one that does not parse is logged once per call.
ModeConfigResult readModeConfig(const char* resource, pugi::xml_document& document);

inline int modeConfigInt(const pugi::xml_document& document, const char* key) {
    return document.child("root").child(key).attribute("value").as_int(0);
}

inline float modeConfigFloat(const pugi::xml_document& document, const char* key) {
    return document.child("root").child(key).attribute("value").as_float(0.0f);
}

} // namespace M3
