// What the player is told when a save file was damaged and its backup taken
// instead, through the real game window: the message comes over the main
// menu, bright and on top, and its OK takes the click and closes it.
#include "played_game_fixture.h"

#include "file_system.h"
#include "game/core/level_goal.h"
#include "game/core/level_stats.h"
#include "kx_files.h"
#include "sdl_events.h"
#include "shown_texts.h"
#include "ui/text_manager.h"
#include "game/level/finish_level_ui.h"
#include "game/level/ingame_interface.h"
#include "game/level/match3_game_extension.h"
#include "game/screens/map_state.h"
#include "game/widgets/message_wnd.h"
#include "game/screens/tutorial.h"
#include "ui/ui_manager.h"
#include "ui/ui_pc_controller.h"
#include "ui/ui_widget.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

namespace {

class SaveNotice : public PlayedGame {
protected:
    const char* commandLine() const override { return ""; }

    void SetUp() override {
        // A player saved twice, so that the list and its backup both hold
        // her; then one byte of the list goes bad on disk.
        std::string folder;
        {
        KXTest::LogCapture log;
        KX::FileSystem files;
        files.getUserDataFolder(folder);
        testing::internal::CaptureStdout();
        auto* profiles = new M3::TolvaroProfileSystem;
        profiles->createProfile(L"Ann", false);
        profiles->saveAll();
        profiles->saveAll();
        delete profiles;
        testing::internal::GetCapturedStdout();
        }
        const std::string list = folder + "profiles_list.dat";
        std::string bytes = KXTest::readFile(list);
        ASSERT_GT(bytes.size(), 100u);
        bytes[100] = char(bytes[100] ^ 0x20);
        std::FILE* file = std::fopen(list.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
        PlayedGame::SetUp();
    }
};

TEST_F(SaveNotice, TheRestoredListIsToldInABrightWindowWhoseOkClosesIt) {
    ASSERT_TRUE(reachState("MainMenuState", 30));
    KX::UIManager* ui = KX::UIManager::checkInstance();
    KX::UIWidget* window = ui->findWidget("MessageWnd");
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->mShown) << "the player is told the list was restored";
    EXPECT_EQ(ui->getTopVisibleWidget(), window) << "the message is over the menu, and the clicks go to it";
    EXPECT_TRUE(window->mModal);
    EXPECT_FLOAT_EQ(window->mTransparency, 1.0f) << "the message has come fully in";
    KX::UIWidget* ok = window->findChild("btn_ok");
    ASSERT_NE(ok, nullptr);
    EXPECT_FLOAT_EQ(ok->mTransparency, 1.0f);

    const KX::Vector2<float> corner = ok->getAbsolutePosition();
    click(int(corner.x + ok->getSize().x / 2.0f), int(corner.y + ok->getSize().y / 2.0f));
    passes(30);
    EXPECT_FALSE(window->mShown) << "OK closed the message";
    EXPECT_NE(ui->getTopVisibleWidget(), window);
    const M3::Profile* profile = M3::TolvaroProfileSystem::checkInstance()->getCurrentProfile();
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(profile->mName, L"Ann") << "the backup kept the player";
}


// Straight to the map: the map tells the restored list, and its OK closes it.
class SaveNoticeOnMap : public SaveNotice {
protected:
    const char* commandLine() const override { return "StartMapState"; }
};

TEST_F(SaveNoticeOnMap, TheMapTellsTheRestoredListAndItsOkClosesIt) {
    ASSERT_TRUE(waitForState("MapState"));
    auto* map = static_cast<M3::MapState*>(M3::AppStateManager::checkInstance()->findState("MapState"));
    ASSERT_NE(map, nullptr);
    ASSERT_NE(map->getMessageWnd(), nullptr);
    KX::UIWidget* window = map->getMessageWnd()->mWindow;
    ASSERT_NE(window, nullptr);
    // A new player's first lesson holds the pointer to its hole; the notice
    // waits for it, where the player could not reach its OK.
    M3::Tutorial* tutorial = M3::Tutorial::checkInstance();
    M3::Tutorial::Lesson* lesson = tutorial->getCurrentLesson();
    if (lesson) {
        passes(40);
        EXPECT_FALSE(window->mShown) << "not under the lesson";
        tutorial->finishCurrentLessonIf({lesson->mId});
        ASSERT_EQ(tutorial->getCurrentLesson(), nullptr);
    }
    passes(30);
    ASSERT_TRUE(window->mShown) << "the player is told the list was restored";
    EXPECT_EQ(KX::UIManager::checkInstance()->getTopVisibleWidget(), window);
    EXPECT_TRUE(M3::TolvaroProfileSystem::checkInstance()->takeNotice().empty()) << "told once";

    KX::UIWidget* ok = window->findChild("btn_ok");
    ASSERT_NE(ok, nullptr);
    const KX::Vector2<float> corner = ok->getAbsolutePosition();
    click(int(corner.x + ok->getSize().x / 2.0f), int(corner.y + ok->getSize().y / 2.0f));
    passes(30);
    EXPECT_FALSE(window->mShown) << "OK closed the message";
}


// A player, Ann, saved before the game starts.
void savePlayerAnn() {
    KXTest::LogCapture log;
    KX::FileSystem files;
    testing::internal::CaptureStdout();
    auto* profiles = new M3::TolvaroProfileSystem;
    profiles->createProfile(L"Ann", false);
    delete profiles;
    testing::internal::GetCapturedStdout();
}

// A save that fails while the player is at the main menu (the save folder
// became read-only): she is told there and then, and the exit question says
// her latest changes are not saved and tries again before she leaves.
class SaveFailureAtMainMenu : public PlayedGame {
protected:
    const char* commandLine() const override { return ""; }

    void SetUp() override {
        savePlayerAnn();
        PlayedGame::SetUp();
    }
    void TearDown() override {
        KXP::clearFileFaults();
        PlayedGame::TearDown();
    }
};

TEST_F(SaveFailureAtMainMenu, ThePlayerIsToldAtOnceAndTheExitQuestionTriesAgain) {
    ASSERT_TRUE(reachState("MainMenuState", 30));
    M3::TolvaroProfileSystem* profiles = M3::TolvaroProfileSystem::checkInstance();
    KXP::injectFileFault(KXP::FileCall::Open, EACCES, ".tmp");

    // The options are closed, which saves them: the save fails.
    press("MainMenu", "btn_options");
    open("OptionsWnd");
    press("OptionsWnd", "btn_close");
    ASSERT_TRUE(waitUntil([&] { return shown("MessageWnd"); }, 30.0)) << "nothing was said at the main menu";
    EXPECT_TRUE(showsTextOfKey(findWindow("MessageWnd"), "SAVE_FAILED_INFO_TEXT"));
    EXPECT_EQ(KX::UIManager::checkInstance()->getTopVisibleWidget(), findWindow("MessageWnd"));
    press("MessageWnd", "btn_ok");
    ASSERT_TRUE(waitUntil([&] { return !findWindow("MessageWnd")->mShown; }, 30.0));
    passes(10);

    // Leaving: the question does not claim the progress is saved.
    press("MainMenu", "btn_exit");
    open("ConfirnWnd");
    EXPECT_TRUE(showsTextOfKey(findWindow("ConfirnWnd"), "WEXT_UNSAVED_INFO_TEXT"));
    EXPECT_FALSE(showsTextOfKey(findWindow("ConfirnWnd"), "WEXT_INFO_TEXT")) << "the question says the progress is saved";
    // OK tries again; it fails again, so the game stays and says what leaving costs.
    press("ConfirnWnd", "btn_ok");
    passes(20);
    EXPECT_FALSE(mGame->shouldQuit()) << "the game left with the changes unsaved, unasked";
    EXPECT_TRUE(shown("ConfirnWnd"));
    EXPECT_TRUE(showsTextOfKey(findWindow("ConfirnWnd"), "WEXT_STILL_UNSAVED_INFO_TEXT"));
    EXPECT_FALSE(shown("MessageWnd")) << "the question itself tells";

    // The player keeps playing; saving works again, and the next exit saves.
    press("ConfirnWnd", "btn_close");
    ASSERT_TRUE(waitUntil([&] { return !findWindow("ConfirnWnd")->mShown; }, 30.0));
    passes(10);
    KXP::clearFileFaults();
    press("MainMenu", "btn_exit");
    open("ConfirnWnd");
    EXPECT_TRUE(showsTextOfKey(findWindow("ConfirnWnd"), "WEXT_UNSAVED_INFO_TEXT"));
    press("ConfirnWnd", "btn_ok");
    EXPECT_TRUE(mGame->shouldQuit());
    EXPECT_FALSE(profiles->hasUnsavedChanges());
}

TEST_F(SaveFailureAtMainMenu, ASecondOkLeavesWithoutTheChangesAfterBeingTold) {
    ASSERT_TRUE(reachState("MainMenuState", 30));
    KXP::injectFileFault(KXP::FileCall::Write, ENOSPC, ".tmp");
    press("MainMenu", "btn_exit");
    open("ConfirnWnd");
    EXPECT_TRUE(showsTextOfKey(findWindow("ConfirnWnd"), "WEXT_INFO_TEXT")) << "nothing has failed yet";
    press("ConfirnWnd", "btn_ok");
    passes(20);
    ASSERT_FALSE(mGame->shouldQuit()) << "the disk was full and the game left without a word";
    EXPECT_TRUE(showsTextOfKey(findWindow("ConfirnWnd"), "WEXT_STILL_UNSAVED_INFO_TEXT"));
    press("ConfirnWnd", "btn_ok");
    EXPECT_TRUE(mGame->shouldQuit());
}


// How the player closes a notice: its OK, Return or Escape.
struct NoticeCloser {
    const char* name;
    SDL_Scancode key;  // SDL_SCANCODE_UNKNOWN: a click on OK
};
const NoticeCloser kNoticeClosers[] = {
    {"Ok", SDL_SCANCODE_UNKNOWN}, {"Return", SDL_SCANCODE_RETURN}, {"Escape", SDL_SCANCODE_ESCAPE}};

void PrintTo(const NoticeCloser& closer, std::ostream* out) { *out << closer.name; }
std::string closerName(const testing::TestParamInfo<NoticeCloser>& info) { return info.param.name; }

// A notice over another window: it is the one on top, it alone answers, and
// once it is closed the window under it goes on.
class NoticeOverWindow : public PlayedGame, public testing::WithParamInterface<NoticeCloser> {
protected:
    void TearDown() override {
        KXP::clearFileFaults();
        PlayedGame::TearDown();
    }
    KX::UIWidget* notice() const { return findWindow("MessageWnd"); }
    // The notice of the failed save is shown, fully in, on top of the windows.
    void expectNoticeOnTop() {
        KX::UIWidget* message = notice();
        ASSERT_NE(message, nullptr);
        ASSERT_TRUE(waitUntil([&] { return shown("MessageWnd"); }, 30.0)) << "nothing was said";
        passes(10);
        EXPECT_TRUE(showsTextOfKey(message, "SAVE_FAILED_INFO_TEXT")) << shownNow();
        EXPECT_EQ(KX::UIManager::checkInstance()->getTopVisibleWidget(), message)
            << "the notice is drawn over a window that takes the clicks: " << shownNow();
    }
    void key(SDL_Scancode code) {
        KXTest::pushKey(windowId(), code, true);
        passes(3);
        KXTest::pushKey(windowId(), code, false);
        passes(3);
    }
    // Closes the notice as the parameter says, and waits for it to go.
    void closeNotice() {
        if (GetParam().key == SDL_SCANCODE_UNKNOWN) {
            press("MessageWnd", "btn_ok");
        } else {
            key(GetParam().key);
        }
        ASSERT_TRUE(waitUntil([&] { return !notice()->mShown; }, 30.0))
            << GetParam().name << " did not close the notice: " << shownNow();
        passes(20);
    }
};

// A save that fails in a level: the player is told over the level, not only
// later on the map.
class NoticeInLevel : public NoticeOverWindow {
protected:
    const char* commandLine() const override { return "StartGameState"; }
    void SetUp() override {
        savePlayerAnn();
        PlayedGame::SetUp();
    }
};

// In play: the player closes the options, which saves them, while the save
// folder refuses writing. The board and the level's clock wait under the
// notice and go on once it is closed.
TEST_P(NoticeInLevel, ThePlayerIsToldOverTheLevelWhichGoesOnAfterIt) {
    ASSERT_TRUE(waitForState("GameState"));
    for (int i = 0; i < 300 && level()->getFlowState() != Flow::Playing; ++i) {
        pass();
    }
    ASSERT_EQ(level()->getFlowState(), Flow::Playing);
    M3::IngameInterface* windows = level()->mIngameInterface;
    ASSERT_TRUE(windows->isFieldEnabled());
    KXP::injectFileFault(KXP::FileCall::Open, EACCES, ".tmp");

    windows->showOptions();
    open("OptionsWnd");
    press("OptionsWnd", "btn_close");
    expectNoticeOnTop();
    if (HasFatalFailure()) {
        return;
    }
    EXPECT_FALSE(windows->isFieldEnabled()) << "the board takes swaps under the message";
    EXPECT_TRUE(M3::TolvaroProfileSystem::checkInstance()->hasUnsavedChanges());
    const float held = level()->mLevelStats->mPlayTime;
    passes(30);
    EXPECT_EQ(level()->mLevelStats->mPlayTime, held) << "the level's clock runs under the notice";

    closeNotice();
    if (HasFatalFailure()) {
        return;
    }
    EXPECT_TRUE(windows->isFieldEnabled()) << "the board stays held after the notice";
    const float resumed = level()->mLevelStats->mPlayTime;
    passes(30);
    EXPECT_GT(level()->mLevelStats->mPlayTime, resumed) << "the level's clock stays stopped after the notice";
    EXPECT_STREQ(M3::AppStateManager::checkInstance()->getCurrentState()->getName(), "GameState")
        << "a failed save is no reason to leave the level";
    EXPECT_FALSE(notice()->mShown) << "told once";
}

// A level won on a full disk: the win cannot be saved, and the notice comes
// over "Level complete".
TEST_P(NoticeInLevel, TheNoticeOverLevelCompleteAloneAnswersAndTheWonWindowGoesOnAfterIt) {
    ASSERT_TRUE(waitForState("GameState"));
    ASSERT_TRUE(waitUntil([&] { return level()->getFlowState() == Flow::Playing; }, 30.0));
    finishLessons();
    passes(10);
    // The first real move wins.
    for (M3::ILevelGoal* goal : level()->mGoals->getGoals()) {
        if (auto* score = dynamic_cast<M3::LevelGoalScoreNPoints*>(goal)) {
            score->mTarget = level()->mLevelStats->mTotalScore + 1;
        }
    }
    KXP::injectFileFault(KXP::FileCall::Write, ENOSPC, ".tmp");
    playMoves(20, [&] { return biggestMove(); }, [&] { return level()->getFlowState() != Flow::Playing; });
    ASSERT_TRUE(waitUntil([&] { return level()->getFlowState() == Flow::Finished; })) << shownNow();
    ASSERT_TRUE(level()->mLevelWon);
    KX::UIWidget* won = level()->mIngameInterface->mFinishLevel->mWidget;
    ASSERT_TRUE(waitUntil([&] { return shown("FinishLevelWnd"); }, 30.0)) << shownNow();
    expectNoticeOnTop();
    if (HasFatalFailure()) {
        return;
    }

    // A click where "Continue" lies under the notice does nothing.
    const KX::Vector2<float> continueAt = widgetCentre(won->findChild("btn_continue"));
    click(int(continueAt.x), int(continueAt.y));
    passes(30);
    M3::AppStateManager* states = M3::AppStateManager::checkInstance();
    EXPECT_EQ(states->getPendingState(), nullptr) << "a click went through the notice to Continue";
    EXPECT_STREQ(states->getCurrentState()->getName(), "GameState");
    EXPECT_TRUE(shown("MessageWnd")) << shownNow();

    closeNotice();
    if (HasFatalFailure()) {
        return;
    }
    EXPECT_TRUE(shown("FinishLevelWnd")) << "the won window went with the notice: " << shownNow();
    EXPECT_EQ(KX::UIManager::checkInstance()->getTopVisibleWidget(), won) << shownNow();
    press("FinishLevelWnd", "btn_continue");
    EXPECT_TRUE(reachState("MapState", 10)) << "Continue does not lead on after the notice";
}

INSTANTIATE_TEST_SUITE_P(Closers, NoticeInLevel, testing::ValuesIn(kNoticeClosers), closerName);


// A first start whose save folder refuses every file: the notice comes over
// the prompt for the first player's name.
class NoticeOverNamePrompt : public NoticeOverWindow {
protected:
    const char* commandLine() const override { return ""; }
    void SetUp() override {
        KXP::injectFileFault(KXP::FileCall::Open, EACCES, ".tmp");
        PlayedGame::SetUp();
    }
};

TEST_P(NoticeOverNamePrompt, TheNoticeAloneAnswersAndThePromptGoesOnAfterIt) {
    ASSERT_TRUE(reachState("MainMenuState", 30));
    ASSERT_TRUE(waitUntil([&] { return shown("FirstProfileNameEditWindow"); }, 30.0)) << shownNow();
    expectNoticeOnTop();
    if (HasFatalFailure()) {
        return;
    }
    // The prompt's OK lies under the notice's: one click is the notice's alone.
    closeNotice();
    if (HasFatalFailure()) {
        return;
    }
    EXPECT_FALSE(shown("MessageWnd")) << "the prompt answered the same click or key: " << shownNow();
    EXPECT_FALSE(showsTextOfKey(notice(), "WPEMPTY_INFO_TEXT")) << shownNow();
    ASSERT_TRUE(shown("FirstProfileNameEditWindow")) << shownNow();
    EXPECT_EQ(KX::UIManager::checkInstance()->getTopVisibleWidget(), findWindow("FirstProfileNameEditWindow"));

    // The prompt goes on. Return in the empty field asks for a name, and
    // the press that asked does not answer the question at once.
    key(SDL_SCANCODE_RETURN);
    ASSERT_TRUE(waitUntil([&] { return shown("MessageWnd"); }, 30.0)) << shownNow();
    passes(20);
    EXPECT_TRUE(shown("MessageWnd")) << shownNow();
    EXPECT_TRUE(showsTextOfKey(notice(), "WPEMPTY_INFO_TEXT")) << shownNow();
    closeNotice();
    if (HasFatalFailure()) {
        return;
    }
    // A typed name and Return make the player.
    type("ann");
    key(SDL_SCANCODE_RETURN);
    ASSERT_TRUE(waitUntil([&] { return !shown("FirstProfileNameEditWindow"); }, 30.0)) << shownNow();
    const M3::Profile* profile = M3::TolvaroProfileSystem::checkInstance()->getCurrentProfile();
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(profile->mName, L"ann");
}

INSTANTIATE_TEST_SUITE_P(Closers, NoticeOverNamePrompt, testing::ValuesIn(kNoticeClosers), closerName);

} // namespace
