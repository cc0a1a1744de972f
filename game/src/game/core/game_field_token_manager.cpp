/*
 * Builds the catalogue of token kinds from the "token_prototypes_xml" config and recycles what
 * tokens are made of. Construction loads the definitions and makes one resource prototype per
 * definition, plus spare copies. It then makes one component prototype per definition through the
 * builder registered under its name, and expands the prototype definitions into every combination
 * of layer names. Tokens come from the pool with components taken from the released list or cloned
 * from a prototype. Scenes are attached and released separately as clusters show or hide, and
 * freeing a token returns both to the caches.
 */
#include "game/core/game_field_token_manager.h"

#include "game/core/board_scene_loader.h"
#include "game/core/game_field_token_component.h"
#include "game/shell/save_game_input_serializer.h"
#include "game/shell/save_game_output_serializer.h"
#include "fatal_error.h"
#include "log_system.h"
#include "scene/marker.h"
#include "scene/scene_node.h"
#include "sprite.h"
#include "sprite_manager.h"

#include <algorithm>
#include <cstring>

namespace M3 {

std::map<std::string, ITokenComponentBuilder*>& GameFieldTokenManager::builders() {
    // A function-local static, so builders registered during other translation units' static
    // initialisation find the map already constructed.
    static std::map<std::string, ITokenComponentBuilder*> registry;
    return registry;
}

void GameFieldTokenManager::registerComponentBuilder(const std::string& name, ITokenComponentBuilder* builder) {
    std::map<std::string, ITokenComponentBuilder*>& registry = builders();
    // The first builder for a name wins. A later one is deleted at once, so the registry owns
    // every builder it keeps.
    if (registry.count(name) != 0) {
        delete builder;
        return;
    }
    registry[name] = builder;
}

size_t GameFieldTokenManager::builderCount() { return builders().size(); }

GameFieldTokenManager::GameFieldTokenManager() {
    loadConfig();
    createResourcePrototypes();
    // Each resource prototype gets kFillCopies spare clones in the released list before any
    // component asks for one.
    for (ComponentResource* prototype : mResourceCache.mPrototypes) {
        for (int i = 0; i < RecycleCache<ComponentResource>::kFillCopies; ++i) {
            mResourceCache.mReleased.push_back(prototype->clone());
        }
    }
    // Component prototypes come after the resources because attaching their scenes takes resources
    // from the released list just filled.
    createComponentPrototypes();
    mComponentCache.fill();
    buildPrototypes();
}

GameFieldTokenManager::~GameFieldTokenManager() {
    // The pool's slots are the tokens' one owner: whatever still holds a
    // slot now (a token taken off the board by hand, or one that no cell
    // names any more) gives its components back here, or they would
    // outlive the level with their cloned scenes.
    for (int i = 0; i < TokenPool::kSlotCount; ++i) {
        if (mPool.isAlive(i)) {
            freeToken(mPool.slot(i));
        }
    }
    // Prototypes have held acquired resources since construction. They are put back with the
    // released ones before the caches are cleared.
    for (GameFieldTokenComponent* prototype : mComponentCache.mPrototypes) {
        if (prototype->mResource) {
            mResourceCache.mReleased.push_back(prototype->mResource);
            --mResourceCache.mAcquired;
            prototype->mResource = nullptr;
        }
    }
    mResourceCache.clearPrototypes();
    mResourceCache.clearCache();
    mComponentCache.clearPrototypes();
    mComponentCache.clearCache();
    // The registry is static, so after this a new manager has no builders until they are
    // registered again.
    for (auto& entry : builders()) {
        delete entry.second;
    }
    builders().clear();
    mMissingScenes.clear();
    mTokenComponentDefs.clear();
}

const GameFieldTokenComponentDef* GameFieldTokenManager::findComponentDef(const std::string& name) const {
    for (const GameFieldTokenComponentDef& def : mTokenComponentDefs) {
        if (def.mName == name) {
            return &def;
        }
    }
    return nullptr;
}

const std::string* GameFieldTokenManager::findMissingScene(const TokenPrototype& prototype) const {
    for (int i = 0; i < prototype.mLayerCount && i < GameFieldToken::kMaxLayers; ++i) {
        const GameFieldTokenComponent* layer = prototype.mLayers[i];
        const GameFieldTokenComponentDef* def = layer ? layer->mDef : nullptr;
        // The prototype is reported by the scene name of its first layer whose scene failed to
        // load.
        if (def && std::find(mMissingScenes.begin(), mMissingScenes.end(), def) != mMissingScenes.end()) {
            return &def->mScene;
        }
    }
    return nullptr;
}

void GameFieldTokenManager::startScene(ComponentResource* resource) {
    AE::ISceneNode* scene = resource->mScene;
    if (!scene) {
        return;
    }
    scene->mLooped = true;
    scene->playDirected(false, false);
    for (AE::ISceneNode* child : scene->mChildren) {
        child->play(true);
    }
}

KX::Sprite* GameFieldTokenManager::createLightMap(const GameFieldTokenComponentDef& def) {
    // A definition without a light-map file gets no sprite.
    if (def.mLightMapFileName.empty()) {
        return nullptr;
    }
    return KX::SpriteManager<KX::Sprite>::checkInstance()->createSprite(def.mLightMapFileName, def.mLightMapSpriteName,
                                                                      "default");
}

void GameFieldTokenManager::createResourcePrototypes() {
    for (const GameFieldTokenComponentDef& def : mTokenComponentDefs) {
        ComponentResource* resource = new ComponentResource();
        resource->mDef = &def;
        resource->mScene = loadBoardScene(def.mScene);
        // A scene counts as missing only when one was named and a scene loader exists; an empty
        // name means a definition without a scene.
        if (!resource->mScene && !def.mScene.empty() && getBoardSceneLoader()) {
            mMissingScenes.push_back(&def);
        }
        resource->mLightMap = createLightMap(def);
        startScene(resource);
        mResourceCache.mPrototypes.push_back(resource);
    }
}

void GameFieldTokenManager::createComponentPrototypes() {
    std::map<std::string, ITokenComponentBuilder*>& registry = builders();
    for (const GameFieldTokenComponentDef& def : mTokenComponentDefs) {
        auto found = registry.find(def.mName);
        GameFieldTokenComponent* component =
            found != registry.end() ? found->second->create() : new GameFieldTokenComponent();
        if (!component) {
            component = new GameFieldTokenComponent();
        }
        component->mDef = &def;
        mComponentCache.mPrototypes.push_back(component);
    }
    // Each prototype shows its scene as a token would, ready to be copied.
    for (GameFieldTokenComponent* component : mComponentCache.mPrototypes) {
        attachScene(component, nullptr);
    }
}

void GameFieldTokenManager::splitComponentList(const std::string& text, std::vector<std::string>& names) {
    names.clear();
    size_t start = 0;
    // "red, blue" gives "red" and "blue". The split stops at the first empty piece, so an empty
    // text gives no names and "a,,b" gives only "a".
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        std::string piece = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        size_t firstBlank = piece.find_first_of(" \t");
        if (firstBlank != std::string::npos) {
            piece.erase(0, firstBlank + 1);
        }
        size_t lastBlank = piece.find_last_of(" \t");
        if (lastBlank != std::string::npos) {
            piece.erase(lastBlank);
        }
        if (piece.empty()) {
            return;
        }
        names.push_back(piece);
        if (comma == std::string::npos) {
            return;
        }
        start = comma + 1;
    }
}

GameFieldTokenComponent* GameFieldTokenManager::findComponentPrototype(const std::string& name) const {
    // A name longer than kMaxComponentName never matches, whatever the definitions hold.
    if (name.size() > kMaxComponentName) {
        return nullptr;
    }
    return mComponentCache.findPrototype(
        [&name](const GameFieldTokenComponent* c) { return c->mDef && c->mDef->mName == name; });
}

// The prototype's name is the layer names joined by '#', such as "red#ice", and findPrototype
// looks tokens up by that name.
void GameFieldTokenManager::addPrototype(const GameFieldTokenPrototypeDef& def, const std::string* const* names,
                                         int count) {
    std::string joined;
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            joined += '#';
        }
        joined += *names[i];
    }
    // The name must fit the fixed buffer with its terminating zero. A longer one is a fatal
    // assertion and adds no prototype.
    if (joined.size() >= static_cast<size_t>(TokenPrototype::kNameSize)) {
        KX::assertFailed("KX", "Token prototype name is too long", "game/core/game_field_token_manager", 192);
        KX::breakpointTrap();
        return;
    }
    TokenPrototype prototype;
    std::memcpy(prototype.mName, joined.c_str(), joined.size() + 1);
    for (int i = 0; i < count; ++i) {
        if (names[i]->size() > kMaxComponentName) {
            KX::writeLog("ERROR: Token component name is too long: %.64s...", names[i]->c_str());
            continue;
        }
        // A name without a component prototype is dropped, so the prototype has fewer layers but
        // keeps its full joined name.
        GameFieldTokenComponent* layer = findComponentPrototype(*names[i]);
        if (layer) {
            prototype.mLayers[prototype.mLayerCount++] = layer;
        }
    }
    prototype.mDropRate = def.mDropRate;
    mPrototypes.push_back(prototype);
}

void GameFieldTokenManager::buildPrototypes() {
    std::vector<std::string> layer0, layer1, layer2;
    for (const GameFieldTokenPrototypeDef& def : mTokenPrototypesDef) {
        splitComponentList(def.mComponentsLayer0, layer0);
        splitComponentList(def.mComponentsLayer1, layer1);
        splitComponentList(def.mComponentsLayer2, layer2);
        // Each layer-0 name combines with each layer-1 name, and each pair with each layer-2 name.
        // An empty list ends the combination at the layer before, so two colours by three overlays
        // make six prototypes.
        for (const std::string& a : layer0) {
            if (layer1.empty()) {
                const std::string* names[] = {&a};
                addPrototype(def, names, 1);
                continue;
            }
            for (const std::string& b : layer1) {
                if (layer2.empty()) {
                    const std::string* names[] = {&a, &b};
                    addPrototype(def, names, 2);
                    continue;
                }
                for (const std::string& c : layer2) {
                    const std::string* names[] = {&a, &b, &c};
                    addPrototype(def, names, 3);
                }
            }
        }
    }
}

const TokenPrototype* GameFieldTokenManager::findPrototype(const char* name) const {
    if (!name) {
        return nullptr;
    }
    for (const TokenPrototype& prototype : mPrototypes) {
        if (std::strcmp(prototype.mName, name) == 0) {
            return &prototype;
        }
    }
    return nullptr;
}

GameFieldToken* GameFieldTokenManager::createToken(const TokenPrototype* prototype) {
    if (!prototype) {
        return nullptr;
    }
    // Null when the pool has no free slot.
    GameFieldToken* token = mPool.allocate();
    if (!token) {
        return nullptr;
    }
    token->mComponentCount = prototype->mLayerCount;
    for (int i = 0; i < prototype->mLayerCount; ++i) {
        // The staged slot carries the definition until acquireComponents
        // turns it into a component of the layer.
        token->mStagedDefs[i] = prototype->mLayers[i]->mDef;
    }
    // Components come without resources; acquireComponentScenes adds them later.
    acquireComponents(token);
    return token;
}

void GameFieldTokenManager::acquireComponents(GameFieldToken* token) {
    // A layer that already holds a component keeps it. Staged definitions are cleared whether or
    // not they lead to a component.
    for (int i = 0; i < token->mComponentCount && i < GameFieldToken::kMaxLayers; ++i) {
        if (token->mComponents[i]) {
            continue;
        }
        const GameFieldTokenComponentDef* def = token->mStagedDefs[i];
        token->mStagedDefs[i] = nullptr;
        if (!def) {
            continue;
        }
        // A released component of the same definition is reused before a prototype is cloned.
        GameFieldTokenComponent* component =
            mComponentCache.takeReleased([def](const GameFieldTokenComponent* c) { return c->mDef == def; });
        if (!component) {
            GameFieldTokenComponent* prototype =
                mComponentCache.findPrototype([def](const GameFieldTokenComponent* c) { return c->mDef == def; });
            component = prototype ? prototype->clone() : nullptr;
        }
        ++mComponentCache.mAcquired;
        if (component) {
            token->mComponents[i] = component;
            component->onAttach(token);
        }
    }
}

ComponentResource* GameFieldTokenManager::acquireResource(const GameFieldTokenComponentDef* def) {
    // Null only when the definition has no resource prototype.
    ComponentResource* resource =
        mResourceCache.takeReleased([def](const ComponentResource* r) { return r->mDef == def; });
    if (!resource) {
        ComponentResource* prototype =
            mResourceCache.findPrototype([def](const ComponentResource* r) { return r->mDef == def; });
        if (!prototype) {
            return nullptr;
        }
        resource = prototype->clone();
    }
    ++mResourceCache.mAcquired;
    return resource;
}

void GameFieldTokenManager::attachScene(GameFieldTokenComponent* component, GameFieldToken* token) {
    ComponentResource* resource = acquireResource(component->mDef);
    if (!resource) {
        return;
    }
    component->mResource = resource;
    if (AE::ISceneNode* scene = resource->mScene) {
        scene->setVisible(true);
        // Reused scenes are rewound, their markers stopped and the "init" marker played, so each
        // attach shows the scene from its start.
        scene->setTime(0.0f, true);
        scene->stopMarkers(false, false);
        if (AE::Marker* init = scene->getMarker("init")) {
            init->play(true);
        }
    }
    // For prototypes this runs with a null token.
    component->onSceneAttached(token);
}

void GameFieldTokenManager::acquireComponentScenes(GameFieldToken* token) {
    for (int i = 0; i < token->mComponentCount && i < GameFieldToken::kMaxLayers; ++i) {
        GameFieldTokenComponent* component = token->mComponents[i];
        if (component && !component->mResource) {
            attachScene(component, token);
        }
    }
}

// Resources go back to the released list while the components stay on the token, so a hidden token
// keeps its layers and can get scenes again.
void GameFieldTokenManager::releaseComponentScenes(GameFieldToken* token) {
    for (int i = 0; i < token->mComponentCount && i < GameFieldToken::kMaxLayers; ++i) {
        GameFieldTokenComponent* component = token->mComponents[i];
        if (component && component->mResource) {
            mResourceCache.mReleased.push_back(component->mResource);
            --mResourceCache.mAcquired;
            component->mResource = nullptr;
        }
    }
}

void GameFieldTokenManager::releaseComponent(GameFieldTokenComponent* component) {
    if (!component) {
        return;
    }
    if (component->mResource) {
        mResourceCache.mReleased.push_back(component->mResource);
        --mResourceCache.mAcquired;
        component->mResource = nullptr;
    }
    mComponentCache.mReleased.push_back(component);
    --mComponentCache.mAcquired;
}

void GameFieldTokenManager::releaseTokenComponents(GameFieldToken* token) {
    // Walks all slots rather than mComponentCount, so no attached component is left behind.
    for (int i = 0; i < GameFieldToken::kMaxLayers; ++i) {
        if (token->mComponents[i]) {
            releaseComponent(token->mComponents[i]);
            token->mComponents[i] = nullptr;
        }
    }
}

void GameFieldTokenManager::freeToken(GameFieldToken* token) {
    if (!token) {
        return;
    }
    releaseTokenComponents(token);
    // Cleared so that a reused slot does not turn old definitions into components.
    for (int i = 0; i < GameFieldToken::kMaxLayers; ++i) {
        token->mStagedDefs[i] = nullptr;
    }
    mPool.free(token);
}

} // namespace M3

namespace M3 {

template <class Io> int GameFieldTokenManager::fields(Io& io) {
    io.field("mTokenComponentDefs", mTokenComponentDefs);
    return io.field("mTokenPrototypesDef", mTokenPrototypesDef);
}

int GameFieldTokenManager::save(SaveGameOutputSerializer& out) { return fields(out); }

int GameFieldTokenManager::load(SaveGameInputSerializer& in) { return fields(in); }

void GameFieldTokenManager::loadConfig() {
    SaveGameInputSerializer in;
    // With a non-zero result nothing is read, the definition lists stay empty, and construction
    // yields no prototypes.
    if (in.loadConfig("token_prototypes_xml") == 0) {
        in.loadObject("TokenPrototypes", *this);
    }
}

} // namespace M3
