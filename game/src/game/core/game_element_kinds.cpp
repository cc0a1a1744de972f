/*
 * Registers each board element kind under its type name with a factory that default-constructs it,
 * so definitions naming these types can become elements. Because construction is by default
 * constructor, kinds that read configuration there, such as the double tile, read it for every
 * element created this way.
 */
#include "game/core/game_element_kinds.h"

#include "game/core/archeology_item_game_element.h"
#include "game/core/cell_chain_game_element.h"
#include "game/core/double_tile_game_element.h"
#include "game/core/game_elements_manager.h"
#include "game/core/interior_door_game_element.h"
#include "game/core/marker_game_elements.h"
#include "game/core/single_tile_game_element.h"
#include "game/core/wall_game_element.h"

namespace M3 {

namespace {

template <class Kind>
IGameElement* create() {
    return new Kind();
}

} // namespace

void registerGameElementKinds() {
    GameElementsManager::registerElementType("CellBlockerGameElement", &create<CellBlockerGameElement>);
    GameElementsManager::registerElementType("PathGameElement", &create<PathGameElement>);
    GameElementsManager::registerElementType("PathStartGameElement", &create<PathStartGameElement>);
    GameElementsManager::registerElementType("RoomGameElement", &create<RoomGameElement>);
    GameElementsManager::registerElementType("PathBoosterGameElement", &create<PathBoosterGameElement>);
    // Double tiles look up this name for the tile they leave behind when hit.
    GameElementsManager::registerElementType("SingleTileGameElement", &create<SingleTileGameElement>);
    // This registered name equals the double tile's getTypeName.
    GameElementsManager::registerElementType("DoubleTileGameElement", &create<DoubleTileGameElement>);
    GameElementsManager::registerElementType("WallGameElement", &create<WallGameElement>);
    GameElementsManager::registerElementType("CellChainGameElement", &create<CellChainGameElement>);
    GameElementsManager::registerElementType("ArcheologyItemGameElement", &create<ArcheologyItemGameElement>);
    GameElementsManager::registerElementType("InteriorDoorGameElement", &create<InteriorDoorGameElement>);
}

} // namespace M3
