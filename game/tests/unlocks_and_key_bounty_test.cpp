// What finishing levels unlocks in the current profile, and the keys'
// exchange and release.
#include "board_test_support.h"
#include "game/shell/game_message.h"
#include "game/shell/game_message_dispatcher.h"
#include "game/shell/game_message_listener.h"
#include "game/shell/kies_bounty_helper.h"
#include "game/shell/profile.h"
#include "game/shell/tolvaro_profile_system.h"
#include "game/shell/unlock_elements_manager.h"

#include "kx_crt_rand.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using M3::KiesBountyHelper;
using M3::UnlockElementsManager;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// Keeps the mType of each message the dispatcher delivers, in the order they arrive, so a test can
// see which messages a call sent and how many.
struct MessageRecorder : M3::IGameMessageListener {
    void onGameMessage(M3::GameMessage& message) override { kinds.push_back(message.mType); }
    std::vector<int> kinds;
};

class UnlocksTest : public ::testing::Test {
protected:
    // Output printed while the profile system is built is captured and then dropped, so the test's
    // own output stays readable.
    void SetUp() override {
        CaptureStdout();
        profiles = new M3::TolvaroProfileSystem;
        GetCapturedStdout();
    }
    void TearDown() override { delete profiles; }
    // Every check reads and writes the current profile, so the profile system must have one by the
    // time SetUp ends.
    M3::ProfileGameplayParams& params() { return profiles->getCurrentProfile()->mGamePlayParams; }
    // Turns a flag array into the ascending indices of its nonzero bytes; for example, bytes 0 and
    // 7 set give {0, 7}. It reads kFlagCount bytes, so the array passed must be that long.
    static std::vector<int> set(const uint8_t* flags) {
        std::vector<int> on;
        for (int i = 0; i < UnlockElementsManager::kFlagCount; ++i) {
            if (flags[i]) {
                on.push_back(i);
            }
        }
        return on;
    }

    // These members are built with the fixture, before SetUp. The profile system therefore starts
    // with the log, user data and content in place, and TearDown deletes it while they still
    // exist.
    KXTest::LogCapture log;
    KXTest::UserDataScope data;
    BoardTest::Content content;
    M3::TolvaroProfileSystem* profiles = nullptr;
};

TEST_F(UnlocksTest, LevelsRaiseTheirUpgradeOnceAndTheLastCompletesTheGame) {
    UnlockElementsManager unlocks;
    using U = M3::ProfileGameplayParams::EntitiesUpgrades;
    // A pointer to member per row lets one loop check a different upgrade field for each level.
    const struct {
        const char* level;
        int32_t U::*upgrade;
        int flag;
    } rows[] = {
        {"level_1_5_lvl", &U::mTotemRed, 0},           {"level_1_10_lvl", &U::mBonusDynamite, 7},
        {"level_1_15_lvl", &U::mTotemGreen, 1},        {"level_1_20_lvl", &U::mBonusCoins, 8},
        {"level_1_25_lvl", &U::mTotemBlue, 2},         {"level_1_30_lvl", &U::mBonusAvailableMoves, 9},
        {"level_1_35_lvl", &U::mTotemYellow, 4},       {"level_1_40_lvl", &U::mBonusLightning, 10},
        {"level_1_45_lvl", &U::mTotemOrange, 3},       {"level_1_50_lvl", &U::mBonusTime, 11},
        {"level_1_55_lvl", &U::mTotemPurple, 5},       {"level_1_60_lvl", &U::mBonusColorBomb, 12},
        {"level_1_65_lvl", &U::mTotemWhite, 6},
    };
    for (const auto& row : rows) {
        uint8_t flags[UnlockElementsManager::kFlagCount] = {};
        unlocks.unlockUpgradesForLevel(flags, row.level);
        EXPECT_EQ(params().mEntitiesUpgrades.*row.upgrade, 1) << row.level;
        EXPECT_EQ(set(flags), std::vector<int>{row.flag}) << row.level;
        // The second call gets a fresh array, so a flag left over from the first call cannot hide
        // one that is set again.
        uint8_t again[UnlockElementsManager::kFlagCount] = {};
        unlocks.unlockUpgradesForLevel(again, row.level);
        EXPECT_EQ(set(again), std::vector<int>{}) << row.level;
    }
    // An upgrade already above 1 stays where it is.
    params().mEntitiesUpgrades.mTotemRed = 2;
    // This one array is shared by the next three calls and is still empty after them. An upgrade
    // already at 2 sets no flag, and neither does a level name outside the table.
    uint8_t flags[UnlockElementsManager::kFlagCount] = {};
    unlocks.unlockUpgradesForLevel(flags, "level_1_5_lvl");
    EXPECT_EQ(params().mEntitiesUpgrades.mTotemRed, 2);
    unlocks.unlockUpgradesForLevel(flags, "level_1_6_lvl");
    unlocks.unlockUpgradesForLevel(flags, "LEVEL_1_5_LVL");
    EXPECT_EQ(set(flags), std::vector<int>{});

    // Only the last campaign level marks the game completed. It sets flag 13, and only on the
    // first call.
    unlocks.unlockUpgradesForLevel(flags, "level_1_70_lvl");
    EXPECT_TRUE(params().mGameCompleted);
    EXPECT_EQ(set(flags), std::vector<int>{13});
    uint8_t again[UnlockElementsManager::kFlagCount] = {};
    unlocks.unlockUpgradesForLevel(again, "level_1_70_lvl");
    EXPECT_EQ(set(again), std::vector<int>{});
}

TEST_F(UnlocksTest, ConfiguredUnlocksApplyEveryEntryOfTheLevel) {
    content.add("unlocks_config_xml", "<root><unlock level=\"level_1_3_lvl\" unlock=\"TimeBooster\"/>"
                                      "<unlock level=\"level_1_4_lvl\" unlock=\"BombBooster\"/>"
                                      "<note/><unlock level=\"level_1_3_lvl\" unlock=\"KeysWnd\"/>"
                                      "<unlock level=\"level_1_3_lvl\" unlock=\"NoSuchThing\"/><unlock/></root>");
    UnlockElementsManager unlocks;
    unlocks.loadConfig();
    // Entries are, in order: TimeBooster and BombBooster, then the note as ("", ""), then KeysWnd,
    // NoSuchThing and the empty unlock, six in all.
    ASSERT_EQ(unlocks.mUnlocks.size(), 6u) << "every element from the first unlock on is an entry";
    EXPECT_EQ(unlocks.mUnlocks[2], (std::pair<std::string, std::string>("", "")));
    EXPECT_EQ(unlocks.mUnlocks[3], (std::pair<std::string, std::string>("level_1_3_lvl", "KeysWnd")));

    // This is already true, to show that its flag (20) is set anyway.
    params().mUnlocks.mKeysWndEnable = true;
    uint8_t flags[UnlockElementsManager::kFlagCount] = {};
    unlocks.unlockElementsForLevel("level_1_3_lvl", flags);
    EXPECT_TRUE(params().mUnlocks.mTimeBooster);
    EXPECT_TRUE(params().mUnlocks.mKeysWndEnable);
    EXPECT_FALSE(params().mUnlocks.mBombBooster);
    // Only the level_1_3_lvl entries count: TimeBooster gives 16 and KeysWnd gives 20. BombBooster
    // belongs to level 1_4, and NoSuchThing sets nothing.
    EXPECT_EQ(set(flags), (std::vector<int>{16, 20})) << "set even when the flag was already true";

    const struct {
        const char* name;
        int flag;
    } names[] = {{"RushModeBooster", 17},          {"CrystalsCountBooster", 18}, {"CrystalPointsBooster", 19},
                 {"BombBooster", 21},              {"RushModeActivatorBooster", 22},
                 {"CrystalCollectorBooster", 23}, {"AdditionalGoals", 15}};
    for (const auto& n : names) {
        // Each name gets a fresh array, so exactly one flag per name is checked.
        uint8_t one[UnlockElementsManager::kFlagCount] = {};
        unlocks.setUnlock(one, n.name);
        EXPECT_EQ(set(one), std::vector<int>{n.flag}) << n.name;
    }
    const M3::ProfileGameplayParams::Unlocks& u = params().mUnlocks;
    EXPECT_TRUE(u.mRushModeBooster && u.mCrystalsCountBooster && u.mCrystalPointsBooster && u.mBombBooster &&
                u.mRushModeActivatorBooster && u.mCrystalCollectorBooster && u.mAdditionalGoalsEnable);
}

TEST_F(UnlocksTest, BrokenOrMissingConfigurationUnlocksNothing) {
    // The XML is cut off mid-element and does not parse. It leaves no entries, so the level
    // unlocks nothing.
    content.add("unlocks_config_xml", "<root><unlock level=\"level_1_3_lvl\" unlock=\"TimeBooster\"");
    UnlockElementsManager broken;
    broken.loadConfig();
    EXPECT_TRUE(broken.mUnlocks.empty());
    uint8_t flags[UnlockElementsManager::kFlagCount] = {};
    broken.unlockElementsForLevel("level_1_3_lvl", flags);
    EXPECT_FALSE(params().mUnlocks.mTimeBooster);
    // The fixed table works without it.
    broken.unlockUpgradesForLevel(flags, "level_1_5_lvl");
    EXPECT_EQ(set(flags), std::vector<int>{0});
}

// The constructor reads the bounty values from the content added just before it.
TEST_F(UnlocksTest, FiveKeysBuyCrystalsAndChips) {
    content.add("kies_bounty_config_xml",
                "<root><CrystalsBounty value=\"900\"/><SlotMachineChipsBounty value=\"9\"/></root>");
    KiesBountyHelper bounty;
    EXPECT_EQ(bounty.mCrystalsBounty, 900);
    EXPECT_EQ(bounty.mSlotMachineChipsBounty, 9);
    EXPECT_EQ(bounty.mBoostersBounty, 0) << "a missing element reads 0";

    M3::GameMessageDispatcher bus;
    MessageRecorder recorder;
    bus.subscribe(&recorder);
    // With four keys nothing is taken and no message goes out, so fewer than five keys is a no-op.
    params().mKeyCount = 4;
    bounty.takeKeysBounty();
    EXPECT_EQ(params().mKeyCount, 4);
    EXPECT_EQ(params().mCrystalsCount, 0);
    EXPECT_TRUE(recorder.kinds.empty());

    // Seven keys lose five and end at 2. Crystals rise from 10 to 160 and chips end at 3, not the
    // configured 900 and 9. KeyBountyTaken is sent exactly once.
    params().mKeyCount = 7;
    params().mCrystalsCount = 10;
    bounty.takeKeysBounty();
    EXPECT_EQ(params().mKeyCount, 2);
    EXPECT_EQ(params().mCrystalsCount, 160) << "the fixed amount, not the configured one";
    EXPECT_EQ(params().mSlotMachineChipsCount, 3);
    EXPECT_EQ(recorder.kinds, std::vector<int>{M3::KeyBountyTaken});
}

TEST_F(UnlocksTest, BountyConfigurationDefaults) {
    // This file is cut off inside an attribute.
    content.add("kies_bounty_config_xml", "<root><CrystalsBounty value=");
    KiesBountyHelper broken;
    EXPECT_EQ(broken.mCrystalsBounty, 500) << "a file that does not parse keeps the defaults";
    EXPECT_EQ(broken.mSlotMachineChipsBounty, 5);
    EXPECT_EQ(broken.mBoostersBounty, 3);
}

TEST_F(UnlocksTest, CompletedGamesReleaseKeyLevelsAfterTheFirstFive) {
    KiesBountyHelper bounty;
    auto names = [](int count) {
        std::vector<std::string> list;
        for (int i = 0; i < count; ++i) {
            list.push_back("level_" + std::to_string(i));
        }
        return list;
    };
    M3::ProfileGameplayParams& p = params();
    // Level 40 unlocked with 37 key levels done. Until mGameCompleted is set, the list is left
    // alone.
    p.mLastUnlockedLevel = 40;
    p.mCompletedKeyLevelsList = names(37);
    bounty.refreshKeyLevels();
    EXPECT_EQ(p.mCompletedKeyLevelsList.size(), 37u) << "nothing before the game is completed";

    p.mGameCompleted = true;
    // Each pass uses a different seed, so the bounds hold for more than one random draw. Each time
    // the list loses one to five names but keeps its first five.
    for (unsigned seed : {1u, 7u, 12345u}) {
        KX::crtSrand(seed);
        p.mCompletedKeyLevelsList = names(37);
        bounty.refreshKeyLevels();
        const std::vector<std::string>& left = p.mCompletedKeyLevelsList;
        EXPECT_GE(left.size(), 32u);
        EXPECT_LT(left.size(), 37u) << seed;
        EXPECT_EQ(std::vector<std::string>(left.begin(), left.begin() + 5), names(5)) << "the first five stay";
    }

    // With 30 names under level 40 nothing is removed, and the same holds for 45 names. At level 5
    // with five names nothing is removed either, since a removal would have to start past the
    // protected first five.
    p.mCompletedKeyLevelsList = names(30);
    bounty.refreshKeyLevels();
    EXPECT_EQ(p.mCompletedKeyLevelsList.size(), 30u) << "L - n = 10";
    p.mCompletedKeyLevelsList = names(45);
    bounty.refreshKeyLevels();
    EXPECT_EQ(p.mCompletedKeyLevelsList.size(), 45u) << "more names than levels";
    p.mLastUnlockedLevel = 5;
    p.mCompletedKeyLevelsList = names(5);
    bounty.refreshKeyLevels();
    EXPECT_EQ(p.mCompletedKeyLevelsList.size(), 5u) << "index 5 is past the list";
}

// No fixture runs here, so no profile system exists. Each call must return without touching the
// flags or failing.
TEST(UnlocksWithoutProfile, EveryOperationDoesNothing) {
    KXTest::LogCapture log;
    BoardTest::Content content;
    UnlockElementsManager unlocks;
    KiesBountyHelper bounty;
    uint8_t flags[UnlockElementsManager::kFlagCount] = {};
    unlocks.unlockUpgradesForLevel(flags, "level_1_5_lvl");
    unlocks.setUnlock(flags, "TimeBooster");
    bounty.takeKeysBounty();
    bounty.refreshKeyLevels();
    for (uint8_t flag : flags) {
        EXPECT_EQ(flag, 0);
    }
}

} // namespace
