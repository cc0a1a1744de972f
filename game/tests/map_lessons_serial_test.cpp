// A lesson that a window of the map starts shows over that window, where
// the player reads it and closes it, and the window then works: on a new
// player's way through the first levels, through real clicks in the game's
// own window. The game must be the active window to run its frames, so
// these tests run alone.
#include "walking_player.h"

#include <gtest/gtest.h>

namespace {

using GameTest::CampaignLevel;

// The start window's own lessons show over it, on the map as in a level,
// and the player reads, closes and plays on.
class StartWindowLessons : public GameTest::WalkingPlayer {};

TEST_F(StartWindowLessons, TheBoosterLessonShowsOverTheStartWindowAndPlayOpensTheLevel) {
    const CampaignLevel third{3};
    savedPlayerBefore(third);
    ASSERT_FALSE(HasFatalFailure());
    M3::MapLevel* icon = menu()->findLevel(third.name());
    ASSERT_NE(icon, nullptr);
    ASSERT_TRUE(dragUntilClickable(icon->getClickNode()));
    clickNode(icon->getClickNode());
    ASSERT_TRUE(waitShown("StartLevelWnd"));
    M3::Tutorial* tutorial = M3::Tutorial::checkInstance();
    ASSERT_TRUE(waitUntil([&] { return lessonWaitingForOk() != nullptr; }, 30.0)) << "on screen: " << describeScreen();
    EXPECT_EQ(tutorial->getCurrentLesson()->mId, 1006);
    KX::UIWidget* box = tutorial->getCurrentLesson()->mWindow;
    ASSERT_TRUE(waitUntil([&] { return box->mTransparency >= 1.0f; }));
    // The lesson's window takes the pointer: the player must see it.
    EXPECT_GT(drawnBy(box), 20000) << "the lesson's window is hidden behind the start window";
    ASSERT_TRUE(clickButton(box, "btn_ok"));
    ASSERT_TRUE(waitUntil([&] { return tutorial->getCurrentLesson() == nullptr; }, 30.0));
    EXPECT_TRUE(isShown(findWindow("StartLevelWnd")));
    ASSERT_TRUE(clickButton(menu()->getStartLevelUI()->getWidget(), "btn_play"));
    ASSERT_TRUE(reachState("GameState")) << "on screen: " << describeScreen();
    EXPECT_EQ(level()->getLevelName(), third.name());
}

} // namespace
