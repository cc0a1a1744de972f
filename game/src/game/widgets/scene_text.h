// Small steps the game's windows take on the scenes of their layouts.
#pragma once

#include <string>

namespace AE {
class ISceneNode;
}

namespace M3 {

// Sets the text of a text node; anything else (or null) is left alone.
void setSceneText(AE::ISceneNode* node, const std::string& text);
// printf with one int, as the windows' counters are written.
std::string formatSceneInt(const char* format, int value);
// The node and every descendant.
void setSubtreeVisible(AE::ISceneNode* node, bool visible);
// Null-safe setVisible and findChild.
void setNodeVisible(AE::ISceneNode* node, bool visible);
AE::ISceneNode* childOf(AE::ISceneNode* node, const char* name);

} // namespace M3
