/*
 * Builds and drives the achievements window. The constructor loads the window, the reward popup
 * and the item template, then fills a scroll list with one cloned item per achievement.
 * refreshItem writes an item's texts, part marks, progress and bounty, and refreshItemState redoes
 * only the parts that taking a reward changes. open resets the filter, scrolls to the first item
 * with a reward pending and refreshes the header. A take button released inside calls takeReward,
 * which fills and shows the popup, restarts the timer that hides it, and pays the reward.
 */
#include "game/screens/achiv_wnd.h"

#include "game/widgets/node_metrics.h"
#include "game/screens/vertical_scroll_behavior.h"
#include "game/widgets/widget_component_helpers.h"
#include "game/shell/achivment_target.h"
#include "game/shell/achivments_system.h"
#include "game/shell/app_input_event.h"
#include "game/shell/common_achivment.h"

#include "function.h"
#include "log_system.h"
#include "render_system_dx8.h"
#include "scene/marker.h"
#include "scene/scene_loader.h"
#include "scene/scene_node.h"
#include "scene/text_scene_node.h"
#include "string_helpers.h"
#include "ui/text_manager.h"
#include "ui/lex_binded_function_manager.h"
#include "ui/lex_binder.h"
#include "ui/ui_manager.h"
#include "ui/ui_widget.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace M3 {

namespace {

const char* const kCloseName = "btnCloseClick";
const char* const kCheckboxName = "onCheckboxClick";

// Without a render system, or with a zero or negative virtual size, the layout counts as
// landscape. Otherwise it is landscape only when strictly wider than tall, so a square screen
// counts as portrait.
bool isLandscape() {
    KX::RenderSystem* render = KX::RenderSystem::instance();
    if (!render || render->getVirtualWidth() <= 0 || render->getVirtualHeight() <= 0) {
        return true;
    }
    return render->getVirtualWidth() > render->getVirtualHeight();
}

// Null nodes and nodes that are not text nodes are left alone, so a missing or mistyped child
// keeps its old text without any error.
void setText(AE::ISceneNode* node, const std::string& text) {
    if (auto* label = dynamic_cast<AE::TextSceneNode*>(node)) {
        label->setText(text);
    }
}

void setVisible(AE::ISceneNode* node, bool visible) {
    if (node) {
        node->setVisible(visible);
    }
}

std::string formatInt(const char* format, int value) {
    char text[32];
    std::snprintf(text, sizeof(text), format, value);
    return text;
}

// Thousands separators come from the language's texts; without them the
// plain number is shown.
std::string withSeparators(int value) {
    char text[KX::kNumberWithSeparatorBufferSize + 8];
    if (KX::TextManager::instance()) {
        KX::formatNumberWithSeparator(text, value);
    } else {
        std::snprintf(text, sizeof(text), "%d", value);
    }
    return text;
}

// A null node, or a node without the named marker, does nothing.
void playMarker(AE::ISceneNode* node, const char* name) {
    if (AE::Marker* marker = node ? node->findMarker(name) : nullptr) {
        marker->play(true);
    }
}

// A negative part count is treated as 0, so the marks and bounty code never sees fewer than zero
// parts.
int32_t partCount(const CommonAchivment& achivment) {
    return std::max(achivment.mPartCount, int32_t(0));
}

// Returns null for any index outside mPartsList, e.g. -1 when an achievement has no parts, so
// callers fall back to zero rewards.
const TargetPart* partAt(const CommonAchivment& achivment, int32_t index) {
    if (index < 0 || size_t(index) >= achivment.mTargetDef.mPartsList.size()) {
        return nullptr;
    }
    return &achivment.mTargetDef.mPartsList[size_t(index)];
}

// Treats the node's world position as its top-left corner and its bounding size as its extent,
// with the edges counting as inside. The node must not be null.
bool pointInside(AE::ISceneNode* node, float x, float y) {
    const KX::Vector2<float> at = worldPositionOf(node);
    const KX::Vector2<float> size = node->getBoundingSize();
    return x >= at.x && x <= at.x + size.x && y >= at.y && y <= at.y + size.y;
}

} // namespace

// ---------------------------------------------------------------- take button

void AchivTakeButton::onInput(const AppInputEvent& event) {
    if (!mNode || !mNode->mVisible) {
        return;
    }
    const float x = float(event.mCursor.x);
    const float y = float(event.mCursor.y);
    const bool inside = pointInside(mNode, x, y);
    if (!inside || mHovered) {
        mHovered = false;
        playMarker(mNode, "unselect");
    } else {
        mHovered = true;
        playMarker(mNode, "select");
    }
    // A press inside only plays the click marker. The reward is taken on a release inside, and
    // only when both the item and its window are known.
    if (event.mLeftPressed && inside) {
        playMarker(mNode, "click");
    }
    if (event.mLeftReleased && inside && mItem && mItem->mWindow) {
        mItem->mWindow->takeReward(*mItem);
    }
}

// The take button is bound to the clone's take_bounty_btn child. A null node or a missing child
// leaves it with no node, and its onInput then returns at once.
AchivmentScrollItem::AchivmentScrollItem(AE::ISceneNode* node, CommonAchivment* achivment, AchivWnd* window)
    : mNode(node), mAchivment(achivment), mWindow(window),
      mTakeButton(node ? node->findChild("take_bounty_btn") : nullptr, this) {}

// Always reports 0, whether or not the take button acted.
int AchivmentScrollItem::onInput(const AppInputEvent& event) {
    mTakeButton.onInput(event);
    return 0;
}

// ---------------------------------------------------------------- window

AchivWnd::AchivWnd() {
    mLandscape = isLandscape();
    KX::LexBindedFunctionManager* names = KX::LexBindedFunctionManager::instance();
    if (names) {
        // Both handlers are registered under their names only around the loadUI call and are
        // removed right after, so the loaded layout can bind them without the names outliving the
        // load.
        names->registerFunction(kCloseName,
                                new KX::LexBinder<AchivWnd>(new KX::Function<AchivWnd>(this, &AchivWnd::btnCloseClick)));
        names->registerFunction(kCheckboxName, new KX::LexBinder1<int, AchivWnd>(
                                                   new KX::Function1<int, AchivWnd>(this, &AchivWnd::onCheckboxClick, 0), 0));
    }
    KX::UIManager* ui = KX::UIManager::instance();
    if (ui) {
        mWindow = ui->loadUI("achiv_wnd_ui_ui", "AchivWnd", nullptr, "default");
    }
    if (mWindow) {
        mWindow->hideForcibly();
    }
    if (names) {
        names->unregisterFunction(kCloseName);
        names->unregisterFunction(kCheckboxName);
    }
    mItemTemplate = AE::loadScene("achiv_item_scene_xml");
    if (ui) {
        mRewardPopup = ui->loadUI("achiv_reward_wnd_ui", "AchivRewardWnd", nullptr, "default");
    }
    if (mRewardPopup) {
        mRewardPopup->mDrawExplicitly = true;
    }
    // The popup timer gets an interval of 1.0, with onPopupTimer as its callback and this window
    // as its argument. takeReward restarts it.
    mPopupTimer.reset(1.0f, &AchivWnd::onPopupTimer, this);

    AE::ISceneNode* scene = sceneOfWidget(mWindow);
    AE::ISceneNode* boxes = scene ? scene->findChild("checkboxes") : nullptr;
    if (boxes) {
        mAllCheckbox = boxes->findChild("all_checkbox");
        mCompletedCheckbox = boxes->findChild("completed_checkbox");
        mUncompletedCheckbox = boxes->findChild("uncompleted_checkbox");
    }
    AE::ISceneNode* stencil = scene ? scene->findChild("stencil") : nullptr;
    if (stencil) {
        // The list exists only when the layout has a stencil node, which also means scene is not
        // null here. Scroll is set to 0 before the items are added, and the scroll bar is attached
        // only after filling.
        mList = new ScrollList(stencil);
        mList->mBehavior->setScroll(0.0f);
        fillList();
        mList->mScrollBar = scene->findChild("scrollbar");
    }
}

AchivWnd::~AchivWnd() {
    if (KX::UIManager* ui = KX::UIManager::instance()) {
        if (mWindow) {
            ui->destroyWidget(mWindow);
        }
        if (mRewardPopup) {
            ui->destroyWidget(mRewardPopup);
        }
    }
    delete mList;
    delete mItemTemplate;
}

bool AchivWnd::rewardPending(const CommonAchivment& achivment) {
    // A reward is pending when more parts are reached than taken, e.g. current 2 and taken 1. A
    // current part of 0 is never pending.
    return achivment.mCurrentPartID != 0 && achivment.mCurrentPartID > achivment.mTakenPartID;
}

void AchivWnd::fillList() {
    if (!mList || !mItemTemplate) {
        return;
    }
    // Old items are cleared first. Achievements that are null, or whose template clone fails, get
    // no item.
    mList->clear();
    AchivmentsSystem* system = AchivmentsSystem::instance();
    if (!system) {
        return;
    }
    for (size_t i = 0; i < system->mAchivmentsList.size(); ++i) {
        CommonAchivment* achivment = system->get(i);
        if (!achivment) {
            continue;
        }
        AE::ISceneNode* node = mItemTemplate->clone(nullptr);
        if (!node) {
            continue;
        }
        node->update(0.0f);
        refreshItem(node, *achivment);
        auto* item = new ScrollListItem(node, new AchivmentScrollItem(node, achivment, this));
        mList->addItem(item, achivment->mTitle);
    }
}

void AchivWnd::refreshItem(AE::ISceneNode* item, const CommonAchivment& achivment) {
    if (!item) {
        return;
    }
    const int32_t parts = partCount(achivment);
    const int32_t current = achivment.mCurrentPartID;
    setText(item->findChild("title"), achivment.mTitle);
    // The description follows the current part, clamped to 0..parts-1. With 3 parts, current 5
    // shows part 2 and current 0 shows part 0. With no parts the clamp gives -1, which, like any
    // value above 1, selects mDescription2.
    const int32_t shownPart = std::min(std::max(current, int32_t(0)), parts - 1);
    const std::string& description =
        shownPart == 0 ? achivment.mDescription0 : (shownPart == 1 ? achivment.mDescription1 : achivment.mDescription2);
    setText(item->findChild("description"), description);

    if (AE::ISceneNode* marks = item->findChild("parts")) {
        const int count = int(marks->getChildren().size());
        for (int i = 1; i <= count; ++i) {
            AE::ISceneNode* mark = marks->findChild("part" + std::to_string(i));
            if (!mark) {
                continue;
            }
            AE::ISceneNode* enable = mark->findChild("enable");
            // With fewer than 2 parts only the last mark shows, and it is lit once the current
            // part equals the part count, e.g. 1 of 1.
            if (parts < 2) {
                const bool last = i == count;
                mark->setVisible(last);
                setVisible(enable, last && current == parts);
            } else {
                // Marks beyond the stages could never be lit: the stages take the last marks.
                const int unused = std::max(count - parts, 0);
                // Example: 5 marks and 3 parts give unused 2. Marks 3 to 5 show, and with current
                // 2, marks 3 and 4 are lit.
                mark->setVisible(i > unused);
                setVisible(enable, i > unused && i - unused <= current);
            }
        }
    }

    if (AE::ISceneNode* bar = item->findChild("progress_bar")) {
        const ITarget* target = achivment.mTarget.get();
        const int goal = target ? target->mGoal : 0;
        const int counter = target ? target->mCounter : 0;
        // No target, or a goal of 0, hides the bar here. refreshItemState runs last, though, and
        // sets the bar's visibility again.
        if (goal == 0) {
            bar->setVisible(false);
        } else {
            if (AE::Marker* progress = bar->findMarker("progress")) {
                // The marker is set to the clamped share of its span: counter 150 of goal 100
                // gives 1.0. A negative span counts as 0.
                const float fraction = std::clamp(float(counter) / float(goal), 0.0f, 1.0f);
                progress->setTime(std::max(progress->getSpanTime(), 0.0f) * fraction);
            }
            setText(bar->findChild("label"), withSeparators(counter) + " / " + withSeparators(goal));
        }
    }
    refreshItemState(item, achivment);
}

void AchivWnd::refreshItemState(AE::ISceneNode* item, const CommonAchivment& achivment) {
    if (!item) {
        return;
    }
    const int32_t parts = partCount(achivment);
    const bool pending = rewardPending(achivment);
    // The progress bar shows only while nothing is pending and the achievement is not unlocked.
    // The take button shows exactly while a reward is pending. The accomplished mark shows once
    // every part is both reached and taken.
    setVisible(item->findChild("progress_bar"), !pending && !achivment.mUnlocked);
    setVisible(item->findChild("take_bounty_btn"), pending);
    setVisible(item->findChild("achivment_accomplished"),
               achivment.mCurrentPartID == parts && achivment.mTakenPartID == achivment.mCurrentPartID);

    const bool bounty = achivment.mTakenPartID < parts;
    for (const char* name : {"bounty", "bounty_value", "bounty_icon", "bounty_chips_value", "bounty_chips_icon"}) {
        setVisible(item->findChild(name), bounty);
    }
    int crystals = 0;
    int chips = 0;
    // A pending reward shows its pending amounts. Otherwise the amounts of the part at
    // min(current, parts-1) are shown, e.g. parts 3, current 1, taken 1 shows part 1. With no
    // parts the index is -1 and both amounts stay 0.
    if (achivment.mTakenPartID < achivment.mCurrentPartID) {
        crystals = achivment.getPendingCrystals();
        chips = achivment.getPendingChips();
    } else if (const TargetPart* part = partAt(achivment, std::min(achivment.mCurrentPartID, parts - 1))) {
        crystals = part->mCrystals;
        chips = part->mSlotMachineChips;
    }
    setText(item->findChild("bounty_value"), formatInt("%d", crystals));
    setText(item->findChild("bounty_chips_value"), formatInt("%d", chips));
}

void AchivWnd::refreshCheckboxes() {
    const struct {
        AE::ISceneNode* box;
        int filter;
    } boxes[] = {{mAllCheckbox, All}, {mCompletedCheckbox, Completed}, {mUncompletedCheckbox, NotCompleted}};
    // Each box's thumb shows only when its filter is the current one. Boxes missing from the
    // layout are skipped.
    for (const auto& entry : boxes) {
        if (entry.box) {
            setVisible(entry.box->findChild("thumb"), mFilter == entry.filter);
        }
    }
}

void AchivWnd::applyFilter() {
    AchivmentsSystem* system = AchivmentsSystem::instance();
    if (!mList || !system) {
        return;
    }
    // Achievements and list items are paired by index, and the walk stops at the shorter of the
    // two lists.
    for (size_t i = 0; i < system->mAchivmentsList.size() && i < mList->mItems.size(); ++i) {
        const CommonAchivment* achivment = system->get(i);
        ScrollListItem* item = mList->mItems[i].get();
        if (!achivment) {
            continue;
        }
        bool shown = true;
        // Completed shows only unlocked achievements and NotCompleted only locked ones. All, or
        // any other value, shows every one.
        if (mFilter == Completed) {
            shown = achivment->mUnlocked;
        } else if (mFilter == NotCompleted) {
            shown = !achivment->mUnlocked;
        }
        item->mVisible = shown;
        if (item->mNode) {
            item->mNode->setVisible(shown);
            // Only shown items are rewritten, so hidden ones keep older values until they are
            // shown again.
            if (shown) {
                refreshItem(item->mNode, *achivment);
            }
        }
    }
    mList->layoutVisibleItems();
}

void AchivWnd::refreshProgressHeader() {
    AchivmentsSystem* system = AchivmentsSystem::instance();
    AE::ISceneNode* scene = sceneOfWidget(mWindow);
    AE::ISceneNode* header = scene ? scene->findChild("achiv_progress") : nullptr;
    if (!system || !header) {
        return;
    }
    int done = 0;
    for (size_t i = 0; i < system->mAchivmentsList.size(); ++i) {
        if (const CommonAchivment* achivment = system->get(i)) {
            // Done counts reached parts, not whole achievements. For example, 7 of 20 reads "7 /
            // 20" and sets the marker to 0.35 of its duration.
            done += achivment->mCurrentPartID;
        }
    }
    const int total = system->getTotalPartsCount();
    char text[48];
    std::snprintf(text, sizeof(text), "%i / %i", done, total);
    setText(header->findChild("progress_text"), text);
    if (AE::Marker* progress = header->findMarker("progress")) {
        progress->stop(true);
        // No parts at all reads as nothing done rather than a division by 0.
        const float fraction = total > 0 ? std::clamp(float(done) / float(total), 0.0f, 1.0f) : 0.0f;
        progress->setTime(progress->getDuration() * fraction);
    }
}

void AchivWnd::open() {
    // Every opening resets the filter to All.
    mFilter = All;
    refreshCheckboxes();
    applyFilter();
    if (mList) {
        // The list is scrolled to the top and laid out before the search. It then scrolls to the
        // first item with a reward pending, or sits at 0 when there is none.
        mList->mBehavior->scrollToItem(0);
        mList->mBehavior->relayout();
        int target = -1;
        for (size_t i = 0; i < mList->mItems.size(); ++i) {
            auto* behavior = dynamic_cast<AchivmentScrollItem*>(mList->mItems[i]->mItemBehavior);
            if (behavior && behavior->mAchivment && rewardPending(*behavior->mAchivment)) {
                target = int(i);
                break;
            }
        }
        if (target >= 0) {
            mList->mBehavior->scrollToItem(target);
        } else {
            mList->mBehavior->setScroll(0.0f);
        }
    }
    refreshProgressHeader();
    if (mWindow) {
        mWindow->show();
    }
    mOpen = true;
}

void AchivWnd::btnCloseClick() {
    if (mWindow) {
        mWindow->hide();
    }
    mOpen = false;
}

void AchivWnd::onCheckboxClick(int filter) {
    // An unknown filter keeps the previous one, but the boxes and the list are still refreshed.
    if (filter == All || filter == Completed || filter == NotCompleted) {
        mFilter = filter;
    }
    refreshCheckboxes();
    applyFilter();
}

void AchivWnd::takeReward(AchivmentScrollItem& item) {
    if (!item.mAchivment) {
        return;
    }
    CommonAchivment& achivment = *item.mAchivment;
    // The popup is filled from the pending amounts before takeRewards runs. Afterwards only the
    // item's state is refreshed; the progress header is left as it was.
    if (AE::ISceneNode* popup = sceneOfWidget(mRewardPopup)) {
        setText(popup->findChild("#award_text_0"), formatInt("%d", achivment.getPendingCrystals()));
        setText(popup->findChild("#award_text_1"), formatInt("%d", achivment.getPendingChips()));
    }
    if (mRewardPopup) {
        mRewardPopup->show();
    }
    mPopupTimer.restart();
    achivment.takeRewards();
    refreshItemState(item.mNode, achivment);
}

void AchivWnd::onPopupTimer(RepeatingTimer* timer, void* window) {
    // Stopping the timer makes the popup hide once per restart. The window argument is the
    // AchivWnd given in the constructor's reset call.
    timer->stop();
    auto* self = static_cast<AchivWnd*>(window);
    if (self->mRewardPopup) {
        self->mRewardPopup->hide();
    }
}

bool AchivWnd::isShown() const {
    return mWindow && mWindow->mShown && mWindow->mVisible;
}

bool AchivWnd::isPopupShown() const {
    return mRewardPopup && mRewardPopup->mShown;
}

void AchivWnd::update(float dt) {
    // While the window is hidden nothing advances, the popup timer included, so an open popup
    // stays up until the window shows again.
    if (!isShown()) {
        return;
    }
    if (mList) {
        const bool landscape = isLandscape();
        // If the orientation changed since the last update, the list is laid out again before it
        // is updated.
        if (landscape != mLandscape) {
            mLandscape = landscape;
            mList->mBehavior->relayout();
        }
        mList->mBehavior->update(dt);
        mList->update(dt);
    }
    mPopupTimer.update(dt);
}

int AchivWnd::onInput(AppInputEvent& event) {
    // Input is refused with 0 while the reward popup shows, so no other reward can be taken until
    // the timer hides the popup.
    if (!isShown() || isPopupShown() || !mList) {
        return 0;
    }
    return mList->onInput(event);
}

} // namespace M3
