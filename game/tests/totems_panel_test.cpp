// The totem bar: icons of the totems the player has, the video phases of the
// selected totem, and totem configurations that are missing or broken.
#include "totem_test_support.h"

#include "game/core/board_scene_loader.h"
#include "game/powerups/totem_blue.h"
#include "game/powerups/totem_orange.h"
#include "game/powerups/totems_panel.h"
#include "scene/scene_node.h"
#include "ogg_theora_encoder.h"
#include "video_surface_streamer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using M3::TotemsManager;
using M3::TotemsPanel;

// Builds a small totem bar scene and tests TotemsPanel against it: a root, a group, the bar node
// at (800, 700) and one icon per totem. The scene is served through the board scene loader. The
// fixture rebuilds the panel after the level loads, updates the totems manager and the panel
// together in 1/64 s steps, and selects totems by posting matches. The video tests supply Theora
// clips in 4:2:2 chroma, which the video surface refuses with a log line naming the clip, so the
// log shows which videos were opened. The last tests give the totems and the panel made-up or
// broken configurations and check the defaults that remain.
AE::ISceneNode* node(const std::string& name, float x, float y) {
    AE::ISceneNode* n = new AE::ISceneNode();
    n->mName = name;
    n->mPosX = x;
    n->mPosY = y;
    return n;
}

AE::ISceneNode* panelScene(const std::string& name) {
    // Any other name gives null. The caller owns the returned tree.
    if (name != "totems_panel_xml") {
        return nullptr;
    }
    AE::ISceneNode* root = node("root", 0, 0);
    AE::ISceneNode* group = node("root_group", 0, 0);
    root->addChild(group, true);
    group->addChild(node("s_totems_bar_ingame_interface_psd11", 800, 700), true);
    for (const char* icon : {"totem_green_icon", "totem_blue_icon", "totem_white_icon", "totem_yellow_icon",
                             "totem_red_icon", "totem_orange_icon", "totem_purple_icon"}) {
        group->addChild(node(icon, 0, 0), true);
    }
    return root;
}

// Installs the scene before the level controller builds its panel.
struct SceneScope {
    // The loader is a single global setting; the destructor clears it so that later tests do not
    // get this scene.
    SceneScope() { M3::setBoardSceneLoader(&panelScene); }
    ~SceneScope() { M3::setBoardSceneLoader(nullptr); }
};

TotemTest::Levels greenAndRed() {
    TotemTest::Levels levels;
    levels.green = 2;
    levels.red = 1;
    return levels;
}

class TotemsPanelTest : public ::testing::Test {
protected:
    // The profile's upgrades must be set before the controller builds the
    // panel: the panel is built again for them.
    TotemsPanelTest() : f(greenAndRed()) {
        f.load(6, 6);
        delete f.game()->mTotemsPanel;
        // The new panel is built after the profile's upgrades are set.
        f.game()->mTotemsPanel = new TotemsPanel(f.game());
    }

    TotemsPanel& panel() { return *f.game()->mTotemsPanel; }
    // Reads the size from a separate copy of the scene, which is deleted afterwards.
    static KX::Vector2<float> panelSize() {
        AE::ISceneNode* scene = panelScene("totems_panel_xml");
        const KX::Vector2<float> size =
            scene->findByPath("/root_group/s_totems_bar_ingame_interface_psd11")->getBoundingSize();
        delete scene;
        return size;
    }
    // The colour's alpha is 0 to 255, scaled here to 0 to 1.
    float alpha(int index) { return static_cast<float>(panel().getIcon(index)->mColor.a()) / 255.0f; }
    void run(float seconds, float dt = 1.0f / 64.0f) {
        for (float t = 0.0f; t < seconds - 1e-5f; t += dt) {
            f.totems().update(dt);
            panel().update(dt);
        }
    }
    void select(int colour, int x, int y) {
        f.match(colour, x, y);
        // One step lets the manager act on the queued match.
        run(1.0f / 64.0f);
    }

    // Declared before f, so the loader is installed before the level and its panel are built.
    SceneScope scenes;
    KX::VideoSurfaceStreamer streamer{false};
    TotemTest::Fixture f;
};

TEST_F(TotemsPanelTest, IconsOfTotemsThePlayerLacksFadeAway) {
    for (int index = 1; index < TotemsManager::kSlots; ++index) {
        ASSERT_NE(panel().getIcon(index), nullptr) << index;
    }
    // 0.3 s is enough for the icons of unowned totems to finish fading, after which no fade is
    // left.
    run(0.3f);
    for (int index = 1; index < TotemsManager::kSlots; ++index) {
        const bool owned = index == TotemsManager::Green || index == TotemsManager::Red;
        EXPECT_FLOAT_EQ(alpha(index), owned ? 1.0f : 0.0f) << index;
    }
    EXPECT_TRUE(panel().getFades().empty());
    // The bar's corner plus half its size.
    const KX::Vector2<float> size = panelSize();
    // For example, the centre's x is 800 plus half the bar's width.
    EXPECT_FLOAT_EQ(panel().getBarCentre().x, 800.0f + size.x * 0.5f);
    EXPECT_FLOAT_EQ(panel().getBarCentre().y, 700.0f + size.y * 0.5f);
}

// The intro videos the panel should open, as files that are no videos: the
// engine names each one it tries and fails to read.
const char* const kIntroVideos[] = {"greentotem_lvl2_01_ogv",  "redtotem_lvl1_01_ogv",    "bluetotem_lvl0_01_ogv",
                                    "whitetotem_lvl0_01_ogv",  "yellowtotem_lvl0_01_ogv", "orangetotem_lvl0_01_ogv",
                                    "purpletotem_lvl0_01_ogv"};

// A clip the video surface opens and refuses by name: its chroma is 4:2:2.
std::string refusedClip() {
    KXTest::TheoraClip clip;
    clip.pixelFormat = 2;
    clip.frames = 1;
    return KXTest::encodeOggTheora(clip, [](int, KXTest::TheoraFrame& frame) {
        frame.fill(0, 0, frame.width, frame.height, 128, 128, 128);
    });
}

bool videoTried(const KXTest::LogCapture& log, const std::string& name) {
    return log.contains("ERROR: VideoSurface: " + name + " is not 4:2:0 Y'CbCr");
}

TEST_F(TotemsPanelTest, VideosArePreloadedOneTotemPerFrameAndMissingOnesLeaveEmptySlots) {
    f.mLevel.mContent.addFile("greentotem_lvl2_01_ogv", "greentotem_lvl2_01.ogv", refusedClip());
    // Seven single steps are not enough; the eighth reports the preload as finished.
    for (int frame = 0; frame < 7; ++frame) {
        run(1.0f / 64.0f);
        EXPECT_FALSE(panel().isPreloaded()) << frame;
    }
    run(1.0f / 64.0f);
    EXPECT_TRUE(panel().isPreloaded());
    // A refused clip leaves its slot empty, just like a clip that is absent.
    for (int index = 1; index < TotemsManager::kSlots; ++index) {
        for (int set = 0; set < TotemsPanel::kVideoSets; ++set) {
            EXPECT_EQ(panel().getVideo(index, set), nullptr);
        }
    }
    // The level 2 name shows that green opened the clips of its upgrade level.
    EXPECT_TRUE(videoTried(f.mLevel.mLogCapture, "greentotem_lvl2_01_ogv"));
}

TEST_F(TotemsPanelTest, EveryTotemOpensTheVideosOfItsUpgradeLevelWhileThePanelPreloads) {
    for (const char* name : kIntroVideos) {
        f.mLevel.mContent.addFile(name, std::string(name) + ".ogv", refusedClip());
    }
    // Eight steps, as many as the preload took above.
    run(8.0f / 64.0f);
    ASSERT_TRUE(panel().isPreloaded());
    // Totems the player lacks open their level 0 videos.
    for (const char* name : kIntroVideos) {
        EXPECT_TRUE(videoTried(f.mLevel.mLogCapture, name)) << name;
    }
}

TEST_F(TotemsPanelTest, SelectionPlaysTheIntroAndStaysThereWithoutAVideo) {
    select(TotemTest::Green, 0, 0);
    // With no video the panel stays in Intro, and the selected totem's icon is hidden.
    EXPECT_EQ(panel().getCurrentTotem(), TotemsManager::Green);
    EXPECT_EQ(panel().getCurrent(), TotemsPanel::Intro);
    run(1.0f);
    EXPECT_EQ(panel().getCurrent(), TotemsPanel::Intro);
    EXPECT_FLOAT_EQ(alpha(TotemsManager::Green), 0.0f);
    // Selecting red brings the green icon back within 0.3 s.
    select(TotemTest::Red, 1, 1);
    EXPECT_EQ(panel().getCurrentTotem(), TotemsManager::Red);
    EXPECT_EQ(panel().getCurrent(), TotemsPanel::Intro);
    run(0.3f);
    EXPECT_FLOAT_EQ(alpha(TotemsManager::Green), 1.0f);
    EXPECT_FLOAT_EQ(alpha(TotemsManager::Red), 0.0f);
}

TEST_F(TotemsPanelTest, ADeselectionShrinksTheVideoAwayAndReturnsToIdle) {
    select(TotemTest::Green, 0, 0);
    // Blue is disabled, so it deselects green. The panel shrinks and is idle after 0.125 s, which
    // is 8 steps.
    select(TotemTest::Blue, 1, 1);
    EXPECT_EQ(panel().getCurrent(), TotemsPanel::Shrinking);
    run(0.125f);
    EXPECT_EQ(panel().getCurrent(), TotemsPanel::Idle);
    run(0.25f);
    EXPECT_FLOAT_EQ(alpha(TotemsManager::Green), 1.0f);
}

TEST_F(TotemsPanelTest, AFiringShowsTheActivationAndBringsTheIconBackTwoSecondsLater) {
    select(TotemTest::Red, 0, 0);
    run(0.5f);
    select(TotemTest::Red, 1, 1);
    // The second red match fires red. Its icon stays hidden at 1.9 s and is back by 2.3 s.
    EXPECT_EQ(panel().getCurrent(), TotemsPanel::Activation);
    run(1.9f);
    EXPECT_FLOAT_EQ(alpha(TotemsManager::Red), 0.0f);
    run(0.4f);
    EXPECT_FLOAT_EQ(alpha(TotemsManager::Red), 1.0f);
}

TEST_F(TotemsPanelTest, ALevelStartForgetsTheTotemButKeepsThePhase) {
    select(TotemTest::Green, 0, 0);
    // The level start clears the totem but not the phase, and the green icon fades back.
    f.mLevel.send(M3::LevelStarted);
    EXPECT_EQ(panel().getCurrentTotem(), 0);
    EXPECT_EQ(panel().getCurrent(), TotemsPanel::Intro);
    run(0.3f);
    EXPECT_FLOAT_EQ(alpha(TotemsManager::Green), 1.0f);
}

TEST(TotemsPanelVideos, NamesFollowColourLevelAndNumber) {
    // Level is clamped to 0 to 4 (6 gives 4, -3 gives 0), the clip number has two digits, alpha
    // adds a suffix, and slots 0 and 8 give an empty name.
    EXPECT_EQ(TotemsPanel::videoName(1, 2, 2, false), "greentotem_lvl2_02_ogv");
    EXPECT_EQ(TotemsPanel::videoName(7, 1, 3, true), "purpletotem_lvl1_03_alpha_ogv");
    EXPECT_EQ(TotemsPanel::videoName(5, 6, 1, false), "redtotem_lvl4_01_ogv");
    EXPECT_EQ(TotemsPanel::videoName(2, -3, 1, false), "bluetotem_lvl0_01_ogv");
    EXPECT_EQ(TotemsPanel::videoName(0, 1, 1, false), "");
    EXPECT_EQ(TotemsPanel::videoName(8, 1, 1, false), "");
}

// Configurations made by the test: values, a missing node, broken XML.
class TotemConfig : public ::testing::Test {
protected:
    TotemTest::Fixture f;
};

TEST_F(TotemConfig, ValuesAreReadAndMissingMembersKeepTheirDefaults) {
    // Only two members are given; the throw duration keeps its default of 0.3. The first state's
    // duration follows the preparation value.
    f.mLevel.mContent.add("totem_blue_config_xml",
                          "<root><TotemBlueParameters><mPreparationStateDuration v=\"0.1\"/>"
                          "<mFireballFXStartPosition v0=\"10\" v1=\"20\"/></TotemBlueParameters></root>");
    M3::TotemBlue blue(f.game());
    EXPECT_FLOAT_EQ(blue.mParameters.mPreparationStateDuration, 0.1f);
    EXPECT_FLOAT_EQ(blue.mParameters.mFireballFXStartPosition.x, 10.0f);
    EXPECT_FLOAT_EQ(blue.mParameters.mFireballFXStartPosition.y, 20.0f);
    EXPECT_FLOAT_EQ(blue.mParameters.mThrowFireballsStateDuration, 0.3f);
    EXPECT_FLOAT_EQ(blue.mStates[0].mDuration, 0.1f);
}

TEST_F(TotemConfig, AMissingNodeIsReportedAndTheDefaultsStay) {
    // With no TotemOrangeParameters node, a message is printed to stdout, the end position keeps
    // 2048 and the totem still has 4 states.
    f.mLevel.mContent.add("totem_orange_config_xml", "<root><SomethingElse/></root>");
    testing::internal::CaptureStdout();
    M3::TotemOrange orange(f.game());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("[SAVEGAME ERROR] Failed to open node TotemOrangeParameters \n"), std::string::npos) << out;
    EXPECT_FLOAT_EQ(orange.mParameters.mFlyingThingEndPosition.x, 2048.0f);
    EXPECT_EQ(orange.getCount(), 4);
}

TEST_F(TotemConfig, BrokenXmlLogsAndTheTotemStillFires) {
    // With truncated XML, the node message is printed and a log line names the resource.
    f.mLevel.mContent.add("totem_blue_config_xml", "<root><TotemBlueParameters><mPrepar");
    f.mLevel.mLogCapture.clear();
    testing::internal::CaptureStdout();
    M3::TotemBlue blue(f.game());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("[SAVEGAME ERROR] Failed to open node TotemBlueParameters \n"), std::string::npos) << out;
    bool logged = false;
    for (const std::string& line : f.mLevel.mLogCapture.lines()) {
        logged = logged || line.find("totem_blue_config_xml") != std::string::npos;
    }
    EXPECT_TRUE(logged);
    // The default durations stand, so activation still works.
    EXPECT_FLOAT_EQ(blue.mParameters.mDestroyTokensStateDuration, 0.25f);
    blue.tryActivate();
    EXPECT_TRUE(blue.isActive());
}

TEST_F(TotemConfig, ABrokenPanelConfigurationLeavesTheOffsetsAtZero) {
    // Unparseable panel XML is logged, and the surface offsets stay at zero.
    f.mLevel.mContent.add("totems_panel_config_xml", "not xml at all <");
    f.mLevel.mLogCapture.clear();
    testing::internal::CaptureStdout();
    TotemsPanel panel(f.game());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("[SAVEGAME ERROR] Failed to open node TotemsPanelParameters \n"), std::string::npos) << out;
    EXPECT_FLOAT_EQ(panel.surfaceOffset(TotemsManager::Red).x, 0.0f);
    EXPECT_FLOAT_EQ(panel.surfaceOffset(TotemsManager::White).y, 0.0f);
    EXPECT_TRUE(f.mLevel.mLogCapture.contains("ERROR:Can't parse XML file totems_panel_config_xml"));
}

} // namespace
