/*
 * Keeps a process-wide registry from type name to creation function and, per manager, the element
 * definitions loaded from configuration. The constructor loads the definitions, then builds one
 * prototype per definition into the cache through that registry. Lookups by name resolve a
 * definition to its type and index and ask the cache for a matching element; releases either
 * delete unique elements or reset them and park them in the cache. Types must be registered before
 * a manager is constructed, or their prototypes come out as plain elements.
 */
#include "game/core/game_elements_manager.h"

#include "fatal_error.h"
#include "game/core/game_element.h"
#include "game/core/game_element_def.h"
#include "game/shell/save_game_input_serializer.h"
#include "log_system.h"

#include <cstring>
#include <map>

namespace M3 {

namespace {

// A function-local static is constructed on its first call, so registrations made from other
// files' static initialisers find it ready whatever order they run in.
std::map<std::string, GameElementsManager::CreateFunction>& elementTypes() {
    static std::map<std::string, GameElementsManager::CreateFunction> types;
    return types;
}

} // namespace

void GameElementsManager::registerElementType(const char* typeName, CreateFunction create) {
    if (!typeName || !create) {
        return;
    }
    elementTypes().emplace(typeName, create);
}

GameElementsManager::GameElementsManager(Match3GameBase* game) : mGame(game) {
    loadDefs();
    for (const GameElementDef& def : mDefs) {
        mCache.mPrototypes.push_back(createElement(def));
    }
}

GameElementsManager::~GameElementsManager() {
    mCache.clearPrototypes();
    mCache.clearCache();
    mDefs.clear();
}

IGameElement* GameElementsManager::createElement(const GameElementDef& def) const {
    auto& types = elementTypes();
    auto found = types.find(def.mType);
    // An unregistered type and an empty type both fall back to a plain element; only the non-empty
    // case is logged.
    IGameElement* element = found != types.end() ? found->second() : nullptr;
    if (!element) {
        if (!def.mType.empty()) {
            KX::writeLog("WARNING: Unknown game element type '%s' of '%s'", def.mType.c_str(), def.mName.c_str());
        }
        element = new IGameElement();
    }
    element->initFromDef(def);
    return element;
}

IGameElement* GameElementsManager::getElementByName(const std::string& name) {
    if (name.size() > kMaxNameLength) {
        KX::writeLog("ERROR: Game element name is too long: %.64s", name.c_str());
        return nullptr;
    }
    for (const GameElementDef& def : mDefs) {
        if (def.mName == name) {
            if (def.mType.size() > kMaxNameLength) {
                return nullptr;
            }
            return acquire(def.mType.c_str(), def.mIndex);
        }
    }
    return nullptr;
}

IGameElement* GameElementsManager::acquire(const char* typeName, int defIndex) {
    // An element matches only when both its type name and its definition index equal the request;
    // a null name on either side never matches.
    auto sameKey = [typeName, defIndex](const IGameElement* e) {
        const char* own = e->getTypeName();
        return own && typeName && std::strcmp(own, typeName) == 0 && e->mDefIndex == defIndex;
    };
    return mCache.acquire(sameKey);
}

void GameElementsManager::releaseElement(IGameElement* element) {
    if (!element) {
        return;
    }
    // The acquired count drops for every non-null release, unique or not.
    --mCache.mAcquired;
    if (element->mIsUnique) {
        delete element;
        return;
    }
    element->reset();
    mCache.mReleased.push_back(element);
}

void GameElementsManager::loadDefs() {
    mDefs.clear();
    SaveGameInputSerializer in;
    // If the configuration fails to load, the list stays empty, so the constructor builds no
    // prototypes and every name lookup gives null.
    if (in.loadConfig("game_elements_xml") == 0) {
        in.loadList("GameElements", mDefs);
    }
    // Each definition's index is its position in the list, which getDefByIndex checks on every
    // lookup.
    for (size_t i = 0; i < mDefs.size(); ++i) {
        mDefs[i].mIndex = static_cast<int32_t>(i);
    }
}

const GameElementDef* GameElementsManager::getDefByIndex(int index) const {
    if (index < 0 || index >= static_cast<int>(mDefs.size())) {
        return nullptr;
    }
    const GameElementDef* def = &mDefs[static_cast<size_t>(index)];
    if (def->mIndex != index) {
        KX::assertFailed("KX", "definition index does not match its position", "game_elements_manager", 141);
        KX::breakpointTrap();
    }
    return def;
}

} // namespace M3
