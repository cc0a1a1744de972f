// What a player types and clicks, through the real game window at five
// frames a second: every key, character and click pressed between two frames
// arrives, in the order it was made.
#include "played_game_fixture.h"

#include "game/shell/profile.h"
#include "ui/ui_label.h"
#include "ui/ui_manager.h"
#include "ui/ui_pc_controller.h"
#include "ui/ui_text_edit.h"
#include "ui/ui_widget.h"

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
    void key(SDL_Scancode scancode, bool down) {
        SDL_Event event = {};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.windowID = windowId();
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.scancode = scancode;
        SDL_PushEvent(&event);
    }
    void text(char character) {
        SDL_Event event = {};
        event.type = SDL_TEXTINPUT;
        event.text.windowID = windowId();
        event.text.text[0] = character;
        SDL_PushEvent(&event);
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
    // Runs slow frames until the state is current, its loading screen gone
    // and its windows take input.
    bool reachState(const char* name) {
        M3::AppStateManager* states = M3::AppStateManager::checkInstance();
        int settled = 0;
        for (int i = 0; i < 300; ++i) {
            M3::IAppState* current = states->getCurrentState();
            const bool there = current && std::string(current->getName()) == name && current->isLoaded() &&
                               !states->isLoadingScreenMoving() && !states->getPendingState() &&
                               !KX::UIManager::checkInstance()->getPCController()->mLocked;
            // The loading screen hides after the state is current: input
            // waits for that.
            settled = there ? settled + 1 : 0;
            if (settled > 10) {
                return true;
            }
            // The logo gives way to a click.
            if (current && std::string(current->getName()) == "LogoState" && i % 10 == 9) {
                mouse(SDL_MOUSEBUTTONDOWN, 5, 5);
                mouse(SDL_MOUSEBUTTONUP, 5, 5);
            }
            if (KX::JobManager::checkInstance()->jobs().size() > 0 && !jobRunning()) {
                KX::JobManager::checkInstance()->stopAll();
            }
            slowFrame();
        }
        return false;
    }
    static KX::UIWidget* shownWindow(const char* name) {
        KX::UIWidget* window = KX::UIManager::checkInstance()->findWidget(name);
        return window && window->mShown ? window : nullptr;
    }
    static bool fullScreen(HWND window) {
        return (SDL_GetWindowFlags(KXP::sdlWindow(window)) & SDL_WINDOW_FULLSCREEN_DESKTOP) ==
               SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
};

TEST_F(PlayerInput, ANameTypedFasterThanTheFramesArrivesWholeAndTheWindowStaysAsItWas) {
    ASSERT_TRUE(reachState("MainMenuState"));
    KX::UIWidget* window = nullptr;
    for (int i = 0; i < 20 && !window; ++i) {
        slowFrame();
        window = shownWindow("FirstProfileNameEditWindow");
    }
    ASSERT_NE(window, nullptr) << "a new player is asked for a name";
    auto* field = dynamic_cast<KX::UITextEdit*>(window->findChild("textedit"));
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
    EXPECT_FALSE(fullScreen(gameWindow)) << "a new player keeps the window as it was";
    EXPECT_FALSE(mainWindowState().fullscreenFlag);
}

} // namespace
