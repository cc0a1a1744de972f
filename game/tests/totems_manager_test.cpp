// Selecting and firing totems by matches, the totem phases and the effect pool.
#include "totem_test_support.h"

#include "game/powerups/totem_blue.h"
#include "game/powerups/totem_fx.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

using M3::TotemsManager;
using TotemTest::Fixture;

// Tests of TotemsManager driven through the TotemTest fixture: a match is posted on the level bus,
// and a frame lets the manager act on its queue of matches. This recorder listener turns select,
// deselect, fire and reset callbacks into strings so that whole event sequences can be compared.
// The fixture gives red, green and yellow level 1 and leaves the other colours at 0, which decides
// which colours count as enabled. A second fixture takes the effect pool alone, with prototypes
// whose files do not exist, to test acquiring, timed return, cloning and release.
class Recorder : public M3::ITotemsManagerStateListener {
public:
    void onTotemSelected(int index) override { events.push_back("select " + std::to_string(index)); }
    void onTotemDeselected(int index) override { events.push_back("deselect " + std::to_string(index)); }
    void onTotemActivated(int index) override { events.push_back("fire " + std::to_string(index)); }
    void onTotemsReset() override { events.push_back("reset"); }
    std::vector<std::string> events;
};

class TotemsManagerTest : public ::testing::Test {
protected:
    // A 6×6 board, so the matches these tests place at (0,0) through (5,5) fall on cells.
    TotemsManagerTest() : f(levels()) {
        f.load(6, 6);
        f.totems().addListener(&recorder);
    }
    // The destructor body runs before either member is destroyed, so the listener is removed while
    // the manager and the recorder both still exist.
    ~TotemsManagerTest() override { f.totems().removeListener(&recorder); }
    static TotemTest::Levels levels() {
        TotemTest::Levels l;
        l.red = 1;
        l.green = 1;
        l.yellow = 1;
        return l;
    }
    // Counts the TotemProcessed messages the level has logged; one is posted for each firing that
    // starts a totem.
    int processed() { return f.mLevel.mLog.count(M3::TotemProcessed); }

    Fixture f;
    Recorder recorder;
};

TEST_F(TotemsManagerTest, ColourTotemMappingGoesBothWaysAndRejectsOutsiders) {
    // Entry i is the token group of totem i, in the order green, blue, white, yellow, red, orange,
    // purple. For example, totem 5 (red) maps to group 4, which is the red group in groupOf. Slot
    // 0 has no colour.
    const int colours[] = {-1, 2, 1, 7, 5, 4, 3, 6};
    for (int index = 1; index < TotemsManager::kSlots; ++index) {
        EXPECT_EQ(TotemsManager::colourForTotem(index), colours[index]);
        EXPECT_EQ(TotemsManager::totemForColour(colours[index]), index);
    }
    // Values outside the table on either side map to totem 0 and colour -1.
    for (int bad : {-1, 0, 8, 100}) {
        EXPECT_EQ(TotemsManager::totemForColour(bad), 0) << bad;
        EXPECT_EQ(TotemsManager::colourForTotem(bad), -1) << bad;
    }
    // Red is enabled and blue is not, matching levels(): red 1, blue 0. Slots 0 and 8 are outside
    // the range.
    EXPECT_FALSE(TotemsManager::isTotemEnabled(0));
    EXPECT_FALSE(TotemsManager::isTotemEnabled(8));
    EXPECT_TRUE(TotemsManager::isTotemEnabled(TotemsManager::Red));
    EXPECT_FALSE(TotemsManager::isTotemEnabled(TotemsManager::Blue));
}

TEST_F(TotemsManagerTest, AMatchSelectsAndALaterMatchOfTheSameColourFires) {
    f.match(TotemTest::Red, 0, 0);
    // The manager only queues the match; the frame makes it select.
    f.frame();
    EXPECT_EQ(f.totems().getSelected(), TotemsManager::Red);
    EXPECT_FALSE(f.totems().getTotem(TotemsManager::Red)->isActive());
    f.match(TotemTest::Red, 1, 1);
    f.frame();
    EXPECT_EQ(f.totems().getSelected(), 0);
    EXPECT_TRUE(f.totems().getTotem(TotemsManager::Red)->isActive());
    // The firing is reported before the selection goes back to 0.
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"select 5", "fire 5", "select 0"}));
    ASSERT_EQ(processed(), 1);
    for (const M3::GameMessage& message : f.mLevel.messages()) {
        if (message.mType == M3::TotemProcessed) {
            EXPECT_EQ(message.mParam0, TotemsManager::Red);
            // The message names the fired totem in mParam0 and has no sender.
            EXPECT_EQ(message.mSender, nullptr);
        }
    }
}

TEST_F(TotemsManagerTest, TwoMatchesOfOneFrameOnlySelect) {
    f.match(TotemTest::Red, 0, 0);
    // Both matches sit in one frame's queue, so the second only repeats the selection. The frame
    // drains the queue.
    f.match(TotemTest::Red, 1, 1);
    f.frame();
    EXPECT_EQ(f.totems().getSelected(), TotemsManager::Red);
    EXPECT_EQ(processed(), 0);
    EXPECT_TRUE(f.totems().getMatchQueue().empty());
}

TEST_F(TotemsManagerTest, TheSelectedColourFiresEvenWhenOtherColoursCameLater) {
    f.match(TotemTest::Red, 0, 0);
    f.frame();
    // The selected colour is found in the queue first, so the later green and yellow matches
    // neither fire nor replace it. The result is one firing and an empty selection.
    f.match(TotemTest::Red, 1, 1);
    f.match(TotemTest::Green, 2, 2);
    f.match(TotemTest::Yellow, 3, 3);
    f.frame();
    EXPECT_EQ(processed(), 1);
    EXPECT_EQ(f.totems().getSelected(), 0);
}

TEST_F(TotemsManagerTest, ADisabledColourClearsTheSelectionAndIsNeverSelected) {
    f.match(TotemTest::Red, 0, 0);
    f.frame();
    // Blue is disabled. With red selected, it deselects red without firing.
    f.match(TotemTest::Blue, 1, 1);
    f.frame();
    EXPECT_EQ(f.totems().getSelected(), 0);
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"select 5", "deselect 5", "select 0"}));
    // With nothing selected a disabled colour tells no one anything.
    f.match(TotemTest::Blue, 2, 2);
    f.frame();
    EXPECT_EQ(recorder.events.size(), 3u);
}

TEST_F(TotemsManagerTest, EnabledColoursWinOverDisabledOnesMatchedLater) {
    f.match(TotemTest::Red, 0, 0);
    // Blue comes later in the queue, but enabled red is the one selected.
    f.match(TotemTest::Blue, 1, 1);
    f.frame();
    EXPECT_EQ(f.totems().getSelected(), TotemsManager::Red);
}

TEST_F(TotemsManagerTest, ANoteWithoutColourKeepsTheSelection) {
    f.match(TotemTest::Green, 0, 0);
    f.frame();
    // A stone groups with nothing; its note sorts last among the disabled.
    M3::GameFieldToken* stone = f.tokens().createToken(f.tokens().findPrototype("stone"));
    ASSERT_NE(stone, nullptr);
    ASSERT_EQ(f.field().placeToken(f.field().getCell(5, 5), stone, false), 0);
    M3::MatchGroup group;
    group.add(stone);
    M3::GameMessage message;
    // A match of four or more goes through the same path as a match of three.
    message.mType = M3::MatchOfFourOrMore;
    message.mParam0 = M3::GameMessage::fromPointer(&group);
    f.mLevel.mBus.dispatch(message);
    f.frame();
    EXPECT_EQ(f.totems().getSelected(), TotemsManager::Green);
}

TEST_F(TotemsManagerTest, AMatchMessageWithoutTokensChangesNothing) {
    f.match(TotemTest::Green, 0, 0);
    f.frame();
    recorder.events.clear();
    const M3::MatchGroup empty;
    // A null group and an empty group, each with both match types: none of the four messages
    // reaches the listener.
    for (const M3::MatchGroup* group : {static_cast<const M3::MatchGroup*>(nullptr), &empty}) {
        for (M3::GameMessageType type : {M3::MatchOfThree, M3::MatchOfFourOrMore}) {
            M3::GameMessage message;
            message.mType = type;
            message.mParam0 = M3::GameMessage::fromPointer(group);
            f.mLevel.mBus.dispatch(message);
        }
    }
    f.frame();
    EXPECT_EQ(f.totems().getSelected(), TotemsManager::Green);
    EXPECT_TRUE(recorder.events.empty());
}

TEST_F(TotemsManagerTest, MatchesWithASourceDoNotCount) {
    // The source 1 in mObject marks a match that the swap controller did not report, and it
    // neither selects nor notifies.
    f.match(TotemTest::Red, 0, 0, 1);
    f.frame();
    EXPECT_EQ(f.totems().getSelected(), 0);
    EXPECT_TRUE(recorder.events.empty());
}

TEST_F(TotemsManagerTest, FiringARunningTotemTellsNoOneButClearsTheSelection) {
    f.match(TotemTest::Red, 0, 0);
    f.frame();
    f.match(TotemTest::Red, 1, 1);
    f.frame();
    ASSERT_TRUE(f.totems().getTotem(TotemsManager::Red)->isActive());
    // Red is still running, so this selection and the next match clear the selection again without
    // a second firing.
    f.match(TotemTest::Red, 2, 2);
    f.frame();
    f.match(TotemTest::Red, 3, 3);
    f.frame();
    EXPECT_EQ(processed(), 1);
    EXPECT_EQ(f.totems().getSelected(), 0);
    EXPECT_EQ(recorder.events.back(), "select 0");
    EXPECT_EQ(std::count(recorder.events.begin(), recorder.events.end(), "fire 5"), 1);
}

TEST_F(TotemsManagerTest, ALevelStartClearsTheSelectionButNotARunningTotem) {
    f.match(TotemTest::Red, 0, 0);
    f.frame();
    f.match(TotemTest::Red, 1, 1);
    f.frame();
    f.match(TotemTest::Green, 2, 2);
    f.frame();
    ASSERT_EQ(f.totems().getSelected(), TotemsManager::Green);
    recorder.events.clear();
    // LevelStarted is handled as soon as it is sent, without a frame: the selection is cleared,
    // then reset is reported.
    f.mLevel.send(M3::LevelStarted);
    EXPECT_EQ(f.totems().getSelected(), 0);
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"select 0", "reset"}));
    EXPECT_TRUE(f.totems().getTotem(TotemsManager::Red)->isActive());
}

TEST_F(TotemsManagerTest, ATotemRunsItsPhasesInOrderAndCanFireAgain) {
    M3::ITotem* red = f.totems().getTotem(TotemsManager::Red);
    ASSERT_EQ(red->getCount(), 4);
    red->tryActivate();
    // State 0 is the preparation.
    EXPECT_EQ(red->getCurrent(), 0);
    // Preparation 0.5 s, throw 0.3 s, destroy 0.25 s, then idle.
    f.frames(0.5f);
    EXPECT_EQ(red->getCurrent(), 1);
    f.frames(0.3f);
    EXPECT_EQ(red->getCurrent(), 2);
    f.frames(0.25f);
    EXPECT_FALSE(red->isActive());
    // A full run leaves the state count unchanged, and an idle totem can be activated again.
    EXPECT_EQ(red->getCount(), 4);
    red->tryActivate();
    EXPECT_TRUE(red->isActive());
}

TEST_F(TotemsManagerTest, TheSevenTotemsFillThePoolWithEightCopiesOfEveryEffect) {
    M3::RecycleCache<M3::ITotemFX>& pool = f.totems().getEffectPool();
    // Keys 1 to 25, one prototype each.
    ASSERT_EQ(pool.mPrototypes.size(), 25u);
    std::vector<int> keys;
    for (const M3::ITotemFX* prototype : pool.mPrototypes) {
        keys.push_back(prototype->getKey());
    }
    std::sort(keys.begin(), keys.end());
    for (int i = 0; i < 25; ++i) {
        EXPECT_EQ(keys[static_cast<size_t>(i)], i + 1);
    }
    // 25 prototypes with 8 copies each gives 200 objects waiting to be acquired.
    EXPECT_EQ(pool.mReleased.size(), 25u * 8u);
}

// The pool by itself, with effects whose files do not exist: they are still
// pooled, timed and reused.
class TotemEffectsPool : public ::testing::Test {
protected:
    TotemEffectsPool() {
        pool.mPrototypes.push_back(new M3::TotemBasicFX(2, "no_such_fx"));
        pool.mPrototypes.push_back(new M3::TotemFlyingThingFX(1, "no_such_fx"));
        // fill makes 8 copies of each prototype, which gives the 16 released objects counted
        // below.
        pool.fill();
    }
    KXTest::LogCapture log;
    BoardTest::Content content;
    KX::ObjectFactory factory;
    KX::ParticleSystem particles;
    M3::RecycleCache<M3::ITotemFX> pool;
};

TEST_F(TotemEffectsPool, AcquiredEffectsComeBackAndAreReused) {
    ASSERT_EQ(pool.mReleased.size(), 16u);
    // The object is taken from the released list for key 2. It has no effect because the file does
    // not exist.
    M3::ITotemFX* burst = M3::startTotemFX(pool, 2);
    ASSERT_NE(burst, nullptr);
    EXPECT_EQ(burst->getKey(), 2);
    EXPECT_FALSE(burst->hasEffect());
    EXPECT_EQ(pool.mAcquired, 1);
    EXPECT_EQ(pool.mReleased.size(), 15u);
    // A key with no prototype gives null and leaves the counts unchanged.
    EXPECT_EQ(M3::startTotemFX(pool, 99), nullptr);
    // A burst is taken back on the first update after 4 s.
    pool.updateInUse(4.0f);
    EXPECT_EQ(pool.mInUse.size(), 1u);
    // After 4.0 s the burst is still held; the next 0.01 s passes the limit and returns it, so the
    // acquired count is back to 0.
    pool.updateInUse(0.01f);
    EXPECT_TRUE(pool.mInUse.empty());
    EXPECT_EQ(pool.mAcquired, 0);
    EXPECT_EQ(pool.mReleased.size(), 16u);
    // Eight at once, twice: the same eight objects.
    std::set<M3::ITotemFX*> first;
    std::set<M3::ITotemFX*> second;
    for (int i = 0; i < 8; ++i) {
        first.insert(M3::startTotemFX(pool, 2));
    }
    // 4.5 s returns all eight at once, so the next eight are the same objects, including the first
    // burst.
    pool.updateInUse(4.5f);
    for (int i = 0; i < 8; ++i) {
        second.insert(M3::startTotemFX(pool, 2));
    }
    EXPECT_EQ(first.size(), 8u);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first.count(burst), 1u);
}

TEST_F(TotemEffectsPool, MoreEffectsThanPooledAreClonedAndThePoolGrows) {
    std::vector<M3::ITotemFX*> started;
    // Only 8 copies of key 2 are pooled, so the last two of the ten are cloned. The released list
    // drops from 16 to the 8 objects of key 1.
    for (int i = 0; i < 10; ++i) {
        started.push_back(M3::startTotemFX(pool, 2));
        ASSERT_NE(started.back(), nullptr);
    }
    EXPECT_EQ(pool.mReleased.size(), 8u);
    pool.updateInUse(4.5f);
    // All ten come back: 8 + 10 = 18, so the two clones stay in the pool.
    EXPECT_EQ(pool.mReleased.size(), 18u);
    EXPECT_EQ(pool.mAcquired, 0);
}

TEST_F(TotemEffectsPool, AFlyingThingFollowsAHalfSineAndFadesBeforeItReturns) {
    auto* thing = dynamic_cast<M3::TotemFlyingThingFX*>(M3::startTotemFX(pool, 1));
    ASSERT_NE(thing, nullptr);
    thing->launch(KX::Vector2<float>(0.0f, 0.0f), KX::Vector2<float>(100.0f, 0.0f), false, 20.0f, 1.0f);
    EXPECT_FLOAT_EQ(thing->mFadeDuration, 2.0f);
    // Setting mElapsed and updating with dt 0 evaluates the path at a chosen time. At 0.5 of a 1 s
    // flight, x is 50 and sin(π·0.5) = 1 gives the full offset of 20. The direction is (1,0), so
    // the side (0,-1) puts y at -20.
    thing->mElapsed = 0.5f;
    thing->update(0.0f);
    // Halfway the path is one wave length off the line, to the side (n.y, -n.x).
    EXPECT_NEAR(thing->mPosition.x, 50.0f, 1e-3f);
    EXPECT_NEAR(thing->mPosition.y, -20.0f, 1e-3f);
    // mSide flips the offset to the other side, +20.
    thing->mSide = true;
    thing->update(0.0f);
    EXPECT_NEAR(thing->mPosition.y, 20.0f, 1e-3f);
    // At the end of the flight sin(π) = 0, so the thing sits on the target.
    thing->mElapsed = 1.0f;
    thing->update(0.0f);
    EXPECT_NEAR(thing->mPosition.x, 100.0f, 1e-3f);
    EXPECT_NEAR(thing->mPosition.y, 0.0f, 1e-3f);
    // Landed for 2 s of fading: back on the first update after that.
    thing->mElapsed = 3.0f;
    pool.updateInUse(0.0f);
    EXPECT_EQ(pool.mInUse.size(), 1u);
    pool.updateInUse(0.01f);
    EXPECT_TRUE(pool.mInUse.empty());
}

TEST_F(TotemEffectsPool, AFlyingThingWithStartAtItsEndStaysPut) {
    auto* thing = dynamic_cast<M3::TotemFlyingThingFX*>(M3::startTotemFX(pool, 1));
    ASSERT_NE(thing, nullptr);
    // Start and end are the same point. Over 0.5 s, longer than the 0.3 s flight, the position
    // must stay exactly there.
    thing->launch(KX::Vector2<float>(7.0f, 9.0f), KX::Vector2<float>(7.0f, 9.0f), true, 256.0f, 0.3f);
    for (int i = 0; i < 10; ++i) {
        thing->update(0.05f);
        EXPECT_FLOAT_EQ(thing->mPosition.x, 7.0f);
        EXPECT_FLOAT_EQ(thing->mPosition.y, 9.0f);
    }
}

TEST_F(TotemEffectsPool, ReleaseDeletesEffectsStillInUse) {
    M3::startTotemFX(pool, 1);
    M3::startTotemFX(pool, 2);
    // release deletes the objects still in use along with the prototypes and the released ones,
    // and resets the acquired count.
    pool.release();
    EXPECT_TRUE(pool.mInUse.empty());
    EXPECT_TRUE(pool.mPrototypes.empty());
    EXPECT_TRUE(pool.mReleased.empty());
    EXPECT_EQ(pool.mAcquired, 0);
}

} // namespace
