/*
 * Holds a level's decoration prototypes and placed decorations, saves them as a definition list
 * plus plain node copies, and rebuilds both on load. Prototypes are recreated from each
 * definition's type, and nodes find theirs again by index, so the order of mPrototypes is what
 * links the two. Once the RegularGrid is built and a camera is set, each update collects the
 * visible decorations and drawing walks only those; otherwise drawing walks every node, gated by a
 * per-layer flag. Update and start reach prototypes only through nodes, so a prototype shared by
 * several nodes is called once for each of them.
 */
#include "game/core/decorations_scene.h"

#include "game/core/regular_grid.h"
#include "game/core/scene_decoration.h"
#include "game/core/sprite_decoration.h"
#include "game/core/visible_entities.h"
#include "game/shell/save_game_input_serializer.h"
#include "game/shell/save_game_output_serializer.h"

#include <algorithm>
#include <cstring>

namespace M3 {

// This order is the stored order, so changing it changes the saved format in both directions.
template <class Io> int DecorationsScene::DecorationDef::fields(Io& io) {
    io.field("mName", mName);
    io.field("mFilename", mFilename);
    return io.field("mType", mType);
}

int DecorationsScene::DecorationDef::save(SaveGameOutputSerializer& out) { return fields(out); }

int DecorationsScene::DecorationDef::load(SaveGameInputSerializer& in) { return fields(in); }

// The grid starts empty and is only used after buildSpatialGrid has initialised it.
DecorationsScene::DecorationsScene() : mSpatialGrid(new RegularGrid()) {}

DecorationsScene::~DecorationsScene() {
    // clear runs first because deleteNodes releases the grid's entries, and the grid must still
    // exist for that.
    clear();
    delete mSpatialGrid;
}

void DecorationsScene::deleteNodes() {
    if (mSpatialGrid) {
        // The grid and mVisible are emptied before the nodes are deleted, so neither keeps
        // pointers to freed decorations.
        mSpatialGrid->release();
    }
    mVisible.clear();
    for (DecorationNode* node : mNodes) {
        delete node;
    }
    mNodes.clear();
}

void DecorationsScene::clear() {
    deleteNodes();
    // Prototypes are deleted only when the scene owns them; otherwise the pointers are just
    // dropped.
    if (mOwnsPrototypes) {
        for (DecorationPrototype* prototype : mPrototypes) {
            delete prototype;
        }
    }
    mPrototypes.clear();
    mDecorationDefList.clear();
}

int DecorationsScene::save(SaveGameOutputSerializer& out) {
    out.saveList("mDecorationDefList", mDecorationDefList);
    // Nodes are saved as value copies for the list serializer. Only mPrototypeIndex links a node
    // to its prototype in the file; the pointer is not a stored field.
    std::vector<DecorationNode> nodes;
    nodes.reserve(mNodes.size());
    for (const DecorationNode* node : mNodes) {
        nodes.push_back(*node);
    }
    return out.saveList("mNodesList", nodes);
}

int DecorationsScene::load(SaveGameInputSerializer& in) {
    in.loadList("mDecorationDefList", mDecorationDefList);
    std::vector<DecorationNode> nodes;
    const int result = in.loadList("mNodesList", nodes);
    // The old nodes are deleted whatever the read result was; that result is only passed back to
    // the caller.
    deleteNodes();
    for (const DecorationDef& def : mDecorationDefList) {
        DecorationPrototype* prototype = nullptr;
        // Only the types "Scene" and "Sprite" create a prototype; any other definition is skipped
        // and adds nothing to mPrototypes.
        if (def.mType == "Scene") {
            prototype = new SceneDecoration();
        } else if (def.mType == "Sprite") {
            prototype = new SpriteDecoration();
        } else {
            continue;
        }
        prototype->init(def.mFilename, def.mName);
        mPrototypes.push_back(prototype);
    }
    mNodes.reserve(nodes.size());
    for (const DecorationNode& loaded : nodes) {
        DecorationNode* node = new DecorationNode(loaded);
        node->mPrototype = nullptr;
        // Each node is bound again from its stored index. An index outside mPrototypes leaves it
        // without a prototype, and update, startPrototypes and drawing all skip such a node.
        if (node->mPrototypeIndex >= 0 && size_t(node->mPrototypeIndex) < mPrototypes.size()) {
            node->mPrototype = mPrototypes[size_t(node->mPrototypeIndex)];
        }
        mNodes.push_back(node);
    }
    return result;
}

void DecorationsScene::addPrototype(DecorationPrototype* prototype, bool withDefinition) {
    if (!prototype) {
        return;
    }
    // A kind name that is neither sprite nor scene still gets a definition, with an empty type,
    // and load later skips that definition.
    if (withDefinition) {
        DecorationDef def;
        def.mName = prototype->mName;
        def.mFilename = prototype->mFilename;
        const char* kind = prototype->getKindName();
        if (std::strcmp(kind, "SPRITE_DECORATION") == 0) {
            def.mType = "Sprite";
        } else if (std::strcmp(kind, "SCENE_DECORATION") == 0) {
            def.mType = "Scene";
        }
        mDecorationDefList.push_back(def);
    }
    mPrototypes.push_back(prototype);
}

DecorationNode* DecorationsScene::addNode(DecorationPrototype* prototype, float angle, int layer, float x, float y,
                                          float scaleX, float scaleY) {
    if (!prototype) {
        return nullptr;
    }
    // A prototype already held is reused, so the index points at its first occurrence. An unknown
    // one is added together with a definition and takes the last index.
    auto found = std::find(mPrototypes.begin(), mPrototypes.end(), prototype);
    if (found == mPrototypes.end()) {
        addPrototype(prototype, true);
        found = mPrototypes.end() - 1;
    }
    DecorationNode* node = new DecorationNode();
    node->mPrototype = prototype;
    // E.g. with three prototypes held and a new one passed in, the new one is appended and this
    // index becomes 3.
    node->mPrototypeIndex = int32_t(found - mPrototypes.begin());
    node->mPosition = KX::Vector2<float>(x, y);
    node->mAngle = angle;
    node->mScale = KX::Vector2<float>(scaleX, scaleY);
    node->mLayerID = layer;
    mNodes.push_back(node);
    return node;
}

void DecorationsScene::buildSpatialGrid(const KX::Vector2<float>& cellSize) {
    if (!mSpatialGrid) {
        return;
    }
    // Emptied because its entries came from the grid's previous contents.
    mVisible.clear();
    KX::Vector2<float> minimum;
    KX::Vector2<float> maximum;
    // The bounds cover node positions only, not node sizes.
    for (const DecorationNode* node : mNodes) {
        minimum.x = std::min(minimum.x, node->mPosition.x);
        minimum.y = std::min(minimum.y, node->mPosition.y);
        maximum.x = std::max(maximum.x, node->mPosition.x);
        maximum.y = std::max(maximum.y, node->mPosition.y);
    }
    // When init returns non-zero, no node is inserted.
    if (mSpatialGrid->init(minimum, maximum, cellSize) != 0) {
        return;
    }
    for (DecorationNode* node : mNodes) {
        mSpatialGrid->insert(node);
    }
}

// The grid path needs an initialised grid and a camera; without either, update and drawLayer walk
// every node instead.
bool DecorationsScene::usesGrid() const { return mSpatialGrid && mSpatialGrid->isInitialised() && mCamera; }

void DecorationsScene::update(float dt) {
    if (usesGrid()) {
        // Visible cells come from the camera, and their entities are gathered into mVisible, which
        // is what drawLayer draws on the grid path.
        mSpatialGrid->updateVisibleCells(mCamera);
        collectVisibleEntities(*mSpatialGrid, mVisible);
    }
    for (DecorationNode* node : mNodes) {
        if (node->mPrototype) {
            node->mPrototype->update(dt);
        }
    }
}

void DecorationsScene::startPrototypes() {
    for (DecorationNode* node : mNodes) {
        if (node->mPrototype) {
            node->mPrototype->start();
        }
    }
}

namespace {

void drawDecoration(DecorationNode& node) {
    DecorationPrototype* prototype = node.mPrototype;
    if (!prototype) {
        return;
    }
    // The prototype is shared, so this node's placement is written onto it just before each draw;
    // afterwards it holds the last drawn node's placement.
    prototype->mPosition = node.mPosition;
    prototype->mAngle = node.mAngle;
    prototype->mScale = node.mScale;
    prototype->draw();
}

} // namespace

// Decorations come out of the grid and the list already in drawing order:
// within one layer the list order is the designer's order.
void DecorationsScene::drawLayer(int layer) {
    // Layers outside 0 to 9 draw nothing.
    if (layer < 0 || layer >= kLayerCount) {
        return;
    }
    if (usesGrid()) {
        // The grid path does not read mLayerFlags; only the list path below does.
        for (DecorationNode* node : mVisible) {
            if (node->mLayerID == layer) {
                drawDecoration(*node);
            }
        }
        return;
    }
    if (!mLayerFlags[layer]) {
        return;
    }
    for (DecorationNode* node : mNodes) {
        if (node->mLayerID == layer) {
            drawDecoration(*node);
        }
    }
}

} // namespace M3
