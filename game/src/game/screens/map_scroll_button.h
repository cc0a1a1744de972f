// One of the two arrows at the left and right edge of the map: it shows while
// the cursor is near its edge and scrolls the map while held.
#pragma once

#include "rect.h"

namespace KX {
class UIWidget;
}

namespace M3 {

class MapScroller;

class MapScrollButton {
public:
    using Box = KX::Rect;

    MapScrollButton(MapScroller* scroller, bool right);
    ~MapScrollButton();
    MapScrollButton(const MapScrollButton&) = delete;
    MapScrollButton& operator=(const MapScrollButton&) = delete;

    // Places the widget at its edge of a screen of width by height virtual
    // pixels whose horizontal fit offset is fitOffset.
    void layout(float width, float height, float fitOffset);
    // Shows the arrow while the cursor is in the hover box.
    void updateHover(float x, float y);
    // Scrolls one step when the mouse is held on the shown arrow; true when it did.
    bool onMouseHeld(float x, float y, float dt);
    void render();

    void setScroller(MapScroller* scroller) { mScroller = scroller; }
    bool isRight() const { return mRight; }
    bool isShown() const { return mShown; }
    const Box& getHoverBox() const { return mHoverBox; }
    const Box& getArrowBox() const { return mArrowBox; }
    KX::UIWidget* getWidget() const { return mWidget; }

private:
    MapScroller* mScroller = nullptr;
    bool mRight = false;
    Box mHoverBox;
    Box mArrowBox;
    KX::UIWidget* mWidget = nullptr;
    bool mShown = false;
};

} // namespace M3
