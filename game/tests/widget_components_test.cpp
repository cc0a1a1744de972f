// The game's widget components on scene-node widgets built in code, and
// their parameters read from a layout.
#include "game/screens/animation_button.h"
#include "game/screens/animation_window.h"
#include "game/widgets/hide_callback_component.h"
#include "game/screens/spring_button.h"
#include "game/screens/twitch_button.h"

#include "animationeditor/scene_node_animation.h"
#include "file_system.h"
#include "function.h"
#include "scene/marker.h"
#include "scene/scene_node.h"
#include "test_support.h"
#include "ui/lex_binded_function_manager.h"
#include "ui/ui_manager.h"
#include "ui/ui_scene_node.h"
#include "ui/ui_state.h"
#include "ui/ui_widget_component.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// Builds a scene-node window with one button child in code, attaches the game's spring, twitch,
// animation-button, animation-window and hide-callback components, and drives them by calling
// window->update with chosen time steps, then checks scale, rotation, marker states and the shown
// flag. SetUp points the content directory at a fresh temporary folder and TearDown restores it,
// releasing the UI manager before the function manager and file system. The last test instead
// writes a layout script into that folder and loads it through the UI manager, with a component
// builder registered for each class name. kFrame is the sixtieth of a second the spring test steps
// by hand.
constexpr float kFrame = 1.0f / 60.0f;

// A scene whose markers run for the given number of 24 fps frames.
AE::ISceneNode* makeScene() {
    AE::ISceneNode* root = new AE::ISceneNode;
    root->mName = "scene";
    AE::ISceneNode* body = new AE::ISceneNode;
    body->mName = "body";
    root->addChild(body, true);
    body->storeKey(0);
    body->storeKey(24);
    // Lengths in 24 fps frames: show and hide last 0.5 s, click 0.25 s and idle 1 s, and the run
    // durations in the tests below are picked around these.
    const std::pair<const char*, int> markers[] = {{"show", 12}, {"hide", 12}, {"click", 6}, {"idle", 24}};
    for (const auto& entry : markers) {
        AE::Marker* marker = new AE::Marker(entry.first);
        // Every marker is tied to body, the only node with key frames, so each marker's time shows
        // up as body's animation time.
        marker->addItem(body, 0, entry.second, true, false);
        root->addMarker(marker);
    }
    return root;
}

class WidgetComponentsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Saved so TearDown can put the global back; later tests would otherwise read content from
        // a deleted folder.
        mSavedContent = KX::contentDirectory;
        KX::contentDirectory = content.path().string() + "/";
        fs = std::make_unique<KX::FileSystem>();
        functions = std::make_unique<KX::LexBindedFunctionManager>();
        ui = std::make_unique<KX::UIManager>();
        // A scene-node window with a button child, both shown.
        window = new KX::UISceneNode("window", nullptr, makeScene(), true);
        button = new KX::UIWidget("button", window);
        window->insertChild(button, 0);
        // Both widgets get the same hide, onPress and idle states, so the setState, show and hide
        // calls in the tests find a state to switch to on either one.
        for (KX::UIWidget* widget : {static_cast<KX::UIWidget*>(window), button}) {
            widget->addDefaultHideState();
            widget->addState("onPress", new KX::UIState("onPress"));
            widget->addDefaultIdleState();
        }
        ui->addRootWidget(window);
    }
    void TearDown() override {
        // Released in reverse order of creation; the window was handed to the UI manager by
        // addRootWidget.
        ui.reset();
        functions.reset();
        fs.reset();
        KX::contentDirectory = mSavedContent;
    }
    template <class T>
    T* attach(KX::UIWidget* widget) {
        // The back pointer is set by hand before addComponent, as a layout builder would leave it.
        T* component = new T;
        component->mWidget = widget;
        widget->addComponent(component);
        return component;
    }
    AE::ISceneNode* scene() const { return window->mSceneNode; }
    AE::Marker* marker(const char* name) const { return scene()->findMarker(name); }
    // Steps until the summed time reaches seconds, so the last step may run a little past it;
    // run(0.6f) at 1/60 s makes about 36 updates.
    void run(float seconds, float dt = kFrame) {
        for (float t = 0.0f; t < seconds; t += dt) {
            window->update(dt);
        }
    }

    KXTest::LogCapture log;
    KXTest::TempDir content;
    std::unique_ptr<KX::FileSystem> fs;
    std::unique_ptr<KX::LexBindedFunctionManager> functions;
    std::unique_ptr<KX::UIManager> ui;
    KX::UISceneNode* window = nullptr;
    KX::UIWidget* button = nullptr;

private:
    std::string mSavedContent;
};

TEST_F(WidgetComponentsTest, ASpringButtonOvershootsAndSettles) {
    M3::SpringButton* spring = attach<M3::SpringButton>(button);
    // A scene scale X of 2 shows whether the spring multiplies the scale the scene already had
    // rather than overwriting it.
    scene()->setScaleX(2.0f);
    button->setState("onPress");
    float lowest = 1.0f;
    for (int i = 0; i < 240; ++i) {
        // A hair over 1/60 s, so float rounding never leaves an update without a whole spring
        // step.
        window->update(kFrame + 1e-6f);
        lowest = std::min(lowest, spring->mScale);
        ASSERT_GE(spring->mScale, 0.5f);
        ASSERT_LE(spring->mScale, 1.5f);
    }
    EXPECT_LT(lowest, 0.9f);
    // Settles on 0.9, the press target, after dipping below it on the way.
    EXPECT_NEAR(0.9f, spring->mScale, 0.01f);
    // Scaled around the scene's own scale, taken on the first update.
    EXPECT_NEAR(0.9f * 2.0f, scene()->mScaleX, 0.02f);
    // Scale Y started at 1, so it ends at the spring's own value.
    EXPECT_NEAR(0.9f, scene()->mScaleY, 0.01f);
    button->setState("onIdle");
    for (int i = 0; i < 240; ++i) {
        window->update(kFrame + 1e-6f);
    }
    EXPECT_NEAR(1.0f, spring->mScale, 0.01f);
}

TEST_F(WidgetComponentsTest, ASpringStepsInSixtiethsWhateverTheFrameRate) {
    M3::SpringButton* spring = attach<M3::SpringButton>(button);
    button->setState("onPress");
    M3::SpringButton reference;
    reference.mTargetScale = 0.9f;
    // Just over 1/30 s holds exactly two 1/60 s steps, and the remainder stays on the step clock,
    // below one frame.
    window->update(1.0f / 30.0f + 1e-6f);
    // Two steps by hand.
    for (int step = 0; step < 2; ++step) {
        const float diff = reference.mTargetScale - reference.mScale;
        // One step: speed grows by 256 × |diff| × 1/60 toward the target, scale moves by speed ×
        // 1/60, then speed is damped by 0.95; from scale 1, the first step gives speed ≈ −0.427
        // and scale ≈ 0.9929.
        reference.mSpeed += (diff < 0.0f ? -1.0f : 1.0f) * kFrame * 256.0f * std::fabs(diff);
        reference.mScale += reference.mSpeed * kFrame;
        reference.mSpeed *= 0.95f;
    }
    EXPECT_NEAR(reference.mScale, spring->mScale, 1e-5f);
    EXPECT_LT(spring->mStepClock, kFrame);
}

TEST_F(WidgetComponentsTest, ATwitchRocksAndComesBackToRest) {
    M3::TwitchButton* twitch = attach<M3::TwitchButton>(button);
    twitch->mTwitchCount = 3;
    twitch->mDelay = 1.0f;
    // Still inside the 1 s delay, so no rotation yet.
    run(0.9f);
    EXPECT_FLOAT_EQ(0.0f, scene()->mRotation);
    float largest = 0.0f;
    bool twitched = false;
    // Steps of 1/128 s land exactly on the end of the half second.
    for (int i = 0; i < 100; ++i) {
        // 100 steps of 1/128 s cover 0.78 s, from about 0.9 s to 1.68 s, past the half-second
        // twitch that starts near 1 s.
        window->update(1.0f / 128.0f);
        largest = std::max(largest, std::fabs(scene()->mRotation));
        twitched = twitched || twitch->mTwitching;
    }
    EXPECT_TRUE(twitched);
    EXPECT_FALSE(twitch->mTwitching);
    EXPECT_NEAR(5.0f, largest, 0.05f);
    EXPECT_NEAR(0.0f, scene()->mRotation, 1e-3f);
    // The wait clock restarts when the twitch ends, so only about 0.18 s has gathered.
    EXPECT_LT(twitch->mWaitClock, 0.5f);
}

TEST_F(WidgetComponentsTest, AnAnimationButtonPlaysItsClickOncePerPress) {
    M3::AnimationButton* animation = attach<M3::AnimationButton>(button);
    animation->mClickMarker = marker("click");
    animation->mIdleMarker = marker("idle");
    button->setState("onPress");
    EXPECT_EQ(AE::Marker::Playing, marker("click")->mState);
    // 0.1 s into the 0.25 s click.
    run(0.1f);
    const float elapsed = marker("click")->mElapsed;
    EXPECT_GT(elapsed, 0.0f);
    // "onPress" again does not restart the click.
    animation->onStateChanged(button->findState("onPress"));
    EXPECT_FLOAT_EQ(elapsed, marker("click")->mElapsed);
    // About 0.4 s in all, past the click's end.
    run(0.3f);
    // Click over: the idle loop takes over.
    EXPECT_EQ(AE::Marker::Playing, marker("idle")->mState);
    button->hide();
    // Hiding stops both loops, not just the one that is playing.
    EXPECT_NE(AE::Marker::Playing, marker("idle")->mState);
    EXPECT_NE(AE::Marker::Playing, marker("click")->mState);
}

TEST_F(WidgetComponentsTest, AnAnimatedWindowHidesAfterItsAnimation) {
    M3::AnimationWindow* animation = attach<M3::AnimationWindow>(window);
    animation->mShowMarker = marker("show");
    animation->mHideMarker = marker("hide");
    window->show();
    EXPECT_EQ(AE::Marker::Playing, marker("show")->mState);
    // Asked to hide while coming in: it stays.
    window->hide();
    EXPECT_TRUE(window->mShown);
    EXPECT_NE(AE::Marker::Playing, marker("hide")->mState);
    // Past the 0.5 s show, so the next hide is no longer ignored.
    run(0.6f);
    window->hide();
    EXPECT_TRUE(window->mShown);
    EXPECT_TRUE(animation->mHidePending);
    EXPECT_EQ(AE::Marker::Playing, marker("hide")->mState);
    // 0.3 s into the 0.5 s hide the window is still shown; the next 0.3 s ends it.
    run(0.3f);
    EXPECT_TRUE(window->mShown);
    run(0.3f);
    EXPECT_FALSE(window->mShown);
    EXPECT_FALSE(animation->mHidePending);
}

TEST_F(WidgetComponentsTest, AnAnimatedWindowWithoutAHideMarkerStillHides) {
    M3::AnimationWindow* animation = attach<M3::AnimationWindow>(window);
    animation->mShowMarker = marker("show");
    window->show();
    run(0.6f);
    window->hide();
    // With no hide marker the pending hide finishes on an update within this half second.
    run(0.5f);
    EXPECT_FALSE(window->mShown);
    EXPECT_FALSE(animation->mHidePending);
}

TEST_F(WidgetComponentsTest, HidingAtOnceShowsTheHiddenPose) {
    M3::AnimationWindow* animation = attach<M3::AnimationWindow>(window);
    animation->mShowMarker = marker("show");
    animation->mHideMarker = marker("hide");
    window->show();
    run(0.2f);
    window->hideForcibly();
    EXPECT_FALSE(window->mShown);
    EXPECT_NE(AE::Marker::Playing, marker("show")->mState);
    // Body stands at 12/24 s, the last frame of the 12-frame hide marker, although the show marker
    // was the one playing.
    EXPECT_NEAR(12.0f / 24.0f, scene()->findChild("body")->mAnimation->mTime, 1e-4f);
}

TEST_F(WidgetComponentsTest, HideCallbacksRunOnTheirHides) {
    struct Counter {
        void count() { ++calls; }
        int calls = 0;
    };
    Counter atOnce;
    Counter outside;
    M3::HideCallbackComponent* callbacks = attach<M3::HideCallbackComponent>(window);
    EXPECT_STREQ("HideCallbackComponent", callbacks->getName());
    // Hidden before any callback is set, so this hide counts nowhere.
    window->hideForcibly();
    callbacks->setOnHiddenAtOnce(new KX::Function<Counter>(&atOnce, &Counter::count));
    callbacks->setOnHiddenByOutsideClick(new KX::Function<Counter>(&outside, &Counter::count));
    window->show();
    window->hideForcibly();
    window->show();
    window->hideOnOutsideClick();
    window->show();
    // A plain hide runs neither callback, so each count is 1.
    window->hide();
    EXPECT_EQ(1, atOnce.calls);
    EXPECT_EQ(1, outside.calls);
}

TEST_F(WidgetComponentsTest, ComponentsReadTheirParametersFromLayouts) {
    ui->registerComponentBuilder("SpringButton", new KX::UIWidgetComponentBuilder<M3::SpringButton>);
    ui->registerComponentBuilder("TwitchButton", new KX::UIWidgetComponentBuilder<M3::TwitchButton>);
    ui->registerComponentBuilder("AnimationButton", new KX::UIWidgetComponentBuilder<M3::AnimationButton>);
    ui->registerComponentBuilder("AnimationWindow", new KX::UIWidgetComponentBuilder<M3::AnimationWindow>);
    // Values given as strings ('300', '3') are read as numbers; the unreadable maxScale 'x' leaves
    // the default 1.5; the idle marker 'nothing' is absent from the scene, so it logs an error and
    // stays null.
    content.write("parts.lua", "parts = { id = 'parts', class = 'UIWidget', components = { "
                               "{ class = 'SpringButton', acceleration = '300', onPressScale = 0.8, maxScale = 'x' }, "
                               "{ class = 'TwitchButton', delay = 2, twitchCount = '3' }, "
                               "{ class = 'AnimationButton', clickMarker = 'click', idleMarker = 'nothing' }, "
                               "{ class = 'AnimationWindow', showMarker = 'show', hideMarker = 'hide' } } }");
    fs->registerFile("default", "parts_ui", "/parts.lua");
    KX::UIWidget* parts = ui->loadUI("parts_ui", "parts", window, "default");
    ASSERT_EQ(4u, parts->mComponents.size());
    auto* spring = static_cast<M3::SpringButton*>(parts->mComponents[0]);
    EXPECT_FLOAT_EQ(300.0f, spring->mAcceleration);
    EXPECT_FLOAT_EQ(0.8f, spring->mPressScale);
    EXPECT_FLOAT_EQ(1.5f, spring->mMaxScale);
    EXPECT_FLOAT_EQ(0.95f, spring->mAttenuation);
    auto* twitch = static_cast<M3::TwitchButton*>(parts->mComponents[1]);
    EXPECT_FLOAT_EQ(2.0f, twitch->mDelay);
    EXPECT_EQ(3, twitch->mTwitchCount);
    EXPECT_FLOAT_EQ(0.5f, twitch->mTwitchDuration);
    auto* animationButton = static_cast<M3::AnimationButton*>(parts->mComponents[2]);
    EXPECT_EQ(marker("click"), animationButton->mClickMarker);
    EXPECT_EQ(nullptr, animationButton->mIdleMarker);
    EXPECT_TRUE(log.contains("ERROR: Can't find marker 'nothing' in node 'scene'"));
    // The window component needs its own widget to be a scene-node widget.
    auto* plain = static_cast<M3::AnimationWindow*>(parts->mComponents[3]);
    EXPECT_EQ(nullptr, plain->mShowMarker);
    // One update with the components exactly as loaded, null markers included, must run through.
    ui->updateWidgets(0.1f);
}

} // namespace
