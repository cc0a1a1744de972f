// A decoration picture that is an animated scene, playing its own animation.
#pragma once

#include "game/core/decoration_prototype.h"

namespace AE {
class ISceneNode;
}

namespace M3 {

class SceneDecoration final : public DecorationPrototype {
public:
    SceneDecoration() = default;
    ~SceneDecoration() override;

    void init(const std::string& fileName, const std::string& name) override;
    void draw() override;
    void update(float dt) override;
    const char* getKindName() const override { return "SCENE_DECORATION"; }
    void start() override;
    void stop() override;

    AE::ISceneNode* mScene = nullptr;
};

} // namespace M3
