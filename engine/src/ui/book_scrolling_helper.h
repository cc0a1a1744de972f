// Page-by-page scrolling of a scene list: a drag snaps to a page once enough
// of it shows, the wheel and the scene's "#btn_next", "#btn_prev",
// "#btn_begin" and "#btn_end" flip pages, and the "#page_bar" shows the
// current page and takes clicks on its "#page<n>" nodes.
#pragma once

#include "ui/scrolling_helper.h"
#include "vector2.h"

#include <vector>

namespace AE {
class ISceneNode;
}

namespace KX {

class BookScrollingHelper : public ScrollingHelper {
public:
    enum ButtonKind { Next = 0, Previous = 1, Begin = 2, End = 3 };

    struct Button {
        BookScrollingHelper* helper;
        AE::ISceneNode* node;
        int state;
        int kind;
    };
    struct Page {
        AE::ISceneNode* node;
        int state;
        int id;
    };
    struct PageBar {
        AE::ISceneNode* mBarNode = nullptr;
        int mSelectedPage = -1;
        Page* mCurrentPage = nullptr;
        std::vector<Page> mPages;
    };

    explicit BookScrollingHelper(UISceneList* list);
    ~BookScrollingHelper() override;

    void update(float dt) override;
    void wheel(bool up) override;

    void nextPage();
    void previousPage();
    void goToPage(int page);
    // The last page that can be scrolled to.
    int getLastPage() const;
    // The position in pages (0 at the start, growing toward the end).
    float getPagePosition() const;

    Vector2<float> mDragStartPointer;
    Vector2<float> mDragStartPosition;
    float mPageSize = 0.0f;
    float mToScrolling = 0.45f;
    float mListTime = 0.18f;
    float mFlipTimer = 0.0f;
    float mFlipFrom = 0.0f;
    float mFlipTarget = 0.0f;
    PageBar* mPageBar = nullptr;
    std::vector<Button> mButtons;

private:
    void startFlip(float from, int target, float duration);
    void updateButtons(const Vector2<float>& pointer, bool down);
    void setButtonState(Button& button, int state);
    void showPage();
    void updatePageClicks(const Vector2<float>& pointer, bool down);
    void setPageState(Page& page, int state);
};

} // namespace KX
