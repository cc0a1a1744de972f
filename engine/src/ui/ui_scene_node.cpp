/*
 * Shared scene-widget steps, plus a widget that wraps one scene node. read resolves the layout's
 * "scene" value and applies its scale. Each frame onUpdate pushes the widget's transparency and
 * position into the node, and a state change replays the node's markers. A node loaded from a file
 * is owned: it is positioned, advanced, rendered and deleted here. A node borrowed from an
 * enclosing widget's scene only takes the state offset.
 */
#include "ui/ui_scene_node.h"

#include "log_system.h"
#include "lua_script_2.h"
#include "scene/marker.h"
#include "scene/scene_loader.h"
#include "scene/scene_node.h"
#include "ui/ui_state.h"

namespace KX {

namespace SceneWidget {

void updateScene(UIWidget* widget, AE::ISceneNode* scene, bool owned, float dt) {
    if (!scene) {
        return;
    }
    Color own = scene->mColor;
    float alpha = widget->mTransparency;
    // Transparency is clamped to [0, 1] before it becomes the node's alpha, e.g. 1.4 gives 1.
    alpha = alpha < 0.0f ? 0.0f : (alpha > 1.0f ? 1.0f : alpha);
    scene->mColor = Color(own.r() / 255.0f, own.g() / 255.0f, own.b() / 255.0f, alpha);
    // A child's world colour is its parent's world colour times its own, so fading an enclosing
    // scene also fades this node; a root node takes its own colour.
    scene->mWorldColor = scene->mParent ? scene->mParent->mWorldColor * scene->mColor : scene->mColor;
    if (owned) {
        scene->setPosition(widget->getAbsolutePosition());
        scene->update(dt);
        return;
    }
    // A node of another widget's scene follows this widget's state offset
    // without its animation running twice in one frame.
    const Vector2<float> home(scene->mPosX, scene->mPosY);
    scene->setPosition(home + widget->mOffset);
    scene->update(0.0f);
    // Restoring the home position keeps the offset out of the node's stored position, so next
    // frame adds it once rather than on top of itself.
    scene->setPosition(home);
}

bool hitTestScene(const UIWidget* widget, AE::ISceneNode* scene, const Vector2<float>& point) {
    if (!scene || !scene->mVisible) {
        return false;
    }
    if (widget->mClipped) {
        const Rect& clip = widget->mClipRect;
        if (point.x < clip.left || point.x > clip.right || point.y < clip.top || point.y > clip.bottom) {
            return false;
        }
    }
    // The point is cut to whole units toward zero before the scene test, e.g. (12.7, 30.2) is
    // tested as (12, 30).
    return scene->hitTest(float(int(point.x)), float(int(point.y)), false);
}

void setSceneVisible(AE::ISceneNode* scene, bool visible) {
    if (scene) {
        // Recursive: every child node follows.
        scene->setVisible(visible);
    }
}

} // namespace SceneWidget

UISceneNode::UISceneNode(const std::string& name, UIWidget* parent, AE::ISceneNode* scene, bool ownsScene)
    : UIWidget(name, parent), mSceneNode(scene), mOwnsScene(ownsScene) {
    if (mSceneNode) {
        mSize = mSceneNode->getBoundingSize();
        mSceneNode->play(true);
    }
}

UISceneNode::~UISceneNode() {
    if (mOwnsScene) {
        delete mSceneNode;
    }
}

AE::ISceneNode* UISceneNode::resolveScene(const std::string& value, UIWidget* parent, bool& owned) {
    owned = false;
    AE::ISceneNode* node = nullptr;
    const size_t reference = value.find("@parent");
    if (reference != std::string::npos) {
        // The path is whatever follows the seven characters of "@parent", e.g.
        // "@parent/panel/icon" gives "/panel/icon".
        const std::string path = value.size() > 7 ? value.substr(7) : std::string();
        // Ancestors are walked outward, skipping widgets that are not scene nodes. The first
        // ancestor scene that contains the path supplies the node, so a miss in a nearer scene
        // falls through to an outer one.
        for (UIWidget* widget = parent; widget; widget = widget->mParent) {
            if (widget->getType() != UIWidget::TypeSceneNode) {
                continue;
            }
            AE::ISceneNode* scene = static_cast<UISceneNode*>(widget)->mSceneNode;
            if (scene && (node = scene->findByPath(path)) != nullptr) {
                break;
            }
        }
    } else if (!value.empty()) {
        node = AE::loadScene(value);
        // Only a node loaded from a file is owned; a borrowed node stays with its enclosing scene.
        owned = node != nullptr;
    }
    if (!node) {
        writeLog("ERROR: Can't load scene node from %s!", value.c_str());
    }
    return node;
}

UIWidget* UISceneNode::read(LuaScript& script, const std::string& name, UIWidget* parent) {
    std::string value;
    script.getString("scene", &value);
    bool owned = false;
    AE::ISceneNode* scene = resolveScene(value, parent, owned);
    // A missing key reads as (0, 0), which would squash the scene to nothing:
    // neither drawn nor hit, so no child widget of it would ever be routed.
    Vector2<float> scale;
    if (!script.getVector2("scale", &scale)) {
        scale = Vector2<float>(1.0f, 1.0f);
    }
    if (scene) {
        scene->setScaleX(scale.x);
        scene->setScaleY(scale.y);
    }
    return new UISceneNode(name, parent, scene, owned);
}

bool UISceneNode::hitTest(const Vector2<float>& point) const {
    return SceneWidget::hitTestScene(this, mSceneNode, point);
}

void UISceneNode::setVisible(bool visible) {
    UIWidget::setVisible(visible);
    SceneWidget::setSceneVisible(mSceneNode, visible);
}

void UISceneNode::draw() {
    if (mSceneNode && mOwnsScene) {
        AE::renderScene(mSceneNode);
    }
}

void UISceneNode::onUpdate(float dt) { SceneWidget::updateScene(this, mSceneNode, mOwnsScene, dt); }

void UISceneNode::onStateChanged(UIState* state) {
    if (!mSceneNode || !state) {
        return;
    }
    // Every marker named after one of the widget's states is played and stopped first, so after
    // the loop only the entered state's marker is set playing.
    for (const auto& entry : mStates) {
        if (AE::Marker* marker = mSceneNode->findMarker(entry.first)) {
            marker->play(true);
            marker->stop(true);
        }
    }
    if (AE::Marker* marker = mSceneNode->findMarker(state->getName())) {
        marker->play(true);
    }
}

} // namespace KX
