// Reads the token definitions, builds the token prototypes, creates tokens in
// the pool and recycles their components and component scenes, so that no
// scene is loaded while a level is played.
#pragma once

#include "game/core/game_field_token.h"
#include "game/core/game_field_token_component_def.h"
#include "game/core/recycle_cache.h"
#include "game/core/token_pool.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace KX {
class Sprite;
}

namespace M3 {

class ComponentResource;
class GameFieldTokenComponent;
class ITokenComponentBuilder;

struct TokenPrototype {
    static constexpr int kNameSize = 128;
    char mName[kNameSize] = {};
    GameFieldTokenComponent* mLayers[GameFieldToken::kMaxLayers] = {};
    int32_t mLayerCount = 0;
    int32_t mDropRate = 0;
};

class GameFieldTokenManager {
public:
    // Longest component name a prototype lookup accepts.
    static constexpr size_t kMaxComponentName = 31;

    GameFieldTokenManager();
    ~GameFieldTokenManager();
    GameFieldTokenManager(const GameFieldTokenManager&) = delete;
    GameFieldTokenManager& operator=(const GameFieldTokenManager&) = delete;

    int save(SaveGameOutputSerializer& out);
    int load(SaveGameInputSerializer& in);
    // The stored members in stored order, for save() and load() alike.
    template <class Io> int fields(Io& io);

    const TokenPrototype* findPrototype(const char* name) const;
    // A new token of the prototype, not yet in a cell; null for a null
    // prototype or a full pool.
    GameFieldToken* createToken(const TokenPrototype* prototype);
    void acquireComponents(GameFieldToken* token);
    void acquireComponentScenes(GameFieldToken* token);
    void releaseComponentScenes(GameFieldToken* token);
    void releaseTokenComponents(GameFieldToken* token);
    void releaseComponent(GameFieldTokenComponent* component);
    ComponentResource* acquireResource(const GameFieldTokenComponentDef* def);
    // Gives the components back and returns the slot: the end of every token.
    void freeToken(GameFieldToken* token);

    // The first registration of a name wins; a later builder is deleted.
    static void registerComponentBuilder(const std::string& name, ITokenComponentBuilder* builder);
    static size_t builderCount();

    // The cut of one layer text into component names.
    static void splitComponentList(const std::string& text, std::vector<std::string>& names);

    TokenPool& getPool() { return mPool; }
    const std::vector<TokenPrototype>& getPrototypes() const { return mPrototypes; }
    const std::vector<GameFieldTokenComponentDef>& getComponentDefs() const { return mTokenComponentDefs; }
    const GameFieldTokenComponentDef* findComponentDef(const std::string& name) const;
    // The scene file of the first layer of the prototype that names a scene
    // the scene loader could not load, or null when every layer has its
    // scene (or no loader is installed, as in headless runs).
    const std::string* findMissingScene(const TokenPrototype& prototype) const;

    RecycleCache<GameFieldTokenComponent> mComponentCache;
    RecycleCache<ComponentResource> mResourceCache;

private:
    void loadConfig();
    void createResourcePrototypes();
    void createComponentPrototypes();
    void buildPrototypes();
    void addPrototype(const GameFieldTokenPrototypeDef& def, const std::string* const* names, int count);
    GameFieldTokenComponent* findComponentPrototype(const std::string& name) const;
    KX::Sprite* createLightMap(const GameFieldTokenComponentDef& def);
    void startScene(ComponentResource* resource);
    void attachScene(GameFieldTokenComponent* component, GameFieldToken* token);

    std::vector<GameFieldTokenComponentDef> mTokenComponentDefs;
    // Definitions whose scene was named but could not be loaded.
    std::vector<const GameFieldTokenComponentDef*> mMissingScenes;
    TokenPool mPool;
    std::vector<GameFieldTokenPrototypeDef> mTokenPrototypesDef;
    std::vector<TokenPrototype> mPrototypes;

    static std::map<std::string, ITokenComponentBuilder*>& builders();
};

} // namespace M3
