/*
 * Scrolls its children along one axis from a progress bar's value. The bar is found by name on the
 * first update. From then on, whenever the bar is dragged or its target moves, the offset becomes
 * the bar value times the overflow of content over view. Each child is then shifted by the change
 * in offset since the last frame. updateContentRect puts everything back at zero and remeasures.
 */
#include "ui/ui_scroll_area.h"

#include "lua_script_2.h"
#include "ui/ui_manager.h"
#include "ui/ui_message.h"
#include "ui/ui_progress_bar.h"

#include <cmath>

namespace KX {

namespace {

UIProgressBar* asProgressBar(UIWidget* widget) {
    return widget && widget->getType() == UIWidget::TypeProgressBar ? static_cast<UIProgressBar*>(widget) : nullptr;
}

// The value the bar is heading for: a kinetic bar eases toward its target,
// a plain one shows its value at once.
float barTarget(const UIProgressBar* bar) { return bar->mKinetic ? bar->mTarget : bar->mValue; }

} // namespace

UIWidget* UIScrollArea::read(LuaScript& script, const std::string& name, UIWidget* parent) {
    (void)script;
    return new UIScrollArea(name, parent);
}

void UIScrollArea::loadProperties(LuaScript& script) {
    UIWidget::loadProperties(script);
    loadScrollAreaKeys(script);
}

void UIScrollArea::loadScrollAreaKeys(LuaScript& script) {
    script.getString("progressBar", &mScrollBarName);
    Vector2<float> size;
    if (script.getVector2("size", &size)) {
        mViewSize = size;
    }
    std::string orientation;
    // Any orientation other than "hor", or none at all, makes the area vertical.
    mHorizontal = false;
    if (script.getString("orientation", &orientation)) {
        mHorizontal = orientation == "hor";
    }
    script.getBool("kinetic", &mKinetic);
    script.getFloat("kineticSpeed", &mKineticSpeed);
}

void UIScrollArea::bindScrollBar() {
    // Marked bound before the search, so a bar that is not found is not looked for again every
    // frame.
    mScrollBarBound = true;
    UIProgressBar* bar = nullptr;
    // The bar is looked for in the parent's subtree, then in the grandparent's; an area without a
    // parent tries each root widget in turn.
    if (mParent) {
        bar = asProgressBar(mParent->findChild(mScrollBarName));
        if (!bar && mParent->mParent) {
            bar = asProgressBar(mParent->mParent->findChild(mScrollBarName));
        }
    } else if (UIManager* manager = UIManager::instance()) {
        for (UIWidget* root : manager->getRootWidgets()) {
            if ((bar = asProgressBar(root->findChild(mScrollBarName))) != nullptr) {
                break;
            }
        }
    }
    mScrollBar = bar;
    if (mScrollBar) {
        mScrollBar->setValue(0.0f);
        mLastBarValue = 0.0f;
    }
    updateContentRect();
}

void UIScrollArea::updateContentRect() {
    if (mScrollBar) {
        mScrollBar->mValue = 0.0f;
        mScrollBar->mTarget = 0.0f;
        mLastBarValue = 0.0f;
    }
    // The offset goes back with the bar: left behind, the next update would
    // move the freshly placed children by it once more.
    mOffset = 0.0f;
    mPreviousOffset = 0.0f;
    const Vector2<float> content = getContentSize();
    mContentWidth = content.x;
    mContentHeight = content.y;
    const Vector2<float> origin = mParent ? mParent->getAbsolutePosition() : Vector2<float>();
    // UIWidget::mOffset is the state offset, not the scroll offset. E.g. a parent at (10, 20), a
    // position of (5, 5) and a 100 by 50 view clip to (15, 25)-(115, 75).
    const Vector2<float> topLeft = origin + mPosition + UIWidget::mOffset;
    setClipRect(Rect(topLeft.x, topLeft.y, topLeft.x + mViewSize.x, topLeft.y + mViewSize.y));
}

void UIScrollArea::onUpdate(float dt) {
    (void)dt;
    if (!mScrollBarBound) {
        bindScrollBar();
    }
    if (mScrollBar && (mScrollBar->mDragging || std::fabs(mLastBarValue - barTarget(mScrollBar)) > 0.0001f)) {
        // E.g. content 300 high in a 200 view at bar value 0.5 scrolls by 50. Content shorter than
        // the view gives a negative range, so the bar is pinned at 0 and nothing scrolls.
        float range = mHorizontal ? mContentWidth - mViewSize.x : mContentHeight - mViewSize.y;
        if (range < 0.0f) {
            mScrollBar->setValueImmediately(0.0f);
            range = 0.0f;
        }
        mLastBarValue = mScrollBar->mValue;
        mOffset = range * mScrollBar->mValue;
    }
    const float delta = mOffset - mPreviousOffset;
    mPreviousOffset = mOffset;
    if (delta == 0.0f) {
        return;
    }
    // Children move only by the change, so their positions carry the scroll: an offset of 30 and
    // then 50 moves them up 20.
    for (UIWidget* child : mChildren) {
        if (mHorizontal) {
            child->mPosition.x -= delta;
        } else {
            child->mPosition.y -= delta;
        }
    }
}

int UIScrollArea::processMessage(int message) {
    if (!mScrollBar || !mWheelEnabled) {
        return 0;
    }
    const int kind = uiMessageKind(message);
    if (kind == UIMessageWheelUp) {
        mScrollBar->setValue(mScrollBar->mValue - mScrollBar->mStep);
    } else if (kind == UIMessageWheelDown) {
        mScrollBar->setValue(mScrollBar->mValue + mScrollBar->mStep);
    }
    // Returns 0 in every case, so a wheel message is never reported as handled here.
    return 0;
}

} // namespace KX
