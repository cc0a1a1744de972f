// A window onto its children along one axis: the children move as a named
// scroll bar's value changes, the wheel steps the bar, and the whole subtree
// is clipped to the window.
#pragma once

#include "ui/ui_widget.h"

namespace KX {

class UIProgressBar;

class UIScrollArea : public UIWidget {
public:
    UIScrollArea(const std::string& name, UIWidget* parent) : UIWidget(name, parent) {}

    static UIWidget* read(LuaScript& script, const std::string& name, UIWidget* parent);

    int processMessage(int message) override;
    void onUpdate(float dt) override;
    void loadProperties(LuaScript& script) override;
    // The keys of the scroll area's own class; a list view reads them from
    // its own table for the scroll area it owns.
    void loadScrollAreaKeys(LuaScript& script);

    // Back to the start with the bar at 0, the content measured anew and the
    // subtree clipped to the window. Callers that rebuild the content place
    // the children at their unscrolled positions first.
    void updateContentRect();

    UIProgressBar* mScrollBar = nullptr;
    std::string mScrollBarName;
    float mLastBarValue = 0.0f;
    bool mScrollBarBound = false;
    float mPreviousOffset = 0.0f;
    float mOffset = 0.0f;
    bool mHorizontal = true;
    float mContentHeight = -1.0f;
    float mContentWidth = -1.0f;
    Vector2<float> mViewSize;
    bool mWheelEnabled = true;
    // Read from layouts; the content follows only the bar.
    bool mKinetic = false;
    float mKineticSpeed = 0.0f;

private:
    void bindScrollBar();
};

} // namespace KX
