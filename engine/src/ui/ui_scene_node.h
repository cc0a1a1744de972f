// A widget that shows an animated scene and plays the scene's marker named
// like each state the widget enters. The scene is either loaded for the
// widget (owned: drawn and advanced here) or a node inside the scene of an
// enclosing scene-node widget (drawn and advanced by that one).
#pragma once

#include "ui/ui_widget.h"

namespace AE {
class ISceneNode;
}

namespace KX {

class UISceneNode : public UIWidget {
public:
    UISceneNode(const std::string& name, UIWidget* parent, AE::ISceneNode* scene, bool ownsScene);
    ~UISceneNode() override;

    static UIWidget* read(LuaScript& script, const std::string& name, UIWidget* parent);
    // The node a layout's "scene" value names: "@parent<path>" is looked up in
    // the scene of the nearest enclosing scene-node widget, anything else is
    // a scene file. Null (with a log line) when neither gives a node.
    static AE::ISceneNode* resolveScene(const std::string& value, UIWidget* parent, bool& owned);

    int getType() const override { return TypeSceneNode; }
    bool hitTest(const Vector2<float>& point) const override;
    void setVisible(bool visible) override;
    void draw() override;
    void onUpdate(float dt) override;
    void onStateChanged(UIState* state) override;

    AE::ISceneNode* getSceneNode() const { return mSceneNode; }

    AE::ISceneNode* mSceneNode = nullptr;
    bool mOwnsScene = false;
};

namespace SceneWidget {
// The steps the scene-node widget and the scene list share.
void updateScene(UIWidget* widget, AE::ISceneNode* scene, bool owned, float dt);
bool hitTestScene(const UIWidget* widget, AE::ISceneNode* scene, const Vector2<float>& point);
void setSceneVisible(AE::ISceneNode* scene, bool visible);
} // namespace SceneWidget

} // namespace KX
