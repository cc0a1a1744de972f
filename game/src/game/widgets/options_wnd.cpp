#include "game/widgets/options_wnd.h"

#include "game/widgets/info_wnd.h"
#include "game/widgets/options_wnd_controller.h"
#include "game/widgets/progress_slider.h"
#include "game/widgets/widget_component_helpers.h"
#include "game/shell/app_state_manager.h"
#include "game/shell/tolvaro_profile_system.h"
#include "game/shell/window_mode.h"

#include "application.h"
#include "function.h"
#include "log_system.h"
#include "scene/scene_node.h"
#include "sound_system/sound_manager.h"
#include "ui/lex_binded_function_manager.h"
#include "ui/lex_binder.h"
#include "ui/ui_check_box.h"
#include "ui/ui_manager.h"
#include "ui/ui_widget.h"

#include <cmath>

namespace M3 {

namespace {

const char* const kLayout = "options_wnd_ui";
const char* const kCallbackNames[] = {"btnClosePressed", "btnToMainMenuPressed", "btnToMapPressed",
                                      "btnAboutPressed",  "btnHelpPressed",       "btnOKPressed"};
// Below this a slider move is rounding, not the player.
const float kVolumeEpsilon = 1.1920929e-7f;

ProfileSettings* currentSettings() {
    TolvaroProfileSystem* profiles = TolvaroProfileSystem::instance();
    return profiles ? &profiles->mCurrentSettings : nullptr;
}

KX::UICheckBox* checkBoxIn(KX::UIWidget* window, const char* holder) {
    KX::UIWidget* box = window ? window->findChild(holder) : nullptr;
    return dynamic_cast<KX::UICheckBox*>(box ? box->findChild("btn") : nullptr);
}

bool ticked(KX::UIWidget* box) {
    auto* check = dynamic_cast<KX::UICheckBox*>(box);
    return check && check->mChecked;
}

void setTicked(KX::UIWidget* box, bool value) {
    if (auto* check = dynamic_cast<KX::UICheckBox*>(box)) {
        check->mChecked = value;
    }
}

ProgressSlider* makeSlider(AE::ISceneNode* scene, const char* name) {
    AE::ISceneNode* node = scene ? scene->findChild(name) : nullptr;
    if (!node) {
        return nullptr;
    }
    auto* slider = new ProgressSlider(node, false);
    slider->mMargins[0] = OptionsWnd::kSliderMargin;
    slider->mMargins[2] = OptionsWnd::kSliderMargin;
    slider->mSpeed = 5.0f;
    slider->layout();
    return slider;
}

} // namespace

OptionsWnd::~OptionsWnd() {
    if (mWindow) {
        if (KX::UIManager* ui = KX::UIManager::instance()) {
            ui->destroyWidget(mWindow);
        }
        mWindow = nullptr;
    }
    delete mController;
    delete mMusicSlider;
    delete mSoundSlider;
    delete mInfoWnd;
}

KX::UIWidget* OptionsWnd::loadLayout() {
    KX::UIManager* ui = KX::UIManager::instance();
    return ui ? ui->loadUI(kLayout, "OptionsWnd", nullptr, "default") : nullptr;
}

void OptionsWnd::init() {
    if (!mController) {
        return;
    }
    using Binder = KX::LexBinder<OptionsWnd>;
    using Call = KX::Function<OptionsWnd>;
    KX::LexBindedFunctionManager* names = KX::LexBindedFunctionManager::instance();
    if (names) {
        names->registerFunction("btnClosePressed", new Binder(new Call(this, &OptionsWnd::close)));
        names->registerFunction("btnToMainMenuPressed", new Binder(new Call(this, &OptionsWnd::toMainMenu)));
        names->registerFunction("btnToMapPressed", new Binder(new Call(this, &OptionsWnd::toMap)));
        names->registerFunction("btnAboutPressed", new Binder(new Call(this, &OptionsWnd::nothing)));
        names->registerFunction("btnHelpPressed", new Binder(new Call(this, &OptionsWnd::nothing)));
        names->registerFunction("btnOKPressed", new Binder(new Call(this, &OptionsWnd::apply)));
    }
    mWindow = mController->createWindow();
    if (names) {
        for (const char* name : kCallbackNames) {
            names->unregisterFunction(name);
        }
    }
    AE::ISceneNode* scene = sceneOfWidget(mWindow);
    mMusicSlider = makeSlider(scene, "music_scroll");
    mSoundSlider = makeSlider(scene, "sound_scroll");
    if (mWindow) {
        mWindow->hideForcibly();
    }
    mInfoWnd = new InfoWnd();
    mFullScreenCheckBox = checkBoxIn(mWindow, "full_screen_checkbox");
    mCustomCursorCheckBox = checkBoxIn(mWindow, "custom_cursor_checkbox");
}

void OptionsWnd::show() {
    ProfileSettings* settings = currentSettings();
    if (!settings) {
        return;
    }
    if (mMusicSlider) {
        mMusicSlider->mValue = mMusicSlider->mTarget = settings->mMusicVolume;
    }
    if (mSoundSlider) {
        mSoundSlider->mValue = mSoundSlider->mTarget = settings->mSoundVolume;
    }
    setTicked(mCustomCursorCheckBox, settings->mSystemCursor);
    mLastFullscreen = settings->mFullscreen;
    mLastHintVolume = settings->mSoundVolume;
    mHintTimer = 0.0f;
    setTicked(mFullScreenCheckBox, settings->mFullscreen);
    if (mController) {
        mController->showWindow();
    }
    // The controller hides the leave button that does not fit where the
    // window opens; the scene draws both faces in one place, so the hidden
    // button's face and label go with it.
    if (AE::ISceneNode* scene = sceneOfWidget(mWindow)) {
        for (const char* face : {"to_main_menu", "to_map"}) {
            const KX::UIWidget* button = mWindow->findChild(std::string("btn_") + face);
            const bool shown = button && button->mVisible;
            for (const std::string& name : {std::string(face), std::string(face) + "_text"}) {
                if (AE::ISceneNode* node = scene->findChild(name)) {
                    node->setVisible(shown);
                }
            }
        }
    }
    mOpen = true;
}

void OptionsWnd::update(float dt) {
    const float music = mMusicSlider ? mMusicSlider->mValue : 0.0f;
    const float effects = mSoundSlider ? mSoundSlider->mValue : 0.0f;
    if (mMusicSlider) {
        mMusicSlider->update(dt);
    }
    if (mSoundSlider) {
        mSoundSlider->update(dt);
    }
    // A drag sets the volume from the eased value, which is still on its way
    // when the button comes up: the rest of the way must be heard too, or the
    // player hears another volume than the one the window shows and saves.
    KX::SoundManager* sound = KX::SoundManager::instance();
    if (mOpen && sound) {
        if (mMusicSlider && mMusicSlider->mValue != music) {
            sound->setMusicVolume(mMusicSlider->mValue);
        }
        if (mSoundSlider && mSoundSlider->mValue != effects) {
            sound->setSoundVolume(mSoundSlider->mValue);
        }
    }
    if (mController) {
        mController->update(dt);
    }
    if (mInfoWnd && mInfoWnd->mSlider) {
        mInfoWnd->mSlider->update(dt);
    }
    ProfileSettings* settings = currentSettings();
    if (!mOpen || !settings) {
        return;
    }
    // Alt+Enter switches the mode behind the window's back.
    if (mFullScreenCheckBox && settings->mFullscreen != mLastFullscreen) {
        setTicked(mFullScreenCheckBox, settings->mFullscreen);
        mLastFullscreen = settings->mFullscreen;
    }
    if (mCustomCursorCheckBox) {
        settings->mSystemCursor = ticked(mCustomCursorCheckBox);
        setOwnCursor(!settings->mSystemCursor);
    }
    mHintTimer += dt;
    if (mHintTimer > kHintPeriod) {
        mHintTimer = 0.0f;
        if (mSoundSlider && std::fabs(mSoundSlider->mValue - mLastHintVolume) > kVolumeEpsilon) {
            mLastHintVolume = mSoundSlider->mValue;
            if (KX::SoundManager* soundManager = KX::SoundManager::instance()) {
                soundManager->playSound("hint_sound");
            }
        }
    }
}

int OptionsWnd::onInput(const AppInputEvent& event) {
    if (!mOpen) {
        return 0;
    }
    KX::SoundManager* sound = KX::SoundManager::instance();
    if (mMusicSlider && mMusicSlider->onInput(event)) {
        if (sound) {
            sound->setMusicVolume(mMusicSlider->mValue);
        }
        return 1;
    }
    if (mSoundSlider && mSoundSlider->onInput(event)) {
        if (sound) {
            sound->setSoundVolume(mSoundSlider->mValue);
        }
        return 1;
    }
    if (mInfoWnd && mInfoWnd->mOpen && mInfoWnd->mSlider && mInfoWnd->mSlider->onInput(event)) {
        return 1;
    }
    return 0;
}

void OptionsWnd::close() {
    if (mWindow) {
        mWindow->hide();
    }
    mOpen = false;
    keepVolumes();
}

void OptionsWnd::keepVolumes() {
    TolvaroProfileSystem* profiles = TolvaroProfileSystem::instance();
    if (!profiles) {
        return;
    }
    if (mMusicSlider) {
        profiles->mCurrentSettings.mMusicVolume = mMusicSlider->mValue;
    }
    if (mSoundSlider) {
        profiles->mCurrentSettings.mSoundVolume = mSoundSlider->mValue;
    }
    profiles->saveProfileData(profiles->mCurrentProfileID);
}

void OptionsWnd::apply() {
    if (ProfileSettings* settings = currentSettings()) {
        if (mFullScreenCheckBox) {
            settings->mFullscreen = ticked(mFullScreenCheckBox);
            requestFullscreen(settings->mFullscreen);
        }
        if (mCustomCursorCheckBox) {
            settings->mSystemCursor = ticked(mCustomCursorCheckBox);
            setOwnCursor(!settings->mSystemCursor);
        }
    }
    close();
}

void OptionsWnd::toMainMenu() {
    AppStateManager* states = AppStateManager::instance();
    if (!states || states->getPendingState()) {
        return;
    }
    IAppState* menu = states->findState("MainMenuState");
    // Opened from the main menu itself, the way there is back to it: the
    // window closes as its close button closes it, rather than the menu
    // loading itself again under a window left open.
    if (menu && states->getCurrentState() == menu) {
        close();
        return;
    }
    if (menu) {
        // The window goes with the screen it leaves: the volumes the player
        // hears now are kept, as the close button keeps them.
        keepVolumes();
        states->requestStateSwitch(menu);
    }
}

void OptionsWnd::toMap() {
    // In a level the way to the map asks first and then leaves with the
    // window still open: the volumes set so far are kept before the
    // question, as the close button keeps them.
    keepVolumes();
    if (mController) {
        mController->onToMap();
    }
}

void OptionsWnd::setOwnCursor(bool own) {
    if (Application* application = Application::current()) {
        application->mCustomCursor = own ? 1 : 0;
    }
}

} // namespace M3
