// The map's achievements window: every achievement as an item of a
// scrolling list with its texts, part marks, progress and reward; three check
// boxes filter the list, and a take button pays a finished part's reward
// into the profile with a short popup.
#pragma once

#include "game/shell/repeating_timer.h"
#include "game/screens/scroll_list.h"
#include "game/screens/scroll_list_item.h"

namespace AE {
class ISceneNode;
}

namespace KX {
class UIWidget;
}

namespace M3 {

class AchivWnd;
class CommonAchivment;

// The take button of one item: hover marks, press and release.
class AchivTakeButton {
public:
    AchivTakeButton(AE::ISceneNode* node, class AchivmentScrollItem* item) : mNode(node), mItem(item) {}
    void onInput(const AppInputEvent& event);

    AE::ISceneNode* mNode = nullptr;
    AchivmentScrollItem* mItem = nullptr;
    bool mHovered = false;
};

class AchivmentScrollItem : public ItemBehavior {
public:
    AchivmentScrollItem(AE::ISceneNode* node, CommonAchivment* achivment, AchivWnd* window);

    int onInput(const AppInputEvent& event) override;
    void update(float dt) override { (void)dt; }

    AE::ISceneNode* mNode = nullptr;
    CommonAchivment* mAchivment = nullptr;
    AchivWnd* mWindow = nullptr;
    AchivTakeButton mTakeButton;
};

class AchivWnd {
public:
    enum Filter { All = 0, Completed = 1, NotCompleted = 2 };

    AchivWnd();
    ~AchivWnd();
    AchivWnd(const AchivWnd&) = delete;
    AchivWnd& operator=(const AchivWnd&) = delete;

    void open();
    void update(float dt);
    // Only while the window shows and its popup does not; 1 when taken.
    int onInput(AppInputEvent& event);

    void btnCloseClick();
    void onCheckboxClick(int filter);

    void fillList();
    void applyFilter();
    void refreshCheckboxes();
    void refreshProgressHeader();
    void takeReward(AchivmentScrollItem& item);

    static bool rewardPending(const CommonAchivment& achivment);
    // Writes an item's texts, marks, progress and bounty.
    static void refreshItem(AE::ISceneNode* item, const CommonAchivment& achivment);
    // The steps that a taken reward changes: progress bar and take button,
    // the accomplished mark and the bounty.
    static void refreshItemState(AE::ISceneNode* item, const CommonAchivment& achivment);

    bool isShown() const;
    bool isPopupShown() const;

    KX::UIWidget* mWindow = nullptr;
    ScrollList* mList = nullptr;
    bool mOpen = false;
    bool mLandscape = true;
    AE::ISceneNode* mAllCheckbox = nullptr;
    AE::ISceneNode* mCompletedCheckbox = nullptr;
    AE::ISceneNode* mUncompletedCheckbox = nullptr;
    int mFilter = All;
    AE::ISceneNode* mItemTemplate = nullptr;
    KX::UIWidget* mRewardPopup = nullptr;
    RepeatingTimer mPopupTimer;

private:
    static void onPopupTimer(RepeatingTimer* timer, void* window);
};

} // namespace M3
