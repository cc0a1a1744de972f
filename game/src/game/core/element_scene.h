// Marker play on a game element's scene, shared by the element kinds.
#pragma once

namespace AE {
class ISceneNode;
}

namespace M3 {

// Plays the marker with restart; false when there is no scene or no such
// marker. The logging lookup reports a missing marker, the silent one not.
bool playElementMarker(AE::ISceneNode* scene, const char* marker, bool logMissing);

} // namespace M3
