// A whole game in its own window, driven frame by frame on the test clock with
// pushed SDL mouse events, as the end-to-end tests play it. The game must be
// the active window to run its frames, so tests built on this run alone.
#pragma once

#include "game/core/camera.h"
#include "game/core/game_field.h"
#include "game/core/game_field_controller_swap.h"
#include "game/core/game_field_level_loader.h"
#include "game/core/game_field_token.h"
#include "game/core/level_goals_controller.h"
#include "game/core/level_info.h"
#include "game/level/game_state.h"
#include "game/level/in_game_ui.h"
#include "game/level/ingame_interface.h"
#include "game/level/level_failed_ui.h"
#include "game/level/match3_game_extension.h"
#include "game/screens/tutorial.h"
#include "game/shell/app_state_manager.h"
#include "game/app/game_application.h"
#include "game/shell/tolvaro_profile_system.h"
#include "job_manager.h"
#include "kx_d3d8.h"
#include "kx_platform.h"
#include "rect.h"
#include "render_system_dx8.h"
#include "system/win32/main_window.h"
#include "sdl_events.h"
#include "test_support.h"
#include "texture_dx8.h"
#include "ui/text_manager.h"
#include "ui/ui_manager.h"
#include "ui/ui_pc_controller.h"
#include "ui/ui_widget.h"
#include "image_fixtures.h"
#include "shown_texts.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class PlayedGame : public ::testing::Test {
protected:
    using Flow = M3::Match3GameExtension;

    struct Move {
        int ax, ay, bx, by;
    };

    // The whole command line the game starts with.
    virtual const char* commandLine() const = 0;
    // A new profile plays full screen, as the tour does; most tests play in
    // a window of the configured size, where window and virtual pixels agree.
    virtual bool startsFullScreen() const { return false; }

    void SetUp() override {
        if (!KXP::ensureVideo()) {
            GTEST_SKIP() << "no display";
        }
        mainWindowState() = MainWindowState();
        setenv("XDG_RUNTIME_DIR", mRuntime.path().c_str(), 1);
        mGame = new GameApplication;
        mGame->setCommandLine(commandLine());
        mainWindowState().application = mGame;
        mGame->setInitialised(false);
        createMainWindow();
        mGame->startDevice();
        mGame->init();
        keepWindowMode();
        mGame->setInitialised(true);
    }
    // The window mode the test runs in, over the current profile's settings.
    void keepWindowMode() {
        M3::TolvaroProfileSystem::checkInstance()->mCurrentSettings.mFullscreen = startsFullScreen();
        M3::TolvaroProfileSystem::checkInstance()->applySettings();
    }
    // A named player, kept in the test's window mode (a new player's settings
    // are the defaults: full screen).
    void createPlayer(const std::wstring& name) {
        M3::TolvaroProfileSystem::checkInstance()->createProfile(name, false);
        keepWindowMode();
    }
    void TearDown() override {
        if (!mGame) {
            return;
        }
        if (HWND window = mGame->getWindow()->window) {
            DestroyWindow(window);
        }
        for (int i = 0; i < 50 && runMainLoopPass(); ++i) {
        }
        // A game that ended itself no longer runs the loop, so the quit its
        // window posted on going would end the next game's first pass.
        MSG left;
        while (PeekMessageW(&left, nullptr, 0, 0, PM_REMOVE)) {
        }
        KX::JobManager::checkInstance()->stopAll();
        mGame->release();
        mGame->shutdownEngine();
        delete mGame;
        mainWindowState() = MainWindowState();
    }

    // One pass of the main loop, 1/30 s of the test clock later: a frame, or
    // the next window message. While a loading job runs the clock stands
    // still: how many passes a job takes depends on the machine, and the
    // level's random seed is read from the clock, so the board must not
    // depend on it.
    void pass(double seconds = 1.0 / 30.0) {
        const auto started = std::chrono::steady_clock::now();
        const bool clockMoves = !jobRunning();
        const bool message = countMessagePass(clockMoves ? seconds : 0.0);
        if (clockMoves) {
            mClock.advance(seconds);
        }
        runPass(message);
        afterPass();
        if (clockMoves && !message && fastestPace() > 0.0) {
            std::this_thread::sleep_until(started + std::chrono::duration<double>(seconds / fastestPace()));
        }
    }
    // Looks at the game as each pass leaves it.
    virtual void afterPass() {}
    // How many times faster than the wall clock the game's clock may run;
    // 0 for as fast as the machine goes. What plays on the wall clock (the
    // sound system frees a voice when its sound has played) falls behind a
    // game that runs far ahead of it.
    virtual double fastestPace() const { return 0.0; }
    // Drawing is most of a frame's time in a software renderer, and a test
    // looks at the screen only where it reads it: one frame in
    // framesPerDrawing() is drawn and presented, the others update the game
    // alone, and every read of the screen (frame(), shownPicture()) first
    // draws the frame it reads. A window message, a loading job, a switch of
    // the window's mode and the game's end take the main loop's whole pass.
    virtual int framesPerDrawing() const { return 16; }
    void runPass(bool message) {
        const MainWindowState& window = mainWindowState();
        if (message || jobRunning() || window.windowedApplied == window.fullscreenFlag || mGame->shouldQuit() ||
            ++mFrames % framesPerDrawing() == 0) {
            runMainLoopPass();
        } else {
            mGame->idle();
            mFramesWhenUpdatedAlone = KXP::frameStatistics().frames;
        }
    }
    // Draws the game as it stands when it has moved on since the device
    // last presented a frame.
    void drawIfUndrawn() const {
        if (mFramesWhenUpdatedAlone == KXP::frameStatistics().frames) {
            mGame->draw();
        }
    }
    // Whether the coming pass handles a window message rather than running
    // a frame. Such a pass is counted with the clock time it is given
    // (`clockStep`), which the waits leave out of their budget.
    bool countMessagePass(double clockStep) {
        MSG waiting;
        if (!PeekMessageW(&waiting, nullptr, 0, 0, PM_NOREMOVE)) {
            return false;
        }
        ++mMessagePasses;
        mMessageSeconds += clockStep;
        return true;
    }
    static bool jobRunning() {
        for (const KX::Job* job : KX::JobManager::checkInstance()->jobs()) {
            if (job->isRunning()) {
                return true;
            }
        }
        return false;
    }
    void passes(int count) {
        for (int i = 0; i < count; ++i) {
            pass();
        }
    }
    Uint32 windowId() const { return SDL_GetWindowID(KXP::sdlWindow(mGame->getWindow()->window)); }
    void mouse(Uint32 type, int x, int y) {
        SDL_Event event = {};
        event.type = type;
        if (type == SDL_MOUSEMOTION) {
            event.motion.windowID = windowId();
            event.motion.x = x;
            event.motion.y = y;
        } else {
            event.button.windowID = windowId();
            event.button.button = SDL_BUTTON_LEFT;
            event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            event.button.x = x;
            event.button.y = y;
        }
        SDL_PushEvent(&event);
    }

    // A pass handles one window message or runs one frame: a few passes
    // after each event let a frame see it.
    void click(int x, int y) {
        mouse(SDL_MOUSEMOTION, x, y);
        passes(3);
        mouse(SDL_MOUSEBUTTONDOWN, x, y);
        passes(3);
        mouse(SDL_MOUSEBUTTONUP, x, y);
        passes(3);
    }
    // Each letter, a to z, as a keyboard gives it: the key goes down, the
    // character is entered, the key comes up, two steps after each.
    void type(const std::string& letters) {
        auto twoSteps = [this] {
            step();
            step();
        };
        for (char c : letters) {
            const SDL_Scancode scancode = SDL_Scancode(SDL_SCANCODE_A + (c - 'a'));
            KXTest::pushKey(windowId(), scancode, true);
            twoSteps();
            KXTest::pushText(windowId(), std::string(1, c).c_str());
            twoSteps();
            KXTest::pushKey(windowId(), scancode, false);
            twoSteps();
        }
    }
    // Runs frames until the named state is current, loaded and the loading
    // screen has gone, for at most 20 s of the test clock (which stands
    // still while a loading job runs; see waitUntil).
    ::testing::AssertionResult waitForState(const char* name) {
        M3::AppStateManager* states = M3::AppStateManager::checkInstance();
        ::testing::AssertionResult reached = waitOn(
            [&] {
                M3::IAppState* current = states->getCurrentState();
                // The loading frame shows until the state's loading job has ended.
                return current && std::string(current->getName()) == name && current->isLoaded() &&
                       !jobRunning() && !states->isLoadingScreenMoving() && !states->getPendingState();
            },
            20.0, [this] { pass(); }, false);
        if (!reached) {
            return reached << " (waiting for " << name << ")";
        }
        // The finished loading job leaves the main loop in its loading pass
        // until the job manager lets it go; then the loading screen hides
        // (1.0 s), and input waits for it.
        KX::JobManager::checkInstance()->stopAll();
        passes(90);
        if (states->isLoadingScreenMoving()) {
            return ::testing::AssertionFailure() << "the loading screen of " << name << " still moves: " << shownNow();
        }
        return ::testing::AssertionSuccess();
    }

    // The step reachState and waitUntil run: one pass of the main loop, or a
    // slower frame where a test plays at a lower frame rate.
    virtual void step() { pass(); }

    // What a wait may take on the wall clock. A wait is measured on the test
    // clock, in the game's own time: a busy machine draws its frames slowly
    // but draws the same frames, so it never fails a wait that an idle one
    // passes. The test clock stands still while a loading job runs (the job's
    // time is the machine's), and a job that never ends would hold a wait
    // for ever: ten minutes of wall time, far more than a machine ten times
    // slower than ours takes to load anything, end it.
    static constexpr double kWallTimeLimit = 600.0;

    // Runs steps until done() holds, for at most `seconds` of the test clock:
    // what the player waits for is a shown window or a reached state, which
    // the game reaches in its own time. A loading job that has finished is
    // let go, as the main loop waits for that. When done() never holds, the
    // failure says what the player saw at the end.
    ::testing::AssertionResult waitUntil(const std::function<bool()>& done, double seconds = 60.0) {
        return waitOn(done, seconds, [this] { step(); }, true);
    }
    ::testing::AssertionResult waitOn(const std::function<bool()>& done, double seconds,
                                      const std::function<void()>& oneStep, bool releaseFinishedJobs) {
        const double start = mClock.elapsed();
        const auto wallStart = std::chrono::steady_clock::now();
        const long messagesBefore = mMessagePasses;
        const double messageSecondsBefore = mMessageSeconds;
        int steps = 0;
        while (!done()) {
            const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
            // A pass that handled a window message ran no frame: a burst of
            // window events, which a loaded desktop delivers late and all at
            // once, does not use up the game's time the wait allows.
            const double game = mClock.elapsed() - start - (mMessageSeconds - messageSecondsBefore);
            if (game >= seconds || wall >= kWallTimeLimit) {
                if (done()) {
                    break;
                }
                return ::testing::AssertionFailure()
                       << "not reached in " << steps << " steps (" << mMessagePasses - messagesBefore
                       << " of them window messages), " << game << " s of the game's time (of " << seconds
                       << ") and " << wall << " s of wall time; on screen: " << shownNow();
            }
            KX::JobManager* jobs = KX::JobManager::checkInstance();
            if (releaseFinishedJobs && !jobs->jobs().empty() && !jobRunning()) {
                jobs->stopAll();
            }
            oneStep();
            ++steps;
        }
        return ::testing::AssertionSuccess();
    }

    // What the player sees, in words: the state and its loading screen, the
    // shown windows and the texts in them, the running lesson.
    std::string shownNow() const {
        std::ostringstream out;
        M3::AppStateManager* states = M3::AppStateManager::checkInstance();
        const M3::IAppState* current = states->getCurrentState();
        out << "state " << (current ? current->getName() : "none");
        if (current && !current->isLoaded()) {
            out << " (loading)";
        }
        if (const M3::IAppState* pending = states->getPendingState()) {
            out << ", going to " << pending->getName();
        }
        if (states->isLoadingScreenMoving()) {
            out << ", the loading screen moving";
        }
        if (jobRunning()) {
            out << ", a loading job running";
        }
        KX::UIManager* ui = KX::UIManager::checkInstance();
        if (ui->getPCController() && ui->getPCController()->mLocked) {
            out << ", input locked";
        }
        if (M3::Tutorial::Lesson* lesson = M3::Tutorial::checkInstance()->getCurrentLesson()) {
            out << ", lesson " << lesson->mId << (lesson->mShown ? " shown" : "");
        }
        const std::vector<GameTest::ShownText> texts = GameTest::shownTexts(*ui);
        out << "; windows:";
        bool any = false;
        for (KX::UIWidget* w : ui->getShownWidgets()) {
            if (!w->mShown || !w->mVisible) {
                continue;
            }
            any = true;
            out << "\n  " << w->mName;
            if (w->mTransparency < 1.0f) {
                out << " (" << int(w->mTransparency * 100.0f) << "% opaque)";
            }
            for (const GameTest::ShownText& t : texts) {
                if (t.window == w->mName && !t.text.empty()) {
                    out << " \"" << GameTest::narrow(t.text) << "\"";
                }
            }
        }
        if (!any) {
            out << " none";
        }
        return out.str();
    }
    // The map open for a player who has seen its lessons: none holds the
    // pointer on the first level or dims the bars.
    void reachMapWithLessonsSeen() {
        ASSERT_TRUE(waitForState("MapState"));
        finishLessons();
        passes(10);
        ASSERT_FALSE(M3::Tutorial::checkInstance()->isLessonActive());
    }
    // Every lesson seen, the running one finished.
    static void finishLessons() {
        M3::Tutorial* tutorial = M3::Tutorial::checkInstance();
        for (M3::Tutorial::Lesson* lesson : tutorial->getLessons()) {
            lesson->mFinished = true;
        }
        if (M3::Tutorial::Lesson* running = tutorial->getCurrentLesson()) {
            running->finish();
        }
    }
    // Runs until the named state is current and loaded, its loading screen
    // gone, nothing pending, and the windows have taken input for
    // settleFrames steps in a row; the logo gives way to a click.
    ::testing::AssertionResult reachState(const char* name, int settleFrames = 10, double seconds = 90.0) {
        M3::AppStateManager* states = M3::AppStateManager::checkInstance();
        int settled = 0;
        int steps = 0;
        ::testing::AssertionResult reached = waitUntil(
            [&] {
                M3::IAppState* current = states->getCurrentState();
                const bool there = current && std::string(current->getName()) == name && current->isLoaded() &&
                                   !jobRunning() && !states->isLoadingScreenMoving() && !states->getPendingState() &&
                                   !KX::UIManager::checkInstance()->getPCController()->mLocked;
                settled = there ? settled + 1 : 0;
                if (current && std::string(current->getName()) == "LogoState" && ++steps % 10 == 0) {
                    mouse(SDL_MOUSEBUTTONDOWN, 5, 5);
                    mouse(SDL_MOUSEBUTTONUP, 5, 5);
                }
                return settled > settleFrames;
            },
            seconds);
        if (!reached) {
            reached << " (waiting for " << name << ")";
        }
        return reached;
    }

    // Whether the window shows the text of the key, as the player reads it.
    static bool showsTextOfKey(KX::UIWidget* window, const char* key) {
        std::vector<GameTest::ShownText> texts;
        GameTest::collectWindows(window, texts);
        const std::wstring& text = KX::TextManager::checkInstance()->getText(key);
        if (text == L"!ERROR!") {
            return false;  // the key is not in the texts
        }
        for (const GameTest::ShownText& t : texts) {
            if (t.text == text) {
                return true;
            }
        }
        return false;
    }

    // The named window: the one shown and visible on top first, since a
    // window can be loaded twice (by the map and by one of its windows), else
    // the first of that name under the root widgets.
    static KX::UIWidget* findWindow(const std::string& name) {
        KX::UIManager* ui = KX::UIManager::checkInstance();
        const std::vector<KX::UIWidget*>& shown = ui->getShownWidgets();
        for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
            if ((*it)->mShown && (*it)->mVisible && (*it)->mName == name) {
                return *it;
            }
        }
        for (KX::UIWidget* root : ui->getRootWidgets()) {
            if (KX::UIWidget* found = root->mName == name ? root : root->findChild(name)) {
                return found;
            }
        }
        return nullptr;
    }

    // The middle of a widget's click area on the virtual screen.
    static KX::Vector2<float> widgetCentre(const KX::UIWidget* w) {
        const KX::Vector2<float> corner = w->getAbsolutePosition();
        if (w->mCustomRectEnabled) {
            return KX::Vector2<float>(corner.x + (w->mCustomRect.left + w->mCustomRect.right) / 2.0f,
                                      corner.y + (w->mCustomRect.top + w->mCustomRect.bottom) / 2.0f);
        }
        return KX::Vector2<float>(corner.x + w->getSize().x / 2.0f, corner.y + w->getSize().y / 2.0f);
    }
    // A click in the middle of the named button of the named window.
    void press(const std::string& windowName, const char* button) {
        KX::UIWidget* w = findWindow(windowName);
        ASSERT_NE(w, nullptr) << windowName;
        KX::UIWidget* b = w->findChild(button);
        ASSERT_NE(b, nullptr) << windowName << "/" << button;
        ASSERT_TRUE(KX::UIManager::checkInstance()->isWidgetReachable(b)) << windowName << "/" << button;
        const KX::Vector2<float> c = widgetCentre(b);
        click(int(c.x), int(c.y));
    }
    // The named window shown and fully in.
    static bool shown(const std::string& name) {
        KX::UIWidget* w = findWindow(name);
        return w && w->mShown && w->mVisible && w->mTransparency >= 1.0f;
    }
    // Waits for the named window, then lets its opening animation run.
    void open(const std::string& name, int settlePasses = 10) {
        ASSERT_TRUE(waitUntil([&] { return shown(name); }, 30.0)) << name << " is not shown";
        passes(settlePasses);
    }

    // With the game state open ("StartGameState"), plays the named level in
    // place of the start-up one, until it is in play.
    void playInPlaceOfTheStartupLevel(const char* name) {
        KX::JobManager::checkInstance()->stopAll();
        passes(2);
        ASSERT_TRUE(game()->isLoaded());
        for (int frames = 0; level()->getLevelName().empty() && frames < 100; ++frames) {
            pass();
        }
        ASSERT_FALSE(level()->getLevelName().empty()) << "the game state opened no start-up level";
        ASSERT_EQ(level()->loadLevel(name), 0);
        for (int frames = 0; level()->getFlowState() != Flow::Playing && frames < 200; ++frames) {
            pass();
        }
        ASSERT_EQ(level()->getFlowState(), Flow::Playing);
    }

    M3::GameState* game() const {
        return static_cast<M3::GameState*>(M3::AppStateManager::checkInstance()->findState("GameState"));
    }
    Flow* level() const { return game()->getGame(); }
    // The level's panel and failed window, and the points its extra goal asks for.
    M3::InGameUI* panel() const { return level()->mIngameInterface->mPanel; }
    M3::LevelFailedUI* levelFailed() const { return level()->mIngameInterface->mLevelFailed; }
    int additionalGoalPoints() const { return level()->mLevelLoader->mLevelInfo.mAdditionalGoalPoints; }
    // A limit of moves put on the level being played, for a test that needs
    // it lost: past `moves` moves its goals fail. (The campaign's levels have
    // none: neither their start window nor their panel could show it.)
    void limitMoves(int moves) {
        M3::LevelGoalDef limit;
        limit.mName = "LevelGoalFinishInNMoves";
        M3::LevelGoalDef::ParamDef count;
        count.mName = "mMovesNum";
        count.mValue.setInt(moves);
        limit.mParams.push_back(count);
        ASSERT_NE(level()->mGoals->addGoal(limit), nullptr);
    }

    // Where a cell's centre is on the screen.
    KX::Vector2<float> cellCentreOnScreen(int x, int y) const {
        M3::GameField* field = level()->mField;
        const KX::Vector2<float> corner = field->cellToWorld(x, y);
        const KX::Vector2<float> centre(corner.x + field->mCellSize.x / 2.0f, corner.y + field->mCellSize.y / 2.0f);
        return field->getCamera()->mTransform.transformPoint(centre);
    }

    int groupAt(const std::vector<int>& groups, int x, int y) const {
        const M3::GameField* field = level()->mField;
        if (x < 0 || y < 0 || x >= field->getWidth() || y >= field->getHeight()) {
            return -1;
        }
        return groups[size_t(y * field->getWidth() + x)];
    }
    bool makesLine(const std::vector<int>& groups, int x, int y) const {
        const int g = groupAt(groups, x, y);
        if (g < 0) {
            return false;
        }
        auto run = [&](int dx, int dy) {
            int n = 1;
            for (int s = 1; groupAt(groups, x + dx * s, y + dy * s) == g; ++s) {
                ++n;
            }
            for (int s = 1; groupAt(groups, x - dx * s, y - dy * s) == g; ++s) {
                ++n;
            }
            return n;
        };
        return run(1, 0) >= 3 || run(0, 1) >= 3;
    }
    // A swap of two resting neighbours that makes a line, found the way a
    // player scans the board: row by row, right then down (or from the
    // bottom row up).
    // The open move that lines up the most tokens, as the board's own move
    // search finds it (the level checker's player takes the same).
    std::optional<Move> biggestMove() const {
        auto* swaps = static_cast<M3::GameFieldControllerSwap*>(level()->mSwapController);
        M3::AvailableMoveList moves;
        swaps->findAvailableMoves(level()->mField, moves, level()->mField->mGravityDirection);
        int best = -1;
        for (int i = 0; i < moves.mCount; ++i) {
            if (best < 0 || moves.mMoves[i].mGroup.mCount > moves.mMoves[best].mGroup.mCount) {
                best = i;
            }
        }
        if (best < 0) {
            return std::nullopt;
        }
        const M3::AvailableMove& move = moves.mMoves[best];
        return Move{move.mCell.x, move.mCell.y, move.mCell.x + move.mDirection.x, move.mCell.y + move.mDirection.y};
    }

    // The group of each cell's resting token, row by row; -1 where none rests.
    std::vector<int> restingGroups() const {
        const M3::GameField* field = level()->mField;
        const int w = field->getWidth();
        const int h = field->getHeight();
        std::vector<int> groups(size_t(w * h), -1);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                M3::GameFieldToken* token = field->getCell(x, y)->mToken;
                if (token && token->mState == M3::TokenResting) {
                    groups[size_t(y * w + x)] = M3::GameFieldToken::getGroup(token->mComponents, token->mComponentCount);
                }
            }
        }
        return groups;
    }
    // The first swap of two resting neighbours after which `wanted` holds at
    // one of the two cells (given the swapped groups), in that scan order.
    std::optional<Move> findMoveWhere(bool fromBottom,
                                      const std::function<bool(const std::vector<int>&, int, int)>& wanted) const {
        const M3::GameField* field = level()->mField;
        const int w = field->getWidth();
        const int h = field->getHeight();
        const std::vector<int> groups = restingGroups();
        for (int row = 0; row < h; ++row) {
            const int y = fromBottom ? h - 1 - row : row;
            for (int x = 0; x < w; ++x) {
                for (const auto& [dx, dy] : {std::pair{1, 0}, std::pair{0, 1}}) {
                    if (groupAt(groups, x, y) < 0 || groupAt(groups, x + dx, y + dy) < 0) {
                        continue;
                    }
                    std::vector<int> swapped = groups;
                    std::swap(swapped[size_t(y * w + x)], swapped[size_t((y + dy) * w + x + dx)]);
                    if (wanted(swapped, x, y) || wanted(swapped, x + dx, y + dy)) {
                        return Move{x, y, x + dx, y + dy};
                    }
                }
            }
        }
        return std::nullopt;
    }
    std::optional<Move> findMove(bool fromBottom = false) const {
        return findMoveWhere(fromBottom, [&](const std::vector<int>& g, int x, int y) { return makesLine(g, x, y); });
    }

    // A click as the player makes it: over the cell, press, release.
    virtual void clickCell(int x, int y) {
        const KX::Vector2<float> screen = cellCentreOnScreen(x, y);
        const int sx = static_cast<int>(screen.x);
        const int sy = static_cast<int>(screen.y);
        mouse(SDL_MOUSEMOTION, sx, sy);
        pass();
        mouse(SDL_MOUSEBUTTONDOWN, sx, sy);
        pass();
        mouse(SDL_MOUSEBUTTONUP, sx, sy);
        pass();
    }

    // Swaps the chosen moves with the mouse as a player makes them, each once
    // the board has come to rest, until the level is no longer played, done()
    // holds or `most` moves are made; the number of moves made. A board
    // without a move shuffles itself, which takes a while.
    int playMoves(int most, const std::function<std::optional<Move>()>& choose,
                  const std::function<bool()>& done = [] { return false; }, int settle = 30) {
        int moves = 0;
        for (int attempt = 0; moves < most && attempt < most * 4 && !done(); ++attempt) {
            waitUntil([&] { return level()->getFlowState() != Flow::Playing || settled(); }, 30.0);
            if (level()->getFlowState() != Flow::Playing) {
                break;
            }
            const std::optional<Move> move = choose();
            if (!move) {
                passes(60);
                continue;
            }
            clickCell(move->ax, move->ay);
            clickCell(move->bx, move->by);
            passes(settle);
            ++moves;
        }
        return moves;
    }
    // Plays the biggest open move each time, as a player who takes the most
    // tokens would.
    int playBiggestMoves(int most) {
        return playMoves(most, [&] { return biggestMove(); });
    }

    // Full screen as the player sees it. The window manager decides the
    // shown window's size; the picture is the configured screen fitted into
    // it with bars where the aspects differ (fit type 0 of config.lua), and
    // the test maps its points the same way rather than through the game's
    // own mapping, so that a game that draws one place and reads the pointer
    // at another fails.
    static bool desktopHasWindowManager() {
        FILE* out = popen("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null", "r");
        if (!out) {
            return false;
        }
        char line[256] = {};
        const bool found = fgets(line, sizeof(line), out) && std::string(line).find("window id") != std::string::npos;
        pclose(out);
        return found;
    }
    SDL_Window* shownWindow() const { return KXP::sdlWindow(mGame->getWindow()->window); }
    std::pair<int, int> shownWindowSize() const {
        int w = 0, h = 0;
        SDL_GetWindowSize(shownWindow(), &w, &h);
        return {w, h};
    }
    static std::pair<int, int> desktopSize() {
        SDL_DisplayMode mode = {};
        SDL_GetDesktopDisplayMode(0, &mode);
        return {mode.w, mode.h};
    }
    bool shownFullScreen() const {
        return (SDL_GetWindowFlags(shownWindow()) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    // The configured 1024x768 screen letterboxed into the shown window.
    struct ShownFit {
        float scale, x, y;
    };
    ShownFit shownFit() const {
        const auto [w, h] = shownWindowSize();
        const float scale = std::min(float(w) / 1024.0f, float(h) / 768.0f);
        return ShownFit{scale, (float(w) - 1024.0f * scale) / 2.0f, (float(h) - 768.0f * scale) / 2.0f};
    }
    std::pair<int, int> shownPoint(float virtualX, float virtualY) const {
        const ShownFit fit = shownFit();
        return {int(std::lround(fit.x + virtualX * fit.scale)), int(std::lround(fit.y + virtualY * fit.scale))};
    }
    // Whether two pixels' red, green and blue each differ by at most
    // `tolerance`.
    static bool pixelsNear(uint32_t a, uint32_t b, int tolerance) {
        for (int shift : {0, 8, 16}) {
            if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance) {
                return false;
            }
        }
        return true;
    }
    // What the window shows: the device's back buffer, which Present copies
    // into the window pixel for pixel when the two have one size.
    std::vector<uint32_t> shownPicture(int& width, int& height) const {
        drawIfUndrawn();
        std::vector<uint32_t> pixels;
        IDirect3DSurface8* surface = nullptr;
        KX::RenderSystem::checkInstance()->getDevice()->device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &surface);
        D3DSURFACE_DESC desc = {};
        if (surface && SUCCEEDED(surface->GetDesc(&desc))) {
            width = int(desc.Width);
            height = int(desc.Height);
            pixels.resize(size_t(width) * size_t(height));
            if (!KXP::readSurfacePixels(surface, 0, 0, width, height, pixels.data())) {
                pixels.clear();
            }
        }
        if (surface) {
            surface->Release();
        }
        return pixels;
    }
    // Why the shown picture is not the game's screen fitted into the window,
    // or empty: the window holds the picture at its own size, the fitted area
    // shows the virtual screen as the game drew it (a grid of points compared
    // with the virtual screen) and the bars beside it are black.
    std::string shownPictureFault() const {
        const auto [w, h] = shownWindowSize();
        int drawableW = 0, drawableH = 0;
        SDL_GL_GetDrawableSize(shownWindow(), &drawableW, &drawableH);
        int bw = 0, bh = 0;
        const std::vector<uint32_t> shown = shownPicture(bw, bh);
        const std::vector<uint32_t> drawn = frame();
        std::ostringstream fault;
        if (shown.empty() || drawn.empty()) {
            return "no picture to read";
        }
        if (bw != w || bh != h || drawableW != w || drawableH != h) {
            fault << "window " << w << "x" << h << ", drawable " << drawableW << "x" << drawableH << ", picture " << bw
                  << "x" << bh << "; ";
        }
        auto near = [](uint32_t a, uint32_t b) { return pixelsNear(a, b, 48); };
        auto at = [&](int x, int y) { return shown[size_t(std::clamp(y, 0, bh - 1)) * size_t(bw) + size_t(std::clamp(x, 0, bw - 1))]; };
        int mismatches = 0;
        int points = 0;
        for (int gy = 0; gy <= 8; ++gy) {
            for (int gx = 0; gx <= 8; ++gx) {
                const int vx = 8 + gx * (1024 - 16) / 8;
                const int vy = 8 + gy * (768 - 16) / 8;
                const auto [sx, sy] = shownPoint(float(vx) + 0.5f, float(vy) + 0.5f);
                ++points;
                if (!near(at(sx, sy), drawn[size_t(vy) * 1024 + size_t(vx)])) {
                    ++mismatches;
                }
            }
        }
        // The pointer and the odd animated pixel may differ; a shifted or
        // unscaled picture differs nearly everywhere.
        if (mismatches * 10 > points) {
            fault << mismatches << " of " << points << " points of the virtual screen are not shown where the fit puts them; ";
        }
        const ShownFit fit = shownFit();
        const int left = int(fit.x), top = int(fit.y);
        if (left >= 2 && (at(left / 2, h / 2) & 0xFFFFFF) != 0) {
            fault << "the bar on the left is not black; ";
        }
        if (top >= 2 && (at(w / 2, top / 2) & 0xFFFFFF) != 0) {
            fault << "the bar at the top is not black; ";
        }
        return fault.str();
    }

    // Runs until the window manager has put the window in the mode asked
    // for and the game draws at its new size. On a desktop without a window
    // manager full screen stays a window of the configured size.
    bool waitForMode(bool fullScreen) {
        const bool managed = desktopHasWindowManager();
        const bool done = waitUntil(
            [&] {
                const auto [w, h] = shownWindowSize();
                const AppWindow* record = mGame->getWindow();
                const D3DPRESENT_PARAMETERS& device = KX::RenderSystem::checkInstance()->getDevice()->presentParameters;
                if (mainWindowState().fullscreenFlag != fullScreen || record->clientWidth != w ||
                    record->clientHeight != h || int(device.BackBufferWidth) != w || int(device.BackBufferHeight) != h) {
                    return false;
                }
                if (!managed) {
                    return true;
                }
                if (fullScreen) {
                    return shownFullScreen() && std::make_pair(w, h) == desktopSize();
                }
                int top = 0;
                SDL_GetWindowBordersSize(shownWindow(), &top, nullptr, nullptr, nullptr);
                return !shownFullScreen() && w == 1024 && h == 768 && top > 0;
            },
            30.0);
        passes(10);
        return done;
    }
    void pushAltEnter() { KXTest::pushAltEnter(windowId()); }
    // The last drawn frame of the virtual screen, row by row (0xAARRGGBB).
    std::vector<uint32_t> frame() const {
        drawIfUndrawn();
        std::vector<uint32_t> pixels(1024 * 768);
        IDirect3DSurface8* surface = nullptr;
        KX::RenderSystem::checkInstance()->getMainTexture()->getHandle()->GetSurfaceLevel(0, &surface);
        if (!surface || !KXP::readSurfacePixels(surface, 0, 0, 1024, 768, pixels.data())) {
            pixels.clear();
        }
        if (surface) {
            surface->Release();
        }
        return pixels;
    }
    // The last drawn frame written to a PNG file, for a person to look at.
    void writeFrame(const std::string& path) const {
        const std::vector<uint32_t> pixels = frame();
        if (pixels.empty()) {
            return;
        }
        std::vector<uint8_t> rgb;
        rgb.reserve(pixels.size() * 3);
        for (uint32_t p : pixels) {
            rgb.push_back(uint8_t(p >> 16));
            rgb.push_back(uint8_t(p >> 8));
            rgb.push_back(uint8_t(p));
        }
        std::ofstream(path, std::ios::binary) << KXTest::encodePng(1024, 768, 3, rgb);
    }
    // Frames until the camera holds still: a camera that glides to its place
    // (a stack's edge, a path's creature, a room) has arrived.
    bool untilCameraRests() {
        const M3::Camera* camera = level()->mField->getCamera();
        KX::Vector2<float> last = camera->mCentre;
        for (int frames = 0; frames < 900; ++frames) {
            pass();
            if (camera->mCentre.x == last.x && camera->mCentre.y == last.y) {
                return true;
            }
            last = camera->mCentre;
        }
        return false;
    }
    // A cell on the virtual screen, corner to corner.
    KX::Rect cellOnScreen(int x, int y) const {
        const M3::GameField* field = level()->mField;
        const KX::Matrix3& m = field->getCamera()->mTransform;
        const KX::Vector2<float> a = m.transformPoint(field->cellToWorld(x, y));
        const KX::Vector2<float> b = m.transformPoint(field->cellToWorld(x + 1, y + 1));
        return KX::Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
    }
    // A point of a cell (offset from its corner) on the virtual screen.
    KX::Vector2<float> cellOnScreen(int x, int y, float dx, float dy) const {
        const M3::GameField* field = level()->mField;
        const KX::Vector2<float> corner = field->cellToWorld(x, y);
        return field->getCamera()->mTransform.transformPoint(KX::Vector2<float>(corner.x + dx, corner.y + dy));
    }
    bool settled() const {
        Flow::TokenCensus census;
        level()->countTokens(census);
        return census.tokens > 0 && census.canFall == 0 && census.byState[M3::TokenResting] == census.tokens;
    }

    KXTest::TestClockScope mClock;
    // Passes that handled a window message instead of running a frame, and
    // the test clock's time they took.
    long mMessagePasses = 0;
    double mMessageSeconds = 0.0;
    // Frames run, and the device's frame count when the game was last
    // updated without drawing (none yet: no count is that high).
    long mFrames = 0;
    uint64_t mFramesWhenUpdatedAlone = UINT64_MAX;
    KXTest::UserDataScope mUserData;
    KXTest::TempDir mRuntime;
    GameApplication* mGame = nullptr;
};
