/*
 * Tests the integrator that moves board tokens: column-staggered fall delays, acceleration,
 * arrival and falling on, the four gravity directions, wall-clock fall and shuffle holds, the
 * fixed-step landing spring, and a seeded refill that must settle to one layout. Each test builds
 * a Board from the test support with a FieldConfig, resizes its field and places tokens. It then
 * either steps only the integrator, which leaves the spring idle, or runs whole frames through
 * board.run. Results are read from each token's state, cell, target, position, velocity and spring
 * offset fields.
 */
#include "board_test_support.h"
#include "game/core/game_field_token_component.h"
#include "kx_crt_rand.h"
#include "scene/marker.h"
#include "scene/scene_node.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using BoardTest::Board;
using BoardTest::FieldConfig;
using KX::Vector2;
using M3::GameFieldToken;

// Builds a config that differs from the default only in gravity; the tests use 0 to 3 for the four
// directions and 7 for a value outside them.
FieldConfig gravity(int direction) {
    FieldConfig config;
    config.gravity = direction;
    return config;
}

// Steps only the integrator: the clusters stay hidden, so no spring runs and
// offsets keep what the integrator gave them.
void step(Board& board, int frames, float dt) {
    for (int i = 0; i < frames; ++i) {
        board.integrator().update(dt);
    }
}

TEST(GameFieldTokenIntegrator, AFallStartsAfterItsColumnDelayAndAccelerates) {
    Board board(gravity(0));
    board.field().resize(9, 3);
    GameFieldToken* token = board.place(7, 0);
    // Read before any step, so the fall speed comes from the board's setup alone; the same figure
    // is the velocity the token has once its delay runs out.
    EXPECT_NEAR(board.integrator().mFallSpeed, 1039.45f, 0.01f);
    EXPECT_TRUE(board.integrator().canFall(token));

    const float dt = 0.015f;
    // The first step only arms the fall: the token turns pending with its column delay and stays
    // in row 0.
    step(board, 1, dt);
    EXPECT_EQ(token->mState, M3::TokenFallPending);
    EXPECT_NEAR(token->mFallDelay, 0.02f, 1e-6f) << "column 7: (7 mod 5) x 0.01";
    EXPECT_EQ(token->mCell.y, 0);
    // Second step: 0.02 - 0.015 leaves 0.005 s of delay.
    step(board, 1, dt);
    EXPECT_EQ(token->mState, M3::TokenFallPending);
    EXPECT_NEAR(token->mFallDelay, 0.005f, 1e-6f);
    // Third step: 0.005 - 0.015 drops below zero, so in this very step the token takes row 1, the
    // two cells swap their links, and the target becomes cell (7, 1) in world space, 7 x 105 by 1
    // x 105.
    step(board, 1, dt);
    EXPECT_EQ(token->mState, M3::TokenMoving) << "the step in which the delay runs out";
    EXPECT_EQ(token->mCell.y, 1);
    EXPECT_EQ(board.field().getCell(7, 1)->mToken, token);
    EXPECT_EQ(board.field().getCell(7, 0)->mToken, nullptr);
    EXPECT_EQ(token->mTarget, Vector2<float>(735, 105));
    EXPECT_NEAR(token->mVelocity.y, 1039.45f, 0.01f);
    // The position has not moved in the step the fall begins; motion starts on the next step.
    EXPECT_EQ(token->mPosition, Vector2<float>(735, 0));
    // Velocity gains 593.97 x dt first and the position then advances by the new velocity times dt
    // from y = 0, so the new speed already counts in this step's move.
    step(board, 1, dt);
    EXPECT_NEAR(token->mVelocity.y, 1039.45f + 593.97f * dt, 0.01f);
    EXPECT_NEAR(token->mPosition.y, (1039.45f + 593.97f * dt) * dt, 0.01f);

    // Column 5 starts at once: (5 mod 5) x 0.01 = 0.
    GameFieldToken* other = board.place(5, 0);
    // Even with a zero delay the token spends one step as TokenFallPending before it moves.
    step(board, 1, dt);
    EXPECT_EQ(other->mState, M3::TokenFallPending);
    EXPECT_EQ(other->mFallDelay, 0.0f);
    step(board, 1, dt);
    EXPECT_EQ(other->mState, M3::TokenMoving);
}

TEST(GameFieldTokenIntegrator, ABoardRebuiltAtTheSameSizeStillMovesItsTokens) {
    // A level played again (or another of the same size) rebuilds the board;
    // its new clusters may well take the old ones' memory.
    Board board(gravity(0));
    // Three loads of the same 8x8 size on one Board. Each time the token starts at (315, -315) in
    // column 3 at 1000 px/s, and 30 steps of 1/30 s, one second, must bring it exactly onto the
    // bottom row's position y = 735 and at rest.
    for (int load = 0; load < 3; ++load) {
        SCOPED_TRACE(load);
        board.field().resize(8, 8);
        GameFieldToken* token = board.place(3, 7);
        token->mState = M3::TokenMoving;
        token->mPosition = Vector2<float>(315, -315);
        token->mVelocity = Vector2<float>(0, 1000);
        step(board, 30, 1.0f / 30.0f);
        EXPECT_EQ(token->mPosition, Vector2<float>(315, 735));
        EXPECT_EQ(token->mState, M3::TokenResting);
    }
}

TEST(GameFieldTokenIntegrator, ArrivalIsSeenNextFrameAndAFallGoesOnWithItsSpeed) {
    const float dt = 1.0f / 15.0f;
    // 2 x 105 x 105 = 22050, whose root is about 148.49; four times that is about 593.97, the
    // acceleration seen in the first test.
    float accel = 4.0f * std::sqrt(2.0f * 105.0f * 105.0f);
    // A direction beyond the four falls down and is stepped like down: a
    // token falling on into the next cell is not moved twice in one frame.
    for (int direction : {0, 7}) {
        SCOPED_TRACE(direction);
        Board board(gravity(direction));
        board.field().resize(3, 4);
        // Placed in row 1 but drawn at y = 95, 10 px short of its target y = 105; 1000 px/s for
        // 1/15 s would carry it about 67 px, so the step must clamp at the target.
        GameFieldToken* token = board.place(0, 1);
        token->mPosition = Vector2<float>(0, 95);
        token->mState = M3::TokenMoving;
        token->mVelocity = Vector2<float>(0, 1000);
        step(board, 1, dt);
        EXPECT_EQ(token->mPosition, Vector2<float>(0, 105)) << "never past the target";
        EXPECT_EQ(token->mState, M3::TokenMoving);
        // Arrival is noticed only on the next step; with row 2 empty the token falls on at once,
        // with no column delay and one step's acceleration added to its speed, while its position
        // stays at the old target for this frame.
        step(board, 1, dt);
        EXPECT_EQ(token->mState, M3::TokenMoving) << "arrived and fell on without a delay";
        EXPECT_EQ(token->mCell.y, 2);
        EXPECT_NEAR(token->mVelocity.y, 1000.0f + accel * dt, 0.01f) << "keeps its speed";
        EXPECT_EQ(token->mPosition, Vector2<float>(0, 105)) << "not moved on in the frame it fell on";
        EXPECT_EQ(token->mOffsetVelocity, Vector2<float>(0, 0));
    }

    // A fresh board for the swap states, apart from the gravity loop.
    Board board(gravity(0));
    board.field().resize(3, 4);

    // Swaps arrive in their own states and never fall.
    GameFieldToken* swapped = board.place(2, 0);
    swapped->mState = M3::TokenSwapping;
    // One step turns a swap into its arrived state; three more show the token does not drop into
    // the empty rows below.
    step(board, 1, dt);
    EXPECT_EQ(swapped->mState, M3::TokenSwapArrived);
    step(board, 3, dt);
    EXPECT_EQ(swapped->mCell.y, 0);
    swapped->mState = M3::TokenSwappingBack;
    step(board, 1, dt);
    EXPECT_EQ(swapped->mState, M3::TokenSwapBackArrived);
}

TEST(GameFieldTokenIntegrator, TokensFallInEachGravityDirectionOverHolesAndReservedCells) {
    struct Case {
        int gravity;
        int fromX, fromY;
        int holeX, holeY;
        int reservedX, reservedY;
        int toX, toY;
        Vector2<float> impulse;
    };
    // Each case puts a hole and a reserved cell in the token's path; the token must pass both and
    // stop at the last cell in the gravity direction. Gravity 2, for example, starts at x = 0 and
    // ends at x = 3, so it moves toward +x and its landing impulse is -512 in x.
    const Case cases[] = {
        {0, 1, 0, 1, 1, 1, 2, 1, 3, {0, -512}},
        {1, 1, 3, 1, 2, 1, 1, 1, 0, {0, 512}},
        {2, 0, 1, 1, 1, 2, 1, 3, 1, {-512, 0}},
        {3, 3, 1, 2, 1, 1, 1, 0, 1, {512, 0}},
        {7, 1, 0, 1, 1, 1, 2, 1, 3, {0, -512}}, // any other direction falls down
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gravity);
        Board board(gravity(c.gravity));
        M3::GameField& field = board.field();
        field.resize(4, 4);
        field.getCell(c.holeX, c.holeY)->mType = M3::CellHole;
        field.getCell(c.reservedX, c.reservedY)->mReserved = 1;
        GameFieldToken* token = board.place(c.fromX, c.fromY);
        // Step until the token lands; note the landing impulse.
        Vector2<float> impulse;
        // Ends on the first frame the landing gives a nonzero offset velocity, or after 120 frames
        // (two seconds at 1/60) if it never lands; step never runs the spring, so that velocity is
        // exactly the impulse the integrator set.
        for (int frame = 0; frame < 120 && token->mOffsetVelocity == Vector2<float>(); ++frame) {
            step(board, 1, 1.0f / 60.0f);
        }
        impulse = token->mOffsetVelocity;
        EXPECT_EQ(token->mCell.x, c.toX);
        EXPECT_EQ(token->mCell.y, c.toY);
        EXPECT_EQ(token->mState, M3::TokenResting);
        EXPECT_EQ(token->mVelocity, Vector2<float>());
        EXPECT_EQ(token->mPosition, field.cellToWorld(c.toX, c.toY));
        EXPECT_EQ(impulse, c.impulse) << "against gravity";
        // Resting against the far edge, the token must no longer be able to fall.
        EXPECT_FALSE(board.integrator().canFall(token));
        EXPECT_EQ(field.getCell(c.fromX, c.fromY)->mToken, nullptr);
    }
}

TEST(GameFieldTokenIntegrator, HoldsStopFallsOnWallTime) {
    // Holds run on the clock this scope controls, not on the dt given to update, so the 30 steps
    // of 1/60 s below, half a second of stepped time, cannot end the 1 s hold by themselves.
    KXTest::TestClockScope clock;
    Board board(gravity(0));
    board.field().resize(3, 4);
    GameFieldToken* resting = board.place(0, 0);
    GameFieldToken* falling = board.place(2, 1);
    falling->mState = M3::TokenMoving;
    falling->mPosition = Vector2<float>(210, 50);
    falling->mVelocity = Vector2<float>(0, 300);

    board.integrator().startFallHold(1.0f);
    step(board, 30, 1.0f / 60.0f);
    EXPECT_EQ(resting->mState, M3::TokenResting) << "resting tokens wait";
    EXPECT_EQ(resting->mCell.y, 0);
    EXPECT_GT(falling->mCell.y, 1) << "tokens already falling go on";
    // 1.01 s on the clock passes the hold's second; the next step clears mFallHold and lets the
    // resting token at (0, 0) start its pending fall.
    clock.advance(1.01);
    step(board, 1, 1.0f / 60.0f);
    EXPECT_EQ(board.integrator().mFallHold, 0);
    EXPECT_EQ(resting->mState, M3::TokenFallPending);

    // A shuffle hold: tokens glide to their targets but never arrive.
    Board shuffled(gravity(0));
    shuffled.field().resize(3, 3);
    GameFieldToken* gliding = shuffled.place(1, 1);
    GameFieldToken* above = shuffled.place(0, 0);
    // Drawn one row above its cell (1, 1), so it has a row to glide.
    gliding->mPosition = Vector2<float>(105, 0);
    gliding->mState = M3::TokenMoving;
    shuffled.integrator().startShuffleHold(0.5f);
    // A second of steps carries the token onto its target, but the hold keeps it Moving; the cell
    // under (0, 0) is free, yet that token stays put.
    step(shuffled, 60, 1.0f / 60.0f);
    EXPECT_EQ(gliding->mPosition, Vector2<float>(105, 105));
    EXPECT_EQ(gliding->mState, M3::TokenMoving);
    EXPECT_EQ(above->mState, M3::TokenResting) << "nothing starts to fall";
    EXPECT_EQ(above->mCell.y, 0);
    // 0.6 s passes the 0.5 s hold; on the next step the token arrives and, with row 2 free, falls
    // on into it.
    clock.advance(0.6);
    step(shuffled, 1, 1.0f / 60.0f);
    EXPECT_EQ(shuffled.integrator().mShuffleHold, 0);
    EXPECT_EQ(gliding->mState, M3::TokenMoving) << "it could fall on";
    EXPECT_EQ(gliding->mCell.y, 2);
}

TEST(GameFieldTokenIntegrator, SpringRunsInFixedStepsFromAtMostAFifthOfAFrame) {
    Board board(gravity(0));
    board.field().resize(3, 3);
    // This first run makes the clusters visible, so every later run also steps the spring.
    board.run(1, 0.0f); // the camera shows the board from now on
    int64_t before = board.integrator().getSpringSteps();
    // A 0.2 s frame is clamped to 1/15 s, as mLastDt shows; of that, 0.05 s reaches the spring,
    // which allows two or three steps.
    board.run(1, 0.2f);
    EXPECT_EQ(board.mGame.mLastDt, 1.0f / 15.0f);
    int64_t longFrame = board.integrator().getSpringSteps() - before;
    EXPECT_GE(longFrame, 2);
    EXPECT_LE(longFrame, 3) << "0.05 s of a long frame";
    before = board.integrator().getSpringSteps();
    // 100 frames of 0.01 s are one second; about 60 spring steps in it means one spring step per
    // 1/60 s of frame time.
    board.run(100, 0.01f);
    EXPECT_NEAR(static_cast<double>(board.integrator().getSpringSteps() - before), 60.0, 1.0);

    // A landed token bounces against gravity and comes back to rest.
    GameFieldToken* token = board.place(1, 2);
    // Gives the token the -512 impulse a landing under gravity 0 produces; after three frames the
    // offset must be clearly upward, and after 120 more it must be back near zero and nearly
    // still.
    token->mOffsetVelocity = Vector2<float>(0, -512);
    board.run(3, 1.0f / 60.0f);
    EXPECT_LT(token->mOffset.y, -1.0f);
    board.run(120, 1.0f / 60.0f);
    EXPECT_NEAR(token->mOffset.y, 0.0f, 0.05f);
    EXPECT_NEAR(token->mOffsetVelocity.y, 0.0f, 0.5f);
}

// Scene loader for fillBoard: a root named after the request with an empty "init" marker.
AE::ISceneNode* tokenScene(const std::string& name) {
    AE::ISceneNode* root = new AE::ISceneNode();
    root->mName = name;
    AE::Marker* init = new AE::Marker("init");
    root->addMarker(init);
    return root;
}

// Fills an empty 9x9 board the way a refill does: tokens of random colours
// enter above every free top cell, fall and settle. Returns the colours.
std::string fillBoard(unsigned seed, bool withScenes) {
    // The loader is installed only around the Board's construction and cleared right after, so
    // later boards start with none.
    M3::setBoardSceneLoader(withScenes ? &tokenScene : nullptr);
    FieldConfig config;
    config.centreX = 472.5f;
    config.centreY = 472.5f;
    config.scale = 0.75f;
    Board board(config);
    M3::setBoardSceneLoader(nullptr);
    M3::GameField& field = board.field();
    field.resize(9, 9);
    // The refill is done by hand here; the spawner would reseed the generator.
    board.spawner().mRefillEnabled = 0;
    // Motion only: no lines are destroyed.
    board.mGame.mCurrentController = nullptr;
    // Seeding here makes the colour sequence, and so the layout, depend on the seed alone, as long
    // as nothing else draws from or reseeds the generator.
    KX::crtSrand(seed);
    int created = 0;
    // Up to 2000 frames: each frame puts a random-colour token into every empty top cell, drawn
    // one row above the board (y = -1) and already moving; the loop stops once all 81 exist and
    // the board has settled.
    for (int frame = 0; frame < 2000 && !(created == 81 && board.settled()); ++frame) {
        for (int x = 0; x < 9 && created < 81; ++x) {
            M3::GameFieldCell* top = field.getCell(x, 0);
            if (top->mToken) {
                continue;
            }
            GameFieldToken* token = board.tokens().createToken(board.tokens().findPrototype(
                BoardTest::colours()[static_cast<size_t>(KX::crtRand() % 7)].c_str()));
            field.placeToken(top, token, false);
            token->mPosition = field.cellToWorld(x, -1);
            token->mState = M3::TokenMoving;
            ++created;
        }
        board.run(1, 1.0f / 60.0f);
    }
    // 120 more frames, two seconds at 1/60, let the landing springs die down before offsets are
    // checked.
    board.run(120, 1.0f / 60.0f);
    std::string layout;
    for (int y = 0; y < 9; ++y) {
        for (int x = 0; x < 9; ++x) {
            GameFieldToken* token = field.getCell(x, y)->mToken;
            // A cell that is empty, not resting, off its cell position, still bouncing beyond
            // 0.05, or, with scenes on, lacking its scenes ends the scan with an "unsettled at
            // x,y" string, shorter than 81 characters, so the caller's size check fails.
            if (!token || token->mState != M3::TokenResting || token->mPosition != field.cellToWorld(x, y) ||
                std::fabs(token->mOffset.y) > 0.05f || (withScenes && !GameFieldToken::hasAllScenes(token)) ||
                (withScenes && !token->mComponents[0]->mResource->mScene)) {
                return "unsettled at " + std::to_string(x) + "," + std::to_string(y);
            }
            // One digit per cell, row by row: '0' plus the group of the token's first component
            // only.
            layout += static_cast<char>('0' + M3::GameFieldToken::getGroup(token->mComponents, 1));
        }
    }
    // A filled 9x9 board is expected to show nine clusters.
    EXPECT_EQ(field.getVisibleClusterCount(), 9);
    return layout;
}

TEST(GameFieldTokenIntegrator, ASeededRefillSettlesTheSameWayEveryTime) {
    // Seed 1234 sets the reference; the same seed must give the same string again and with scenes
    // loaded, and seed 99 must give a different one.
    std::string first = fillBoard(1234, false);
    ASSERT_EQ(first.size(), 81u) << first;
    EXPECT_EQ(fillBoard(1234, false), first);
    EXPECT_EQ(fillBoard(1234, true), first) << "scenes change nothing of the motion";
    EXPECT_NE(fillBoard(99, false), first);
}

} // namespace
