// A whole game in its own window, driven frame by frame on the test clock with
// pushed SDL mouse events, as the end-to-end tests play it. The game must be
// the active window to run its frames, so tests built on this run alone.
#pragma once

#include "game/core/camera.h"
#include "game/core/game_field.h"
#include "game/core/game_field_controller_swap.h"
#include "game/core/game_field_token.h"
#include "game/level/game_state.h"
#include "game/level/match3_game_extension.h"
#include "game/shell/app_state_manager.h"
#include "game/app/game_application.h"
#include "game/shell/tolvaro_profile_system.h"
#include "job_manager.h"
#include "kx_d3d8.h"
#include "kx_platform.h"
#include "render_system_dx8.h"
#include "system/win32/main_window.h"
#include "test_support.h"
#include "texture_dx8.h"
#include "image_fixtures.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <optional>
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
        M3::TolvaroProfileSystem::checkInstance()->mCurrentSettings.mFullscreen = false;
        M3::TolvaroProfileSystem::checkInstance()->applySettings();
        mGame->setInitialised(true);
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
        KX::JobManager::checkInstance()->stopAll();
        mGame->release();
        mGame->shutdownEngine();
        delete mGame;
        mainWindowState() = MainWindowState();
    }

    // One pass of the main loop, 1/30 s of the test clock later. While a
    // loading job runs the clock stands still: how many passes a job takes
    // depends on the machine, and the level's random seed is read from the
    // clock, so the board must not depend on it.
    void pass() {
        if (!jobRunning()) {
            mClock.advance(1.0 / 30.0);
        }
        runMainLoopPass();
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
    // Runs frames until the named state is current, loaded and the loading
    // screen has gone.
    // Passes made while a loading job runs are not counted: a pass that draws
    // the same loading screen again costs next to nothing, so only the job's
    // own time (bounded by a minute of wall time) decides how many it takes.
    bool waitForState(const char* name) {
        M3::AppStateManager* states = M3::AppStateManager::checkInstance();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (int i = 0; i < 600 && std::chrono::steady_clock::now() < deadline; i += jobRunning() ? 0 : 1) {
            M3::IAppState* current = states->getCurrentState();
            if (current && std::string(current->getName()) == name && current->isLoaded() &&
                !states->isLoadingScreenMoving() && !states->getPendingState()) {
                // The finished loading job leaves the main loop in its
                // loading pass until the job manager lets it go; then the
                // loading screen hides (1.0 s), and input waits for it.
                KX::JobManager::checkInstance()->stopAll();
                passes(90);
                return !states->isLoadingScreenMoving();
            }
            pass();
        }
        return false;
    }

    M3::GameState* game() const {
        return static_cast<M3::GameState*>(M3::AppStateManager::checkInstance()->findState("GameState"));
    }
    Flow* level() const { return game()->getGame(); }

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

    std::optional<Move> findMove(bool fromBottom = false) const {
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
        for (int row = 0; row < h; ++row) {
            const int y = fromBottom ? h - 1 - row : row;
            for (int x = 0; x < w; ++x) {
                for (const auto& [dx, dy] : {std::pair{1, 0}, std::pair{0, 1}}) {
                    if (groupAt(groups, x, y) < 0 || groupAt(groups, x + dx, y + dy) < 0) {
                        continue;
                    }
                    std::vector<int> swapped = groups;
                    std::swap(swapped[size_t(y * w + x)], swapped[size_t((y + dy) * w + x + dx)]);
                    if (makesLine(swapped, x, y) || makesLine(swapped, x + dx, y + dy)) {
                        return Move{x, y, x + dx, y + dy};
                    }
                }
            }
        }
        return std::nullopt;
    }

    // A click as the player makes it: over the cell, press, release.
    void clickCell(int x, int y) {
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

    // Plays the biggest open move, as a player clicks it, until the level
    // stops being played, maxMoves are made or the board has stayed without
    // a move for a while (a level that can run out of tokens); the number of
    // moves made.
    int playBiggestMoves(int maxMoves) {
        int moves = 0;
        int idle = 0;
        while (level()->getFlowState() == Flow::Playing && moves < maxMoves && idle < 10) {
            for (int i = 0; i < 300 && !settled(); ++i) {
                pass();
            }
            if (level()->getFlowState() != Flow::Playing) {
                break;
            }
            const std::optional<Move> move = biggestMove();
            if (!move) {
                passes(60);
                ++idle;
                continue;
            }
            idle = 0;
            clickCell(move->ax, move->ay);
            clickCell(move->bx, move->by);
            passes(30);
            ++moves;
        }
        return moves;
    }

    // The last drawn frame of the virtual screen, row by row (0xAARRGGBB).
    std::vector<uint32_t> frame() const {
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
    KXTest::UserDataScope mUserData;
    KXTest::TempDir mRuntime;
    GameApplication* mGame = nullptr;
};
