// How a scene list scrolls: the list moves its "#list" node, the helper
// decides where to, from the pointer, the wheel and the scene's own controls.
#pragma once

namespace KX {

class UISceneList;

class ScrollingHelper {
public:
    explicit ScrollingHelper(UISceneList* list) : mList(list) {}
    virtual ~ScrollingHelper() = default;

    ScrollingHelper(const ScrollingHelper&) = delete;
    ScrollingHelper& operator=(const ScrollingHelper&) = delete;

    virtual void update(float dt) = 0;
    virtual void wheel(bool up) { (void)up; }
    virtual void scrollTo(float offset) { (void)offset; }

    bool isDragging() const { return mDragging; }

    UISceneList* mList;
    // While set the helper has the pointer; the list leaves it alone.
    bool mDragging = false;
};

} // namespace KX
