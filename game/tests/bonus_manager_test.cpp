// The bonus manager: which bonus a match of four or five places and where,
// the recycling of running bonuses, chains of bonuses and the bonus layers
// that start them.
#include "bonus_test_support.h"

#include "game/core/level_stats.h"
#include "game/core/match_group.h"
#include "game/core/plain_tokens.h"
#include "game/powerups/bonus_token_components.h"
#include "game/shell/game_message.h"
#include "kx_crt_rand.h"

#include <gtest/gtest.h>

namespace {

using BonusTest::Fixture;
using BonusTest::Upgrades;

// Buys two small bonuses and no big one: dynamite at level 1 and coins at level 2.
Upgrades smallOnly() {
    Upgrades u;
    u.dynamite = 1;
    u.coins = 2;
    return u;
}

// Buys only lightning, a big bonus, at level 3.
Upgrades bigOnly() {
    Upgrades u;
    u.lightning = 3;
    return u;
}

// Adds colour bomb, moves and lightning at level 1 on top of smallOnly, so both lists have
// entries.
Upgrades both() {
    Upgrades u = smallOnly();
    u.colorBomb = 1;
    u.moves = 1;
    u.lightning = 1;
    return u;
}

// Sends a MatchOfFourOrMore through the bus, so every listener, the bonus manager included,
// handles it. The group travels as an address in mParam0.
void sendMatch(M3::GameMessageDispatcher& bus, const M3::MatchGroup& group) {
    M3::GameMessage message;
    message.mType = M3::MatchOfFourOrMore;
    message.mParam0 = M3::GameMessage::fromPointer(&group);
    bus.dispatch(message);
}

// Moves at 9 stays listed and time at -2 drops out. That leaves the small list with dynamite and
// coins (2) and the big list with colour bomb, moves and lightning (3). isBonusAvailable follows
// the same profile.
TEST(BonusManager, TheProfileDecidesWhichBonusesAreListed) {
    Upgrades u = both();
    u.time = -2;
    u.moves = 9;
    Fixture f(u);
    EXPECT_EQ(f.manager().getSmallList().size(), 2u);
    EXPECT_EQ(f.manager().getBigList().size(), 3u);
    EXPECT_TRUE(M3::BonusManager::isBonusAvailable("BonusAvailableMoves"));
    EXPECT_FALSE(M3::BonusManager::isBonusAvailable("BonusTime"));
    // A name that is no bonus kind, and a null name, both give false.
    EXPECT_FALSE(M3::BonusManager::isBonusAvailable("Bonus"));
    EXPECT_FALSE(M3::BonusManager::isBonusAvailable(nullptr));
    EXPECT_TRUE(M3::BonusManager::isSmallBonus("BonusTime"));
    EXPECT_TRUE(M3::BonusManager::isBigBonus("BonusLightning"));
    EXPECT_FALSE(M3::BonusManager::isBigBonus("BonusTime"));
    // Eight idle copies of each of the six bonuses.
    EXPECT_EQ(f.manager().getCache().mReleased.size(), 48u);
}

// The bonus goes by two draws: the list entry, then the candidate among all
// plain tokens in scan order, the match's own tokens included.
TEST(BonusManager, AMatchPlacesOneBonusByTwoDraws) {
    // small names the list the bonus is expected to come from, and placed is 0 or 1 per match.
    struct Case {
        const char* name;
        Upgrades upgrades;
        int matchSize;
        bool small;
        int placed;
    };
    // The cases show the choice. Nothing bought places nothing. A four takes the small list when a
    // small bonus is bought, else the big one. A five takes the big list when a big bonus is
    // bought, else the small one.
    const Case cases[] = {
        {"nothing bought", Upgrades(), 5, false, 0}, {"four, small bought", smallOnly(), 4, true, 1},
        {"five, only small", smallOnly(), 5, true, 1}, {"four, only big", bigOnly(), 4, false, 1},
        {"four, both", both(), 4, true, 1},            {"five, both", both(), 5, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f(c.upgrades);
        f.load(6, 6);
        f.fill();
        M3::MatchGroup group;
        for (int x = 0; x < c.matchSize; ++x) {
            group.add(f.field().getCell(x, 0)->mToken);
        }
        const M3::BonusManager::BonusList& list = c.small ? f.manager().getSmallList() : f.manager().getBigList();
        // Each of the 12 seeds places one bonus on the same board, so the bonus tokens add up to
        // the total checked after the loop.
        for (int seed = 0; seed < 12; ++seed) {
            std::vector<M3::GameFieldToken*> candidates;
            // Candidates are gathered before placing, from the same board the manager scans. A
            // token that got a bonus under an earlier seed is no longer a candidate, so the count
            // falls from 36 to 35 and so on.
            M3::BonusManager::collectBonusCandidates(&f.field(), candidates, -1);
            // The two draws are taken here and the generator is reseeded with the same seed.
            // placeBonus then makes the same two draws: the first picks the list entry, the second
            // the candidate.
            KX::crtSrand(static_cast<unsigned>(seed));
            const int entry = KX::crtRand();
            const int chosen = KX::crtRand();
            KX::crtSrand(static_cast<unsigned>(seed));
            // Straight to the manager: other listeners of the match message
            // draw from the same generator.
            f.manager().placeBonus(group);
            if (c.placed == 0) {
                continue;
            }
            ASSERT_FALSE(candidates.empty());
            // For example, a second draw of 40 with 35 candidates picks index 40 % 35 = 5 in scan
            // order.
            M3::GameFieldToken* token = candidates[static_cast<size_t>(chosen) % candidates.size()];
            const char* name = f.manager().findBonusInMatch(token);
            ASSERT_NE(name, nullptr) << "seed " << seed;
            // With a first draw of 7 and a list of two, entry 7 % 2 = 1 is expected.
            EXPECT_STREQ(name, M3::BonusManager::bonusNameOfComponent(list[static_cast<size_t>(entry) % list.size()]));
        }
        // Twelve seeds each add one token, so the count is 12, or 0 when nothing was bought.
        EXPECT_EQ(f.countBonusTokens(), c.placed == 0 ? 0 : 12) << "one new bonus token per match";
    }
}

// Of four tokens, (1,0) carries a bonus layer and (2,0) is being destroyed. Only (0,0) and (0,1)
// qualify, and they come in row order.
TEST(BonusManager, OnlyRestingPlainTokensOfOneLayerAreCandidates) {
    Fixture f(both());
    f.load(3, 3);
    f.place(0, 0, 1);
    f.placeBonus(1, 0, 2, "token_bonus_coins");
    M3::GameFieldToken* dying = f.place(2, 0, 3);
    // The dying token stays in its cell in the destroying state, because no task step runs to
    // remove it.
    f.field().destroyToken(dying, M3::DestroyAutomatic, false, -1.0f);
    f.place(0, 1, 4);
    std::vector<M3::GameFieldToken*> candidates;
    M3::BonusManager::collectBonusCandidates(&f.field(), candidates, -1);
    ASSERT_EQ(candidates.size(), 2u);
    EXPECT_EQ(candidates[0]->mCell.x, 0);
    EXPECT_EQ(candidates[1]->mCell.y, 1);
    candidates.clear();
    // With 4 as the last argument, the token placed in colour 4 at (0,1) drops out as well and
    // only (0,0) is left.
    M3::BonusManager::collectBonusCandidates(&f.field(), candidates, 4);
    ASSERT_EQ(candidates.size(), 1u);
    EXPECT_EQ(candidates[0]->mCell.y, 0);
}

// Every cell already carries a time bonus, so a match of five finds no candidate. The totals stay
// at 16 time bonuses and no other kind.
TEST(BonusManager, ABoardWhoseTokensAllCarryABonusGetsNoMore) {
    Fixture f(both());
    f.load(4, 4);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            f.placeBonus(x, y, (x + 2 * y) % 3, "token_bonus_time");
        }
    }
    M3::MatchGroup group;
    group.add(f.field().getCell(0, 0)->mToken);
    // mCount is raised to five after a single add, so the message counts as a match of five
    // although the group holds one token.
    group.mCount = 5;
    sendMatch(f.mLevel.mBus, group);
    EXPECT_EQ(f.countBonusTokens("BonusTime"), 16);
    EXPECT_EQ(f.countBonusTokens(), 16);
}

// The message has no group in mParam0, and handling it places no bonus.
TEST(BonusManager, AMatchMessageWithoutGroupPlacesNothing) {
    Fixture f(both());
    f.load(3, 3);
    f.fill();
    M3::GameMessage message;
    message.mType = M3::MatchOfFourOrMore;
    f.mLevel.mBus.dispatch(message);
    EXPECT_EQ(f.countBonusTokens(), 0);
}

// Each of the 16 tokens gets one random bonus under its own seed. Over those seeds both lists must
// be drawn at least once.
TEST(BonusManager, ARandomBonusComesFromEitherListAndNeedsOne) {
    {
        Fixture f(both());
        f.load(4, 4);
        f.fill();
        int small = 0;
        int big = 0;
        for (int i = 0; i < 16; ++i) {
            M3::GameFieldToken* token = f.field().getCell(i % 4, i / 4)->mToken;
            KX::crtSrand(static_cast<unsigned>(i));
            f.manager().addRandomBonus(token);
            const char* name = f.manager().findBonusInMatch(token);
            ASSERT_NE(name, nullptr);
            small += M3::BonusManager::isSmallBonus(name) ? 1 : 0;
            big += M3::BonusManager::isBigBonus(name) ? 1 : 0;
        }
        EXPECT_GT(small, 0);
        EXPECT_GT(big, 0);
        // The token is not checked: a second bonus stacks, but a token never
        // gets more layers than it can hold.
        M3::GameFieldToken* stacked = f.field().getCell(0, 0)->mToken;
        // The token already holds its colour layer and one bonus. Three more adds push it to
        // kMaxLayers and no further.
        for (int i = 0; i < 3; ++i) {
            f.manager().addRandomBonus(stacked);
        }
        EXPECT_EQ(stacked->mComponentCount, M3::GameFieldToken::kMaxLayers);
    }
    // With nothing bought both lists are empty, so the token keeps only its colour layer.
    Fixture none{Upgrades()};
    none.load(2, 2);
    none.fill();
    M3::GameFieldToken* token = none.field().getCell(0, 0)->mToken;
    none.manager().addRandomBonus(token);
    EXPECT_EQ(token->mComponentCount, 1);
}

// A null or unknown name returns nullptr and takes no copy from the cache, so mAcquired stays 0.
TEST(BonusManager, StartingRecyclesAndUnknownNamesStartNothing) {
    Fixture f(both());
    f.load(4, 4);
    f.fill();
    EXPECT_EQ(f.manager().startBonus(nullptr, 0, 0), nullptr);
    EXPECT_EQ(f.manager().startBonus("BonusFireworks", 0, 0), nullptr);
    EXPECT_EQ(f.manager().getCache().mAcquired, 0);

    // All phases of the moves bonus take no time: its first update runs
    // them all and the same update hands it back to the cache.
    M3::IBonus* moves = f.manager().startBonus("BonusAvailableMoves", 1, 1);
    ASSERT_NE(moves, nullptr);
    EXPECT_EQ(moves->mCellX, 1);
    EXPECT_EQ(f.manager().getRunning().size(), 1u);
    EXPECT_EQ(f.manager().getCache().mAcquired, 1);
    // 48 idle copies less the one handed out leaves 47.
    EXPECT_EQ(f.manager().getCache().mReleased.size(), 47u);
    f.step(1.0f / 60.0f);
    EXPECT_TRUE(moves->mFinished);
    EXPECT_TRUE(f.manager().getRunning().empty());
    EXPECT_EQ(f.manager().getCache().mAcquired, 0);
    EXPECT_EQ(f.manager().getCache().mReleased.size(), 48u) << "no copy was made beyond the idle ones";

    M3::IBonus* dynamite = f.manager().startBonus("BonusDynamite", 1, 1);
    ASSERT_NE(dynamite, nullptr);
    EXPECT_EQ(dynamite->getCurrent(), M3::IBonus::Preparation);
    // stopAll empties the running list and returns the dynamite to the cache. Its phase reads -1,
    // and since it never reached its throw no token is destroying.
    f.manager().stopAll();
    EXPECT_TRUE(f.manager().getRunning().empty());
    EXPECT_EQ(dynamite->getCurrent(), -1);
    EXPECT_EQ(f.manager().getCache().mAcquired, 0);
    EXPECT_EQ(f.countDestroying(), 0) << "a stopped dynamite blows nothing up";
}

// The lightning token at (3,2) sits next to the dynamite at (2,2), inside its plus-shaped blast.
TEST(BonusManager, ABonusDestroyedByABonusStartsInTheSameFrame) {
    Upgrades u;
    u.dynamite = 1;
    u.lightning = 2;
    Fixture f(u);
    f.load(5, 5);
    f.fill();
    f.placeBonus(3, 2, 0, "token_bonus_lightning");
    M3::IBonus* dynamite = f.manager().startBonus("BonusDynamite", 2, 2);
    ASSERT_NE(dynamite, nullptr);
    // The dynamite throws at once (no preparation) ...
    f.step(1.0f / 60.0f);
    EXPECT_TRUE(f.destroying(3, 2));
    ASSERT_EQ(f.manager().getRunning().size(), 2u) << "the lightning started inside the dynamite's update";
    // The lightning is appended after the dynamite that set it off, so it is at index 1.
    M3::IBonus* lightning = f.manager().getRunning()[1];
    EXPECT_STREQ(lightning->getName(), "BonusLightning");
    EXPECT_EQ(lightning->mCellX, 3);
    // ... and the lightning's throw starts on its own first update: its row goes.
    EXPECT_EQ(lightning->getCurrent(), M3::IBonus::Throw);
    // Column 2 passes either way. Every other cell of row 2 must be destroying from the
    // lightning's throw.
    for (int x = 0; x < 5; ++x) {
        EXPECT_TRUE(f.destroying(x, 2) || x == 2) << x;
    }
}

// Once both tokens are destroyed, only the big colour bomb starts. The small dynamite starts only
// after its token's delayed removal runs.
TEST(BonusManager, SmallBonusesStartWhenTheirTokenLeavesBigOnesWhenItStartsToGo) {
    Upgrades u;
    u.dynamite = 1;
    u.colorBomb = 1;
    Fixture f(u);
    f.load(5, 5);
    f.fill();
    M3::GameFieldToken* small = f.placeBonus(0, 0, 0, "token_bonus_dynamite");
    M3::GameFieldToken* big = f.placeBonus(4, 4, 1, "token_bonus_color_bomb");
    f.field().destroyToken(small, M3::DestroyByMove, false, -1.0f);
    f.field().destroyToken(big, M3::DestroyByMove, false, -1.0f);
    ASSERT_EQ(f.manager().getRunning().size(), 1u);
    EXPECT_STREQ(f.manager().getRunning()[0]->getName(), "BonusColorBomb");
    // A single 0.5 s update of the task queue, with the clock moved first, runs the removal of the
    // dynamite's token.
    f.mLevel.mClock.advance(0.5);
    f.game()->mTaskQueue->update(0.5f);
    ASSERT_EQ(f.manager().getRunning().size(), 2u);
    EXPECT_STREQ(f.manager().getRunning()[1]->getName(), "BonusDynamite");
}

// DestroySilent starts no bonus. Each of the other three reasons starts the lightning.
TEST(BonusManager, ClearingTheBoardStartsNothingOtherReasonsDo) {
    struct Case {
        int reason;
        size_t started;
    };
    for (const Case c : {Case{M3::DestroySilent, 0}, Case{M3::DestroyAutomatic, 1}, Case{M3::DestroyByBonus, 1},
                         Case{M3::DestroyByMove, 1}}) {
        SCOPED_TRACE(c.reason);
        Upgrades u;
        u.lightning = 1;
        Fixture f(u);
        f.load(3, 3);
        f.fill();
        M3::GameFieldToken* token = f.placeBonus(1, 1, 0, "token_bonus_lightning");
        // Two layers: the colour and the lightning bonus.
        ASSERT_EQ(token->mComponentCount, 2);
        f.field().destroyToken(token, c.reason, false, -1.0f);
        EXPECT_EQ(f.manager().getRunning().size(), c.started);
    }
}

// The coins prototype's score follows the live profile level. For example, level 2 gives 10 × 5 =
// 50 and level 5 gives 0. Running the bonus itself leaves the total score unchanged and destroys
// nothing.
TEST(BonusManager, CoinsRaiseOnlyTheirTokensScore) {
    Fixture f(smallOnly());
    const M3::GameFieldTokenComponent* prototype = f.prototypeOf("token_bonus_coins");
    ASSERT_NE(prototype, nullptr);
    const int factors[] = {0, 3, 5, 7, 10, 10};
    M3::ProfileGameplayParams::EntitiesUpgrades& u = f.mLevel.profile()->mGamePlayParams.mEntitiesUpgrades;
    for (int level = 0; level <= 5; ++level) {
        u.mBonusCoins = level;
        // The same prototype is read after each change of mBonusCoins, so getScore reads the
        // profile at call time.
        EXPECT_EQ(prototype->getScore(), level == 5 ? 0 : 10 * factors[level]) << level;
    }
    u.mBonusCoins = 2;
    f.load(3, 3);
    f.fill();
    const int before = f.game()->mLevelStats->mTotalScore;
    M3::IBonus* coins = f.manager().startBonus("BonusCoins", 1, 1);
    ASSERT_NE(coins, nullptr);
    // 1.5 s at 1/60 s per step is 90 steps of tasks and bonuses.
    f.step(1.5f);
    EXPECT_TRUE(coins->mFinished || f.manager().getRunning().empty());
    EXPECT_EQ(f.game()->mLevelStats->mTotalScore, before);
    EXPECT_EQ(f.countDestroying(), 0);
}

// The token definitions hold colours only, so no dynamite prototype exists. Despite the upgrade at
// level 2, the small list is empty and neither a match nor addDynamiteToRandomToken places a
// bonus.
TEST(BonusManager, ABonusMissingFromTheTokenDefinitionsIsNeverPlaced) {
    Upgrades u;
    u.dynamite = 2;
    Fixture f(u, BoardTest::coloursWith({}, {}));
    EXPECT_TRUE(f.manager().getSmallList().empty());
    EXPECT_EQ(f.manager().findDynamitePrototype(), nullptr);
    f.load(4, 4);
    f.fill();
    M3::MatchGroup group;
    group.add(f.field().getCell(0, 0)->mToken);
    sendMatch(f.mLevel.mBus, group);
    f.manager().addDynamiteToRandomToken();
    EXPECT_EQ(f.countBonusTokens(), 0);
    // The bonus itself still runs when started by name.
    EXPECT_NE(f.manager().startBonus("BonusDynamite", 1, 1), nullptr);
}

TEST(BonusManager, MissingEffectFilesLeaveTheBonusesWorking) {
    Upgrades u;
    u.dynamite = 1;
    Fixture f(u);
    f.load(3, 3);
    f.fill();
    f.manager().startBonus("BonusDynamite", 1, 1);
    // 0.1 s is six frames, enough for the dynamite at (1,1) to hit (1,1), (0,1), (2,1), (1,0) and
    // (1,2).
    f.step(0.1f);
    EXPECT_EQ(f.countDestroying(), 5) << "the plus around and on its cell";
}

// findBonusInMatch maps a token to its bonus name and gives nullptr for a plain or null token.
// bonusNameOfComponent does the same for a component prototype, with nullptr for a colour.
TEST(BonusManager, TheLevelControllerFindsBonusTokens) {
    Fixture f(both());
    f.load(3, 3);
    f.fill();
    f.placeBonus(1, 1, 0, "token_bonus_color_bomb");
    EXPECT_STREQ(f.manager().findBonusInMatch(f.field().getCell(1, 1)->mToken), "BonusColorBomb");
    EXPECT_EQ(f.manager().findBonusInMatch(f.field().getCell(0, 1)->mToken), nullptr);
    EXPECT_EQ(f.manager().findBonusInMatch(nullptr), nullptr);
    EXPECT_STREQ(M3::BonusManager::bonusNameOfComponent(f.prototypeOf("token_bonus_time")), "BonusTime");
    EXPECT_EQ(M3::BonusManager::bonusNameOfComponent(f.prototypeOf("token_red")), nullptr);
}

} // namespace
