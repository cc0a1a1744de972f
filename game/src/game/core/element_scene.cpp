/*
 * Plays a named marker on an element's scene, using either the logging lookup or the silent one.
 */
#include "game/core/element_scene.h"

#include "scene/marker.h"
#include "scene/scene_node.h"

namespace M3 {

bool playElementMarker(AE::ISceneNode* scene, const char* marker, bool logMissing) {
    if (!scene) {
        return false;
    }
    AE::Marker* found = logMissing ? scene->getMarker(marker) : scene->findMarker(marker);
    if (!found) {
        return false;
    }
    found->play(true);
    return true;
}

} // namespace M3
