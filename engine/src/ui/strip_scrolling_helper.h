// Continuous scrolling of a scene list: the content follows a drag and
// glides on with decaying inertia, the wheel steps it, and an animated scroll
// bar in the list's scene ("#scroll_bar", its thumbs and a draggable
// "#thumb") shows and sets the position.
#pragma once

#include "ui/scrolling_helper.h"
#include "vector2.h"

#include <vector>

namespace AE {
class ISceneNode;
}

namespace KX {

class StripScrollingHelper : public ScrollingHelper {
public:
    struct ScrollBar {
        struct Thumb {
            AE::ISceneNode* node;
            bool recursive;
        };
        AE::ISceneNode* mBarNode = nullptr;
        std::vector<Thumb> mThumbs;
        float mStartTime = 0.0f;
        float mEndTime = 0.0f;
        AE::ISceneNode* mThumb = nullptr;
        float mThumbBase = 0.0f;
        float mThumbTravel = 0.0f;
        bool mThumbAlongX = true;
        Vector2<float> mDragStart;
        int mThumbState = 0;
    };

    explicit StripScrollingHelper(UISceneList* list);
    ~StripScrollingHelper() override;

    void update(float dt) override;
    void wheel(bool up) override;
    void scrollTo(float offset) override;

    ScrollBar* mScrollBar = nullptr;
    Vector2<float> mLastPointer;
    Vector2<float> mVelocity;
    bool mInertia = false;

private:
    void buildScrollBar(AE::ISceneNode* barNode);
    void showPosition();
    void handleThumb(const Vector2<float>& pointer, bool down);
    void setThumbState(int state);
    void runInertia(float dt);
};

} // namespace KX
