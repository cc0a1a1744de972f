/*
 * Loads a left or right arrow widget hidden. layout places a hover box at that screen edge and an
 * arrow box for clicks. updateHover shows or hides the widget as the cursor enters or leaves the
 * hover box. onMouseHeld asks the MapScroller for a step while the shown arrow is held. The boxes
 * are empty until layout runs.
 */
#include "game/screens/map_scroll_button.h"

#include "game/screens/map_scroller.h"

#include "scene/scene_node.h"
#include "ui/ui_manager.h"
#include "ui/ui_scene_node.h"
#include "ui/ui_widget.h"

#include <algorithm>

namespace M3 {

MapScrollButton::MapScrollButton(MapScroller* scroller, bool right) : mScroller(scroller), mRight(right) {
    if (KX::UIManager* ui = KX::UIManager::instance()) {
        mWidget = ui->loadUI("scroll_buttons_ui", right ? "RightScrollButton" : "LeftScrollButton", nullptr, "default");
    }
    if (mWidget) {
        mWidget->hideForcibly();
    }
}

MapScrollButton::~MapScrollButton() {
    if (!mWidget) {
        return;
    }
    if (KX::UIManager* ui = KX::UIManager::instance()) {
        ui->destroyWidget(mWidget);
    } else {
        delete mWidget;
    }
}

void MapScrollButton::layout(float width, float height, float fitOffset) {
    // Only a negative offset moves the boxes inward. With width 1024, offset −40 and a 64-wide
    // widget, the right box spans x 920 to 1024 and the left box spans 40 to 104.
    const float o = std::min(fitOffset, 0.0f);
    const float widgetWidth = mWidget ? mWidget->mSize.x : 0.0f;
    const float widgetHeight = mWidget ? mWidget->mSize.y : 0.0f;
    if (mRight) {
        const float x = width + o - widgetWidth;
        mHoverBox = Box{x, 0.0f, width, height};
    } else {
        mHoverBox = Box{-o, 0.0f, -o + widgetWidth, height};
    }
    if (mWidget) {
        mWidget->mPosition.x = mHoverBox.left;
    }
    // The arrow's top comes from the widget, unless the widget's scene has a "scroll_btn" child
    // whose world y is used instead.
    float arrowTop = mWidget ? mWidget->mPosition.y : 0.0f;
    if (auto* sceneWidget = dynamic_cast<KX::UISceneNode*>(mWidget)) {
        AE::ISceneNode* scene = sceneWidget->getSceneNode();
        if (AE::ISceneNode* arrow = scene ? scene->findChild("scroll_btn") : nullptr) {
            arrowTop = arrow->mWorldPosition.y;
        }
    }
    mArrowBox = Box{mHoverBox.left, arrowTop, mHoverBox.left + widgetWidth, arrowTop + widgetHeight};
}

void MapScrollButton::updateHover(float x, float y) {
    const bool inside = mHoverBox.containsXY(x, y);
    // The widget is shown or hidden only when the inside state changes.
    if (inside == mShown) {
        return;
    }
    mShown = inside;
    if (mWidget) {
        if (inside) {
            mWidget->show();
        } else {
            mWidget->hide();
        }
    }
}

bool MapScrollButton::onMouseHeld(float x, float y, float dt) {
    // A step needs the arrow shown, a scroller set, and the cursor on the arrow box.
    if (!mShown || !mScroller || !mArrowBox.containsXY(x, y)) {
        return false;
    }
    mScroller->scrollStep(dt, mRight);
    return true;
}

void MapScrollButton::render() {
    if (mWidget && mWidget->mVisible) {
        mWidget->render(true);
    }
}

} // namespace M3
