// The achievements window: what each item shows for a profile's progress,
// the filters, where opening scrolls to, taking a reward with its popup, the
// scroll limits of the list, and missing or broken data.
#include "board_test_support.h"
#include "window_scene_xml.h"

#include "game/screens/achiv_wnd.h"
#include "game/widgets/node_metrics.h"
#include "game/screens/scroll_list.h"
#include "game/screens/scroll_list_item.h"
#include "game/screens/vertical_scroll_behavior.h"
#include "game/widgets/widget_component_helpers.h"
#include "game/shell/achivment_target.h"
#include "game/shell/achivments_system.h"
#include "game/shell/app_input_event.h"
#include "game/shell/common_achivment.h"
#include "game/shell/profile.h"
#include "game/shell/save_file_codec.h"
#include "game/shell/tolvaro_profile_system.h"

#include "scene/scene_node.h"
#include "scene/text_scene_node.h"
#include "test_support.h"
#include "ui/lex_binded_function_manager.h"
#include "ui/text_manager.h"
#include "ui/ui_manager.h"
#include "ui/ui_widget.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using M3::AchivWnd;
using M3::CommonAchivment;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

using WindowXml::group;
using WindowXml::nodeText;
using WindowXml::window;

// Item texts measure 10 by 10, inside the item's 74 pixels.
std::string text(const std::string& name) { return WindowXml::text(name, 10, 10); }

// One stage of an achievement: the count to reach, and the crystals and slot-machine chips it
// pays.
struct Part {
    int count;
    int crystals;
    int chips;
};
// An achievement's title and its stages, in order.
struct Def {
    std::string title;
    std::vector<Part> parts;
};
// Builds the achievements configuration the system reads at construction. Every achievement gets
// the description texts d0, d1 and d2, a CollectPoints target with an empty parameter name, and
// one parts entry per stage, with list sizes written as attributes.
std::string configXml(const std::vector<Def>& defs) {
    std::ostringstream xml;
    xml << "<root><AchivmentsSystem><mAchivmentsList size=\"" << defs.size() << "\">";
    for (size_t i = 0; i < defs.size(); ++i) {
        xml << "<mAchivmentsList_" << i << "><mTitle v=\"" << defs[i].title << "\"/><mDescription0 v=\"d0\"/>"
            << "<mDescription1 v=\"d1\"/><mDescription2 v=\"d2\"/><mTargetDef><mType v=\"CollectPoints\"/>"
            << "<mParamName v=\"\"/><mPartsList size=\"" << defs[i].parts.size() << "\">";
        for (size_t j = 0; j < defs[i].parts.size(); ++j) {
            xml << "<mPartsList_" << j << "><mTargetCount v=\"" << defs[i].parts[j].count << "\"/><mCrystals v=\""
                << defs[i].parts[j].crystals << "\"/><mSlotMachineChips v=\"" << defs[i].parts[j].chips
                << "\"/></mPartsList_" << j << ">";
        }
        xml << "</mPartsList></mTargetDef></mAchivmentsList_" << i << ">";
    }
    xml << "</mAchivmentsList></AchivmentsSystem></root>";
    return xml.str();
}

// The list moves its container, so the container has no key frames to pull it back.
const std::string kContainer =
    "<Object type=\"Group\" name=\"container\"><Parameters X=\"0\" Y=\"0\" scaleX=\"1\" scaleY=\"1\" Enable=\"1\"/></Object>";

// Every item measures 74 pixels high (its background group and the take
// button below it) and the view 64: four items give a range of 232 pixels.
class AchivWndTest : public ::testing::Test {
protected:
    // Registers in-memory content for the window's scene and layout, the item scene, and the
    // reward popup with its layout, then loads a thousands separator.
    AchivWndTest() {
        const std::string boxes = group("all_checkbox", 0, 0, group("thumb")) +
                                  group("completed_checkbox", 0, 0, group("thumb")) +
                                  group("uncompleted_checkbox", 0, 0, group("thumb"));
        // The list's view sits in the stencil group at (100, 100), which is why presses at (120,
        // 110) land on the list.
        content.add("achiv_scene_xml", "<Scene>" + group("achiv_progress", 0, 0, text("progress_text")) +
                                           group("checkboxes", 0, 0, boxes) +
                                           group("stencil", 100, 100, kContainer) + group("scrollbar", 300, 100) +
                                           "</Scene>");
        content.add("achiv_wnd_ui_ui", window("AchivWnd", "achiv_scene_xml"));
        std::string parts;
        for (int i = 1; i <= 3; ++i) {
            // Three stage marks, each with an enable child that the tests read as the lit state.
            parts += group("part" + std::to_string(i), 0, 0, group("enable"));
        }
        content.add("achiv_item_scene_xml",
                    "<Scene>" + group("bg") + text("title") + text("description") + group("parts", 0, 0, parts) +
                        group("progress_bar", 0, 0, text("label")) + group("take_bounty_btn", 10, 10) +
                        group("achivment_accomplished", 0, 0, group("accomplished_glow")) + group("bounty") +
                        text("bounty_value") + group("bounty_icon") + text("bounty_chips_value") +
                        group("bounty_chips_icon") + "</Scene>");
        // The popup's two award texts carry the crystals and the chips of a taken reward.
        content.add("reward_scene_xml", "<Scene>" + text("#award_text_0") + text("#award_text_1") + "</Scene>");
        content.add("achiv_reward_wnd_ui", window("AchivRewardWnd", "reward_scene_xml"));
        // A comma as the thousands separator makes 1234 show as 1,234.
        const std::string separator = "<root><s><text>SEPARATOR</text><translate>,</translate></s></root>";
        texts.loadFromMemory(separator.data(), separator.size());
    }
    // The window goes first because it uses the singletons. The singletons are deleted here
    // because start created them with new.
    ~AchivWndTest() override {
        wnd.reset();
        delete M3::AchivmentsSystem::instance();
        delete M3::TolvaroProfileSystem::instance();
    }
    // The configuration must be in place before the systems are created, since they read it at
    // construction. Their console output is captured and discarded.
    void start(const std::vector<Def>& defs) {
        content.add("achivments_config_xml", configXml(defs));
        CaptureStdout();
        new M3::TolvaroProfileSystem;
        new M3::AchivmentsSystem;
        GetCapturedStdout();
    }
    // Sets a part count reached and paid, as a profile's progress file would.
    void progress(size_t index, int current, int taken, int counter) {
        CommonAchivment& a = at(index);
        a.mCurrentPartID = current;
        a.mTakenPartID = taken;
        // An achievement counts as unlocked once its current stage reaches its stage count.
        a.mUnlocked = current >= a.mPartCount;
        a.mTarget->mCounter = counter;
        // The goal is the target of the running stage: for THREE at stage 1, the test expects
        // 2,000, shown against a counter of 1,234.
        a.mTarget->mGoal = a.partTargetCount(current, a.mTargetDef);
    }
    // Items read the achievements when the window is built, so progress must be set first.
    void build() { wnd = std::make_unique<AchivWnd>(); }
    CommonAchivment& at(size_t i) { return *M3::AchivmentsSystem::instance()->get(i); }
    M3::ProfileGameplayParams& params() { return M3::TolvaroProfileSystem::instance()->getCurrentProfile()->mGamePlayParams; }
    M3::ScrollListItem& item(size_t i) { return *wnd->mList->mItems.at(i); }
    AE::ISceneNode* node(size_t i, const char* name) { return item(i).mNode->findChild(name); }
    bool visible(size_t i, const char* name) { return node(i, name)->mVisible; }
    M3::VerticalScrollBehavior& scroller() { return *static_cast<M3::VerticalScrollBehavior*>(wnd->mList->mBehavior); }
    float itemY(size_t i) { return M3::worldPositionOf(item(i).mNode).y; }
    // Sends one left-button event at a screen point and returns onInput's result. The tests expect
    // 0 when the input is ignored and 1 once a move becomes a drag.
    int input(int x, int y, bool press, bool down, bool release) {
        M3::AppInputEvent event;
        event.mCursor = {x, y};
        event.mLeftPressed = press ? 1 : 0;
        event.mLeftDown = down ? 1 : 0;
        event.mLeftReleased = release ? 1 : 0;
        return wnd->onInput(event);
    }

    KXTest::LogCapture log;
    KXTest::UserDataScope data;
    BoardTest::Content content;
    KX::TextManager texts;
    KX::LexBindedFunctionManager functions;
    KX::UIManager ui;
    std::unique_ptr<AchivWnd> wnd;
};

// Five achievements cover a finished but unpaid stage, a running middle stage, all stages paid, no
// progress at all, and the first of two stages paid.
TEST_F(AchivWndTest, ItemsShowTheProfilesProgress) {
    start({{"ONE", {{100, 5, 1}}},
           {"THREE", {{10, 1, 0}, {2000, 20, 2}, {5000, 300, 3}}},
           {"PAID", {{10, 1, 0}, {20, 2, 0}}},
           {"FRESH", {{1500, 7, 0}}},
           {"HALF", {{10, 1, 0}, {20, 2, 0}}}});
    progress(0, 1, 0, 100);     // finished, unpaid
    progress(1, 1, 1, 1234);    // first part paid, second running
    progress(2, 2, 2, 20);      // all finished and paid
    progress(4, 1, 1, 12);      // first of two paid
    build();
    ASSERT_NE(wnd->mList, nullptr);
    ASSERT_EQ(wnd->mList->mItems.size(), 5u);
    EXPECT_EQ(item(1).mNode->mName, "THREE") << "items are keyed by title";

    EXPECT_EQ(nodeText(node(0, "title")), "ONE");
    EXPECT_EQ(nodeText(node(0, "description")), "d0");
    EXPECT_TRUE(visible(0, "take_bounty_btn"));
    EXPECT_FALSE(visible(0, "progress_bar")) << "a pending reward replaces the bar";
    // ONE's only stage pays 5 crystals and 1 chip.
    EXPECT_EQ(nodeText(node(0, "bounty_value")), "5");
    EXPECT_EQ(nodeText(node(0, "bounty_chips_value")), "1");

    // Three parts, the second running: its description, the running counts
    // and the running part's reward.
    EXPECT_EQ(nodeText(node(1, "description")), "d1");
    EXPECT_TRUE(visible(1, "progress_bar"));
    EXPECT_EQ(nodeText(node(1, "label")), "1,234 / 2,000");
    EXPECT_FALSE(visible(1, "take_bounty_btn"));
    EXPECT_FALSE(visible(1, "achivment_accomplished"));
    // THREE's running second stage pays 20 crystals and 2 chips.
    EXPECT_EQ(nodeText(node(1, "bounty_value")), "20");
    EXPECT_EQ(nodeText(node(1, "bounty_chips_value")), "2");

    // Everything finished and paid: accomplished, no bounty, no bar.
    EXPECT_EQ(nodeText(node(2, "description")), "d1") << "the last part's text";
    EXPECT_TRUE(visible(2, "achivment_accomplished"));
    EXPECT_TRUE(visible(2, "accomplished_glow"));
    for (const char* name : {"bounty", "bounty_value", "bounty_icon", "bounty_chips_value", "bounty_chips_icon",
                             "progress_bar", "take_bounty_btn"}) {
        EXPECT_FALSE(visible(2, name)) << name;
    }

    // One mark per stage, the last ones of the template, lit up to the
    // finished count (one stage: lit once finished): {shown, lit} of marks
    // 1 to 3 for 1, 3, 2, 1 and 2 stages.
    const std::vector<std::pair<std::string, std::string>> marks = {
        {"001", "001"}, {"111", "100"}, {"011", "011"}, {"001", "000"}, {"011", "010"}};
    // THREE at stage 1 shows all three marks with the first lit. PAID shows the last two, both
    // lit. FRESH shows only the last, unlit.
    for (size_t i = 0; i < marks.size(); ++i) {
        std::string shown;
        std::string lit;
        for (const char* mark : {"part1", "part2", "part3"}) {
            shown += visible(i, mark) ? '1' : '0';
            lit += visible(i, mark) && node(i, mark)->findChild("enable")->mVisible ? '1' : '0';
        }
        EXPECT_EQ(shown, marks[i].first) << item(i).mNode->mName;
        EXPECT_EQ(lit, marks[i].second) << item(i).mNode->mName;
    }

    // The header counts finished parts of all achievements.
    wnd->open();
    // The stages total 1 + 3 + 2 + 1 + 2 = 9, and the finished ones are 1 + 1 + 2 + 0 + 1 = 5.
    EXPECT_EQ(nodeText(M3::sceneOfWidget(wnd->mWindow)->findChild("progress_text")), "5 / 9");
}

TEST_F(AchivWndTest, FiltersShowCompletedOrOpenAchievementsStackedFromTheTop) {
    // B ends finished and paid, D finished but unpaid, and A and C untouched.
    start({{"A", {{10, 1, 0}}}, {"B", {{10, 1, 0}}}, {"C", {{10, 1, 0}}}, {"D", {{10, 1, 0}}}});
    progress(1, 1, 1, 10);
    progress(3, 1, 0, 10);
    build();
    wnd->open();
    // Each filter lays the list out again from the top.
    const float top = M3::worldPositionOf(wnd->mList->mListNode).y;
    auto thumbs = [&] {
        std::vector<bool> out;
        for (AE::ISceneNode* box : {wnd->mAllCheckbox, wnd->mCompletedCheckbox, wnd->mUncompletedCheckbox}) {
            out.push_back(box->findChild("thumb")->mVisible);
        }
        return out;
    };
    EXPECT_EQ(thumbs(), (std::vector<bool>{true, false, false}));

    const struct {
        int click;
        int filter;
        std::vector<bool> shown;
    } cases[] = {
        {1, 1, {false, true, false, true}},
        {3, 1, {false, true, false, true}}, // an unknown box keeps the filter
        {2, 2, {true, false, true, false}},
        {0, 0, {true, true, true, true}},
        {-1, 0, {true, true, true, true}},
    };
    // Filter 1 shows B and D, so completed means a finished stage whether paid or not; filter 2
    // shows A and C. The -1 case comes after the 0 case and expects filter 0 to stay.
    for (const auto& c : cases) {
        wnd->onCheckboxClick(c.click);
        EXPECT_EQ(wnd->mFilter, c.filter) << c.click;
        std::vector<bool> shown;
        // Visible items should sit one item height, 74 pixels, apart from the list's top, with
        // hidden items taking no room.
        float expectedY = top;
        for (size_t i = 0; i < 4; ++i) {
            shown.push_back(item(i).mVisible);
            EXPECT_EQ(item(i).mNode->mVisible, item(i).mVisible);
            if (item(i).mVisible) {
                EXPECT_FLOAT_EQ(itemY(i), expectedY) << "click " << c.click << " item " << i;
                expectedY += 74.0f;
            }
        }
        EXPECT_EQ(shown, c.shown) << c.click;
        // Only the box of the active filter shows its thumb.
        std::vector<bool> boxes(3, false);
        boxes[size_t(c.filter)] = true;
        EXPECT_EQ(thumbs(), boxes);
    }
}

TEST_F(AchivWndTest, OpeningScrollsToTheFirstUnpaidReward) {
    start({{"A", {{10, 1, 0}}}, {"B", {{10, 1, 0}}}, {"C", {{10, 1, 0}}}, {"D", {{10, 1, 0}}}});
    build();
    // Choosing filter 2 before opening checks that open resets the filter.
    wnd->onCheckboxClick(2);
    wnd->open();
    EXPECT_EQ(wnd->mFilter, 0) << "opening shows everything";
    EXPECT_TRUE(wnd->mOpen);
    EXPECT_TRUE(wnd->mWindow->mShown);
    // Four items of 74 pixels in a 64-pixel view: 296 - 64 = 232.
    EXPECT_FLOAT_EQ(scroller().mRangeEnd, 232.0f);
    EXPECT_FLOAT_EQ(scroller().getScroll(), 0.0f) << "nothing to take: the top";

    progress(2, 1, 0, 10);
    wnd->open();
    // C is item 2, whose top lies 2 * 74 = 148 pixels down, so the scroll is 148 over the
    // 232-pixel range.
    EXPECT_FLOAT_EQ(scroller().getScroll(), 148.0f / 232.0f);
    // Item positions are read only after an update.
    wnd->update(0.0f);
    EXPECT_FLOAT_EQ(itemY(2), M3::worldPositionOf(wnd->mList->mListNode).y) << "the item stands at the view's top";

    wnd->btnCloseClick();
    EXPECT_FALSE(wnd->mOpen);
    EXPECT_FALSE(wnd->mWindow->mShown);
}

TEST_F(AchivWndTest, TakingARewardPaysOnceAndThePopupHidesAfterOneSecond) {
    // B's two stages are both reached and neither is paid, so its bounty is 40 + 60 crystals and 3
    // + 4 chips.
    start({{"A", {{10, 1, 0}}}, {"B", {{10, 40, 3}, {20, 60, 4}}}});
    progress(1, 2, 0, 20);
    params().mCrystalsCount = 5;
    build();
    wnd->open();
    wnd->update(0.0f);
    ASSERT_TRUE(visible(1, "take_bounty_btn"));
    EXPECT_EQ(nodeText(node(1, "bounty_value")), "100") << "both unpaid parts";
    // The clicks below are placed relative to the button's world position: 40 pixels up and left
    // misses it, 2 pixels in hits it.
    const KX::Vector2<float> button = M3::worldPositionOf(node(1, "take_bounty_btn"));

    // A release outside the button pays nothing.
    input(int(button.x) - 40, int(button.y) - 40, true, true, false);
    input(int(button.x) - 40, int(button.y) - 40, false, false, true);
    EXPECT_EQ(params().mCrystalsCount, 5);
    // The hidden take button of an item with nothing to take ignores clicks.
    ASSERT_FALSE(visible(0, "take_bounty_btn"));

    // A press and release on the button pays both stages at once: 5 + 100 = 105 crystals, and the
    // test expects 7 chips.
    input(int(button.x) + 2, int(button.y) + 2, true, true, false);
    input(int(button.x) + 2, int(button.y) + 2, false, false, true);
    EXPECT_EQ(params().mCrystalsCount, 105);
    EXPECT_EQ(params().mSlotMachineChipsCount, 7);
    // The taken stage moves to 2, B's stage count, so nothing is left to take.
    EXPECT_EQ(at(1).mTakenPartID, 2);
    ASSERT_NE(wnd->mRewardPopup, nullptr);
    EXPECT_TRUE(wnd->mRewardPopup->mShown);
    AE::ISceneNode* popup = M3::sceneOfWidget(wnd->mRewardPopup);
    EXPECT_EQ(nodeText(popup->findChild("#award_text_0")), "100");
    EXPECT_EQ(nodeText(popup->findChild("#award_text_1")), "7");
    EXPECT_FALSE(visible(1, "take_bounty_btn"));
    EXPECT_TRUE(visible(1, "achivment_accomplished"));
    EXPECT_FALSE(visible(1, "bounty_value"));

    // While the popup shows the list takes no input.
    EXPECT_EQ(input(int(button.x) + 2, int(button.y) + 2, true, true, false), 0);
    // 0.6 seconds is short of one second and 1.1 is past it; a further update leaves the popup
    // hidden and the timer stopped.
    wnd->update(0.6f);
    EXPECT_TRUE(wnd->mRewardPopup->mShown);
    wnd->update(0.5f);
    EXPECT_FALSE(wnd->mRewardPopup->mShown);
    wnd->update(1.5f);
    EXPECT_FALSE(wnd->mRewardPopup->mShown);
    EXPECT_FALSE(wnd->mPopupTimer.mRunning);
}

TEST_F(AchivWndTest, DraggingStaysWithinTheOverscrollAndSpringsBack) {
    start({{"A", {{10, 1, 0}}}, {"B", {{10, 1, 0}}}, {"C", {{10, 1, 0}}}, {"D", {{10, 1, 0}}}});
    build();
    wnd->open();
    wnd->update(0.0f);
    // Four 74-pixel items give the 232-pixel range again, and the overscroll limit is one item
    // height as a fraction of that range.
    const float limit = scroller().mOverscrollLimit;
    EXPECT_FLOAT_EQ(limit, 74.0f / 232.0f);

    // Dragging far past the top and the bottom stops at the overscroll limit.
    input(120, 110, true, true, false);
    // The press lands inside the view and the move goes 390 pixels down; pulling past the top
    // clamps at minus the limit.
    EXPECT_EQ(input(120, 500, false, true, false), 1) << "a move of more than 10 pixels is a drag";
    EXPECT_FLOAT_EQ(scroller().getScroll(), -limit);
    // Moving far up clamps past the end at 1 plus the limit.
    input(120, -900, false, true, false);
    EXPECT_FLOAT_EQ(scroller().getScroll(), 1.0f + limit);
    input(120, -900, false, false, true);
    EXPECT_FALSE(scroller().isDragging());
    // The fling is zeroed so only the spring moves the list over the 200 frames, about 3.3
    // seconds.
    scroller().mFling = 0.0f;
    for (int i = 0; i < 200; ++i) {
        wnd->update(1.0f / 60.0f);
    }
    EXPECT_FLOAT_EQ(scroller().getScroll(), 1.0f) << "springs back to the end";
    EXPECT_NEAR(itemY(3) + 74.0f, M3::worldPositionOf(wnd->mList->mListNode).y + 64.0f, 0.01f)
        << "the last item's bottom meets the view's bottom";

    // A small wobble is no drag.
    input(120, 110, true, true, false);
    // A 5-pixel move stays under the 10-pixel drag threshold.
    input(120, 115, false, true, false);
    EXPECT_FALSE(scroller().isDragging());
    input(120, 115, false, false, true);
    EXPECT_FLOAT_EQ(scroller().getScroll(), 1.0f);

    // Scrolling to an item puts its top at the view's top; an item past the
    // end of the range takes the list past it, and the spring brings it back.
    scroller().scrollToItem(3);
    // Item 3's top is 3 * 74 = 222 pixels down, over a 232-pixel range.
    EXPECT_FLOAT_EQ(scroller().getScroll(), 222.0f / 232.0f);
    // There is no item 9; its offset of 9 * 74 = 666 lies far past 232, so the scroll goes beyond
    // 1.
    scroller().scrollToItem(9);
    EXPECT_GT(scroller().getScroll(), 1.0f);
    for (int i = 0; i < 200; ++i) {
        wnd->update(1.0f / 60.0f);
    }
    EXPECT_FLOAT_EQ(scroller().getScroll(), 1.0f);
}

TEST_F(AchivWndTest, AListThatFitsItsViewNeverScrolls) {
    // An item scene holding only the background, without the take button below it, lets the one
    // item fit the 64-pixel view, so there is no range.
    content.add("achiv_item_scene_xml", "<Scene>" + group("bg") + "</Scene>");
    start({{"A", {{10, 1, 0}}}});
    build();
    wnd->open();
    wnd->update(0.0f);
    EXPECT_FLOAT_EQ(scroller().mRangeEnd, 0.0f);
    // Neither a long drag nor a scroll to item 0 moves the scroll from 0.
    input(120, 110, true, true, false);
    input(120, 400, false, true, false);
    input(120, 400, false, false, true);
    wnd->update(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(scroller().getScroll(), 0.0f);
    scroller().scrollToItem(0);
    EXPECT_FLOAT_EQ(scroller().getScroll(), 0.0f);
}

TEST_F(AchivWndTest, ABrokenItemSceneGivesAnEmptyListAndAMissingLayoutIsFatal) {
    // The item scene's XML is unclosed and cannot be parsed, so no item is built.
    content.add("achiv_item_scene_xml", "<Scene><broken");
    start({{"A", {{10, 1, 0}}}});
    build();
    ASSERT_NE(wnd->mList, nullptr);
    EXPECT_TRUE(wnd->mList->mItems.empty());
    // With no items, opening, updating, filtering and input still run, and input is not taken.
    wnd->open();
    wnd->update(0.1f);
    wnd->onCheckboxClick(1);
    EXPECT_EQ(input(120, 110, true, true, false), 0);

    // The popup's layout loads after the window's: each is fatal in turn.
    for (const auto& [layout, fatal] :
         {std::pair{"achiv_reward_wnd_ui", "Failed to load UI table AchivRewardWnd from achiv_reward_wnd_ui"},
          std::pair{"achiv_wnd_ui_ui", "Failed to load UI table AchivWnd from achiv_wnd_ui_ui"}}) {
        // A layout whose only table is Other lacks the table the window looks up, so constructing
        // the window reports the quoted fatal error. The popup's layout is replaced first while
        // the window's still loads; replacing the window's next makes its own error come first.
        content.add(layout, "Other = {}");
        KXTEST_EXPECT_FATAL(AchivWnd bare, fatal);
    }
}

TEST_F(AchivWndTest, ABrokenProgressFileShowsFreshAchievementsAndKeepsTheProfile) {
    start({{"A", {{10, 1, 0}}}, {"B", {{10, 4, 0}}}});
    M3::TolvaroProfileSystem& profiles = *M3::TolvaroProfileSystem::instance();
    CaptureStdout();
    profiles.createProfile(L"Ann", false);
    GetCapturedStdout();
    M3::Profile& player = *profiles.getCurrentProfile();
    player.mGamePlayParams.mCrystalsCount = 321;
    player.mGamePlayParams.mKeyCount = 4;
    // B's single stage is reached but unpaid before saving, so reading the progress back would
    // give stage 1.
    progress(1, 1, 0, 10);
    CaptureStdout();
    profiles.saveProfilesList();
    profiles.saveProfileData(player.mID);
    GetCapturedStdout();
    const std::string achivments = M3::TolvaroProfileSystem::profileFileName(player.mID, "achivments");
    // The progress file is overwritten with bytes the codec cannot read.
    ASSERT_TRUE(SaveFileCodec::writeAtomically(SaveFileCodec::fullPath(achivments.c_str()), "\x01garbage"));
    // No good generation is left to fall back on.
    std::filesystem::remove(SaveFileCodec::backupPath(SaveFileCodec::fullPath(achivments.c_str())));

    // A fresh start: the list and the other files read as they were written.
    delete M3::AchivmentsSystem::instance();
    // Both systems are rebuilt so everything is read back from the saved files.
    delete &profiles;
    CaptureStdout();
    new M3::AchivmentsSystem;
    new M3::TolvaroProfileSystem;
    GetCapturedStdout();
    M3::Profile* again = M3::TolvaroProfileSystem::instance()->getCurrentProfile();
    ASSERT_NE(again, nullptr);
    // The profile's own data still loads with the saved values.
    EXPECT_EQ(again->mGamePlayParams.mCrystalsCount, 321);
    EXPECT_EQ(again->mGamePlayParams.mKeyCount, 4);
    EXPECT_EQ(at(1).mCurrentPartID, 0) << "the broken progress is not read";

    build();
    wnd->open();
    EXPECT_FALSE(visible(1, "take_bounty_btn"));
    // Two one-stage achievements, neither finished after the fresh start.
    EXPECT_EQ(nodeText(M3::sceneOfWidget(wnd->mWindow)->findChild("progress_text")), "0 / 2");
}

} // namespace
