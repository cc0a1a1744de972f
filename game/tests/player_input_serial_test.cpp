// What a player types and clicks, through the real game window at five
// frames a second: every key, character and click pressed between two frames
// arrives, in the order it was made.
#include "played_game_fixture.h"

#include "game/shell/game_message.h"
#include "game/shell/game_message_dispatcher.h"
#include "game/screens/tutorial.h"
#include "game/shell/profile.h"
#include "sdl_events.h"
#include "ui/ui_label.h"
#include "ui/ui_manager.h"
#include "ui/ui_pc_controller.h"
#include "ui/ui_text_edit.h"
#include "ui/ui_widget.h"

#include <algorithm>
#include <string>

namespace {

class PlayerInput : public PlayedGame {
protected:
    const char* commandLine() const override { return ""; }

    // One frame of a game running at five frames a second: every message
    // waiting is handled, then the frame runs.
    void slowFrame() {
        mClock.advance(0.2);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE) && msg.message != WM_QUIT) {
            runMainLoopPass();
        }
        runMainLoopPass();
    }
    void key(SDL_Scancode scancode, bool down) { KXTest::pushKey(windowId(), scancode, down); }
    void text(char character) {
        const char utf8[2] = {character, 0};
        KXTest::pushText(windowId(), utf8);
    }
    // A word typed faster than a frame: Shift for capitals, each key down,
    // its character, each key up, all before the game looks.
    void typeWord(const std::string& word) {
        for (char c : word) {
            const bool capital = c >= 'A' && c <= 'Z';
            const char lower = capital ? char(c - 'A' + 'a') : c;
            const SDL_Scancode scancode = SDL_Scancode(SDL_SCANCODE_A + (lower - 'a'));
            if (capital) {
                key(SDL_SCANCODE_LSHIFT, true);
            }
            key(scancode, true);
            text(c);
            key(scancode, false);
            if (capital) {
                key(SDL_SCANCODE_LSHIFT, false);
            }
        }
    }
    // Reaching a state runs slow frames too.
    void step() override { slowFrame(); }
    static KX::UIWidget* shownWindow(const char* name) {
        KX::UIWidget* window = KX::UIManager::checkInstance()->findWidget(name);
        return window && window->mShown ? window : nullptr;
    }
    static bool fullScreen(HWND window) {
        return (SDL_GetWindowFlags(KXP::sdlWindow(window)) & SDL_WINDOW_FULLSCREEN_DESKTOP) ==
               SDL_WINDOW_FULLSCREEN_DESKTOP;
    }

    // The field a new player is asked to type a name into.
    KX::UITextEdit* nameField() {
        KX::UIWidget* window = nullptr;
        for (int i = 0; i < 20 && !window; ++i) {
            slowFrame();
            window = shownWindow("FirstProfileNameEditWindow");
        }
        EXPECT_NE(window, nullptr) << "a new player is asked for a name";
        return window ? dynamic_cast<KX::UITextEdit*>(window->findChild("textedit")) : nullptr;
    }
};

TEST_F(PlayerInput, ANameTypedFasterThanTheFramesArrivesWhole) {
    ASSERT_TRUE(reachState("MainMenuState"));
    KX::UITextEdit* field = nameField();
    ASSERT_NE(field, nullptr);
    const HWND gameWindow = mGame->getWindow()->window;
    ASSERT_FALSE(fullScreen(gameWindow));

    typeWord("Tester");
    for (int i = 0; i < 20; ++i) {
        slowFrame();
    }
    ASSERT_NE(field->mCaption, nullptr);
    EXPECT_EQ(field->mCaption->mText, L"Tester");

    // Return takes the name: the player's profile is made and named so.
    key(SDL_SCANCODE_RETURN, true);
    key(SDL_SCANCODE_RETURN, false);
    for (int i = 0; i < 10; ++i) {
        slowFrame();
    }
    EXPECT_EQ(shownWindow("FirstProfileNameEditWindow"), nullptr);
    const M3::Profile* profile = M3::TolvaroProfileSystem::checkInstance()->getCurrentProfile();
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(profile->mName, L"Tester");
    // A new player starts from the default settings: full screen.
    EXPECT_TRUE(mainWindowState().fullscreenFlag);
    for (int i = 0; i < 50 && !fullScreen(gameWindow); ++i) {
        slowFrame();
    }
    EXPECT_TRUE(fullScreen(gameWindow));
}

// A key held down repeats its press and its text while it stays down; the
// name gets one character a press. The keypad's 0 types nothing, its 1 does.
TEST_F(PlayerInput, AHeldKeyTypesOneCharacterAndTheKeypadsNoughtNone) {
    ASSERT_TRUE(reachState("MainMenuState"));
    KX::UITextEdit* field = nameField();
    ASSERT_NE(field, nullptr);
    key(SDL_SCANCODE_T, true);
    text('t');
    slowFrame();
    for (int i = 0; i < 4; ++i) {
        SDL_Event repeat = {};
        repeat.type = SDL_KEYDOWN;
        repeat.key.windowID = windowId();
        repeat.key.state = SDL_PRESSED;
        repeat.key.repeat = 1;
        repeat.key.keysym.scancode = SDL_SCANCODE_T;
        SDL_PushEvent(&repeat);
        text('t');
        slowFrame();
    }
    key(SDL_SCANCODE_T, false);
    for (SDL_Scancode pad : {SDL_SCANCODE_KP_0, SDL_SCANCODE_KP_1}) {
        key(pad, true);
        text(pad == SDL_SCANCODE_KP_0 ? '0' : '1');
        key(pad, false);
        slowFrame();
    }
    for (int i = 0; i < 5; ++i) {
        slowFrame();
    }
    ASSERT_NE(field->mCaption, nullptr);
    EXPECT_EQ(field->mCaption->mText, L"t1");
}

class LostLevel : public PlayedGame {
protected:
    const char* commandLine() const override { return "StartGameState"; }
};

// A lesson narrows the pointer to its hole; the level's end lets go of it, so
// the window that ends the level answers the player.
TEST_F(LostLevel, TheFailedWindowAnswersWhileALessonHoldsThePointer) {
    KX::JobManager::checkInstance()->stopAll();
    for (int i = 0; i < 200 && level()->getFlowState() != Flow::Playing; ++i) {
        pass();
    }
    ASSERT_EQ(level()->getFlowState(), Flow::Playing);
    KX::UIPCController* controller = KX::UIManager::checkInstance()->getPCController();
    // The first level's swap lesson, given to this level, holds the pointer.
    M3::Tutorial* tutorial = M3::Tutorial::checkInstance();
    M3::Tutorial::Lesson* lesson = tutorial->findLesson(1102);
    ASSERT_NE(lesson, nullptr);
    lesson->mLevelName = level()->mField->getLevelName();
    tutorial->prepareLevelLessons(lesson->mLevelName);
    tutorial->startLessonById(1102);
    for (int i = 0; i < 200 && !controller->mUseInputRect; ++i) {
        pass();
    }
    ASSERT_TRUE(controller->mUseInputRect) << "the lesson holds the pointer";

    // The level's time runs out.
    M3::GameMessage failed;
    failed.mType = M3::GoalsFailed;
    M3::GameMessageDispatcher::checkInstance()->dispatch(failed);
    KX::UIWidget* window = nullptr;
    for (int i = 0; i < 400 && !window; ++i) {
        pass();
        KX::UIWidget* found = KX::UIManager::checkInstance()->findWidget("LevelFailedWnd");
        window = found && found->mShown ? found : nullptr;
    }
    ASSERT_NE(window, nullptr) << "\"Level failed\" is shown";
    passes(30);
    KX::UIWidget* toMap = window->findChild("btn_to_map");
    ASSERT_NE(toMap, nullptr);
    const KX::Vector2<float> corner = toMap->getAbsolutePosition();
    click(int(corner.x + toMap->getSize().x / 2.0f), int(corner.y + toMap->getSize().y / 2.0f));
    M3::AppStateManager* states = M3::AppStateManager::checkInstance();
    const M3::IAppState* next = states->getPendingState() ? states->getPendingState() : states->getCurrentState();
    ASSERT_NE(next, nullptr);
    EXPECT_STREQ(next->getName(), "MapState") << "the Map button took the click outside the lesson's hole";
}

} // namespace
