/*
 * Tests the game application from construction to shutdown: its start log, the state order a
 * command line picks, what init creates and release takes down, the cap on a long frame, the logos
 * leading to the main menu, the menu's buttons through the credits and intro to the map, the drawn
 * cursor, and the fatal stop on a damaged levels script. The fixture steps a frame by advancing
 * its hand-stepped clock, updating the TimerManager, then updating and rendering the game, so each
 * frame sees exactly the time given. States loading on a job are finished by stopping the job
 * manager between frames.
 */
#include "game_on_window_fixture.h"

#include "game/logo_state/logo_state.h"
#include "game/screens/authors_state.h"
#include "game/screens/how_to_play_wnd.h"
#include "game/screens/intro_state.h"
#include "game/screens/main_menu_state.h"
#include "game/screens/player_name_edit_wnd.h"
#include "game/widgets/widget_component_helpers.h"
#include "game/shell/app_input_event.h"
#include "game/shell/app_state_manager.h"
#include "game/app/essential_content.h"
#include "game/app/game_application.h"
#include "game/shell/game_message_dispatcher.h"
#include "game/shell/shop.h"
#include "game/shell/tolvaro_profile_system.h"

#include "config_manager.h"
#include "file_system.h"
#include "job_manager.h"
#include "log_system.h"
#include "render_system_dx8.h"
#include "scene/scene_node.h"
#include "scene/text_scene_node.h"
#include "sprite.h"
#include "sprite_manager.h"
#include "test_support.h"
#include "texture_dx8.h"
#include "timer_manager.h"
#include "function.h"
#include "ui/ui_button.h"
#include "ui/ui_manager.h"
#include "ui/ui_widget.h"
#include "ui/ui_widget_component.h"

#include "kx_d3d8.h"
#include "kx_platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// The log sink is attached before the game is constructed so the lines the constructor logs while
// starting the engine are captured; "Application started" must come after "Init TimerManager...".
// gRunMode is set to 0 beforehand so the check that it is 2 shows the constructor set it.
TEST(GameApplication, StartsTheEngineAndAnnouncesItself) {
    auto lines = std::make_shared<KXTest::CapturedLines>();
    KX::LogSystem::attachOnCreate(new KXTest::CaptureLogSink(lines));
    KX::gRunMode = 0;
    GameApplication* game = new GameApplication;
    EXPECT_EQ(GameApplication::instance(), game);
    EXPECT_GT(lines->indexOf("Application started"), lines->indexOf("Init TimerManager..."));
    EXPECT_EQ(L"Glintmoor", game->getTitle());
    EXPECT_EQ(KX::gRunMode, 2);
    // The engine is shut down before the delete; once deleted, instance() must be null again.
    game->shutdownEngine();
    delete game;
    EXPECT_EQ(GameApplication::instance(), nullptr);
}

// stateOrder returns a null-terminated array of names; the loop copies them until it reaches the
// null pointer.
std::vector<std::string> order(const std::string& commandLine) {
    std::vector<std::string> names;
    for (const char* const* name = GameApplication::stateOrder(commandLine); *name; ++name) {
        names.push_back(*name);
    }
    return names;
}

// Only the exact strings "StartGameState" and "StartMapState" change the order: the named state
// comes first and LogoState moves to the end, with the rest keeping their relative order.
TEST(GameApplication, TheWholeCommandLineChoosesTheStateOrder) {
    const std::vector<std::string> logoFirst = {"LogoState",    "MainMenuState", "MapState",
                                                "AuthorsState", "GameState",     "IntroState"};
    EXPECT_EQ(order("StartGameState"), (std::vector<std::string>{"GameState", "MainMenuState", "MapState",
                                                                  "AuthorsState", "IntroState", "LogoState"}));
    EXPECT_EQ(order("StartMapState"), (std::vector<std::string>{"MapState", "MainMenuState", "AuthorsState",
                                                                 "GameState", "IntroState", "LogoState"}));
    // An empty line, a different case, a trailing space or an extra argument all fall back to the
    // logo-first order, so the whole line must match, not a prefix.
    for (const char* other : {"", "startmapstate", "StartMapState ", "StartMapState -x", "STARTGAMESTATE"}) {
        SCOPED_TRACE(other);
        EXPECT_EQ(order(other), logoFirst);
    }
}

// The game over the built content with a hidden window, a device and a hand-stepped clock.
class GameApplicationTest : public GameTest::GameOnWindowTest {
protected:
    // The folder is only read when the base fixture made a game; otherwise it stays empty.
    void SetUp() override {
        GameOnWindowTest::SetUp();
        if (game) {
            KX::FileSystem::checkInstance()->getUserDataFolder(folder);
        }
    }

    // One engine frame of exactly dt seconds.
    void frame(double dt) {
        // The clock must advance before the TimerManager updates, because that update is what
        // reads the clock; the game then updates and renders with the new time.
        clock.advance(dt);
        KX::TimerManager::checkInstance()->update();
        game->update();
        game->render();
    }
    M3::IAppState* current() const { return M3::AppStateManager::checkInstance()->getCurrentState(); }
    // Waits for a state loading on a job.
    void finishLoading() { KX::JobManager::checkInstance()->stopAll(); }

    // File names are appended to it directly, as in folder + "profiles_list.dat".
    std::string folder;
};

TEST_F(GameApplicationTest, InitCreatesTheGameAndReleaseTakesItDown) {
    // Counted before init so that after release the count must return to the engine's own sprites.
    const size_t engineSprites = KX::SpriteManager<KX::Sprite>::checkInstance()->getSpriteCount();
    game->init();
    EXPECT_NE(M3::GameMessageDispatcher::instance(), nullptr);
    EXPECT_NE(M3::Shop::instance(), nullptr);
    ASSERT_NE(M3::TolvaroProfileSystem::instance(), nullptr);
    EXPECT_TRUE(std::filesystem::exists(folder + "profiles_list.dat")) << "the first start made its profile";
    EXPECT_EQ(game->getWindow()->hideSystemCursor, 1) << "the game draws its own cursor by default";
    // Layouts attach the game's widget components by these names.
    KX::UIManager* ui = KX::UIManager::checkInstance();
    // Each builder creates a component owned by the unique_ptr; only HideCallbackComponent reports
    // its own name, the other four report the base "UIWidgetComponent".
    for (const char* name :
         {"SpringButton", "AnimationWindow", "AnimationButton", "TwitchButton", "HideCallbackComponent"}) {
        KX::UIWidgetComponentBuilderInterface* builder = ui->findComponentBuilder(name);
        ASSERT_NE(builder, nullptr) << name;
        std::unique_ptr<KX::UIWidgetComponent> component(builder->create());
        const bool callback = std::string(name) == "HideCallbackComponent";
        EXPECT_STREQ(component->getName(), callback ? "HideCallbackComponent" : "UIWidgetComponent") << name;
    }
    M3::AppStateManager* states = M3::AppStateManager::instance();
    ASSERT_NE(states, nullptr);
    std::vector<std::string> names;
    for (M3::IAppState* state : states->getStates()) {
        names.push_back(state->getName());
    }
    // Without a command line the states are registered in the logo-first order.
    EXPECT_EQ(names, (std::vector<std::string>{"LogoState", "MainMenuState", "MapState", "AuthorsState", "GameState",
                                               "IntroState"}));
    // The logo loads on the main thread, at once; every other state on a job.
    EXPECT_STREQ(current()->getName(), "LogoState");
    EXPECT_TRUE(current()->isLoaded());
    EXPECT_FALSE(current()->mLoadInThread);
    // Index 0 is LogoState, which loads on the main thread, so the loop starts at 1.
    for (size_t i = 1; i < states->getStates().size(); ++i) {
        EXPECT_TRUE(states->getStates()[i]->mLoadInThread) << names[i];
    }

    // Release must clear all four singletons and the cursor sprite.
    game->release();
    EXPECT_EQ(M3::AppStateManager::instance(), nullptr);
    EXPECT_EQ(M3::GameMessageDispatcher::instance(), nullptr);
    EXPECT_EQ(M3::Shop::instance(), nullptr);
    EXPECT_EQ(M3::TolvaroProfileSystem::instance(), nullptr);
    EXPECT_EQ(game->getCursorSprite(), nullptr);
    EXPECT_EQ(KX::SpriteManager<KX::Sprite>::checkInstance()->getSpriteCount(), engineSprites)
        << "the states and the cursor hand their sprites back";
}

// The map becomes current at once but is loaded only after its job finishes; the logo, never
// activated, stays unloaded.
TEST_F(GameApplicationTest, StartMapStateActivatesTheMapFirstOnAJob) {
    game->setCommandLine("StartMapState");
    game->init();
    EXPECT_STREQ(current()->getName(), "MapState");
    finishLoading();
    EXPECT_TRUE(current()->isLoaded());
    EXPECT_FALSE(M3::AppStateManager::checkInstance()->findState("LogoState")->isLoaded());
}

// A 0.25 s frame adds 0.1 to timeShown, so a long frame is capped at 0.1 s; a 0.05 s frame then
// adds 0.05, giving 0.15, so shorter frames pass unchanged.
TEST_F(GameApplicationTest, ALongFrameReachesTheStatesAsATenthOfASecond) {
    game->init();
    auto* logo = static_cast<M3::LogoState*>(M3::AppStateManager::checkInstance()->getCurrentState());
    ASSERT_TRUE(logo->isLoaded());
    ASSERT_FALSE(logo->getLogos().empty());
    frame(0.25);
    EXPECT_FLOAT_EQ(logo->getLogos()[0].timeShown, 0.1f);
    frame(0.05);
    EXPECT_FLOAT_EQ(logo->getLogos()[0].timeShown, 0.15f);

    // The loading screen gets the same cap while a job runs.
    struct RecordingNode : AE::ISceneNode {
        float lastDt = -1.0f;
        // Records the dt it was last given, then lets the base node update as usual.
        void updateDerived(float dt) override {
            lastDt = dt;
            AE::ISceneNode::updateDerived(dt);
        }
    };
    auto* screen = new RecordingNode;
    screen->mVisible = true;
    M3::AppStateManager::checkInstance()->setLoadingScreen(screen);
    // The same clock and timer steps as frame(), but through updateLoading, so the 0.25 s must
    // arrive as 0.1 s here too.
    clock.advance(0.25);
    KX::TimerManager::checkInstance()->update();
    game->updateLoading();
    EXPECT_FLOAT_EQ(screen->lastDt, 0.1f);
}

TEST_F(GameApplicationTest, TheLogosShowInTurnThenTheMainMenu) {
    game->init();
    // The loading screen plays "hide" over the logo for its first second;
    // the first frame also makes the device textures.
    frame(0.01);
    // 0.01 + 11 × 0.1 = 1.11 s, past the loading screen's first second of "hide".
    for (int i = 0; i < 11; ++i) {
        frame(0.1);
    }
    IDirect3DSurface8* surface = nullptr;
    // GetSurfaceLevel hands back a referenced surface, released once its 1024x768 pixels are read.
    KX::RenderSystem::checkInstance()->getMainTexture()->getHandle()->GetSurfaceLevel(0, &surface);
    std::vector<uint32_t> pixels(1024 * 768);
    ASSERT_TRUE(KXP::readSurfacePixels(surface, 0, 0, 1024, 768, pixels.data()));
    surface->Release();
    // The studio logo fills the 4:3 screen: a purple gem in the middle of a
    // dark field, at full light a second in.
    auto* logo = static_cast<M3::LogoState*>(M3::AppStateManager::checkInstance()->getCurrentState());
    EXPECT_EQ(logo->getCurrent(), 0);
    int gem = 0;
    // Scans an 80x80 square around the screen's centre (512, 384) for pixels whose low byte
    // exceeds 120 and whose third byte exceeds 60; more than 1000 of its 6400 pixels must qualify.
    for (int y = 340; y < 420; ++y) {
        for (int x = 470; x < 550; ++x) {
            const uint32_t p = pixels[size_t(y * 1024 + x)];
            gem += (p & 0xFF) > 120 && ((p >> 16) & 0xFF) > 60 ? 1 : 0;
        }
    }
    EXPECT_GT(gem, 1000) << "the gem in the middle of the screen";
    // The pixel at (20, 20) must have its three low bytes sum to under 120.
    const uint32_t corner = pixels[size_t(20 * 1024 + 20)];
    EXPECT_LT((corner & 0xFF) + ((corner >> 8) & 0xFF) + ((corner >> 16) & 0xFF), 120u) << "a dark field";

    M3::AppStateManager* states = M3::AppStateManager::checkInstance();
    // Up to 80 frames of 0.1 s, 8 s in all, for the logo state to request the next state.
    for (int i = 0; i < 80 && !states->getPendingState(); ++i) {
        frame(0.1);
    }
    ASSERT_NE(states->getPendingState(), nullptr);
    EXPECT_STREQ(states->getPendingState()->getName(), "MainMenuState");
    EXPECT_EQ(logo->getCurrent(), 2) << "both logos shown in turn";
    // Behind the loading screen the switch comes after its 1.0 s.
    for (int i = 0; i < 12 && states->getCurrentState() == states->findState("LogoState"); ++i) {
        frame(0.1);
    }
    EXPECT_STREQ(current()->getName(), "MainMenuState");
    finishLoading();
    EXPECT_TRUE(current()->isLoaded());
    // The menu of a new installation: its window with the automatic
    // player's name, and the question for the first player's own name.
    auto* menu = dynamic_cast<M3::MainMenuState*>(current());
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(menu->mCurrentWidget, nullptr);
    EXPECT_TRUE(menu->mCurrentWidget->mShown);
    const KX::UIWidget* nameWindow = menu->mFirstProfileNameWnd->mWindow;
    ASSERT_NE(nameWindow, nullptr);
    EXPECT_TRUE(nameWindow->mShown);
    // One more frame before the player's name is read from its text node.
    frame(0.1);
    auto* name = dynamic_cast<AE::TextSceneNode*>(menu->mPlayerName);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->mText, L"Player");
}

// The screens' buttons as the built layouts bind them: each press runs the
// handlers the layout resolved by name while it loaded.
TEST_F(GameApplicationTest, TheMenuLeadsToTheCreditsAndBackAndThroughTheIntroToTheMap) {
    game->init();
    M3::AppStateManager* states = M3::AppStateManager::checkInstance();
    // Each try steps a frame and then finishes any job-loaded state; it succeeds only when the
    // named state is current, loaded, nothing is pending and the loading screen has stopped
    // moving, giving up after 200 frames.
    const auto reach = [&](const char* name) {
        for (int i = 0; i < 200; ++i) {
            M3::IAppState* state = states->getCurrentState();
            if (state && std::string(state->getName()) == name && state->isLoaded() && !states->getPendingState() &&
                !states->isLoadingScreenMoving()) {
                return true;
            }
            frame(0.1);
            finishLoading();
        }
        return false;
    };
    // Runs the button's bound handlers directly instead of sending input; an ASSERT inside this
    // lambda returns only from the lambda, so the test itself goes on after such a failure.
    const auto press = [](KX::UIWidget* root, const char* name) {
        auto* button = root ? dynamic_cast<KX::UIButton*>(root->findChild(name)) : nullptr;
        ASSERT_NE(button, nullptr) << name;
        ASSERT_FALSE(button->mClickedHandlers.empty()) << name << " is bound";
        for (KX::IFunction* handler : button->mClickedHandlers) {
            handler->call();
        }
    };
    // A missing child or a node that is not text gives a placeholder string, so the comparison
    // fails with a readable value instead of dereferencing null.
    const auto text = [](AE::ISceneNode* node) {
        auto* label = dynamic_cast<AE::TextSceneNode*>(node);
        return label ? label->mDisplayText : std::wstring(L"<no text node>");
    };

    ASSERT_TRUE(reach("MainMenuState"));
    auto* menu = static_cast<M3::MainMenuState*>(current());
    KX::UIWidget* question = menu->mFirstProfileNameWnd->mWindow;
    ASSERT_NE(question, nullptr);
    ASSERT_TRUE(question->mShown);
    // The first-profile name question must be closed before the menu's own buttons are pressed.
    press(question, "btn_close");
    frame(0.5);
    EXPECT_FALSE(question->mShown);

    // How to play: a book of eleven pages.
    press(menu->mCurrentWidget, "btn_how_to_play");
    M3::HowToPlayWnd* book = menu->mHowToPlay;
    AE::ISceneNode* bookScene = M3::sceneOfWidget(book->mWindow);
    ASSERT_NE(bookScene, nullptr);
    EXPECT_EQ(text(bookScene->findChild("page_counter")), L"1/11");
    // The next-page control is a child widget whose button is named "btn".
    press(book->mWindow->findChild("open_next_page_btn"), "btn");
    EXPECT_EQ(text(bookScene->findChild("page_counter")), L"2/11");
    EXPECT_TRUE(bookScene->findChild("page1")->mVisible);
    EXPECT_FALSE(bookScene->findChild("page0")->mVisible);
    EXPECT_EQ(text(bookScene->findChild("page1_title")), L"Goals");
    press(book->mWindow, "btn_close");
    frame(0.5);
    EXPECT_FALSE(book->mWindow->mShown);

    // The credits and back.
    press(menu->mCurrentWidget, "btn_authors");
    ASSERT_TRUE(reach("AuthorsState"));
    auto* credits = static_cast<M3::AuthorsState*>(current());
    ASSERT_NE(credits->mContent, nullptr);
    // The credits are 33 text children; the one at index 1 is the first role title.
    ASSERT_EQ(credits->mContent->getChildren().size(), 33u);
    EXPECT_EQ(text(credits->mContent->getChildren()[1]), L"Project manager");
    press(credits->mWindow, "btn_close");
    ASSERT_TRUE(reach("MainMenuState"));
    // Leaving the credits unloads their state.
    EXPECT_FALSE(credits->isLoaded());

    // Play: a player who never started sees the intro's three stages first.
    menu = static_cast<M3::MainMenuState*>(current());
    press(menu->mCurrentWidget, "btn_play");
    ASSERT_TRUE(reach("IntroState"));
    auto* intro = static_cast<M3::IntroState*>(current());
    ASSERT_NE(intro->mScene, nullptr);
    // A click is only a left-button release in the input event.
    M3::AppInputEvent click;
    click.mLeftReleased = 1;
    // Each click advances the stage by one and starts it playing; 15 frames of 0.1 s give each
    // stage 1.5 s. After the third stage nothing is pending, and only a fourth click leads to the
    // map.
    for (int stage = 1; stage <= 3; ++stage) {
        intro->onInput(click);
        EXPECT_EQ(intro->mStage, stage);
        EXPECT_TRUE(intro->mPlaying);
        for (int i = 0; i < 15; ++i) {
            frame(0.1);
        }
    }
    EXPECT_EQ(states->getPendingState(), nullptr);
    intro->onInput(click);
    ASSERT_TRUE(reach("MapState"));
}

TEST_F(GameApplicationTest, TheGameCursorFollowsTheMouseUnlessThePlayerChoseTheSystemCursor) {
    // No cursor description: the game draws no cursor of its own.
    game->drawCursor(1.0f);
    EXPECT_EQ(game->getCursorSprite(), nullptr);
    // The game is released so init can run again with a cursor description registered.
    game->release();

    KXTest::TempDir sprites;
    // The temporary cursor.lua is registered under "cursor_sprites", and init builds the cursor
    // sprite from it.
    sprites.write("cursor.lua", "cursor = { Image0 = \"cursor_png\" }\n");
    KX::FileSystem::checkInstance()->registerFullPath("default", "cursor_sprites", sprites.file("cursor.lua").string());
    game->init();
    KX::Sprite* cursor = game->getCursorSprite();
    ASSERT_NE(cursor, nullptr);
    // The argument becomes the sprite's scale in both axes.
    game->drawCursor(2.0f);
    EXPECT_EQ(cursor->getScale().x, 2.0f);
    EXPECT_EQ(cursor->getScale().y, 2.0f);

    // With the system cursor chosen, drawCursor(0.5) must leave the scale at 2, so it returns
    // before placing the sprite.
    M3::TolvaroProfileSystem::checkInstance()->mCurrentSettings.mSystemCursor = true;
    game->drawCursor(0.5f);
    EXPECT_EQ(cursor->getScale().x, 2.0f) << "not placed, not drawn";
}


// The levels' package script damaged four ways, over a copy of the shipped
// index: whatever the damage, starting the game ends with the fatal report
// (exit code 255 when it is cancelled) naming the script, instead of running
// with every level an empty board. The undamaged copy starts.
TEST(GameApplication, ADamagedLevelsScriptEndsTheStartNamingIt) {
    KXTest::LogCapture log;
    KXTest::TempDir content;
    KXTest::ContentFolderScope contentFolder(content.path().string() + "/");
    // Restored after all cases.
    const std::string savedPlatform = KX::currentPlatformName;
    const std::filesystem::path shipped = KXTest::sourceDir() / "content" / "media";
    std::vector<std::string> scripts = {"config.lua", "filelist.lua"};
    // The scripts copied for each case: config.lua, filelist.lua and every file in the shipped
    // packages folder.
    for (const auto& entry : std::filesystem::directory_iterator(shipped / "packages")) {
        scripts.push_back("packages/" + entry.path().filename().string());
    }
    const std::string damaged = "packages/levels.lua";
    // The damaged script must exist among the shipped files; otherwise every case would start as
    // the sound one does.
    ASSERT_NE(std::find(scripts.begin(), scripts.end(), damaged), scripts.end());
    const struct {
        const char* name;
        std::string (*damage)(const std::string& good);  // null: the file is gone
    } damages[] = {
        {"sound", [](const std::string& good) { return good; }},
        {"missing", nullptr},
        {"empty", [](const std::string&) { return std::string(); }},
        {"truncated", [](const std::string& good) { return good.substr(0, good.size() / 2); }},
        {"bad Lua", [](const std::string& good) { return good + "\nfilelist = {{ name = \"x\" "; }},
        {"garbage", [](const std::string&) { return std::string("\x01\x7fGLN\xff\xfe garbage {{ ]]", 20); }},
    };
    // Each case rebuilds the content folder from nothing, copying every script unchanged except
    // levels.lua, which gets the damage's output, or is not written at all when the damage is
    // null.
    for (const auto& damage : damages) {
        SCOPED_TRACE(damage.name);
        std::filesystem::remove_all(content.path());
        std::filesystem::create_directories(content.path() / "packages");
        for (const std::string& script : scripts) {
            const std::string good = KXTest::readFile(shipped / script);
            if (script != damaged) {
                content.write(script, good);
            } else if (damage.damage) {
                content.write(script, damage.damage(good));
            }
        }
        const bool sound = std::string(damage.name) == "sound";
        // Runs in a death-test child with GLINTMOOR_FATAL set to "cancel": the sound case must
        // reach exit(0), and every damaged case must exit with 255 after writing a "Description:"
        // line ending in /packages/levels.lua; the sound case's empty pattern matches any output.
        EXPECT_EXIT(
            {
                setenv("GLINTMOOR_FATAL", "cancel", 1);
                KX::currentPlatformName.clear();
                KX::FileSystem fs;
                KX::ConfigManager config(21);
                config.load();
                fs.loadFilesLocationInfo();
                M3::checkEssentialContent();
                exit(0);
            },
            testing::ExitedWithCode(sound ? 0 : 255), sound ? "" : "Description:\n  [^\n]*/packages/levels.lua");
    }
    // The platform name saved before the cases is put back.
    KX::currentPlatformName = savedPlatform;
}

} // namespace
