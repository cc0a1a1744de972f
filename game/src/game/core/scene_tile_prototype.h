// A tile picture that is an animated scene. The scene runs only in its first
// update; afterwards each draw only re-poses it at the tile it is drawn for.
#pragma once

#include "game/core/tile_prototype.h"

namespace AE {
class ISceneNode;
}

namespace M3 {

class SceneTilePrototype final : public TilePrototype {
public:
    SceneTilePrototype() = default;
    ~SceneTilePrototype() override;

    void reload() override;
    void init(const std::string& fileName, const std::string& name) override;
    void draw() override;
    void update(float dt) override;
    const char* getKindName() const override { return "SCENE_TILE_PROTOTYPE"; }
    void computeSize() override;

    AE::ISceneNode* mScene = nullptr;

private:
    void loadScene();
};

} // namespace M3
