#include "game/shell/save_game_serializer.h"

#include <pugixml.hpp>

SaveGameSerializer::SaveGameSerializer() : mDocument(new pugi::xml_document) {}

SaveGameSerializer::~SaveGameSerializer() { delete mDocument; }

void SaveGameSerializer::leaveNode() {
    pugi::xml_node parent = pugi::xml_node(mCurrentNode).parent();
    // The document itself is no element: above the top-level element there is none.
    mCurrentNode = parent.type() == pugi::node_element ? parent.internal_object() : nullptr;
}
