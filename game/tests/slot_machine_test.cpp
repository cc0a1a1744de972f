// The slot machine: the shuffled bag behind the reels, what each spin pays
// into the profile, the jackpot after three masks, the window's flow from a
// click to the payout, the saving of the winnings and broken inputs (layout,
// configuration, counters from a damaged save).
#include "board_test_support.h"
#include "shipped_ui_scope.h"

#include "game/screens/slot_machine_draw.h"
#include "game/screens/slot_machine_ui.h"
#include "game/shell/app_input_event.h"
#include "game/shell/profile_gameplay_params.h"
#include "game/shell/tolvaro_profile_system.h"

#include "animationeditor/scene_node_animation.h"
#include "config_manager.h"
#include "file_system.h"
#include "kx_crt_rand.h"
#include "scene/marker.h"
#include "scene/scene_node.h"
#include "scene/text_scene_node.h"
#include "test_support.h"
#include "ui/lex_binded_function_manager.h"
#include "ui/text_manager.h"
#include "ui/ui_manager.h"
#include "ui/ui_widget.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// ---------------------------------------------------------------- the bag

std::vector<int> bag(const M3::SlotMachineDraw& draw) {
    // Copies the whole bag into a vector so that two machines, or a bag and the symbols read from
    // it, compare with one equality; kSequenceLength is the bag size, 896 by the counts checked
    // below.
    return std::vector<int>(draw.mSequence, draw.mSequence + M3::SlotMachineDraw::kSequenceLength);
}

TEST(SlotMachineDraw, EveryMachineDealsTheSameShuffledBag) {
    KX::crtSrand(12345);
    M3::SlotMachineDraw first;
    // Drawing 100 numbers between the two constructions would change a bag taken from the
    // generator's running state, so equal bags show that construction does not depend on what was
    // drawn before.
    for (int i = 0; i < 100; ++i) {
        KX::crtRand();
    }
    M3::SlotMachineDraw second;
    EXPECT_EQ(bag(first), bag(second)) << "the generator is reseeded with 0 whatever came before";
    const std::vector<int> dealt = bag(first);
    // Counts for symbols 0 to 4; they sum to 256 × 3 + 96 + 32 = 896, the bag length.
    const int expected[] = {256, 256, 256, 96, 32};
    for (int symbol = 0; symbol < 5; ++symbol) {
        EXPECT_EQ(std::count(dealt.begin(), dealt.end(), symbol), expected[symbol]) << symbol;
    }
    EXPECT_FALSE(std::is_sorted(dealt.begin(), dealt.end())) << "the bag is shuffled";
    // The first symbol run is no longer the filled order: count places that moved.
    int moved = 0;
    for (int i = 0; i < 256; ++i) {
        // In filled order the first 256 places would all hold symbol 0 and moved would stay 0;
        // with 640 of 896 entries nonzero, a shuffled bag puts about 180 nonzero symbols there,
        // well above the bound of 128.
        moved += dealt[size_t(i)] != 0 ? 1 : 0;
    }
    EXPECT_GT(moved, 128);

    // The spins read the bag in order and wrap after 896 symbols.
    M3::ProfileGameplayParams params;
    std::vector<int> read;
    // 299 spins of three symbols read 897 places: the first 896 must equal the bag, and the 897th
    // shows that the read wrapped back to place 0.
    for (int spin = 0; spin < 299; ++spin) {
        second.clearWinnings();
        second.draw(params);
        read.insert(read.end(), second.mResults, second.mResults + 3);
    }
    // Each draw also counts one game in the parameters it is handed.
    EXPECT_EQ(params.mSlotMachineGamesCount, 299);
    EXPECT_EQ(std::vector<int>(read.begin(), read.begin() + 896), dealt);
    EXPECT_EQ(read[896], dealt[0]);
}

TEST(SlotMachineDraw, SymbolsPayCrystalsChipsMasksAndThreeMasksTheJackpot) {
    // Each case writes the first three bag places, so the draw reads exactly those reels from
    // position 0.
    struct Case {
        std::vector<int> reels;
        int masksInHand;
        int crystals, tokens, masks, jackpot;
    };
    // Each reel pays on its own: symbol 0 pays 10 crystals, 1 pays 20, 2 pays 30, 3 gives one
    // chip, 4 one mask; so {0,1,2} gives 10 + 20 + 30 = 60. The jackpot of 250 comes once masks
    // won plus masks in hand reach three: {4,4,4} from none, {4,0,0} with two in hand, and {0,0,0}
    // with three already in hand, where the draw still reports the symbols' crystals.
    const Case cases[] = {
        {{0, 1, 2}, 0, 60, 0, 0, 0},
        {{2, 2, 2}, 0, 90, 0, 0, 0},
        {{3, 3, 3}, 0, 0, 3, 0, 0},
        {{4, 0, 3}, 0, 10, 1, 1, 0},
        {{4, 4, 1}, 0, 20, 0, 2, 0},
        {{4, 4, 4}, 0, 0, 0, 3, 250},
        {{4, 0, 0}, 2, 20, 0, 1, 250},
        {{0, 0, 0}, 3, 30, 0, 0, 250},
    };
    for (const Case& c : cases) {
        M3::SlotMachineDraw draw;
        std::copy(c.reels.begin(), c.reels.end(), draw.mSequence);
        M3::ProfileGameplayParams params;
        params.mMasksCount = c.masksInHand;
        draw.draw(params);
        const std::string label = std::to_string(c.reels[0]) + std::to_string(c.reels[1]) +
                                  std::to_string(c.reels[2]) + " with " + std::to_string(c.masksInHand);
        EXPECT_EQ(draw.mCrystalsWon, c.crystals) << label;
        EXPECT_EQ(draw.mTokensWon, c.tokens) << label;
        EXPECT_EQ(draw.mMasksWon, c.masks) << label;
        EXPECT_EQ(draw.mJackpotCrystals, c.jackpot) << label;
        // The kind is expected to be 7 whenever jackpot crystals are set and 0 otherwise, and no
        // case gives a mask or chip jackpot.
        EXPECT_EQ(draw.mJackpotKind, c.jackpot ? 7 : 0) << label;
        EXPECT_EQ(draw.mJackpotMasks + draw.mJackpotTokens, 0) << label;
        // With every symbol allowed, the position moves one bag place per reel, so it ends at 3
        // from 0.
        EXPECT_EQ(draw.mPosition, 3) << label;
    }

    // Symbols left out of the allowed list are skipped.
    M3::SlotMachineDraw draw;
    // Traced: the 4 at place 0 is skipped, 1 is taken at place 1, the 4s at places 2 and 3 are
    // skipped, 2 is taken at 4 and 0 at 5, so the reels read 1, 2, 0 and the position ends at 6.
    const int sequence[] = {4, 1, 4, 4, 2, 0};
    std::copy(std::begin(sequence), std::end(sequence), draw.mSequence);
    draw.mAllowedSymbols = {0, 1, 2, 3};
    M3::ProfileGameplayParams params;
    draw.draw(params);
    EXPECT_EQ(std::vector<int>(draw.mResults, draw.mResults + 3), (std::vector<int>{1, 2, 0}));
    EXPECT_EQ(draw.mPosition, 6);
    // An allowed list the bag never matches still ends, after one pass over the bag per reel.
    draw.mAllowedSymbols = {9};
    draw.mPosition = 0;
    draw.draw(params);
    EXPECT_EQ(draw.mPosition, 3);
}

// ---------------------------------------------------------------- the window

std::string attributes(float x, float y) {
    // The same X and Y go into every keyframe, so animated nodes stay where they are placed and
    // hit tests see fixed positions.
    return "X=\"" + std::to_string(x) + "\" Y=\"" + std::to_string(y) +
           "\" Z=\"0\" scaleX=\"1\" scaleY=\"1\" R=\"1\" G=\"1\" B=\"1\" A=\"1\"";
}
// Two keyframes at frames 0 and 24, not looping, give each node an animation that ends at frame
// 24.
std::string slotFrames(float x, float y) {
    return "<frames loop=\"0\"><frame StartFrame=\"0\"><Attributes " + attributes(x, y) +
           "/></frame><frame StartFrame=\"24\"><Attributes " + attributes(x, y) + "/></frame></frames>";
}
// Children go inside a Childs element only when given, so leaf groups get none.
std::string slotGroup(const std::string& name, const std::string& children = "", float x = 0, float y = 0) {
    return "<Object type=\"Group\" name=\"" + name + "\"><Parameters " + attributes(x, y) +
           " angle=\"0\" Enable=\"1\"/>" + slotFrames(x, y) + (children.empty() ? "" : "<Childs>" + children + "</Childs>") +
           "</Object>";
}
// Text nodes without a font measure 64 by 64: they serve as click areas too.
std::string slotText(const std::string& name, float x = 0, float y = 0) {
    // The font name matches no font, which gives the 64 by 64 size used for hit areas.
    return "<Object type=\"Text\" name=\"" + name + "\" filename=\"no_font\"><Parameters " + attributes(x, y) +
           " angle=\"0\" Enable=\"1\" Text=\"\" LocaleEnable=\"0\" TextAreaX=\"100\" TextAreaY=\"20\" HAlign=\"1\" "
           "VAlign=\"1\" PixelPrec=\"1\" MaxChar=\"-1\"/>" + slotFrames(x, y) + "</Object>";
}
// A marker plays one node from frame 0 to `to`, by default 24, the span of the keyframes.
std::string marker(const std::string& name, const std::string& node, int to = 24) {
    return "<marker name=\"" + name + "\"><playList><entry name=\"" + node + "\" from=\"0\" to=\"" +
           std::to_string(to) + "\"/></playList></marker>";
}

// Lays out every part the window looks up by name: the spinning and the resting reel groups of
// three, the three mask icons, the drum at (100,100) and the lever at (300,100) as click areas,
// the two counters, three award places, and a marker for each stage, with jackpot_roll running 48
// frames, twice the others.
std::string machineScene() {
    std::string body = slotGroup("#slots", slotGroup("#0") + slotGroup("#1") + slotGroup("#2"));
    body += slotGroup("#final_slots", slotGroup("#0") + slotGroup("#1") + slotGroup("#2"));
    body += slotGroup("#masks", slotGroup("m0") + slotGroup("m1") + slotGroup("m2"));
    body += slotText("#baraban", 100, 100) + slotText("s_lever_slot_machine_psd", 300, 100) + slotGroup("#handle");
    body += slotText("bountyText") + slotText("tokensText");
    for (int i = 0; i < 3; ++i) {
        body += slotGroup("#award_icon_" + std::to_string(i)) + slotText("#award_text_" + std::to_string(i));
    }
    body += slotGroup("lights") + slotGroup("rewards") + slotGroup("big");
    std::string marks = marker("play", "lights") + marker("init", "lights") + marker("no_tokens", "big") +
                        marker("jackpot_roll", "big", 48) + marker("jackpot", "big") + marker("crystals", "big") +
                        marker("x5", "big");
    for (int i = 1; i <= 3; ++i) {
        marks += marker("reward_" + std::to_string(i), "rewards");
    }
    return "<?xml version=\"1.0\"?><Scene>" + body + "<markers>" + marks + "</markers></Scene>";
}

// Text nodes hold wide text, narrowed here character by character, which suits the digits these
// tests read; any other node yields a marker string, so a missing label fails visibly.
std::string nodeText(AE::ISceneNode* node) {
    auto* label = dynamic_cast<AE::TextSceneNode*>(node);
    return label ? std::string(label->mText.begin(), label->mText.end()) : "<no text node>";
}

// rfind from position 0 can match only at the start of a line, so this tests for a prefix on each
// captured line.
bool logStartsWith(const KXTest::LogCapture& logs, const std::string& prefix) {
    for (const std::string& line : logs.lines()) {
        if (line.rfind(prefix, 0) == 0) {
            return true;
        }
    }
    return false;
}

// Builds a left-button release at a point; one test turns it into a press by swapping the flags.
M3::AppInputEvent release(int x, int y) {
    M3::AppInputEvent event;
    event.mCursor.x = x;
    event.mCursor.y = y;
    event.mLeftReleased = 1;
    return event;
}

// Members are built in declaration order, so the log capture, the user data scope, the content and
// the UI managers exist before the profile system and the machine, and are torn down after them.
class SlotMachineTest : public testing::Test {
protected:
    // Registers the scene, the UI table that names it and the symbol configuration before any
    // machine is built; symbol 1's frame is written in hexadecimal and symbol 3's is -1.
    SlotMachineTest() {
        content.add("slot_scene_xml", machineScene());
        content.add("slot_machine_ui", "SlotMachine = { id = 'SlotMachine', class = 'UISceneNode', scene = "
                                       "'slot_scene_xml', initialState = 'onHide', states = { { id = 'onIdle', "
                                       "propertyChanges = { { target = 'SlotMachine', property = 'transparency', "
                                       "value = 1 } } } } }\n");
        content.add("slot_machine_config_xml",
                    "<root><SlotValues><SlotValue value=\"0\" frame=\"3\"/><SlotValue value=\"1\" frame=\"0x6\"/>"
                    "<SlotValue value=\"2\" frame=\"9\"/><SlotValue value=\"3\" frame=\"-1\"/>"
                    "<SlotValue value=\"4\" frame=\"15\"/></SlotValues></root>");
        // Building the profile system prints to stdout; capturing and discarding that output keeps
        // the test log quiet.
        CaptureStdout();
        profiles = std::make_unique<M3::TolvaroProfileSystem>();
        GetCapturedStdout();
    }

    M3::ProfileGameplayParams& params() { return profiles->getCurrentProfile()->mGamePlayParams; }
    void build() {
        machine = std::make_unique<M3::SlotMachineUI>();
        // An ASSERT in a helper returns only from the helper, so a failed build still lets the
        // calling test go on.
        ASSERT_NE(machine->mWindow, nullptr);
    }
    // The next spin deals these three symbols.
    void deal(int a, int b, int c) {
        M3::SlotMachineDraw& draw = *machine->mDraw;
        // Writes at the current read position and wraps with the 896-place bag length, so a deal
        // near the end still lands on the next three places read: from 895 it writes places 895, 0
        // and 1.
        const int at = draw.mPosition;
        draw.mSequence[at] = a;
        draw.mSequence[(at + 1) % 896] = b;
        draw.mSequence[(at + 2) % 896] = c;
    }
    // Runs the spin until the reels have stopped and the reward marker is over.
    void finishSpin() {
        stopSpin();
        endRewards();
    }
    void stopSpin() {
        CaptureStdout();
        // 400 frames of 1/30 s give about 13 seconds of game time, a bound that keeps a stuck
        // machine from hanging the test; the loop ends as soon as neither the reels nor the
        // jackpot run.
        for (int frame = 0; frame < 400 && (machine->mSpinning || machine->mJackpotPlaying); ++frame) {
            machine->update(1.0f / 30.0f);
        }
        GetCapturedStdout();
    }
    void endRewards() {
        // Reward markers still playing after the reels stop are stopped here and reported to the
        // window as finished, which is what leads it to write the winnings into the bounty text.
        for (AE::Marker* reward : machine->mRewardMarkers) {
            if (reward && reward->mState == AE::Marker::Playing) {
                reward->stop(true);
                machine->onMarkerFinished(reward);
            }
        }
    }
    AE::ISceneNode* node(const std::string& name) { return machine->mScene->findChild(name); }
    bool markerPlaying(const char* name) {
        AE::Marker* m = machine->mScene->findMarker(name);
        return m && m->mState == AE::Marker::Playing;
    }
    std::string userFile(const std::string& name) const {
        std::string folder;
        // Saved files are read back from the user data folder that the file system reports.
        KX::FileSystem::checkInstance()->getUserDataFolder(folder);
        return folder + name;
    }
    void spin() {
        CaptureStdout();
        machine->spin();
        GetCapturedStdout();
    }

    KXTest::LogCapture logs;
    KXTest::UserDataScope user;
    BoardTest::Content content;
    KX::LexBindedFunctionManager functions;
    KX::UIManager uiManager;
    std::unique_ptr<M3::TolvaroProfileSystem> profiles;
    std::unique_ptr<M3::SlotMachineUI> machine;
};

// A hidden machine ignores clicks; once it is shown, a release on the drum spends a chip, counts a
// game and starts the reels, while the payment and the award text wait until the reels stop.
TEST_F(SlotMachineTest, ASpinCostsAChipStopsTheReelsAndPaysTheSymbols) {
    build();
    EXPECT_FALSE(machine->mWindow->mShown);
    EXPECT_EQ(functions.findFunction("btnCloseClick"), nullptr);
    ASSERT_EQ(machine->mSlotValues.size(), 5u);
    EXPECT_EQ(machine->mSlotValues[1].frame, 6) << "hexadecimal frames";
    // (120,120) lies inside the drum's area from (100,100), so the zero return comes from the
    // hidden window.
    EXPECT_EQ(machine->onInput(release(120, 120)), 0) << "a hidden machine takes no clicks";

    params().mSlotMachineChipsCount = 2;
    params().mCrystalsCount = 5;
    machine->show();
    EXPECT_TRUE(machine->mWindow->mShown);
    EXPECT_EQ(nodeText(node("tokensText")), "2");
    EXPECT_EQ(nodeText(node("bountyText")), "0");
    EXPECT_FALSE(markerPlaying("no_tokens"));

    deal(0, 2, 1);
    // (500,500) lies outside both the drum, 100 to 164, and the lever, 300 to 364.
    EXPECT_EQ(machine->onInput(release(500, 500)), 0) << "outside the drum and the lever";
    M3::AppInputEvent press = release(120, 120);
    press.mLeftReleased = 0;
    press.mLeftPressed = 1;
    EXPECT_EQ(machine->onInput(press), 0) << "only a release spins";
    CaptureStdout();
    // A return of 1 reports the click as taken.
    EXPECT_EQ(machine->onInput(release(120, 120)), 1);
    GetCapturedStdout();
    EXPECT_TRUE(machine->mSpinning);
    EXPECT_EQ(params().mSlotMachineChipsCount, 1);
    EXPECT_EQ(params().mSlotMachineGamesCount, 1);
    EXPECT_EQ(nodeText(node("tokensText")), "1");
    // Each reel gets its own stop time, expected within three seconds.
    for (float timer : machine->mReelTimers) {
        EXPECT_GE(timer, 0.0f);
        EXPECT_LE(timer, 3.0f);
    }
    // A second click and the close button do nothing while the reels turn.
    spin();
    EXPECT_EQ(params().mSlotMachineChipsCount, 1);
    machine->btnCloseClick();
    EXPECT_TRUE(machine->mWindow->mShown);
    EXPECT_EQ(params().mCrystalsCount, 5) << "nothing is paid before the reels stop";

    stopSpin();
    EXPECT_FALSE(machine->mSpinning);
    // Reels 0, 2, 1 pay 10 + 30 + 20 = 60 crystals on top of the 5 in hand.
    EXPECT_EQ(params().mCrystalsCount, 5 + 10 + 30 + 20);
    EXPECT_EQ(machine->mWindowWinnings, 60);
    EXPECT_EQ(nodeText(node("#award_text_0")), "60");
    EXPECT_EQ(nodeText(node("bountyText")), "0") << "the winnings follow the reward's ribbon";
    endRewards();
    // The counter changes only once endRewards reports the reward marker finished.
    EXPECT_EQ(nodeText(node("bountyText")), "60");
    EXPECT_FALSE(node("#slots")->mVisible);
    // Each reel rests on the frame the configuration gives for its symbol.
    const int expectedFrames[] = {3, 9, 6};
    for (int i = 0; i < 3; ++i) {
        AE::ISceneNode* slot = node("#final_slots")->findChild("#" + std::to_string(i));
        EXPECT_TRUE(slot->mVisible) << i;
        // A resting reel's animation time is its frame number times the frame duration.
        EXPECT_FLOAT_EQ(slot->mAnimation->mTime, float(expectedFrames[i]) * slot->mAnimation->mFrameTime) << i;
    }

    // Three chips pay three chips, shown as the only award.
    deal(3, 3, 3);
    spin();
    finishSpin();
    // One chip in hand, one spent on the spin and three won: 1 − 1 + 3 = 3.
    EXPECT_EQ(params().mSlotMachineChipsCount, 3);
    EXPECT_EQ(nodeText(node("#award_text_0")), "3");
    // Chips pay no crystals, so the 65 left by the first spin stays.
    EXPECT_EQ(params().mCrystalsCount, 65);

    machine->btnCloseClick();
    EXPECT_FALSE(machine->mWindow->mShown);
    // Reopening starts the window's own total again from zero.
    machine->show();
    EXPECT_EQ(machine->mWindowWinnings, 0) << "the window counts from its opening";
}

TEST_F(SlotMachineTest, ThreeMasksPayTheJackpotInsteadOfTheSymbols) {
    build();
    // The two masks in hand plus the mask on reel one make three, and the jackpot replaces the
    // spin's other pay.
    params().mSlotMachineChipsCount = 1;
    params().mMasksCount = 2;
    params().mCrystalsCount = 0;
    machine->show();
    // Masks in hand show as icons: with two, icons 0 and 1 show and icon 2 does not.
    EXPECT_TRUE(node("#masks")->getChildren()[1]->mVisible);
    EXPECT_FALSE(node("#masks")->getChildren()[2]->mVisible);
    deal(4, 2, 3);
    spin();
    CaptureStdout();
    // Updates run only until the jackpot presentation starts, so the state in the middle of it can
    // be checked.
    for (int frame = 0; frame < 400 && !machine->mJackpotPlaying; ++frame) {
        machine->update(1.0f / 30.0f);
    }
    GetCapturedStdout();
    ASSERT_TRUE(machine->mJackpotPlaying);
    EXPECT_EQ(nodeText(node("bountyText")), "0") << "the jackpot is told when its reward has played";
    // The three masks are used up; the 2 and the 3 on the reels would have paid 30 crystals and a
    // chip, yet crystals read exactly 250 and chips 0 after the one spent.
    EXPECT_EQ(params().mMasksCount, 0);
    EXPECT_EQ(params().mCrystalsCount, 250) << "the symbols of that spin pay nothing";
    EXPECT_EQ(params().mSlotMachineChipsCount, 0);
    EXPECT_TRUE(markerPlaying("jackpot"));
    // Handing back a chip shows that the spin is refused because the jackpot is playing, not
    // because no chips are left.
    params().mSlotMachineChipsCount = 1;
    spin();
    EXPECT_EQ(params().mSlotMachineChipsCount, 1) << "no spin while the jackpot shows";
    // Set back to zero so the checks after finishSpin see only the jackpot spin.
    params().mSlotMachineChipsCount = 0;

    finishSpin();
    EXPECT_FALSE(machine->mJackpotPlaying);
    EXPECT_FALSE(machine->mSpinning);
    // Finishing the presentation must not pay the jackpot a second time.
    EXPECT_EQ(params().mCrystalsCount, 250) << "the presentation pays nothing again";
    EXPECT_EQ(nodeText(node("#award_text_0")), "250");
    EXPECT_EQ(nodeText(node("bountyText")), "250");
    EXPECT_FALSE(node("#masks")->getChildren()[0]->mVisible);
}

// The award places of an earlier, bigger payout are emptied: the reward
// markers show every place, and the old ribbons would read as won again.
TEST_F(SlotMachineTest, APayoutShowsOnlyItsOwnAwards) {
    // The first payout fills three award places from reels 0, 4, 3: 10 crystals, one mask and one
    // chip.
    build();
    params().mSlotMachineChipsCount = 2;
    params().mMasksCount = 0;
    machine->show();
    deal(0, 4, 3);
    spin();
    finishSpin();
    EXPECT_EQ(nodeText(node("#award_text_0")), "10");
    EXPECT_EQ(nodeText(node("#award_text_1")), "1");
    EXPECT_EQ(nodeText(node("#award_text_2")), "1");
    deal(3, 3, 3);
    spin();
    finishSpin();
    EXPECT_EQ(nodeText(node("#award_text_0")), "3");
    // Places 1 and 2 must be blank with their icons hidden, since the second payout has only one
    // award.
    for (int j : {1, 2}) {
        EXPECT_EQ(nodeText(node("#award_text_" + std::to_string(j))), "") << j;
        EXPECT_FALSE(node("#award_icon_" + std::to_string(j))->mVisible) << j;
    }
}

TEST_F(SlotMachineTest, WithoutChipsTheMachineSaysSoOnceAndNeverGoesNegative) {
    build();
    // Zero and a negative count from a damaged save both count as having no chips: the notice
    // plays on opening, and a spin takes nothing and counts no game.
    for (int chips : {0, -5}) {
        params().mSlotMachineChipsCount = chips;
        machine->show();
        EXPECT_TRUE(markerPlaying("no_tokens")) << chips;
        // Stopping the notice by hand lets the next check see whether the spin starts it again.
        machine->mScene->findMarker("no_tokens")->stop(true);
        spin();
        EXPECT_FALSE(markerPlaying("no_tokens")) << "already shown at opening";
        EXPECT_FALSE(machine->mSpinning);
        EXPECT_EQ(params().mSlotMachineChipsCount, chips) << "no chip is taken that is not there";
        EXPECT_EQ(params().mSlotMachineGamesCount, 0);
    }
    // Chips that run out while the window is open: the notice comes once.
    params().mSlotMachineChipsCount = 1;
    // Once the only chip is spent, the first refused spin plays the notice and a second refused
    // spin does not.
    machine->show();
    deal(0, 0, 0);
    spin();
    finishSpin();
    spin();
    EXPECT_TRUE(markerPlaying("no_tokens"));
    machine->mScene->findMarker("no_tokens")->stop(true);
    spin();
    EXPECT_FALSE(markerPlaying("no_tokens"));
    EXPECT_EQ(params().mSlotMachineChipsCount, 0);

    // Counters near the top of their range saturate instead of wrapping.
    params().mSlotMachineChipsCount = 1;
    // INT_MAX − 5 plus the 90 crystals from three 2s would overflow; the total must stop at
    // INT_MAX.
    params().mCrystalsCount = INT_MAX - 5;
    deal(2, 2, 2);
    spin();
    finishSpin();
    EXPECT_EQ(params().mCrystalsCount, INT_MAX);
}

// A spin updates the profile in memory only; the file changes at the next explicit save, and a
// fresh profile system then loads the spin's results from it.
TEST_F(SlotMachineTest, WinningsGoToTheProfileAndTheFileWaitsForTheNextSave) {
    build();
    params().mSlotMachineChipsCount = 2;
    CaptureStdout();
    profiles->saveProfilesList();
    GetCapturedStdout();
    // The file is read before the spin so it can be compared afterwards.
    const std::string saved = KXTest::readFile(userFile("profiles_list.dat"));
    machine->show();
    deal(1, 1, 1);
    spin();
    finishSpin();
    EXPECT_EQ(params().mCrystalsCount, 60);
    EXPECT_EQ(params().mSlotMachineChipsCount, 1);
    // An unchanged file shows that the spin did not save by itself.
    EXPECT_EQ(KXTest::readFile(userFile("profiles_list.dat")), saved);

    CaptureStdout();
    profiles->saveProfilesList();
    GetCapturedStdout();
    // The machine is destroyed before the profile system it uses is replaced.
    machine.reset();
    CaptureStdout();
    // The new system reads the saved list back, as it would at a restart.
    profiles = std::make_unique<M3::TolvaroProfileSystem>();
    GetCapturedStdout();
    EXPECT_EQ(params().mCrystalsCount, 60) << "a restart finds the saved spin";
    EXPECT_EQ(params().mSlotMachineChipsCount, 1);
    EXPECT_EQ(params().mSlotMachineGamesCount, 1);
}

// readConfig keeps what it can parse and drops the rest, a scene missing parts logs errors yet
// still pays, and a UI file without the window's table is fatal.
TEST_F(SlotMachineTest, BrokenConfigurationAndMissingPartsAreHarmlessButAMissingLayoutIsFatal) {
    build();
    struct Case {
        const char* xml;
        std::vector<int> values;
        std::vector<int> frames;
    };
    // First case, traced: value -2 and frame "0X1f" read as -2 and 31; an element with no
    // attributes gives 0 and 0; "12abc" reads its leading 12; a frame too large for int becomes 0.
    // A root without SlotValues, truncated XML and an empty string each leave the list empty.
    const Case cases[] = {
        {"<root><SlotValues><SlotValue value=\"-2\" frame=\"0X1f\"/><SlotValue/>"
         "<SlotValue value=\"12abc\" frame=\"99999999999\"/></SlotValues></root>",
         {-2, 0, 12}, {31, 0, 0}},
        {"<root><Other/></root>", {}, {}},
        {"<root><SlotValues><SlotValue value=", {}, {}},
        {"", {}, {}},
    };
    for (const Case& c : cases) {
        // Each call replaces the previous list, which is why the later cases come out empty after
        // the first one filled it.
        machine->readConfig(c.xml, std::strlen(c.xml));
        std::vector<int> values;
        std::vector<int> frames;
        for (const auto& entry : machine->mSlotValues) {
            values.push_back(entry.value);
            frames.push_back(entry.frame);
        }
        EXPECT_EQ(values, c.values) << c.xml;
        EXPECT_EQ(frames, c.frames) << c.xml;
    }

    // No configuration: the reels show what they show.
    params().mSlotMachineChipsCount = 1;
    // Left with the empty list from the last case, the reels have no frames to rest on, yet the
    // spin still pays 10 + 20 + 30.
    machine->show();
    deal(0, 1, 2);
    spin();
    finishSpin();
    EXPECT_EQ(params().mCrystalsCount, 60);

    // A scene without any of the named parts, and no layout at all.
    content.add("slot_scene_xml", "<?xml version=\"1.0\"?><Scene>" + slotGroup("x") + "</Scene>");
    // The scene content was replaced before this build, so the new machine loads a scene holding
    // only an unrelated group.
    CaptureStdout();
    machine = std::make_unique<M3::SlotMachineUI>();
    GetCapturedStdout();
    // The missing reward markers are reported by name through the log.
    EXPECT_TRUE(logStartsWith(logs, "ERROR: Can't find marker 'reward_1' in node "));
    params().mSlotMachineChipsCount = 1;
    machine->show();
    deal(1, 1, 1);
    spin();
    finishSpin();
    EXPECT_EQ(params().mSlotMachineChipsCount, 0);
    // The game counter carries on from the earlier spin in this test, so it reads 2, and three 1s
    // add 60 crystals to the 60 already won.
    EXPECT_EQ(params().mSlotMachineGamesCount, 2);
    EXPECT_EQ(params().mCrystalsCount, 60 + 60);

    content.add("slot_machine_ui", "Other = {}");
    // The UI content no longer defines the SlotMachine table, so building the window must end in a
    // fatal error with this message.
    KXTEST_EXPECT_FATAL(M3::SlotMachineUI broken, "Failed to load UI table SlotMachine from slot_machine_ui");
}

} // namespace

namespace {

// The shipped window has every part the machine looks for.
TEST(SlotMachineContent, TheShippedWindowHasEveryPart) {
    // Builds the profile system and the machine against the shipped files and checks that each
    // looked-up part was found.
    BoardTest::ShippedUiScope shipped;
    KX::FileSystem& fs = shipped.fs;
    KXTest::LogCapture& logs = shipped.logs;
    CaptureStdout();
    M3::TolvaroProfileSystem profiles;
    M3::SlotMachineUI machine;
    GetCapturedStdout();
    ASSERT_NE(machine.mWindow, nullptr);
    EXPECT_NE(machine.mPlayMarker, nullptr);
    EXPECT_GT(machine.mPlayDuration, 0.0f);
    EXPECT_NE(machine.mJackpotRollMarker, nullptr);
    EXPECT_NE(machine.mJackpotMarker, nullptr);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NE(machine.mReels[i], nullptr) << i;
        EXPECT_NE(machine.mFinalSlots[i], nullptr) << i;
        EXPECT_NE(machine.mMaskNodes[i], nullptr) << i;
        EXPECT_NE(machine.mRewardMarkers[i], nullptr) << i;
    }
    EXPECT_NE(machine.mBountyText, nullptr);
    EXPECT_NE(machine.mTokensText, nullptr);
    EXPECT_NE(machine.mHandle, nullptr);
    // The drum and the lever are sprites, which a run without a device does
    // not create: the scene file must still name them.
    char* scene = nullptr;
    // readFile returns 0 on success and hands back a new[] buffer, which the test frees itself.
    ASSERT_EQ(fs.readFile("slot_machine_scene_xml", scene), 0);
    pugi::xml_document document;
    // load_string parses its own copy of the text, so the buffer can be freed right after.
    ASSERT_TRUE(document.load_string(scene));
    delete[] scene;
    for (const char* node : {"#baraban", "s_lever_slot_machine_psd"}) {
        // The XPath finds an Object element with that name attribute anywhere in the scene.
        EXPECT_TRUE(document.select_node((std::string("//Object[@name='") + node + "']").c_str())) << node;
    }
    ASSERT_EQ(machine.mSlotValues.size(), 5u);
    for (int symbol = 0; symbol < 5; ++symbol) {
        EXPECT_EQ(machine.mSlotValues[size_t(symbol)].value, symbol);
    }
    for (const char* name : {"init", "no_tokens", "crystals", "x5"}) {
        EXPECT_NE(machine.mScene->findMarker(name), nullptr) << name;
    }
    // The sprite set must be registered under the default group.
    EXPECT_TRUE(fs.isRegistered("default", "slot_machine_sprites"));
    // No log line may report a missing marker.
    for (const std::string& line : logs.lines()) {
        EXPECT_EQ(line.find("Can't find marker"), std::string::npos) << line;
    }
}

// The lesson that opens with the machine tells its rules as the machine pays
// them: every reel pays on its own, whatever the other two show.
TEST(SlotMachineContent, TheLessonTellsWhatEachReelPays) {
    // Loads the shipped texts and checks that the tutorial names each gem's crystal value, the
    // jackpot amount and the words chip and mask.
    BoardTest::ShippedContentFiles shipped;
    KX::TextManager texts;
    texts.reload();
    const std::wstring rules = texts.getText("TUTORIAL_SLOTS");
    // A missing key would come back as this marker string.
    ASSERT_NE(rules, L"!ERROR!");
    M3::SlotMachineDraw draw;
    // mSymbolValues holds the crystals each gem symbol pays.
    for (int value : draw.mSymbolValues) {
        EXPECT_NE(rules.find(std::to_wstring(value)), std::wstring::npos) << "a gem's " << value << " crystals";
    }
    EXPECT_NE(rules.find(std::to_wstring(M3::SlotMachineDraw::kJackpotCrystals)), std::wstring::npos)
        << "the jackpot";
    for (const wchar_t* word : {L"chip", L"mask"}) {
        EXPECT_NE(rules.find(word), std::wstring::npos) << "what a reel of that symbol gives";
    }
    // The text must not speak of matching symbols, since each reel pays on its own.
    EXPECT_EQ(rules.find(L"alike"), std::wstring::npos) << "the machine pays no matched symbols";
}

} // namespace
