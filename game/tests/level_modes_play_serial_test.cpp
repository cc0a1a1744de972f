// End to end: the firefly and bottle demo levels open from the game's own
// content in the game's window, with their pictures and effects, and their
// rules run while the frames are drawn. The game must be the active window to
// run its frames, so these tests run alone.
#include "game/core/camera.h"
#include "game/core/game_field.h"
#include "game/core/game_field_token.h"
#include "game/core/game_field_token_component.h"
#include "game/core/game_field_token_component_def.h"
#include "game/core/game_field_token_manager.h"
#include "game/core/level_goal.h"
#include "game/core/level_goals_controller.h"
#include "game/core/level_mode.h"
#include "game/level/bottle_flight.h"
#include "game/level/bottle_level_mode.h"
#include "game/level/firefly.h"
#include "game/level/firefly_level_mode.h"
#include "game/level/game_state.h"
#include "game/level/match3_game_extension.h"
#include "job_manager.h"
#include "played_game_fixture.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

class ModeDemo : public PlayedGame {
protected:
    const char* commandLine() const override { return "StartGameState"; }

    void openLevel(const char* name) { playInPlaceOfTheStartupLevel(name); }
    const char* nameOf(const M3::GameFieldToken* token) const {
        return token->mComponents[0]->mDef->mName.c_str();
    }
};

TEST_F(ModeDemo, TheFireflyDemoLevelShowsItsFirefliesAndCountsAKill) {
    openLevel("demo_level_firefly_xml");
    M3::FireflyLevelMode* mode = level()->mFireflyMode;
    ASSERT_EQ(level()->mLevelMode, static_cast<M3::ILevelMode*>(mode));
    ASSERT_EQ(mode->mFireflies.size(), 8u);
    EXPECT_FLOAT_EQ(mode->mFlyingDelay, 8.0f);
    int seated = 0;
    M3::Firefly* victim = nullptr;
    for (M3::Firefly* firefly : mode->mFireflies) {
        EXPECT_NE(firefly->mScene, nullptr) << "the firefly scene comes with the content";
        seated += firefly->hasTarget() ? 1 : 0;
        // One that sits on its token (the drop-in's matches may have killed some).
        if (firefly->getCurrent() == M3::Firefly::Alive && firefly->targetToken() && !firefly->mMoving) {
            EXPECT_EQ(firefly->mPosition, firefly->targetToken()->mPosition);
            victim = victim ? victim : firefly;
        }
    }
    ASSERT_EQ(seated, 4);
    ASSERT_NE(victim, nullptr);
    const int killed = mode->mDestroyedCount;
    auto* goal = dynamic_cast<M3::LevelGoalDestroyFireFly*>(level()->mGoals->getGoals().front());
    ASSERT_NE(goal, nullptr);
    EXPECT_EQ(goal->mTarget, 5);
    EXPECT_EQ(goal->mDestroyedCount, &mode->mDestroyedCount);

    level()->mField->destroyToken(victim->targetToken(), M3::DestroyByMove, false, -1.0f);
    EXPECT_EQ(mode->mDestroyedCount, killed + 1);
    EXPECT_EQ(victim->getCurrent(), M3::Firefly::Dying);
    passes(40);
    EXPECT_EQ(victim->getCurrent(), M3::Firefly::Alive);
    int alive = 0;
    for (M3::Firefly* firefly : mode->mFireflies) {
        alive += firefly->hasTarget() ? 1 : 0;
    }
    EXPECT_EQ(alive, 4);
    EXPECT_EQ(level()->getFlowState(), Flow::Playing);
}

TEST_F(ModeDemo, TheBottleDemoLevelRepaintsTokensWhenABottleIsDestroyed) {
    openLevel("demo_level_bottle_xml");
    M3::BottleLevelMode* mode = level()->mBottleMode;
    ASSERT_EQ(level()->mLevelMode, static_cast<M3::ILevelMode*>(mode));
    EXPECT_EQ(mode->mColoredTokensCount, 5);
    ASSERT_EQ(mode->mFlightCache.mPrototypes.size(), 1u);
    EXPECT_NE(mode->mFlightCache.mPrototypes.front()->mFlyingEffect, nullptr);
    EXPECT_NE(mode->mFlightCache.mPrototypes.front()->mRepaintEffect, nullptr);

    M3::GameField* field = level()->mField;
    // The drop-in's matches may already have taken some of the six bottles.
    M3::GameFieldToken* bottle = nullptr;
    for (int y = 0; y < field->getHeight() && !bottle; ++y) {
        for (int x = 0; x < field->getWidth() && !bottle; ++x) {
            M3::GameFieldToken* token = field->getCell(x, y)->mToken;
            if (token && token->mComponentCount == 1 && M3::BottleLevelMode::isBottle(nameOf(token))) {
                bottle = token;
            }
        }
    }
    ASSERT_NE(bottle, nullptr);
    const int colour = M3::GameFieldToken::getGroup(bottle->mComponents, bottle->mComponentCount);
    ASSERT_STREQ(nameOf(bottle), M3::BottleLevelMode::bottleName(colour));
    ASSERT_NE(bottle->mComponents[0]->mResource, nullptr) << "the bottle scene comes with the content";
    // Sparks of bottles the drop-in broke may still be on their way.
    const size_t before = mode->mActiveFlights.size();
    field->destroyToken(bottle, M3::DestroyByMove, false, -1.0f);
    ASSERT_EQ(mode->mActiveFlights.size(), before + 5u);
    std::set<M3::TokenHandle> targets;
    for (size_t i = before; i < mode->mActiveFlights.size(); ++i) {
        const M3::BottleFlight* flight = mode->mActiveFlights[i];
        targets.insert(flight->mTarget);
        EXPECT_NE(flight->mFlyingEffect, nullptr);
    }
    passes(30);
    int red = 0;
    for (M3::TokenHandle handle : targets) {
        if (const M3::GameFieldToken* token = level()->mTokenManager->getPool().resolve(handle)) {
            red += std::string(nameOf(token)) == M3::BottleLevelMode::plainTokenName(colour) ? 1 : 0;
        }
    }
    // A repainted token may already have matched and gone; most are still there.
    EXPECT_GE(red, 3);
    passes(70);
    // Finished sparks are back in the cache; only running ones are out.
    EXPECT_EQ(mode->mFlightCache.mAcquired, static_cast<int>(mode->mActiveFlights.size()));
    EXPECT_LT(mode->mActiveFlights.size(), before + 5u);
}

} // namespace
