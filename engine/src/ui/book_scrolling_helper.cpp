/*
 * Turns pointer, wheel and button input into page flips for a scene list. Each frame, update reads
 * the PC controller, drives the scene's buttons, follows a drag, animates any flip toward a whole
 * page and refreshes the page bar. Every flip goes through startFlip, which sets the from page,
 * the target page and a timer that update counts down. Position is kept in pixels on the list and
 * read back in pages through mPageSize. While mDragging is set, the flip timer pauses and page-bar
 * clicks are ignored.
 */
#include "ui/book_scrolling_helper.h"

#include "fatal_error.h"
#include "scene/marker.h"
#include "scene/scene_node.h"
#include "ui/ui_manager.h"
#include "ui/ui_pc_controller.h"
#include "ui/ui_scene_list.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace KX {

namespace {

// Indexed by the state values 0, 1 and 2 used for buttons and pages; a transition marker is named
// "<from>><to>", such as "regular>pressed" for 0 to 2.
const char* const kStateNames[] = {"regular", "select", "pressed"};

bool hits(const AE::ISceneNode* node, const Vector2<float>& point) {
    // The pointer is cut toward zero to whole units before the hit test, and a null node never
    // hits.
    return node && node->hitTest(float(int(point.x)), float(int(point.y)), false);
}

void playTransition(AE::ISceneNode* node, int from, int to) {
    // Stopping every marker first keeps an unfinished transition from running on under the new
    // one; a node without the named marker just stops.
    for (AE::Marker* marker : node->mMarkers) {
        marker->stop(true);
    }
    const std::string name = std::string(kStateNames[from]) + ">" + kStateNames[to];
    if (AE::Marker* marker = node->findMarker(name)) {
        marker->play(true);
    }
}

} // namespace

BookScrollingHelper::BookScrollingHelper(UISceneList* list) : ScrollingHelper(list) {
    // A page is one mask length along the scroll axis.
    mPageSize = mList->mVertical ? mList->mMaskSize.y : mList->mMaskSize.x;
    AE::ISceneNode* scene = mList->mSceneRoot;
    if (!scene) {
        return;
    }
    if (AE::ISceneNode* scrollBar = scene->findChild("#scroll_bar")) {
        scrollBar->setVisible(false);
    }
    if (AE::ISceneNode* barNode = scene->findChild("#page_bar")) {
        mPageBar = new PageBar;
        mPageBar->mBarNode = barNode;
        barNode->setVisible(true);
        // Page nodes are looked up as #page1, #page2 and so on, and the scan stops at the first
        // missing number, so pages after a gap are not collected.
        for (int id = 1;; ++id) {
            AE::ISceneNode* page = barNode->findChild(formatString("#page%d", id));
            if (!page) {
                break;
            }
            mPageBar->mPages.push_back({page, 0, id});
        }
    }
    const char* const buttonNames[] = {"#btn_next", "#btn_prev", "#btn_begin", "#btn_end"};
    // buttonNames is in ButtonKind order, so kind indexes it; missing buttons are skipped, leaving
    // mButtons with zero to four entries.
    for (int kind = Next; kind <= End; ++kind) {
        if (AE::ISceneNode* node = scene->findChild(buttonNames[kind])) {
            node->setVisible(true);
            mButtons.push_back({this, node, 0, kind});
        }
    }
    if (mList->mListNode) {
        for (const AE::Marker* marker : mList->mListNode->mMarkers) {
            const std::string& name = marker->mName;
            // rfind at 0 is a prefix test; the number starts right after the prefix, which is 10
            // or 13 characters long, so a marker "#listTime:0.3" sets mListTime to 0.3.
            if (name.rfind("#listTime:", 0) == 0) {
                mListTime = float(std::atof(name.c_str() + 10));
            } else if (name.rfind("#toScrolling:", 0) == 0) {
                mToScrolling = float(std::atof(name.c_str() + 13));
            }
        }
    }
    showPage();
}

BookScrollingHelper::~BookScrollingHelper() { delete mPageBar; }

float BookScrollingHelper::getPagePosition() const {
    // A list without a window has a single page.
    return mPageSize > 0.0f ? -mList->getPosition() / mPageSize : 0.0f;
}

// Rounds the scroll range in pages to the nearest whole page: mMinScroll -250 with pages of 100
// gives int(0.5 + 2.5) = 3.
int BookScrollingHelper::getLastPage() const {
    if (mPageSize <= 0.0f) {
        return 0;
    }
    return std::max(0, int(0.5f - mList->mMinScroll / mPageSize));
}

// Only records the flip; update moves the list, so a new flip replaces one in progress.
void BookScrollingHelper::startFlip(float from, int target, float duration) {
    mFlipFrom = from;
    mFlipTarget = float(target);
    mFlipTimer = duration;
}

void BookScrollingHelper::nextPage() {
    const float from = getPagePosition();
    // The base is the page showPage would show: at 0.5 pages with mToScrolling 0.45, int(1.05) =
    // 1, so the target is 2; the duration is mListTime per page crossed.
    const int target = std::min(int(1.0f - mToScrolling + from) + 1, getLastPage());
    startFlip(from, target, std::fabs(from - float(target)) * mListTime);
}

void BookScrollingHelper::previousPage() {
    const float from = getPagePosition();
    // From 2.0 pages, int(2.55) - 1 = 1; the target never goes below page 0.
    const int target = std::max(int(1.0f - mToScrolling + from) - 1, 0);
    startFlip(from, target, std::fabs(from - float(target)) * mListTime);
}

void BookScrollingHelper::goToPage(int page) {
    const float from = getPagePosition();
    const int target = std::clamp(page, 0, getLastPage());
    startFlip(from, target, std::fabs(from - float(target)) * mListTime);
}

void BookScrollingHelper::update(float dt) {
    UIManager* manager = UIManager::instance();
    const UIPCController* controller = manager ? manager->getPCController() : nullptr;
    if (!controller) {
        return;
    }
    const Vector2<float> pointer = controller->mMousePosition;
    const bool down = controller->mLeftButtonDown;
    const bool vertical = mList->mVertical != 0;

    // Buttons are updated even when the list can't scroll, so their hover and press animations
    // still play.
    updateButtons(pointer, down);
    if (!mList->canScroll() || mPageSize <= 0.0f) {
        return;
    }

    // Flag bit 2 enables dragging; a drag starts only when the press position lies in the mask,
    // and it is anchored at that press point rather than at the current pointer.
    if (mList->mScrollingFlags & 2) {
        if (!mDragging) {
            if (down && mList->mPointerMoved) {
                mDragStartPointer = controller->mPressPosition;
                const float position = mList->getPosition();
                mDragStartPosition = vertical ? Vector2<float>(0.0f, position) : Vector2<float>(position, 0.0f);
                mDragging = mList->maskContains(mDragStartPointer);
            }
        } else if (down) {
            const Vector2<float> moved = pointer - mDragStartPointer;
            // The list follows the pointer's offset from the press point along the scroll axis,
            // without clamping.
            mList->setPosition(vertical ? mDragStartPosition.y + moved.y : mDragStartPosition.x + moved.x);
        } else {
            const float from = getPagePosition();
            // The drag snaps forward once enough of the next page shows; a
            // list pulled past an end goes back to its first or last page.
            const int target = std::clamp(int(from + 1.0f - mToScrolling), 0, getLastPage());
            // A drag release snaps over a fixed mListTime whatever the distance.
            startFlip(from, target, mListTime);
            mDragging = false;
        }
    }

    if (!mDragging && mFlipTimer > 0.0f) {
        mFlipTimer = std::max(0.0f, mFlipTimer - dt);
        // span is never under one page's time. Example: from 0 to 2 with mListTime 0.18 gives span
        // 0.36; once 0.18 s have passed, k is 0.5 and the list sits at page 1.
        const float span = std::max(std::fabs(mFlipTarget - mFlipFrom), 1.0f) * mListTime;
        const float k = span > 0.0f ? mFlipTimer / span : 0.0f;
        mList->setPosition(-mPageSize * (mFlipTarget - k * (mFlipTarget - mFlipFrom)));
    }

    // Refreshed every frame so the page bar tracks drags and flips as they happen.
    showPage();
    if (!mDragging) {
        updatePageClicks(pointer, down);
    }
}

void BookScrollingHelper::updateButtons(const Vector2<float>& pointer, bool down) {
    for (Button& button : mButtons) {
        if (hits(button.node, pointer)) {
            // The first button under the pointer takes hover or press and ends the loop, so
            // buttons after it keep their state this frame; the others drop to regular only while
            // the button is up.
            setButtonState(button, down ? 2 : 1);
            break;
        }
        if (!down) {
            setButtonState(button, 0);
        }
    }
}

void BookScrollingHelper::setButtonState(Button& button, int state) {
    // An unchanged state returns early, so holding a button down fires its flip once, on the frame
    // it becomes pressed.
    if (button.state == state) {
        return;
    }
    playTransition(button.node, button.state, state);
    button.state = state;
    if (state != 2) {
        return;
    }
    switch (button.kind) {
    case Next:
        nextPage();
        break;
    case Previous:
        previousPage();
        break;
    case Begin:
        goToPage(0);
        break;
    // Covers End.
    default:
        goToPage(getLastPage());
        break;
    }
}

void BookScrollingHelper::showPage() {
    if (mPageSize <= 0.0f) {
        return;
    }
    // The shown page switches once mToScrolling of the next page is in view: with 0.45, a position
    // of 1.5 pages shows index 2 and 1.4 shows index 1.
    const int page = int(1.0f - mToScrolling - mList->getPosition() / mPageSize);
    if (!mPageBar) {
        return;
    }
    // Page markers are numbered from 1, one above the page index, and the marker is replayed on
    // every call.
    if (AE::Marker* marker = mPageBar->mBarNode->findMarker(formatString("#page%d", page + 1))) {
        marker->play(true);
    }
    mPageBar->mSelectedPage = page;
}

void BookScrollingHelper::updatePageClicks(const Vector2<float>& pointer, bool down) {
    if (!mPageBar) {
        return;
    }
    // A hovered page stays in mCurrentPage until the pointer leaves it with the button up;
    // pressing and releasing over it goes to its page, id minus one since ids start at 1.
    if (Page* current = mPageBar->mCurrentPage) {
        if (hits(current->node, pointer)) {
            if (down) {
                setPageState(*current, 2);
            } else if (current->state == 2) {
                setPageState(*current, 1);
                goToPage(current->id - 1);
            }
        } else if (!down) {
            setPageState(*current, 0);
            mPageBar->mCurrentPage = nullptr;
        }
        return;
    }
    // Only the hover is taken here; the press is handled on later frames through mCurrentPage.
    for (Page& page : mPageBar->mPages) {
        if (hits(page.node, pointer)) {
            setPageState(page, 1);
            mPageBar->mCurrentPage = &page;
            return;
        }
    }
}

void BookScrollingHelper::setPageState(Page& page, int state) {
    if (page.state == state) {
        return;
    }
    playTransition(page.node, page.state, state);
    page.state = state;
}

void BookScrollingHelper::wheel(bool up) {
    // Flag bit 1 enables the wheel; wheel up flips forward and wheel down flips back, and only
    // over the mask.
    if (mDragging || !(mList->mScrollingFlags & 1)) {
        return;
    }
    UIManager* manager = UIManager::instance();
    const UIPCController* controller = manager ? manager->getPCController() : nullptr;
    if (!controller || !mList->maskContains(controller->mMousePosition)) {
        return;
    }
    if (up) {
        nextPage();
    } else {
        previousPage();
    }
}

} // namespace KX
