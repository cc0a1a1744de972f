// The bottle level: a destroyed bottle sends sparks to plain tokens of the
// board, which take the bottle's colour when the sparks land.
#include "colour_index_content.h"

#include "game/core/camera.h"
#include "game/core/game_field.h"
#include "game/core/game_field_token_component.h"
#include "game/core/game_field_token_component_def.h"
#include "game/core/game_field_token_manager.h"
#include "game/core/plain_tokens.h"
#include "game/level/bottle_flight.h"
#include "game/level/bottle_flight_template.h"
#include "game/level/bottle_level_mode.h"
#include "object_factory.h"
#include "particles/particle_system.h"
#include "kx_crt_rand.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

namespace {

using ColourTest::PlacedToken;

constexpr int kRed = 4;

std::string unreachable() { return LevelTest::goalXml("LevelGoalScoreNPoints", "mTargetPoints", 1000000); }

std::string countConfig(int count) { return ColourTest::valueConfig({{"ColoredTokensCount", std::to_string(count)}}); }

const char* nameOf(const M3::GameFieldToken* token, int layer = 0) {
    return token->mComponents[layer]->mDef->mName.c_str();
}

int groupOf(const M3::GameFieldToken* token) {
    return M3::GameFieldToken::getGroup(token->mComponents, token->mComponentCount);
}

// The first excluded colour the seed gives, the generator seeded again.
int excludedAfterSeed(unsigned seed) {
    KX::crtSrand(seed);
    const int excluded = KX::crtRand() % 7 + 1;
    KX::crtSrand(seed);
    return excluded;
}

// The fixture's prototypes give the red bottle group kRed, the blue bottle group 1 and ice -1. The
// combination list allows "token_bottle_red#ice", which places a two-layer token.
class BottleLevel : public ::testing::Test {
protected:
    BottleLevel()
        : mLevel(BoardTest::FieldConfig(), [](BoardTest::Content& content) {
              content.add("token_prototypes_xml",
                          ColourTest::prototypes({{"token_bottle_red", kRed, true, ""},
                                                  {"token_bottle_blue", 1, true, ""},
                                                  {"ice", -1, false, ""}},
                                                 {{"token_bottle_red"}, {"token_bottle_blue"},
                                                  {"token_bottle_red", "ice"}}));
          }) {}

    // This is valid only after load() has built a game, because it dereferences the pointer with
    // no check.
    M3::BottleLevelMode& mode() { return *mLevel.mGame->mBottleMode; }
    M3::GameField& field() { return *mLevel.mGame->mField; }
    M3::GameFieldToken* at(int x, int y) { return field().getCell(x, y)->mToken; }
    M3::GameFieldToken* resolve(M3::TokenHandle handle) {
        return mLevel.mGame->mTokenManager->getPool().resolve(handle);
    }

    // The stored config is read on the next load(), so it must be set before the level it should
    // affect is loaded.
    void setConfig(const std::string& xml) { mLevel.mContent.add(M3::BottleLevelMode::kConfigName, xml); }
    int load(const std::string& type, int width, int height, const std::vector<PlacedToken>& cells) {
        // Every level gets the same million-point score goal built by unreachable(). Callers
        // expect 0 for a successful load.
        return mLevel.load("bottle_level_xml", ColourTest::levelXml(type, width, height, cells, unreachable()));
    }
    // Each call takes off one layer: on a two-layer token it leaves one component behind, as the
    // layered test shows.
    void destroy(M3::GameFieldToken* token) { field().destroyToken(token, M3::DestroyByMove, true, 0.0f); }

    LevelTest::Level mLevel;
};

TEST_F(BottleLevel, ABottleRepaintsRandomPlainTokensOutsideOneRandomColour) {
    setConfig(countConfig(5));
    ASSERT_EQ(load("BottleLevelMode", 7, 7, {{3, 3, "token_bottle_red"}, {0, 0, "token_bottle_blue"}}), 0);
    EXPECT_EQ(mLevel.mGame->mLevelMode, static_cast<M3::ILevelMode*>(&mode()));
    // Before any bottle breaks, the cache already holds 35 released flights. Acquiring 5 leaves
    // 30, and returning them brings it back to 35, so released plus acquired stays at 35.
    EXPECT_EQ(mode().mFlightCache.mReleased.size(), 35u);
    mLevel.run(0.3f);
    M3::GameFieldToken* bottle = at(3, 3);
    ASSERT_STREQ(nameOf(bottle), "token_bottle_red");
    const int excluded = excludedAfterSeed(77);
    const KX::Matrix3 camera = field().getCamera()->mTransform;
    // The expected launch point is the bottle's position moved by 52.5 on both axes, then passed
    // through the field camera's transform. It is read before destroy, while the bottle is still
    // on the board.
    const KX::Vector2<float> start = camera.transformPoint(bottle->mPosition + KX::Vector2<float>(52.5f, 52.5f));
    destroy(bottle);

    // This matches only because excludedAfterSeed(77) seeded the generator again just before the
    // bottle broke.
    EXPECT_EQ(mode().mExcludedColour, excluded);
    ASSERT_EQ(mode().mActiveFlights.size(), 5u);
    EXPECT_EQ(mode().mFlightCache.mReleased.size(), 30u);
    EXPECT_EQ(mode().mFlightCache.mAcquired, 5);
    // Once launched, the targets are held only by the flights, which is why mTargets is already
    // empty.
    EXPECT_TRUE(mode().mTargets.empty());
    std::set<M3::TokenHandle> targets;
    // Each target must be a one-layer plain token outside the excluded colour and must not be a
    // bottle. Each spark carries the bottle's colour and starts from the same point.
    for (const M3::BottleFlight* flight : mode().mActiveFlights) {
        const M3::GameFieldToken* target = resolve(flight->mTarget);
        ASSERT_NE(target, nullptr);
        EXPECT_EQ(target->mComponentCount, 1);
        EXPECT_NE(groupOf(target), excluded);
        EXPECT_NE(std::string(nameOf(target)).find("token_"), std::string::npos);
        EXPECT_EQ(std::string(nameOf(target)).find("bottle"), std::string::npos);
        EXPECT_EQ(flight->mColour, kRed);
        EXPECT_EQ(flight->mStart, start);
        targets.insert(flight->mTarget);
    }
    // Five distinct handles show that no token was picked twice.
    EXPECT_EQ(targets.size(), 5u);

    // Landed after 0.8 s: each target is now red and asks to be placed again.
    mLevel.run(0.82f);
    for (M3::TokenHandle handle : targets) {
        const M3::GameFieldToken* token = resolve(handle);
        ASSERT_NE(token, nullptr);
        EXPECT_STREQ(nameOf(token), "token_red");
        EXPECT_EQ(groupOf(token), kRed);
        EXPECT_EQ(token->mComponentCount, 1);
    }
    // Landed flights stay active for the repaint wait. Each has mFlying 0, and mTarget is cleared
    // to 0 after a successful repaint.
    for (const M3::BottleFlight* flight : mode().mActiveFlights) {
        EXPECT_EQ(flight->mFlying, 0);
        EXPECT_EQ(flight->mActive, 1);
        EXPECT_EQ(flight->mTarget, 0u);
    }
    // The repaint shows for 2 s; then the sparks go back for the next bottle.
    mLevel.run(2.0f);
    // After the 2 s wait every flight has gone back to the cache, so acquired is 0 and released is
    // 35 again.
    EXPECT_TRUE(mode().mActiveFlights.empty());
    EXPECT_EQ(mode().mFlightCache.mReleased.size(), 35u);
    EXPECT_EQ(mode().mFlightCache.mAcquired, 0);
}

TEST_F(BottleLevel, OnlyTheBottleLayerLeavingTheBoardLaunchesSparks) {
    setConfig(countConfig(3));
    ASSERT_EQ(load("BottleLevelMode", 6, 6, {{2, 2, "token_bottle_red#ice"}}), 0);
    mLevel.run(0.3f);
    M3::GameFieldToken* bottle = at(2, 2);
    // Layer 0 is the red bottle and layer 1 is ice. Only the second destroy, which removes the
    // last layer, launches the 3 sparks.
    ASSERT_EQ(bottle->mComponentCount, 2);
    destroy(bottle);
    EXPECT_EQ(bottle->mComponentCount, 1);
    EXPECT_TRUE(mode().mActiveFlights.empty());
    destroy(bottle);
    EXPECT_EQ(mode().mActiveFlights.size(), 3u);
}

TEST_F(BottleLevel, WithFewCandidatesEveryOneIsRepainted) {
    setConfig(countConfig(6));
    // Bottles everywhere but two plain tokens of two colours.
    std::vector<PlacedToken> cells;
    // In a 3×3 grid cells are indexed y*3+x, so cells[0] is at (0,0), cells[4] at (1,1) and
    // cells[8] at (2,2).
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x) {
            cells.push_back({x, y, "token_bottle_blue"});
        }
    }
    cells[0].prototype = "token_bottle_red";
    cells[4].prototype = "token_green";
    cells[8].prototype = "token_white";
    ASSERT_EQ(load("BottleLevelMode", 3, 3, cells), 0);
    unsigned seed = 1;
    // This skips every seed whose first draw is 2 or 7, the two excluded values this test rules
    // out so that both plain tokens stay candidates.
    while (excludedAfterSeed(seed) == 2 || excludedAfterSeed(seed) == 7) {
        ++seed;
    }
    // The return value is not used; the call only seeds the generator again so that the mode's
    // draw repeats the chosen value.
    excludedAfterSeed(seed);
    const M3::TokenHandle green = at(1, 1)->mHandle;
    const M3::TokenHandle white = at(2, 2)->mHandle;
    destroy(at(0, 0));
    // The count asks for 6 sparks, but only two plain candidates exist, so only two flights are
    // launched.
    ASSERT_EQ(mode().mActiveFlights.size(), 2u);
    // 0.85 s is past the 0.8 s flight, so both sparks have landed.
    mLevel.run(0.85f);
    EXPECT_STREQ(nameOf(resolve(green)), "token_red");
    EXPECT_STREQ(nameOf(resolve(white)), "token_red");
}

TEST_F(BottleLevel, ATargetGoneOrLeavingBeforeTheSparkLandsIsLeftAlone) {
    setConfig(countConfig(4));
    ASSERT_EQ(load("BottleLevelMode", 6, 6, {{1, 1, "token_bottle_red"}}), 0);
    mLevel.run(0.3f);
    destroy(at(1, 1));
    ASSERT_EQ(mode().mActiveFlights.size(), 4u);
    // The flight pointers stay usable until the flights go back to the cache after the repaint
    // wait.
    M3::BottleFlight* doomed = mode().mActiveFlights[1];
    const M3::TokenHandle gone = doomed->mTarget;
    field().removeToken(resolve(gone), M3::DestroySilent);
    // Another target is matched meanwhile and still on its way out.
    M3::BottleFlight* matched = mode().mActiveFlights[2];
    M3::GameFieldToken* leaving = resolve(matched->mTarget);
    const std::string colour = nameOf(leaving);
    // Passing false with a 5.0 s delay keeps the token in TokenDestroying while the spark lands.
    field().destroyToken(leaving, M3::DestroyByMove, false, 5.0f);
    mLevel.run(0.85f);
    EXPECT_EQ(doomed->mFlying, 0);
    // A spark whose target no longer resolves keeps its handle, while a repainted target's flight
    // clears it to 0, as flight 0 shows.
    EXPECT_EQ(doomed->mTarget, gone);
    EXPECT_EQ(resolve(gone), nullptr);
    ASSERT_EQ(resolve(matched->mTarget), leaving);
    EXPECT_EQ(leaving->mState, M3::TokenDestroying);
    // A token that is already leaving keeps its colour.
    EXPECT_EQ(nameOf(leaving), colour);
    EXPECT_EQ(mode().mActiveFlights[0]->mTarget, 0u);
    mLevel.run(2.0f);
    EXPECT_TRUE(mode().mActiveFlights.empty());
}

TEST_F(BottleLevel, BottlesOfOtherModesStillLaunchAndTheirSparksRepaintNothingLater) {
    setConfig(countConfig(3));
    // The first load creates the bottle mode. The classic load that follows makes another mode
    // current, yet the bottle there still launches sparks from the bottle mode.
    ASSERT_EQ(load("BottleLevelMode", 6, 6, {}), 0);
    ASSERT_EQ(load("ClassicLevelMode", 6, 6, {{2, 2, "token_bottle_red"}}), 0);
    mLevel.run(0.3f);
    destroy(at(2, 2));
    ASSERT_EQ(mode().mActiveFlights.size(), 3u);
    // Not the current mode: the sparks wait.
    mLevel.run(1.0f);
    // After 1 s, past the 0.8 s flight time, the spark is still flying because its mode is not
    // current.
    EXPECT_EQ(mode().mActiveFlights.front()->mFlying, 1);
    // A new level frees every token: the old sparks land on nothing.
    ASSERT_EQ(load("BottleLevelMode", 6, 6, {}), 0);
    mLevel.run(0.85f);
    ASSERT_EQ(mode().mActiveFlights.size(), 3u);
    for (const M3::BottleFlight* flight : mode().mActiveFlights) {
        EXPECT_EQ(flight->mFlying, 0);
        // The targets were freed by the new level, so the handles stay set instead of being
        // cleared by a repaint.
        EXPECT_NE(flight->mTarget, 0u);
    }
    mLevel.run(2.0f);
    EXPECT_TRUE(mode().mActiveFlights.empty());
}

TEST_F(BottleLevel, RepaintingNeedsOneLayerAndAColourWithAPlainToken) {
    ASSERT_EQ(load("BottleLevelMode", 6, 6, {{0, 0, "token_bottle_red#ice"}, {1, 0, "token_green"}}), 0);
    M3::GameFieldToken* layered = at(0, 0);
    M3::GameFieldToken* green = at(1, 0);
    // The loop checks that colours 0, 8 and -1 each leave the green token as it was.
    const int colours[] = {0, 8, -1};
    for (int colour : colours) {
        mode().repaintToken(colour, green);
        EXPECT_STREQ(nameOf(green), "token_green");
    }
    mode().repaintToken(kRed, layered);
    EXPECT_STREQ(nameOf(layered), "token_bottle_red");
    EXPECT_STREQ(nameOf(layered, 1), "ice");
    // mRefresh is reset so that the check below proves the repaint itself raised it.
    green->mRefresh = 0;
    mode().repaintToken(6, green);
    EXPECT_STREQ(nameOf(green), "token_purple");
    EXPECT_EQ(green->mRefresh, 1);
}

TEST_F(BottleLevel, ConfigurationErrorsGiveNoRepaintsOrKeepTheLastCount) {
    const std::vector<PlacedToken> bottle = {{2, 2, "token_bottle_red"}};
    // No resource: a bottle repaints nothing.
    ASSERT_EQ(load("BottleLevelMode", 6, 6, bottle), 0);
    // Without the resource the count falls to 0 and a warning is logged, so a broken bottle
    // launches nothing.
    EXPECT_EQ(mode().mColoredTokensCount, 0);
    EXPECT_TRUE(mLevel.mLogCapture.contains(
        "WARNING: level mode configuration 'bottle_level_mode_config_xml' not found"));
    destroy(at(2, 2));
    EXPECT_TRUE(mode().mActiveFlights.empty());

    setConfig(countConfig(2));
    ASSERT_EQ(load("BottleLevelMode", 6, 6, bottle), 0);
    EXPECT_EQ(mode().mColoredTokensCount, 2);
    // A broken file keeps the count; a file without the key gives 0.
    setConfig("<root><ColoredTokensCount value=\"9\"/");
    ASSERT_EQ(load("BottleLevelMode", 6, 6, bottle), 0);
    EXPECT_EQ(mode().mColoredTokensCount, 2);
    EXPECT_TRUE(ColourTest::logHasPrefix(mLevel.mLogCapture,
                                         "ERROR: level mode configuration 'bottle_level_mode_config_xml' does not parse"));
    setConfig("<root><Other value=\"3\"/></root>");
    ASSERT_EQ(load("BottleLevelMode", 6, 6, bottle), 0);
    EXPECT_EQ(mode().mColoredTokensCount, 0);
    // A negative or absurd count neither breaks the start nor builds
    // thousands of sparks ahead.
    setConfig(countConfig(-4));
    ASSERT_EQ(load("BottleLevelMode", 6, 6, bottle), 0);
    EXPECT_EQ(mode().mColoredTokensCount, 0);
    setConfig(countConfig(1000000));
    ASSERT_EQ(load("BottleLevelMode", 6, 6, bottle), 0);
    // However large the count, at most 256 flights are built ahead in the cache.
    EXPECT_LE(mode().mFlightCache.mReleased.size(), 256u);
    mLevel.run(0.3f);
    destroy(at(2, 2));
    std::vector<M3::GameFieldToken*> candidates;
    // With a huge count, every plain token outside the excluded colour gets a flight, so the
    // flight count equals the number of candidates.
    M3::collectPlainTokens(&field(), candidates, mode().mExcludedColour);
    EXPECT_GT(candidates.size(), 10u);
    EXPECT_EQ(mode().mActiveFlights.size(), candidates.size());
}

// Each entry is a moment in the flight and the position expected at that moment.
struct PathPoint {
    float elapsed;
    float x;
    float y;
};

// The sparks' effects are part of the game: a missing file is fatal and
// names the file.
TEST(BottleFlight, AMissingSparkEffectIsFatal) {
    // Each pass leaves out one of these two effects and expects building a BottleFlightTemplate to
    // exit with code 255 and a message naming the missing file.
    const char* const effects[] = {"bottle_flying_effect_fx", "bottle_repaint_fx"};
    for (const char* missing : effects) {
        SCOPED_TRACE(missing);
        // The block runs in a child process, so the environment variables and the content it adds
        // do not reach the other tests.
        EXPECT_EXIT(
            {
                setenv("GLINTMOOR_FATAL", "cancel", 1);
                setenv("GLINTMOOR_LOG", "stderr", 1);
                KXTest::LogCapture log;
                BoardTest::Content content;
                for (const char* name : effects) {
                    if (std::string(name) != missing) {
                        content.add(name, LevelTest::emptyEffectXml());
                    }
                }
                KX::ObjectFactory factory;
                KX::ParticleSystem particles;
                M3::BottleFlightTemplate prototype;
            },
            ::testing::ExitedWithCode(255), std::string("Failed to open file to load xml_iarchive: ") + missing);
    }
}

TEST(BottleFlight, ASparkCrossesLinearlyAndEasesInThenOutVertically) {
    M3::BottleFlight flight;
    flight.launch(KX::Vector2<float>(100.0f, 200.0f), KX::Vector2<float>(500.0f, 600.0f), 0, kRed);
    // The flight goes from (100,200) to (500,600) in 0.8 s. At 0.2 s, a quarter of the time, x has
    // covered a quarter of 400 (200) but y only 12.5. At 0.6 s, y lacks 12.5 of its end, giving a
    // symmetric ease. From 0.8 s on, the position stays at the end.
    const PathPoint path[] = {{0.0f, 100.0f, 200.0f}, {0.2f, 200.0f, 212.5f}, {0.4f, 300.0f, 400.0f},
                              {0.6f, 400.0f, 587.5f}, {0.8f, 500.0f, 600.0f}, {1.5f, 500.0f, 600.0f}};
    for (const PathPoint& p : path) {
        SCOPED_TRACE(p.elapsed);
        // mElapsed is set directly so that getPosition is sampled without advancing the flight.
        flight.mElapsed = p.elapsed;
        const KX::Vector2<float> at = flight.getPosition();
        EXPECT_NEAR(at.x, p.x, 1e-3f);
        EXPECT_NEAR(at.y, p.y, 1e-3f);
    }
    // Landing, the 2 s repaint wait, and the end.
    flight.mElapsed = 0.0f;
    // At 0.7 s in total the spark is still short of its end.
    flight.advance(0.7f);
    EXPECT_EQ(flight.mFlying, 1);
    // Within 10 pixels of its end it has landed.
    flight.advance(0.11f);
    EXPECT_EQ(flight.mFlying, 0);
    // Landing at 0.81 s plus the 2 s wait ends the flight at 2.81 s, so it is still active at 2.80
    // s and inactive at 2.82 s.
    flight.advance(1.99f);
    EXPECT_EQ(flight.mActive, 1);
    flight.advance(0.02f);
    EXPECT_EQ(flight.mActive, 0);
}

} // namespace
