// The free-form half of a level's background: decorations placed anywhere
// in world units, each turned, scaled and in one of ten draw layers. Code
// adds prototypes and decorations at run time too (the field borders).
#pragma once

#include "game/core/decoration_node.h"
#include "game/shell/save_game_serializer.h"
#include "vector2.h"

#include <cstdint>
#include <string>
#include <vector>

namespace M3 {

class Camera;
class DecorationPrototype;
class RegularGrid;

class DecorationsScene : public ISaveGameRecord {
public:
    static constexpr int kLayerCount = 10;

    struct DecorationDef {
        int save(SaveGameOutputSerializer& out);
        int load(SaveGameInputSerializer& in);
        // The stored members in stored order, for save() and load() alike.
        template <class Io> int fields(Io& io);

        std::string mName;
        std::string mFilename;
        std::string mType;
    };

    DecorationsScene();
    virtual ~DecorationsScene();
    DecorationsScene(const DecorationsScene&) = delete;
    DecorationsScene& operator=(const DecorationsScene&) = delete;

    int save(SaveGameOutputSerializer& out) override;
    int load(SaveGameInputSerializer& in) override;

    void clear();
    // Takes ownership; with a definition, the prototype is also described
    // in the definition list so that the scene could be written out.
    void addPrototype(DecorationPrototype* prototype, bool withDefinition);
    // Null without a prototype. The new decoration is not in the spatial
    // grid: callers rebuild the grid once they have added theirs.
    DecorationNode* addNode(DecorationPrototype* prototype, float angle, int layer, float x, float y, float scaleX,
                            float scaleY);
    void buildSpatialGrid(const KX::Vector2<float>& cellSize);
    void update(float dt);
    void drawLayer(int layer);
    // Starts the prototype of every decoration that has one.
    void startPrototypes();
    void setCamera(const Camera* camera) { mCamera = camera; }

    std::vector<DecorationPrototype*> mPrototypes;
    std::vector<DecorationDef> mDecorationDefList;
    std::vector<DecorationNode*> mNodes;
    uint8_t mLayerFlags[kLayerCount] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    uint8_t mOwnsPrototypes = 1;
    RegularGrid* mSpatialGrid = nullptr;
    const Camera* mCamera = nullptr;
    std::vector<DecorationNode*> mVisible;

private:
    void deleteNodes();
    bool usesGrid() const;
};

} // namespace M3
