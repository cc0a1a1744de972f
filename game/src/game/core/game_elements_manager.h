// Turns element definition names into element instances and takes them back
// for reuse. One prototype per definition is built with the board; elements
// released from the field wait, reset, until the same definition is asked
// for again.
#pragma once

#include "game/core/game_element_def.h"
#include "game/core/recycle_cache.h"

#include <string>
#include <vector>

namespace M3 {

class IGameElement;
class Match3GameBase;

class GameElementsManager {
public:
    // Longest definition name (and type name) a lookup accepts.
    static constexpr size_t kMaxNameLength = 31;

    typedef IGameElement* (*CreateFunction)();

    explicit GameElementsManager(Match3GameBase* game);
    ~GameElementsManager();
    GameElementsManager(const GameElementsManager&) = delete;
    GameElementsManager& operator=(const GameElementsManager&) = delete;

    // The element kinds register their classes under their type names;
    // the first registration of a name wins.
    static void registerElementType(const char* typeName, CreateFunction create);

    // A new element of the definition's class (a plain element for an
    // unknown type), initialised from the definition.
    IGameElement* createElement(const GameElementDef& def) const;
    // An element of the named definition, reused or cloned; null when the
    // name is unknown, too long or of a type without a class.
    IGameElement* getElementByName(const std::string& name);
    IGameElement* acquire(const char* typeName, int defIndex);
    // A unique placement is deleted; any other element is reset and kept.
    void releaseElement(IGameElement* element);
    const GameElementDef* getDefByIndex(int index) const;

    const std::vector<GameElementDef>& getDefs() const { return mDefs; }

    RecycleCache<IGameElement> mCache;

private:
    void loadDefs();

    Match3GameBase* mGame;
    std::vector<GameElementDef> mDefs;
};

} // namespace M3
