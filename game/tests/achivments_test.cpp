// Achievements: counting messages against the parts of each achievement, the
// popup queue, rewards paid into the profile and progress kept per profile,
// including progress files that do not fit the configuration.
#include "board_test_support.h"
#include "game/core/game_element_def.h"
#include "game/core/game_field_token_component.h"
#include "game/core/game_field_token_component_def.h"
#include "game/shell/achivment_target.h"
#include "game/shell/achivments_system.h"
#include "game/shell/game_message.h"
#include "game/shell/game_message_dispatcher.h"
#include "game/shell/kies_bounty_helper.h"
#include "game/shell/profile.h"
#include "game/shell/save_file_codec.h"
#include "game/shell/save_game_output_serializer.h"
#include "game/shell/tolvaro_profile_system.h"

#include "scene/scene_node.h"
#include "scene/text_scene_node.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using M3::AchivmentsSystem;
using M3::CommonAchivment;
using M3::GameMessage;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// One stage of an achievement: the counter value it needs and the crystals and slot-machine chips
// it pays. achievementsXml writes these as mTargetCount, mCrystals and mSlotMachineChips.
struct AchievementPart {
    int count;
    int crystals;
    int chips;
};

// One configured achievement. type names the target kind and param is written as that target's
// mParamName. title defaults to "T", which later tests expect to see again after a reset or a
// load.
struct AchievementDef {
    std::string type;
    std::string param;
    std::vector<AchievementPart> parts;
    std::string title = "T";
};

// Builds the configuration document the system reads from content under "achivments_config_xml".
// Each list carries a size attribute followed by numbered children mAchivmentsList_i and
// mPartsList_j. For example, one definition with two parts gives size="1", one mAchivmentsList_0,
// and inside it mPartsList size="2" with children _0 and _1. The descriptions are always d0, d1
// and d2.
std::string achievementsXml(const std::vector<AchievementDef>& defs) {
    std::ostringstream xml;
    // Both size attributes come from the vectors themselves, so they always match the number of
    // children written after them.
    xml << "<root><AchivmentsSystem><mAchivmentsList size=\"" << defs.size() << "\">";
    for (size_t i = 0; i < defs.size(); ++i) {
        const AchievementDef& d = defs[i];
        xml << "<mAchivmentsList_" << i << "><mTitle v=\"" << d.title << "\"/><mDescription0 v=\"d0\"/>"
            << "<mDescription1 v=\"d1\"/><mDescription2 v=\"d2\"/><mTargetDef><mType v=\"" << d.type
            << "\"/><mParamName v=\"" << d.param << "\"/><mPartsList size=\"" << d.parts.size() << "\">";
        for (size_t j = 0; j < d.parts.size(); ++j) {
            xml << "<mPartsList_" << j << "><mTargetCount v=\"" << d.parts[j].count << "\"/><mCrystals v=\""
                << d.parts[j].crystals << "\"/><mSlotMachineChips v=\"" << d.parts[j].chips << "\"/></mPartsList_"
                << j << ">";
        }
        xml << "</mPartsList></mTargetDef></mAchivmentsList_" << i << ">";
    }
    xml << "</mAchivmentsList></AchivmentsSystem></root>";
    return xml.str();
}

// A popup with the nodes the system fills and a "show" marker of one second.
const char* const kPopupScene = R"(<Scene>
    <Object type="Group" name="popup">
        <Parameters X="0" Y="0" Z="0" angle="0" scaleX="1" scaleY="1" R="1" G="1" B="1" A="1" Enable="1"/>
        <frames loop="0">
            <frame StartFrame="0"><Attributes X="0" Y="0" scaleX="1" scaleY="1" R="1" G="1" B="1" A="1"/></frame>
            <frame StartFrame="24"><Attributes X="0" Y="50" scaleX="1" scaleY="1" R="1" G="1" B="1" A="1"/></frame>
        </frames>
        <Childs>
            <Object type="Text" name="title" filename="">
                <Parameters X="0" Y="0" Z="0" angle="0" scaleX="1" scaleY="1" R="1" G="1" B="1" A="1" Enable="1" Text="" TextAreaX="100" TextAreaY="20"/>
            </Object>
            <Object type="Group" name="icon1"><Parameters X="0" Y="0" scaleX="1" scaleY="1" Enable="1"/></Object>
            <Object type="Group" name="icon2"><Parameters X="0" Y="0" scaleX="1" scaleY="1" Enable="1"/></Object>
            <Object type="Group" name="icon3"><Parameters X="0" Y="0" scaleX="1" scaleY="1" Enable="1"/></Object>
        </Childs>
    </Object>
    <markers>
        <marker name="show"><playList><entry name="popup" from="0" to="24"/></playList></marker>
    </markers>
</Scene>)";

// Sets only the type and the first parameter; every other field keeps what GameMessage's default
// construction gives it.
GameMessage message(int type, intptr_t param0 = 0) {
    GameMessage m;
    m.mType = type;
    m.mParam0 = param0;
    return m;
}

// A destroyed token component or game element as the board reports it.
GameMessage destroyed(int type, const char* name, const char* kind = nullptr) {
    GameMessage m = message(type);
    m.mObjectName = name;
    m.mObjectType = kind;
    return m;
}

// Each test makes the singletons through start and profile, and TearDown deletes both instances.
// TearDown runs before the members are destroyed, so the systems go while the dispatcher, content
// and user-data scope they used still exist.
class AchivmentsTest : public ::testing::Test {
protected:
    void TearDown() override {
        delete AchivmentsSystem::instance();
        delete M3::TolvaroProfileSystem::instance();
    }

    // Adds the configuration, and the popup scene only when asked, before constructing the system.
    // This order matters because the system picks both up at construction: without the scene,
    // mPopup stays null (see WithoutThePopupSceneTheQueueWaits). Construction output is captured
    // and dropped.
    AchivmentsSystem* start(const std::vector<AchievementDef>& defs, bool popup = false) {
        content.add("achivments_config_xml", achievementsXml(defs));
        if (popup) {
            content.add("get_achiv_scene_xml", kPopupScene);
        }
        CaptureStdout();
        auto* system = new AchivmentsSystem;
        GetCapturedStdout();
        return system;
    }
    // Creates the profile system lazily, so tests that never touch a profile run without one.
    // Construction output is captured and dropped.
    M3::Profile& profile() {
        if (!M3::TolvaroProfileSystem::instance()) {
            CaptureStdout();
            new M3::TolvaroProfileSystem;
            GetCapturedStdout();
        }
        return *M3::TolvaroProfileSystem::instance()->getCurrentProfile();
    }
    void send(GameMessage m) { bus.dispatch(m); }
    // No bounds check: callers make sure the index exists, and the tests assert the list size
    // first where it could differ.
    CommonAchivment& at(size_t i) { return *AchivmentsSystem::instance()->get(i); }
    // Dereferences findChild directly, so the node must exist in the popup scene that was loaded.
    bool visible(const char* node) { return AchivmentsSystem::instance()->mPopup->findChild(node)->mVisible; }

    KXTest::LogCapture log;
    KXTest::UserDataScope data;
    BoardTest::Content content;
    M3::GameMessageDispatcher bus;
};

TEST_F(AchivmentsTest, PartsAreThresholdsOnOneRunningCounter) {
    AchivmentsSystem* system = start({{"CollectPoints", "", {{1000, 10, 1}, {5000, 20, 2}, {20000, 30, 3}}}});
    ASSERT_EQ(system->mAchivmentsList.size(), 1u);
    CommonAchivment& points = at(0);
    EXPECT_EQ(points.mTitle, "T");
    EXPECT_EQ(points.mDescription2, "d2");
    EXPECT_EQ(points.mPartCount, 3);
    EXPECT_EQ(system->getTotalPartsCount(), 3);
    EXPECT_EQ(bus.getListeners().size(), 1u) << "the system listens from its creation";

    send(message(M3::PointsAdded, 600));
    EXPECT_EQ(points.mCurrentPartID, 0);
    EXPECT_TRUE(system->mPopupQueue.empty());
    // 600 + 500 = 1100 reaches the first threshold of 1000. The part index moves to 1, the goal
    // becomes the next threshold of 5000, and one popup is queued.
    send(message(M3::PointsAdded, 500));
    EXPECT_EQ(points.mCurrentPartID, 1);
    EXPECT_EQ(points.mTarget->mCounter, 1100);
    EXPECT_EQ(points.mTarget->mGoal, 5000);
    ASSERT_EQ(system->mPopupQueue.size(), 1u);
    // Emptied so the next check sees only what the next message queues.
    system->mPopupQueue.clear();

    // 1100 + 20000 = 21100 passes both 5000 and 20000 in one message. The index reaches 3, the
    // part count, which is the unlocked state, and the achievement sits in the queue once.
    send(message(M3::PointsAdded, 20000));
    EXPECT_EQ(points.mCurrentPartID, 3);
    EXPECT_TRUE(points.mUnlocked);
    EXPECT_EQ(system->mPopupQueue, std::vector<CommonAchivment*>{&points}) << "one popup for both parts";
    send(message(M3::PointsAdded, 99999));
    EXPECT_EQ(points.mCurrentPartID, 3) << "an unlocked achievement no longer counts";
    EXPECT_EQ(system->mPopupQueue.size(), 1u);

    // Paying: parts 2 and 3 when part 1 was paid before.
    M3::Profile& player = profile();
    player.mGamePlayParams.mCrystalsCount = 7;
    // With part 1 marked as paid, the pending rewards are parts 2 and 3: 20 + 30 = 50 crystals and
    // 2 + 3 = 5 chips. Taking them adds 50 to the 7 crystals held, giving 57, and moves
    // mTakenPartID up to the current index 3.
    points.mTakenPartID = 1;
    EXPECT_EQ(points.getPendingCrystals(), 50);
    EXPECT_EQ(points.getPendingChips(), 5);
    points.takeRewards();
    EXPECT_EQ(player.mGamePlayParams.mCrystalsCount, 57);
    EXPECT_EQ(player.mGamePlayParams.mSlotMachineChipsCount, 5);
    EXPECT_EQ(points.mTakenPartID, 3);
    EXPECT_EQ(points.getPendingCrystals(), 0);
    // Taken now equals current, so a second call has nothing pending to pay.
    points.takeRewards();
    EXPECT_EQ(player.mGamePlayParams.mCrystalsCount, 57) << "nothing is paid twice";
}

TEST_F(AchivmentsTest, EachTargetCountsItsOwnMessages) {
    const GameMessage red = destroyed(8, "token_red");
    const GameMessage bottle = destroyed(8, "token_bottle_green");
    const GameMessage crystal = destroyed(8, "token_component_crystal_white");
    const GameMessage tile = destroyed(10, "tile_single", "SingleTileGameElement");
    const char* level = "level_1_7_lvl";
    const char* otherLevel = "level_1_8_lvl";
    const char* bomb = "BombBooster";

    // One scenario: a single definition, the messages fed to it, and the part index expected
    // afterwards.
    struct Case {
        AchievementDef def;
        std::vector<GameMessage> messages;
        int parts;
    };
    const int points = M3::PointsAdded;
    // Worked cases: plain CollectPoints reaches 60 + 60 = 120 and completes, while the level start
    // between the two messages leaves the in-level target short of 100. For "taken back", 150
    // passes 100, then -100 drops the counter to 50, and +100 gives 150, still below 200.
    // CollectStars with goal 0 completes on one message but with goal 3 stays at 0 after two.
    // Message 35 with param 0 or 1 leaves RedTotem at 0, while param 5 completes it.
    const Case cases[] = {
        {{"CollectPoints", "", {{100, 0, 0}}}, {message(points, 60), message(M3::LevelStarted), message(points, 60)}, 1},
        // Points taken back count against the running counter.
        {{"CollectPoints", "", {{100, 0, 0}, {200, 0, 0}}},
         {message(points, 150), message(points, -100), message(points, 100)},
         1},
        {{"CollectPointsInLevelTarget", "", {{100, 0, 0}}},
         {message(points, 60), message(M3::LevelStarted), message(points, 60)},
         0},
        {{"LevelComplete", level, {{1, 0, 0}}}, {message(M3::LevelWon, GameMessage::fromPointer(otherLevel))}, 0},
        {{"LevelComplete", level, {{1, 0, 0}}}, {message(M3::LevelWon, GameMessage::fromPointer(level))}, 1},
        {{"DestroyTokens", "", {{2, 0, 0}}}, {red, message(8), bottle}, 1},
        {{"DestroyTokens", "SimpleToken", {{2, 0, 0}}},
         {red, bottle, crystal},
         0},
        {{"DestroyTokens", "BottleToken", {{1, 0, 0}}}, {bottle}, 1},
        {{"DestroyTokens", "Cristals", {{1, 0, 0}}}, {red, crystal}, 1},
        {{"DestroyTokens", "token_red", {{1, 0, 0}}}, {red}, 1},
        {{"DestroyGameElements", "SingleTileGameElement", {{1, 0, 0}}}, {tile}, 1},
        {{"DestroyGameElements", "tile_single", {{1, 0, 0}}}, {tile}, 1},
        {{"DestroyGameElements", "wall", {{1, 0, 0}}}, {tile, message(10)}, 0},
        {{"ActivateBooster", bomb, {{1, 0, 0}}}, {message(30, GameMessage::fromPointer(level)), message(30)}, 0},
        {{"ActivateBooster", bomb, {{1, 0, 0}}}, {message(30, GameMessage::fromPointer(bomb))}, 1},
        {{"CollectStars", "", {{3, 0, 0}}}, {message(M3::LevelWon), message(M3::LevelWon)}, 0},
        {{"CollectStars", "", {{0, 0, 0}}}, {message(M3::LevelWon)}, 1},
        {{"BeatBestScores", "", {{2, 0, 0}}}, {message(31), message(31)}, 1},
        {{"ActivateSuperModeInGame", "", {{2, 0, 0}}}, {message(32), message(4), message(32)}, 1},
        {{"ActivateSuperModeInlevelTarget", "", {{2, 0, 0}}}, {message(32), message(4), message(32)}, 0},
        {{"ProcessTotemTarget", "RedTotem", {{1, 0, 0}}}, {message(35, 1), message(35, 0)}, 0},
        {{"ProcessTotemTarget", "RedTotem", {{1, 0, 0}}}, {message(35, 5)}, 1},
        {{"ProcessTotemTarget", "Nothing", {{1, 0, 0}}}, {message(35, 0)}, 0},
        {{"DestroyLinesTarget", "", {{1, 0, 0}}}, {message(37)}, 1},
        {{"GetKeyBountyTarget", "", {{1, 0, 0}}}, {message(36)}, 1},
        {{"DestroyQueueTarget", "", {{1, 0, 0}}}, {message(38)}, 1},
        {{"DestroyFireflyTarget", "", {{1, 0, 0}}}, {message(39)}, 1},
        {{"UnlockAllUpgradesTarget", "", {{5, 0, 0}}}, {message(40)}, 1},
        {{"NoSuchTarget", "", {{0, 0, 0}}}, {message(34, 10), message(17), message(40)}, 0},
    };
    // Each case gets its own system, deleted at the end of the iteration, so no counter carries
    // over from one case to the next. start adds the configuration under the same content key
    // every time.
    for (const Case& c : cases) {
        const std::string label = c.def.type + " " + c.def.param;
        start({c.def});
        // Kinds nobody counts change nothing.
        for (int kind = 1; kind <= 43; ++kind) {
            // These are the kinds that at least one target in the table reacts to. Every other
            // kind from 1 to 43 is sent once with param 1 before the case's own messages, so any
            // expected part index would be off if one of them counted.
            const bool counted = kind == 4 || kind == 8 || kind == 10 || kind == 17 || kind == 30 || kind == 31 ||
                                 kind == 32 || (kind >= 34 && kind <= 40);
            if (!counted) {
                send(message(kind, 1));
            }
        }
        for (GameMessage m : c.messages) {
            send(m);
        }
        EXPECT_EQ(at(0).mCurrentPartID, c.parts) << label;
        // mTarget stays null only for the unknown type name, and nothing can be counted without
        // it.
        EXPECT_EQ(at(0).mTarget == nullptr, c.def.type == "NoSuchTarget") << label;
        delete AchivmentsSystem::instance();
    }
}

TEST_F(AchivmentsTest, PopupsShowOneAtATimeWithTheirPartIcon) {
    // Different titles let the popup's text show which achievement is on screen. The three-part
    // one is listed first, so it also comes first in the queue.
    AchivmentsSystem* system =
        start({{"BeatBestScores", "", {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, "Three"},
               {"DestroyLinesTarget", "", {{1, 0, 0}, {5, 0, 0}}, "Two"}},
              true);
    ASSERT_NE(system->mPopup, nullptr);
    auto* title = static_cast<AE::TextSceneNode*>(system->mPopup->findChild("title"));
    ASSERT_NE(title, nullptr);
    ASSERT_EQ(title->getType(), 4);

    // One message each completes the first part of both achievements, queueing two popups in send
    // order.
    send(message(31));
    send(message(37));
    ASSERT_EQ(system->mPopupQueue.size(), 2u);
    // An update of zero time starts the head of the queue. mDuration takes the one-second length
    // of the "show" marker, and a first part shows icon1 alone.
    system->update(0.0f);
    EXPECT_TRUE(system->mShowing);
    EXPECT_FLOAT_EQ(system->mDuration, 1.0f);
    EXPECT_EQ(title->mText, L"Three");
    EXPECT_TRUE(visible("icon1"));
    EXPECT_FALSE(visible("icon2"));
    EXPECT_FALSE(visible("icon3"));

    // Completing again while queued does not queue twice.
    send(message(31));
    EXPECT_EQ(system->mPopupQueue.size(), 2u);
    // 0.6 s is under the 1.0 s duration, so the first popup stays. Another 0.5 s makes 1.1 s,
    // which ends the show and removes that entry from the queue.
    system->update(0.6f);
    EXPECT_EQ(title->mText, L"Three") << "the first popup runs its full second";
    system->update(0.5f);
    EXPECT_FALSE(system->mShowing);
    EXPECT_EQ(system->mPopupQueue.size(), 1u);
    // The next update starts the queued popup without waiting further.
    system->update(0.0f);
    EXPECT_EQ(title->mText, L"Two");
    EXPECT_TRUE(visible("icon1"));

    // The last part of a two-part achievement shows the third icon.
    system->update(1.0f);
    EXPECT_TRUE(system->mPopupQueue.empty());
    // The counter already holds 1. These four messages take it to the second threshold of 5, and
    // the one with param 0 counts as well.
    send(message(37, 0));
    for (int i = 0; i < 3; ++i) {
        send(message(37));
    }
    ASSERT_TRUE(at(1).mUnlocked);
    system->update(0.0f);
    EXPECT_FALSE(visible("icon1"));
    EXPECT_FALSE(visible("icon2"));
    EXPECT_TRUE(visible("icon3"));
    // Plays out the two-part popup and leaves the queue empty before the three-part achievement
    // completes.
    system->update(1.0f);
    system->update(0.0f);
    // The three-part one, completed whole by its third message.
    send(message(31));
    system->update(0.0f);
    EXPECT_EQ(title->mText, L"Three");
    EXPECT_FALSE(visible("icon2"));
    EXPECT_TRUE(visible("icon3"));
}

// A popup scene whose "title" is not a text node shows without a title: the
// node is never written as a text node.
TEST_F(AchivmentsTest, APopupWhoseTitleIsNoTextShowsWithoutIt) {
    std::string scene = kPopupScene;
    const std::string text = "<Object type=\"Text\" name=\"title\" filename=\"\">";
    // Swaps the text object for a group with the same name, so findChild("title") still finds a
    // node, but of another type.
    scene.replace(scene.find(text), text.size(), "<Object type=\"Group\" name=\"title\">");
    content.add("get_achiv_scene_xml", scene);
    // popup is left false because the altered scene was already added to content just above.
    AchivmentsSystem* system = start({{"DestroyLinesTarget", "", {{1, 0, 0}}, "One"}});
    ASSERT_NE(system->mPopup, nullptr);
    AE::ISceneNode* title = system->mPopup->findChild("title");
    ASSERT_NE(title, nullptr);
    ASSERT_EQ(title->getType(), 0);
    send(message(37));
    system->update(0.0f);
    EXPECT_TRUE(system->mShowing);
    EXPECT_TRUE(visible("icon3"));
    // The node keeps its name, so the system left it as it was, neither removed nor renamed.
    EXPECT_EQ(title->mName, "title");
}

// The shipped popup's glow loops beyond the strip's "show": once a show has
// played out, or the list was reset in the middle of one, the popup is
// stopped and hidden, so nothing of it moves or is drawn until the next
// popup, which shows whole again with its own stage icon.
TEST_F(AchivmentsTest, APlayedOutPopupIsStoppedAndHiddenUntilTheNext) {
    std::string scene = kPopupScene;
    const std::string childs = "<Childs>";
    // Adds a looping glow child right after <Childs> whose X goes 0, 10, 0 over frames 0, 12 and
    // 24, beside the one-shot popup strip.
    scene.insert(scene.find(childs) + childs.size(), R"(
            <Object type="Group" name="glow">
                <Parameters X="0" Y="0" scaleX="1" scaleY="1" Enable="1"/>
                <frames loop="1">
                    <frame StartFrame="0"><Attributes X="0" Y="0" scaleX="1" scaleY="1"/></frame>
                    <frame StartFrame="12"><Attributes X="10" Y="0" scaleX="1" scaleY="1"/></frame>
                    <frame StartFrame="24"><Attributes X="0" Y="0" scaleX="1" scaleY="1"/></frame>
                </frames>
            </Object>)");
    const std::string entry = R"(<entry name="popup" from="0" to="24"/>)";
    // The glow's entry in "show" is looped, so once the strip's own entry is over, only the system
    // stopping the popup can keep the glow still.
    scene.insert(scene.find(entry) + entry.size(), R"(<entry path="/popup/glow" from="0" to="-1" looped="1"/>)");
    content.add("get_achiv_scene_xml", scene);
    AchivmentsSystem* system = start({{"DestroyLinesTarget", "", {{1, 0, 0}, {2, 0, 0}}, "Two"}});
    ASSERT_NE(system->mPopup, nullptr);
    AE::ISceneNode* glow = system->mPopup->findChild("glow");
    ASSERT_NE(glow, nullptr);
    // Before anything has been announced, an update must leave the popup hidden.
    system->update(0.0f);
    EXPECT_FALSE(system->mPopup->mVisible) << "nothing announced yet";

    // Records the glow's X and then runs 0.6 s. An unchanged X shows that the animation was
    // stopped, not just hidden.
    const auto expectPutAway = [&](const char* when) {
        EXPECT_FALSE(system->mPopup->mVisible) << when;
        const float stoppedAt = glow->mPosX;
        system->update(0.3f);
        system->update(0.3f);
        EXPECT_EQ(glow->mPosX, stoppedAt) << when << ": the glow still moves";
    };
    send(message(37));
    system->update(0.0f);
    ASSERT_TRUE(system->mShowing);
    EXPECT_TRUE(system->mPopup->mVisible);
    system->update(0.25f);
    EXPECT_GT(glow->mPosX, 0.0f) << "the glow plays while the strip shows";
    // 0.25 + 0.5 = 0.75 s is still under the one-second show; the next 0.5 s brings the total to
    // 1.25 s.
    system->update(0.5f);
    EXPECT_TRUE(system->mPopup->mVisible) << "the strip has not played out";
    system->update(0.5f);
    expectPutAway("played out");

    // The second part: shown whole again, with the last stage's icon alone.
    send(message(37));
    system->update(0.0f);
    ASSERT_TRUE(system->mShowing);
    EXPECT_TRUE(system->mPopup->mVisible);
    EXPECT_FALSE(visible("icon1"));
    EXPECT_FALSE(visible("icon2"));
    EXPECT_TRUE(visible("icon3"));
    EXPECT_TRUE(visible("title"));
    // The list is reset halfway through the show. After another 0.6 s the popup must already be
    // stopped and hidden.
    system->update(0.5f);
    system->reset();
    system->update(0.6f);
    expectPutAway("reset while showing");
}

TEST_F(AchivmentsTest, WithoutThePopupSceneTheQueueWaits) {
    // No popup scene is added, so mPopup stays null and update keeps the entry queued: 5 s of
    // updates neither show it nor drop it.
    AchivmentsSystem* system = start({{"DestroyLinesTarget", "", {{1, 0, 0}}}});
    EXPECT_EQ(system->mPopup, nullptr);
    send(message(37));
    system->update(5.0f);
    EXPECT_FALSE(system->mShowing);
    EXPECT_EQ(system->mPopupQueue.size(), 1u);
}

TEST_F(AchivmentsTest, KeyBountyIsCountedByItsTarget) {
    start({{"GetKeyBountyTarget", "", {{1, 0, 0}}}});
    // The profile exists and holds keys before the helper takes the bounty; this one bounty
    // completes the one-part target.
    M3::Profile& player = profile();
    player.mGamePlayParams.mKeyCount = 5;
    M3::KiesBountyHelper bounty;
    bounty.takeKeysBounty();
    EXPECT_EQ(at(0).mCurrentPartID, 1);
}

TEST_F(AchivmentsTest, ProgressIsKeptPerProfile) {
    start({{"CollectPoints", "", {{1000, 10, 0}, {5000, 20, 0}}}, {"DestroyLinesTarget", "", {{3, 0, 0}}}});
    profile();
    M3::TolvaroProfileSystem& profiles = *M3::TolvaroProfileSystem::instance();
    CaptureStdout();
    profiles.createProfile(L"First", false);
    GetCapturedStdout();
    const int32_t first = profiles.getCurrentProfile()->mID;
    // 1500 passes 1000, so the points achievement moves to part 1 with goal 5000. The other
    // message counts 1 of 3. Part 1 is then marked as paid and everything is saved under the first
    // profile's id.
    send(message(34, 1500));
    send(message(37));
    at(0).mTakenPartID = 1;
    profiles.saveAchivments(first);

    // A new profile starts from the configuration.
    CaptureStdout();
    // Creating another profile puts the system back to the configuration: the asserts below expect
    // zero counters and titles from the definitions.
    profiles.createProfile(L"Second", false);
    GetCapturedStdout();
    ASSERT_NE(profiles.getCurrentProfile()->mID, first);
    EXPECT_EQ(at(0).mCurrentPartID, 0);
    EXPECT_EQ(at(0).mTarget->mCounter, 0);
    EXPECT_EQ(at(1).mTarget->mCounter, 0);
    EXPECT_EQ(at(0).mTitle, "T") << "definitions come back with the reset";

    CaptureStdout();
    // Selecting the first profile again loads its file. The goal comes back as 5000, the threshold
    // for the saved index 1, not the first one of 1000.
    profiles.selectProfile(first);
    GetCapturedStdout();
    EXPECT_EQ(at(0).mCurrentPartID, 1);
    EXPECT_EQ(at(0).mTakenPartID, 1);
    EXPECT_EQ(at(0).mTarget->mCounter, 1500);
    EXPECT_EQ(at(0).mTarget->mGoal, 5000);
    EXPECT_EQ(at(1).mTarget->mCounter, 1);
    EXPECT_FALSE(at(0).mUnlocked);
    // 1500 + 4000 = 5500 reaches the last threshold of 5000, so the achievement unlocks.
    send(message(34, 4000));
    EXPECT_TRUE(at(0).mUnlocked) << "counting goes on from the saved counter";
}

// Progress files are the player's: indexes and list sizes are checked.
TEST_F(AchivmentsTest, ProgressFilesThatDoNotFitAreCheckedAndClamped) {
    // Crystals per part are 1 and 2 for the points achievement, 4 for the second and 8 for the
    // third, so any wrong payout shows up in the crystal total.
    start({{"CollectPoints", "", {{10, 1, 0}, {20, 2, 0}}},
           {"DestroyLinesTarget", "", {{3, 4, 0}}},
           {"BeatBestScores", "", {{3, 8, 0}}}});
    M3::Profile& player = profile();
    M3::TolvaroProfileSystem& profiles = *M3::TolvaroProfileSystem::instance();
    struct Item {
        int current;
        int taken;
        int counter;
    };
    // Writes a progress file in the saved layout under the profile's "achivments" file name. The
    // ASSERT inside the lambda returns only from the lambda, not from the test.
    auto writeProgress = [&](const std::vector<Item>& items) {
        std::ostringstream xml;
        xml << "<AchivmentsSystem_mAchivmentsList size=\"" << items.size() << "\">";
        for (size_t i = 0; i < items.size(); ++i) {
            xml << "<AchivmentsSystem_mAchivmentsList_" << i << "><mCurrentPartID v=\"" << items[i].current
                << "\"/><mTakenPartID v=\"" << items[i].taken << "\"/><mUnlocked v=\"0\"/><mTarget><mCounter v=\""
                << items[i].counter << "\"/></mTarget></AchivmentsSystem_mAchivmentsList_" << i << ">";
        }
        xml << "</AchivmentsSystem_mAchivmentsList>";
        const std::string doc = "<root><profileListSerializer>" + xml.str() + "</profileListSerializer></root>";
        const std::string name = M3::TolvaroProfileSystem::profileFileName(player.mID, "achivments");
        ASSERT_TRUE(SaveFileCodec::writeAtomically(SaveFileCodec::fullPath(name.c_str()), SaveFileCodec::encode(doc, 11)));
    };

    // For the first item, 99 clamps down to the part count 2, which means unlocked, and -4 clamps
    // up to 0. For the second, -5 becomes 0, and taken 3 is held to the current 0. The first then
    // pays 1 + 2 = 3 crystals and the second pays nothing, giving 3 in total.
    writeProgress({{99, -4, 7}, {-5, 3, 1}});
    CaptureStdout();
    profiles.loadAchivments(player.mID);
    GetCapturedStdout();
    ASSERT_EQ(AchivmentsSystem::instance()->mAchivmentsList.size(), 2u) << "a shorter file drops the rest";
    EXPECT_EQ(at(0).mCurrentPartID, 2);
    EXPECT_EQ(at(0).mTakenPartID, 0);
    EXPECT_TRUE(at(0).mUnlocked);
    EXPECT_EQ(at(1).mCurrentPartID, 0);
    EXPECT_EQ(at(1).mTakenPartID, 0);
    EXPECT_EQ(at(0).getPendingCrystals(), 3);
    at(0).takeRewards();
    at(1).takeRewards();
    EXPECT_EQ(player.mGamePlayParams.mCrystalsCount, 3);

    // More items than the configuration: the extra ones load as unlocked.
    writeProgress({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {1, 0, 5}});
    CaptureStdout();
    profiles.loadAchivments(player.mID);
    GetCapturedStdout();
    ASSERT_EQ(AchivmentsSystem::instance()->mAchivmentsList.size(), 4u);
    EXPECT_EQ(at(2).mTitle, "T") << "the third came back from the configuration";
    EXPECT_TRUE(at(3).mUnlocked);
    EXPECT_EQ(at(3).mCurrentPartID, 0);
    EXPECT_EQ(at(3).getPendingCrystals(), 0);
    at(3).takeRewards();
    EXPECT_EQ(player.mGamePlayParams.mCrystalsCount, 3);
    // Three messages reach the third achievement's goal of 3, so its target works after the load.
    send(message(31));
    send(message(31));
    send(message(31));
    EXPECT_EQ(at(2).mCurrentPartID, 1);
}

TEST(Achivments, MissingOrBrokenConfigurationLeavesNoAchievements) {
    KXTest::LogCapture log;
    M3::GameMessageDispatcher bus;
    // The three inputs are: no configuration key at all, a document cut off after a size of 2, and
    // a root without the achievements element. Each must leave the list empty while the system
    // still takes a message and an update.
    for (const char* xml : {"", "<root><AchivmentsSystem><mAchivmentsList size=\"2\">", "<root/>"}) {
        BoardTest::Content own;
        // An empty entry means the key is not added at all.
        if (*xml) {
            own.add("achivments_config_xml", xml);
        }
        CaptureStdout();
        auto* system = new AchivmentsSystem;
        GetCapturedStdout();
        EXPECT_TRUE(system->mAchivmentsList.empty()) << xml;
        GameMessage points = message(34, 5);
        bus.dispatch(points);
        system->update(0.1f);
        delete system;
    }
}

} // namespace
