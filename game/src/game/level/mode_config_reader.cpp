/*
 * Reads a level mode's XML resource into a pugixml document and reports apart a resource that
 * could not be read from one that does not parse. On either failure the document is left empty.
 */
#include "game/level/mode_config_reader.h"

#include "file_system.h"
#include "log_system.h"

#include <cstring>

namespace M3 {

ModeConfigResult readModeConfig(const char* resource, pugi::xml_document& document) {
    document.reset();
    KX::FileSystem* fs = KX::FileSystem::instance();
    char* buffer = nullptr;
    if (!fs || fs->readFile(resource, buffer) != 0 || !buffer) {
        KX::writeLog("WARNING: level mode configuration '%s' not found", resource);
        return ModeConfigMissing;
    }
    const pugi::xml_parse_result parsed = document.load_buffer(buffer, std::strlen(buffer));
    delete[] buffer;
    if (!parsed) {
        KX::writeLog("ERROR: level mode configuration '%s' does not parse: %s", resource, parsed.description());
        // The failed parse can leave a partial tree, so lookups would otherwise read from it
        // instead of getting their 0 defaults.
        document.reset();
        return ModeConfigBroken;
    }
    return ModeConfigRead;
}

} // namespace M3
