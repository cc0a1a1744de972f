// The options window: sliders that set the volumes while dragged, check boxes
// for the cursor (at once) and full screen (on OK), the leave buttons chosen
// by the controller, and the settings file behind it all, also when that file
// is broken. The window is a small fixture layout; the sound manager renders
// to a loopback device so the hint sound can be counted.
#include "board_test_support.h"
#include "shipped_ui_scope.h"

#include "game/level/close_question_wnd.h"
#include "game/level/ingame_options_controller.h"
#include "game/widgets/info_wnd.h"
#include "game/screens/main_menu_state.h"
#include "game/screens/map_options_controller.h"
#include "game/widgets/options_wnd.h"
#include "game/widgets/progress_slider.h"
#include "game/shell/app_input_event.h"
#include "game/shell/app_state_manager.h"
#include "game/shell/tolvaro_profile_system.h"
#include "system/win32/main_window.h"

#include "config_manager.h"
#include "file_system.h"
#include "ogg_vorbis_encoder.h"
#include "scene/scene_node.h"
#include "sound_system/sound_manager.h"
#include "test_support.h"
#include "ui/lex_binded_function_manager.h"
#include "ui/ui_check_box.h"
#include "ui/ui_manager.h"
#include "ui/ui_widget.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// Builds the attribute list shared by parameters and keyframes: position from x and y, z 0, unit
// scale, white and fully opaque. std::to_string writes the floats with six decimals, so 200
// becomes "200.000000".
std::string attributes(float x, float y) {
    return "X=\"" + std::to_string(x) + "\" Y=\"" + std::to_string(y) +
           "\" Z=\"0\" scaleX=\"1\" scaleY=\"1\" R=\"1\" G=\"1\" B=\"1\" A=\"1\"";
}
// Two keyframes, at frames 0 and 30, with the same attributes, so the node stands still over the 0
// to 30 span that the slider's progress marker plays.
std::string optionsFrames(float x, float y) {
    return "<frames loop=\"0\"><frame StartFrame=\"0\"><Attributes " + attributes(x, y) +
           "/></frame><frame StartFrame=\"30\"><Attributes " + attributes(x, y) + "/></frame></frames>";
}
// A Group object placed at x, y. The Childs element is written only when children is non-empty,
// and marks goes after it inside the Object.
std::string optionsGroup(const std::string& name, float x, float y, const std::string& children = "",
                  const std::string& marks = "") {
    return "<Object type=\"Group\" name=\"" + name + "\"><Parameters " + attributes(x, y) +
           " angle=\"0\" Enable=\"1\"/>" + optionsFrames(x, y) + (children.empty() ? "" : "<Childs>" + children + "</Childs>") +
           marks + "</Object>";
}
// A text node without a font measures 64 by 64: the slider track.
std::string track() {
    return "<Object type=\"Text\" name=\"bk\" filename=\"no_font\"><Parameters " + attributes(0, 0) +
           " angle=\"0\" Enable=\"1\" Text=\"\" LocaleEnable=\"0\" TextAreaX=\"100\" TextAreaY=\"20\" HAlign=\"1\" "
           "VAlign=\"1\" PixelPrec=\"1\" MaxChar=\"-1\"/>" + optionsFrames(0, 0) + "</Object>";
}
// A group holding the track "bk" and a child group "thumb", with a "progress" marker that plays
// the thumb from frame 0 to 30.
std::string slider(const std::string& name, float x, float y) {
    return optionsGroup(name, x, y, track() + optionsGroup("thumb", 0, 0),
                 "<markers><marker name=\"progress\"><playList><entry name=\"thumb\" from=\"0\" to=\"30\"/>"
                 "</playList></marker></markers>");
}
// A Lua state table with a single onIdle state that sets the target's transparency to 1. Windows
// declared with initialState 'onHide' therefore start hidden until shown.
std::string optionsShown(const std::string& id) {
    return "states = { { id = 'onIdle', propertyChanges = { { target = '" + id +
           "', property = 'transparency', value = 1 } } } }";
}
// One entry of a Lua childs list, starting in onIdle. The trailing comma lets entries be
// concatenated straight into a list.
std::string child(const std::string& id, const std::string& cls, const std::string& extra = "") {
    return "{ id = '" + id + "', class = '" + cls + "', initialState = 'onIdle', " + optionsShown(id) + extra + " },";
}
// An outer UIWidget with the given id, holding a UICheckBox named btn that has a 32 by 32 client
// rect.
std::string checkBox(const std::string& id) {
    return child(id, "UIWidget", ", childs = { " + child("btn", "UICheckBox", ", customClientRect = { 0, 0, 32, 32 }") + " }");
}

// Handler names the first test expects the function manager not to know after init: findFunction
// must return null for each one.
const char* const kOptionsNames[] = {"btnClosePressed", "btnToMainMenuPressed", "btnToMapPressed",
                                     "btnAboutPressed",  "btnHelpPressed",       "btnOKPressed"};

// A minimal app state that only reports its name. The state manager can then switch between
// "MainMenuState" and "MapState", and the tests read the pending state's name.
class StubState : public M3::IAppState {
public:
    explicit StubState(const char* name) : mName(name) {}
    const char* getName() const override { return mName; }

private:
    // Not owned: the constructor is given string literals, which outlive the manager.
    const char* mName;
};

// Builds one pointer event with each left-button flag set to 1 or 0. Presses pass pressed and
// down, moves pass only down, and releases pass only released.
M3::AppInputEvent pointer(int x, int y, bool pressed, bool down, bool released) {
    M3::AppInputEvent event;
    event.mCursor.x = x;
    event.mCursor.y = y;
    event.mLeftPressed = pressed ? 1 : 0;
    event.mLeftDown = down ? 1 : 0;
    event.mLeftReleased = released ? 1 : 0;
    return event;
}

// Members are built in declaration order, so the log capture, user folder, content and sound exist
// before the profile system is made in the body. They are destroyed in reverse order, which puts
// the window first.
class OptionsTest : public testing::Test {
protected:
    OptionsTest() {
        // The main window state is reset on entry and again in the destructor, so a full screen
        // flag set by one test cannot reach the next.
        mainWindowState() = MainWindowState();
        for (const char* name : {"MainMenuState", "MapState"}) {
            states.addState(new StubState(name));
        }
        content.addPlainLayouts({{"info_wnd_ui", "InfoWnd"}, {"how_to_play_wnd_ui", "HowToPlayWnd"}});
        // Music track at (200, 100) and sound track at (200, 200). The first test's closed press
        // at (250, 101) lands on the music row.
        content.add("options_scene_xml", "<?xml version=\"1.0\"?><Scene>" + slider("music_scroll", 200, 100) +
                                             slider("sound_scroll", 200, 200) + "</Scene>");
        // The options window starts in onHide. Its children are the two check boxes and the two
        // leave buttons looked up by the tests.
        content.add("options_wnd_ui",
                    "OptionsWnd = { id = 'OptionsWnd', class = 'UISceneNode', scene = 'options_scene_xml', "
                    "initialState = 'onHide', " + optionsShown("OptionsWnd") + ", childs = { " +
                        checkBox("full_screen_checkbox") + checkBox("custom_cursor_checkbox") +
                        child("btn_to_map", "UIButton") + child("btn_to_main_menu", "UIButton") + " } }\n");
        content.add("close_scene_xml", "<?xml version=\"1.0\"?><Scene>" + optionsGroup("panel", 0, 0) + "</Scene>");
        // A plain layout for the controller's close question, used by the in-level test.
        content.add("close_level_question_wnd_ui",
                    "CloseLevelWnd = { id = 'CloseLevelWnd', class = 'UISceneNode', scene = 'close_scene_xml', "
                    "initialState = 'onHide', " + optionsShown("CloseLevelWnd") + " }\n");
        content.add("message_scene_xml", "<?xml version=\"1.0\"?><Scene>" + optionsGroup("text_node", 0, 0) + "</Scene>");
        content.add("message_wnd_ui", "MessageWnd = { id = 'MessageWnd', class = 'UISceneNode', scene = "
                                      "'message_scene_xml', initialState = 'onHide', " + optionsShown("MessageWnd") + " }\n");
        content.add("confirm_wnd_ui", "ConfirnWnd = { id = 'ConfirnWnd', class = 'UISceneNode', scene = "
                                      "'message_scene_xml', initialState = 'onHide', " + optionsShown("ConfirnWnd") + " }\n");
        // An encoded tone stored as hint_sound. Each hint played on the loopback device then holds
        // a voice that liveSounds can count.
        content.add("hint_sound", KXTest::encodeOggVorbis(KXTest::makeTone(4000, 1, 44100, 440.0f), 1, 44100));
        startProfiles();
    }
    ~OptionsTest() override { mainWindowState() = MainWindowState(); }

    // The profile system prints while loading, and that output is captured and dropped. Making a
    // new one rereads the per-user files, which the tests use as a restart.
    void startProfiles() {
        CaptureStdout();
        profiles = std::make_unique<M3::TolvaroProfileSystem>();
        GetCapturedStdout();
    }
    // Each call replaces any previous window through the unique_ptr. update(0) runs one frame
    // right after init.
    void build(M3::OptionsWndComntroller* controller) {
        options = std::make_unique<M3::OptionsWnd>(controller);
        options->init();
        options->update(0.0f);
    }
    // A reference into the live profile system. It is invalid once profiles is reset and must be
    // fetched again afterwards.
    M3::ProfileSettings& settings() { return profiles->mCurrentSettings; }
    // These read and write mChecked directly, without clicks, so the window only sees a change on
    // its next update.
    static bool ticked(KX::UIWidget* box) { return static_cast<KX::UICheckBox*>(box)->mChecked; }
    static void tick(KX::UIWidget* box, bool value) { static_cast<KX::UICheckBox*>(box)->mChecked = value; }
    // Presses the slider's track at a fraction of its length and drags there.
    int drag(M3::ProgressSlider& slider, float fraction) {
        // x is the track start plus fraction times length: fraction 1 gives the far end, 0 the
        // near end. y sits one pixel into the track row. The event sequence is press, held move,
        // release.
        const int x = int(slider.mTrackStart[0] + fraction * slider.mTrackLength);
        const int y = int(slider.mTrackStart[1] + 1.0f);
        options->onInput(pointer(x, y, true, true, false));
        // The held move's result is returned; tests expect 1 when a slider took it.
        const int took = options->onInput(pointer(x, y, false, true, false));
        options->onInput(pointer(x, y, false, false, true));
        return took;
    }
    int liveSounds() {
        int count = 0;
        // Handles run from 1 up to kChannelCount - 1, so handle 0 is never counted.
        for (int handle = 1; handle < KX::SoundManager::kChannelCount; ++handle) {
            count += sound.getVoice(handle) ? 1 : 0;
        }
        return count;
    }
    std::string userFile(const std::string& name) const {
        std::string folder;
        KX::FileSystem::checkInstance()->getUserDataFolder(folder);
        return folder + name;
    }
    // The current profile's settings file in the per-user data folder.
    std::string settingsFile() const {
        return userFile(M3::TolvaroProfileSystem::profileFileName(profiles->mCurrentProfileID, "settings"));
    }
    std::string achivmentsFile() const {
        return userFile(M3::TolvaroProfileSystem::profileFileName(profiles->mCurrentProfileID, "achivments"));
    }

    KXTest::LogCapture logs;
    KXTest::UserDataScope user;
    BoardTest::Content content;
    KX::SoundManager sound{KX::SoundManager::Output::Loopback};
    KX::LexBindedFunctionManager functions;
    KX::UIManager uiManager;
    M3::AppStateManager states;
    std::unique_ptr<M3::TolvaroProfileSystem> profiles;
    std::unique_ptr<M3::OptionsWnd> options;
};

TEST_F(OptionsTest, DraggingSetsTheVolumesAndCloseKeepsAndSavesThem) {
    settings().mMusicVolume = 0.5f;
    settings().mSoundVolume = 0.25f;
    // The volumes are set before the window is built, so show starts the sliders at 0.5 and 0.25.
    build(new M3::MapOptionsController);
    ASSERT_NE(options->mWindow, nullptr);
    ASSERT_NE(options->mMusicSlider, nullptr);
    ASSERT_NE(options->mSoundSlider, nullptr);
    EXPECT_FALSE(options->mWindow->mShown);
    EXPECT_FALSE(options->mOpen);
    for (const char* name : kOptionsNames) {
        EXPECT_EQ(functions.findFunction(name), nullptr) << name;
    }
    // Closed, the sliders ignore the pointer.
    EXPECT_EQ(options->onInput(pointer(250, 101, true, true, false)), 0);

    // show copies the settings into both mValue and mTarget, so no easing is pending right after
    // opening.
    options->show();
    EXPECT_TRUE(options->mOpen);
    EXPECT_TRUE(options->mWindow->mShown);
    EXPECT_FALSE(options->mWindow->findChild("btn_to_map")->mVisible) << "outside a level the map button is hidden";
    EXPECT_TRUE(options->mWindow->findChild("btn_to_main_menu")->mVisible);
    EXPECT_FLOAT_EQ(options->mMusicSlider->mValue, 0.5f);
    EXPECT_FLOAT_EQ(options->mMusicSlider->mTarget, 0.5f);
    EXPECT_FLOAT_EQ(options->mSoundSlider->mValue, 0.25f);

    M3::ProgressSlider& music = *options->mMusicSlider;
    // update measures the tracks. The 64-pixel track loses kSliderMargin at each end, and its
    // start shifts from x 200 by one margin.
    options->update(0.0f);
    EXPECT_FLOAT_EQ(music.mTrackLength, 64.0f - 2 * M3::OptionsWnd::kSliderMargin);
    EXPECT_FLOAT_EQ(music.mTrackStart[0], 200.0f + M3::OptionsWnd::kSliderMargin);
    EXPECT_EQ(drag(music, 1.0f), 1);
    EXPECT_FLOAT_EQ(music.mTarget, 1.0f);
    // The music follows the eased value while the slider moves.
    options->update(0.05f);
    // From 0.5 toward a target of 1, 0.05 s covers half the gap, giving 0.75.
    EXPECT_FLOAT_EQ(music.mValue, 0.75f);
    // A second drag at the same point pushes the current eased value, 0.75, to group 1. Group 0
    // keeps its 1.0.
    EXPECT_EQ(drag(music, 1.0f), 1);
    EXPECT_FLOAT_EQ(sound.getGroupVolume(1), 0.75f);
    EXPECT_FLOAT_EQ(sound.getGroupVolume(0), 1.0f) << "the sound volume is untouched";
    options->update(0.1f);
    EXPECT_FLOAT_EQ(music.mValue, 1.0f) << "eased to the target without passing it";

    // A press in the margin starts no drag; a press elsewhere neither.
    const int marginX = int(music.mTrackStart[0]) - 8;
    EXPECT_EQ(options->onInput(pointer(marginX, int(music.mTrackStart[1]) + 1, true, true, false)), 0);
    EXPECT_EQ(options->onInput(pointer(10, 10, true, true, false)), 0);
    options->onInput(pointer(10, 10, false, false, true));

    // A short drag ends before the value has eased there; the sound still
    // ends at the value the slider shows.
    EXPECT_EQ(drag(*options->mSoundSlider, 0.0f), 1);
    options->update(1.0f);
    EXPECT_FLOAT_EQ(options->mSoundSlider->mValue, 0.0f);
    EXPECT_FLOAT_EQ(sound.getGroupVolume(0), 0.0f);

    // The settings file is removed first, so its existence afterwards proves that close wrote it.
    std::filesystem::remove(settingsFile());
    CaptureStdout();
    options->close();
    GetCapturedStdout();
    EXPECT_FALSE(options->mOpen);
    EXPECT_FLOAT_EQ(settings().mMusicVolume, 1.0f);
    EXPECT_FLOAT_EQ(settings().mSoundVolume, 0.0f);
    ASSERT_TRUE(std::filesystem::exists(settingsFile()));

    // A restart reads them back.
    options.reset();
    profiles.reset();
    startProfiles();
    EXPECT_FLOAT_EQ(settings().mMusicVolume, 1.0f);
    EXPECT_FLOAT_EQ(settings().mSoundVolume, 0.0f);
}

TEST_F(OptionsTest, TheCursorActsAtOnceFullScreenOnlyOnOk) {
    settings().mFullscreen = true;
    settings().mSystemCursor = false;
    // The window flag disagrees with the settings on purpose: the check box must follow the
    // settings.
    mainWindowState().fullscreenFlag = false;
    build(new M3::MapOptionsController);
    options->show();
    ASSERT_NE(options->mFullScreenCheckBox, nullptr);
    ASSERT_NE(options->mCustomCursorCheckBox, nullptr);
    EXPECT_TRUE(ticked(options->mFullScreenCheckBox));
    EXPECT_FALSE(ticked(options->mCustomCursorCheckBox));

    tick(options->mCustomCursorCheckBox, true);
    tick(options->mFullScreenCheckBox, false);
    // A single update applies the ticked cursor box to mSystemCursor, but leaves mFullscreen at
    // true.
    options->update(0.016f);
    EXPECT_TRUE(settings().mSystemCursor) << "the cursor changes while the window is open";
    EXPECT_TRUE(settings().mFullscreen) << "full screen waits for OK";

    // Closing without OK keeps the mode the player had.
    CaptureStdout();
    options->close();
    GetCapturedStdout();
    EXPECT_TRUE(settings().mFullscreen);
    EXPECT_FALSE(mainWindowState().fullscreenFlag);

    options->show();
    // Reopening resets the full screen box from the settings (true). The cursor box stays ticked
    // because mSystemCursor is now true.
    EXPECT_TRUE(ticked(options->mFullScreenCheckBox)) << "opening again shows the real mode";
    EXPECT_TRUE(ticked(options->mCustomCursorCheckBox));
    // Alt+Enter switches the mode behind the open window.
    settings().mFullscreen = false;
    options->update(0.016f);
    EXPECT_FALSE(ticked(options->mFullScreenCheckBox));
    EXPECT_FALSE(options->mLastFullscreen);

    tick(options->mFullScreenCheckBox, true);
    tick(options->mCustomCursorCheckBox, false);
    CaptureStdout();
    // apply closes the window, stores both boxes and sets the main window's fullscreen flag. The
    // restart below shows they were saved.
    options->apply();
    GetCapturedStdout();
    EXPECT_FALSE(options->mOpen);
    EXPECT_TRUE(settings().mFullscreen);
    EXPECT_TRUE(mainWindowState().fullscreenFlag) << "OK asks the main loop for the mode";
    EXPECT_FALSE(settings().mSystemCursor);

    options.reset();
    profiles.reset();
    startProfiles();
    EXPECT_TRUE(settings().mFullscreen);
    EXPECT_FALSE(settings().mSystemCursor);
}

TEST_F(OptionsTest, TheHintSoundPlaysAtMostOncePerSecondAndOnlyAfterAChange) {
    settings().mSoundVolume = 0.5f;
    build(new M3::MapOptionsController);
    options->show();
    // Four updates of 0.6 s without a slider change start no voice.
    for (int i = 0; i < 4; ++i) {
        options->update(0.6f);
    }
    EXPECT_EQ(liveSounds(), 0) << "no change, no hint";

    options->show();
    EXPECT_EQ(drag(*options->mSoundSlider, 1.0f), 1);
    // After the drag, 0.6 s is under a second and gives no hint; 1.2 s gives one, played at the
    // new volume 1.0.
    options->update(0.6f);
    EXPECT_EQ(liveSounds(), 0) << "the timer had not passed a second";
    options->update(0.6f);
    EXPECT_EQ(liveSounds(), 1);
    EXPECT_FLOAT_EQ(options->mLastHintVolume, 1.0f);
    // More dragging within the next second plays nothing more until the timer runs out.
    EXPECT_EQ(drag(*options->mSoundSlider, 0.5f), 1);
    options->update(0.5f);
    EXPECT_EQ(liveSounds(), 1);
    options->update(0.6f);
    EXPECT_EQ(liveSounds(), 2);

    // Closed: no hint whatever the slider does.
    CaptureStdout();
    options->close();
    GetCapturedStdout();
    // The target is moved directly after close; 2.4 s of updates adds no voice.
    options->mSoundSlider->mTarget = 0.0f;
    for (int i = 0; i < 4; ++i) {
        options->update(0.6f);
    }
    EXPECT_EQ(liveSounds(), 2);
}

TEST_F(OptionsTest, TheLeaveButtonsFollowTheController) {
    // The map's options.
    states.setState("MapState");
    build(new M3::MapOptionsController);
    options->show();
    options->toMap();
    EXPECT_EQ(states.getPendingState(), nullptr) << "outside a level the map button does nothing";
    options->toMainMenu();
    ASSERT_NE(states.getPendingState(), nullptr);
    EXPECT_STREQ(states.getPendingState()->getName(), "MainMenuState");
    // A second press while the switch is pending changes nothing.
    states.mPendingState = states.findState("MapState");
    options->toMainMenu();
    EXPECT_STREQ(states.getPendingState()->getName(), "MapState");
    states.mPendingState = nullptr;

    // Rebuilding with the in-level controller. The static_cast is valid only because that
    // controller is the one passed here.
    build(new M3::IngameOptionsController);
    auto* controller = static_cast<M3::IngameOptionsController*>(options->mController);
    ASSERT_NE(controller->mCloseQuestion, nullptr);
    KX::UIWidget* question = controller->mCloseQuestion->mWidget;
    ASSERT_NE(question, nullptr);
    EXPECT_FALSE(question->mShown);
    options->show();
    EXPECT_FALSE(options->mWindow->findChild("btn_to_main_menu")->mVisible) << "in a level the menu button is hidden";
    EXPECT_TRUE(options->mWindow->findChild("btn_to_map")->mVisible);
    options->toMap();
    EXPECT_TRUE(question->mShown) << "leaving the level asks first";
    EXPECT_EQ(states.getPendingState(), nullptr);
    // The question's own OK leaves after its closing time, counted by the controller.
    controller->mCloseQuestion->mLeaveDelay = 0.5f;
    options->update(0.3f);
    EXPECT_EQ(states.getPendingState(), nullptr);
    options->update(0.3f);
    ASSERT_NE(states.getPendingState(), nullptr);
    EXPECT_STREQ(states.getPendingState()->getName(), "MapState");
}

TEST_F(OptionsTest, ABrokenSettingsFileGivesDefaultsAndTheOthersKeepTheirData) {
    // Settings worth keeping, then a file that is garbage on the next start.
    settings().mMusicVolume = 0.3f;
    CaptureStdout();
    // Saving writes the profile list, achievements and settings. The first two are read as byte
    // baselines that later closes must not change.
    profiles->saveAll();
    GetCapturedStdout();
    const std::string list = KXTest::readFile(userFile("profiles_list.dat"));
    const std::string achivments = KXTest::readFile(achivmentsFile());
    ASSERT_FALSE(list.empty());
    // Two broken settings files: a few bytes that are no save, and an empty file.
    for (const std::string& bytes : {std::string("\x01\x02 not a save"), std::string()}) {
        {
            std::FILE* file = std::fopen(settingsFile().c_str(), "wb");
            ASSERT_NE(file, nullptr);
            std::fwrite(bytes.data(), 1, bytes.size(), file);
            std::fclose(file);
        }
        options.reset();
        profiles.reset();
        startProfiles();
        // The saved 0.3 cannot be read back, so the default 1.0 is loaded instead.
        EXPECT_FLOAT_EQ(settings().mMusicVolume, 1.0f) << "defaults replace what cannot be read";
        build(new M3::MapOptionsController);
        options->show();
        EXPECT_FLOAT_EQ(options->mMusicSlider->mValue, 1.0f);
        CaptureStdout();
        // Closing rewrites the settings file only; the list and achievements files must match
        // their baselines byte for byte.
        options->close();
        GetCapturedStdout();
        EXPECT_EQ(KXTest::readFile(userFile("profiles_list.dat")), list) << "the list is untouched";
        EXPECT_EQ(KXTest::readFile(achivmentsFile()), achivments);
        profiles.reset();
        startProfiles();
        EXPECT_FLOAT_EQ(settings().mMusicVolume, 1.0f) << "the rewritten file reads back";
    }
    // A missing file is no error either.
    std::filesystem::remove(settingsFile());
    options.reset();
    profiles.reset();
    startProfiles();
    build(new M3::MapOptionsController);
    options->show();
    EXPECT_TRUE(options->mOpen);
}

TEST_F(OptionsTest, AMissingLayoutIsFatalAndNoControllerBuildsNothing) {
    // A layout without an OptionsWnd table makes init fatal, with the table and resource named in
    // the message.
    content.add("options_wnd_ui", "Other = {}");
    KXTEST_EXPECT_FATAL(build(new M3::MapOptionsController), "Failed to load UI table OptionsWnd from options_wnd_ui");
    // Without a controller nothing is built at all.
    M3::OptionsWnd bare(nullptr);
    bare.init();
    EXPECT_EQ(bare.mWindow, nullptr);
}

// The main menu's options button opens the window over the menu.
TEST_F(OptionsTest, TheMainMenuOpensTheOptions) {
    content.add("menu_scene_xml", "<?xml version=\"1.0\"?><Scene>" + optionsGroup("x", 0, 0) + "</Scene>");
    content.add("main_menu_ui", "MainMenu = { id = 'MainMenu', class = 'UISceneNode', scene = 'menu_scene_xml', "
                                "initialState = 'onIdle', " + optionsShown("MainMenu") + " }\n");
    CaptureStdout();
    // Loading the menu builds its options window hidden. It also registers no optionsPushed
    // function, which the menu calls directly instead.
    M3::MainMenuState menu;
    menu.load();
    GetCapturedStdout();
    ASSERT_NE(menu.mOptionsWnd, nullptr);
    KX::UIWidget* optionsWindow = menu.mOptionsWnd->mWindow;
    ASSERT_NE(optionsWindow, nullptr);
    EXPECT_FALSE(optionsWindow->mShown);
    EXPECT_EQ(functions.findFunction("optionsPushed"), nullptr);
    menu.optionsPushed();
    EXPECT_TRUE(menu.mOptionsWnd->mOpen);
    EXPECT_FALSE(menu.mOptionsWnd->mWindow->findChild("btn_to_map")->mVisible);
    // One update lets the sliders measure their tracks before the press. The press at the middle
    // of the music track sets the target to 0.5.
    menu.update(0.0f);
    M3::ProgressSlider& music = *menu.mOptionsWnd->mMusicSlider;
    const int x = int(music.mTrackStart[0] + 0.5f * music.mTrackLength);
    const int y = int(music.mTrackStart[1]) + 1;
    M3::AppInputEvent press = pointer(x, y, true, true, false);
    menu.onInput(press);
    EXPECT_FLOAT_EQ(music.mTarget, 0.5f) << "the menu hands its input to the sliders";
    menu.render();
    // Unloading releases the options window and leaves mOptionsWnd null.
    menu.unload();
    EXPECT_EQ(menu.mOptionsWnd, nullptr);
}

} // namespace

namespace {

// The shipped window has both sliders with their tracks and both check boxes.
TEST(OptionsContent, TheShippedWindowHasEveryPart) {
    // Runs against the shipped UI content instead of the fixture layouts, with a profile system
    // made first, as the fixture does.
    BoardTest::ShippedUiScope shipped;
    CaptureStdout();
    M3::TolvaroProfileSystem profiles;
    GetCapturedStdout();
    M3::OptionsWnd options(new M3::MapOptionsController);
    options.init();
    ASSERT_NE(options.mWindow, nullptr);
    ASSERT_NE(options.mMusicSlider, nullptr);
    ASSERT_NE(options.mSoundSlider, nullptr);
    EXPECT_NE(options.mFullScreenCheckBox, nullptr);
    EXPECT_NE(options.mCustomCursorCheckBox, nullptr);
    options.show();
    options.update(0.0f);
    // The shipped music slider's scene carries the "progress" marker, as the fixture's slider
    // does.
    EXPECT_NE(options.mMusicSlider->mScene->findMarker("progress"), nullptr);
    EXPECT_NE(options.mWindow->findChild("btn_to_main_menu"), nullptr);
    EXPECT_NE(options.mWindow->findChild("btn_to_map"), nullptr);

    // The information window is built with it, hidden, and only while open
    // does its scroller take the options window's input.
    ASSERT_NE(options.mInfoWnd, nullptr);
    ASSERT_NE(options.mInfoWnd->mWindow, nullptr);
    ASSERT_NE(options.mInfoWnd->mSlider, nullptr);
    EXPECT_FALSE(options.mInfoWnd->mOpen);
    options.mInfoWnd->show();
    EXPECT_TRUE(options.mInfoWnd->mOpen);
    options.update(0.1f);
    options.mInfoWnd->btnCloseClick();
    EXPECT_FALSE(options.mInfoWnd->mOpen);
}

} // namespace
