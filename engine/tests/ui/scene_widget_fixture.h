// Scenes for the scene widgets, built in code: boxes with a size and a hit
// area, named nodes and markers, so that a test shows its whole scene.
#pragma once

#include "scene/marker.h"
#include "scene/scene_node.h"
#include "ui/ui_scene_list.h"
#include "ui_fixture.h"

#include <string>

namespace KXTest {

// A node with a size whose hit area is its world rectangle.
class BoxNode : public AE::ISceneNode {
public:
    BoxNode(const std::string& name, float width, float height) : mBox(width, height) { mName = name; }
    KX::Vector2<float> getSize() const override { return mBox; }
    bool hitTest(float x, float y, bool checkAlpha) const override {
        if (checkAlpha && mWorldColor.a() == 0) {
            return false;
        }
        return x >= mWorldPosition.x && x < mWorldPosition.x + mBox.x && y >= mWorldPosition.y &&
               y < mWorldPosition.y + mBox.y;
    }
    KX::Vector2<float> mBox;
};

inline AE::ISceneNode* addNode(AE::ISceneNode* parent, AE::ISceneNode* node, float x = 0.0f, float y = 0.0f) {
    node->setPosition(KX::Vector2<float>(x, y));
    if (parent) {
        parent->addChild(node, true);
    }
    return node;
}

inline AE::ISceneNode* plainNode(const std::string& name) {
    AE::ISceneNode* node = new AE::ISceneNode;
    node->mName = name;
    return node;
}

inline AE::Marker* addMarker(AE::ISceneNode* node, const std::string& name) {
    AE::Marker* marker = new AE::Marker(name);
    node->addMarker(marker);
    return marker;
}

// A list scene: "#list" at the origin, a "#mask" window of the given size,
// and an "#item" placeholder at itemOffset when asked for.
struct ListScene {
    AE::ISceneNode* root;
    AE::ISceneNode* list;
    AE::ISceneNode* mask;
};

inline ListScene makeListScene(float maskWidth, float maskHeight, bool withItem = false,
                               KX::Vector2<float> itemOffset = KX::Vector2<float>()) {
    ListScene scene;
    scene.root = plainNode("root");
    scene.mask = addNode(scene.root, new BoxNode("#mask", maskWidth, maskHeight));
    scene.list = addNode(scene.root, plainNode("#list"));
    if (withItem) {
        addNode(scene.list, plainNode("#item"), itemOffset.x, itemOffset.y);
    }
    return scene;
}

// An item scene of the given size with one interactive button element.
inline AE::ISceneNode* makeItemScene(const std::string& name, float width, float height,
                                     const std::string& button = "") {
    AE::ISceneNode* node = new BoxNode(name, width, height);
    addMarker(node, "#size:" + std::to_string(int(width)) + "/" + std::to_string(int(height)));
    if (!button.empty()) {
        AE::ISceneNode* element = addNode(node, new BoxNode("#btn:" + button, width, height));
        addMarker(element, "regular>select");
        addMarker(element, "select>pressed");
        addMarker(element, "pressed>select");
        addMarker(element, "select>regular");
    }
    return node;
}

// A UI fixture whose list is a shown root window.
class SceneListFixture : public UIFixture {
protected:
    KX::UISceneList* makeList(const ListScene& scene, int type, int flags, int vertical) {
        auto* list = new KX::UISceneList("list", nullptr, scene.root, true, type, flags, vertical);
        list->addDefaultIdleState();
        ui->addRootWidget(list);
        // The pointer starts off the list.
        input(900, 700, false);
        return list;
    }
    // One frame: the pointer, then the widgets.
    void frame(KX::UISceneList* list, int x, int y, bool left, float dt = 1.0f / 60.0f) {
        input(x, y, left);
        list->update(dt);
    }
};

} // namespace KXTest
