/*
 * Runs the main menu state. load builds the menu layout and every window it opens; unload destroys
 * them, and the destructor calls unload again, which is harmless because each destroy step nulls
 * its pointer. Layout buttons reach the ...Pushed methods through names that are registered only
 * while the layout loads. Each update first ends the game if the menu has no scene, then shows
 * pending save notices, keeps the player's name and orientation current, and advances the open
 * windows. render draws the menu, the modal shade and then each window above it.
 */
#include "game/screens/main_menu_state.h"

#include "game/widgets/confirm_wnd.h"
#include "game/level/scene_aligment.h"
#include "game/screens/how_to_play_wnd.h"
#include "game/widgets/info_wnd.h"
#include "game/screens/map_options_controller.h"
#include "game/widgets/message_wnd.h"
#include "game/widgets/modal_ui_shader.h"
#include "game/widgets/options_wnd.h"
#include "game/screens/player_name_edit_wnd.h"
#include "game/screens/user_dialog.h"
#include "game/widgets/widget_component_helpers.h"
#include "game/shell/app_state_manager.h"
#include "game/shell/music_player.h"
#include "game/shell/tolvaro_profile_system.h"

#include "application.h"
#include "fatal_error.h"
#include "function.h"
#include "log_system.h"
#include "lua_script_2.h"
#include "render_system_dx8.h"
#include "scene/scene_node.h"
#include "scene/text_scene_node.h"
#include "ui/lex_binded_function_manager.h"
#include "ui/lex_binder.h"
#include "ui/ui_manager.h"
#include "ui/ui_widget.h"
#include "xml_cached_files_manager.h"

#include <vector>

namespace M3 {

namespace {

const char* const kLayout = "main_menu_ui";
// These are the names loadMenu registers, listed again so they can be removed once the layout has
// loaded. A name added there must be added here as well.
const char* const kCallbackNames[] = {"playPushed", "exitPushed", "optionsPushed", "profilesPushed", "authorsPushed",
                                      "howToPlayPushed"};

// Landscape when the configured virtual screen is wider than high.
bool isLandscape() {
    // With no render system, or a virtual size not yet set, the menu counts as landscape. 1024 by
    // 768 gives landscape, while 768 by 1024 and a square screen both give portrait.
    KX::RenderSystem* render = KX::RenderSystem::instance();
    if (!render || render->getVirtualWidth() <= 0 || render->getVirtualHeight() <= 0) {
        return true;
    }
    return render->getVirtualWidth() > render->getVirtualHeight();
}

// The pointer is taken by reference, so the member is nulled even when no UI manager is left to
// destroy it.
void destroyWidget(KX::UIWidget*& widget) {
    if (widget) {
        if (KX::UIManager* ui = KX::UIManager::instance()) {
            ui->destroyWidget(widget);
        }
    }
    widget = nullptr;
}

void renderWindow(KX::UIWidget* window) {
    if (window) {
        window->render(true);
    }
}

template <class T>
void destroy(T*& object) {
    delete object;
    object = nullptr;
}

} // namespace

MainMenuState::MainMenuState() { mLoadInThread = true; }

MainMenuState::~MainMenuState() { unload(); }

void MainMenuState::loadMenu() {
    using Binder = KX::LexBinder<MainMenuState>;
    using Call = KX::Function<MainMenuState>;
    // Each button name in the layout is bound to a method of this object. The names exist only
    // while loadUI below reads the layout, and they are removed again afterwards.
    KX::LexBindedFunctionManager* names = KX::LexBindedFunctionManager::instance();
    if (names) {
        names->registerFunction("playPushed", new Binder(new Call(this, &MainMenuState::playPushed)));
        names->registerFunction("exitPushed", new Binder(new Call(this, &MainMenuState::exitPushed)));
        names->registerFunction("optionsPushed", new Binder(new Call(this, &MainMenuState::optionsPushed)));
        names->registerFunction("profilesPushed", new Binder(new Call(this, &MainMenuState::profilesPushed)));
        names->registerFunction("authorsPushed", new Binder(new Call(this, &MainMenuState::authorsPushed)));
        names->registerFunction("howToPlayPushed", new Binder(new Call(this, &MainMenuState::howToPlayPushed)));
    }
    if (KX::UIManager* ui = KX::UIManager::instance()) {
        mLandscapeWidget = ui->loadUI(kLayout, "MainMenu", nullptr, "default");
    }
    if (mLandscapeWidget) {
        // The widget is loaded hidden and drawn only by render. load shows it once the orientation
        // is known.
        mLandscapeWidget->hideForcibly();
        mLandscapeWidget->mDrawExplicitly = true;
    }
    if (names) {
        for (const char* name : kCallbackNames) {
            names->unregisterFunction(name);
        }
    }
}

void MainMenuState::load() {
    if (MusicPlayer* music = MusicPlayer::instance()) {
        music->playState(getName());
    }
    loadMenu();
    // mMessageWnd must exist before the first-name window and the profile dialog, because both are
    // given it.
    mOptionsWnd = new OptionsWnd(new MapOptionsController);
    mOptionsWnd->init();
    mMessageWnd = new MessageWnd;
    mMessageWnd->build();
    mExitConfirmation = new ConfirmWnd;
    mExitConfirmation->build();
    mExitConfirmation->setOkAction(new KX::Function<MainMenuState>(this, &MainMenuState::exitConfirmed));
    mExitConfirmation->setTitle("WEXT_TITLE");
    mExitConfirmation->setText("WEXT_INFO_TEXT");
    mFirstProfileNameWnd =
        new PlayerNameEditWnd("FirstProfileNameEditWindow", "first_profile_name_edit_wnd_ui", nullptr, mMessageWnd);
    mUserDialog = new UserDialog(mMessageWnd);
    mSceneAligment = new SceneAligment();
    if (KX::XmlCachedFilesManager* xml = KX::XmlCachedFilesManager::instance()) {
        xml->releaseUnused();
    }
    mLandscape = isLandscape();
    mCurrentWidget = mLandscape ? mLandscapeWidget : mPortraitWidget;
    if (mCurrentWidget) {
        mCurrentWidget->showForcibly();
    }
    // The name node is looked up after the widget is chosen because it lives in that widget's
    // scene. In portrait, where mCurrentWidget is null, the lookup gives null.
    findPlayerName();
    mHowToPlay = new HowToPlayWnd(kHowToPlayPages, 0);
    if (ModalUIShader* shader = ModalUIShader::instance()) {
        shader->hide();
    }
}

void MainMenuState::unload() {
    // mCurrentWidget and mPlayerName point into the destroyed widgets, so they are cleared with
    // them. mMessageWnd is destroyed after the windows that were handed it in load.
    destroyWidget(mLandscapeWidget);
    destroyWidget(mPortraitWidget);
    mCurrentWidget = nullptr;
    mPlayerName = nullptr;
    destroy(mSceneAligment);
    destroy(mOptionsWnd);
    destroy(mFirstProfileNameWnd);
    destroy(mUserDialog);
    destroy(mMessageWnd);
    destroy(mExitConfirmation);
    // Each load makes a new one: the old window would stay with the UI manager.
    destroy(mHowToPlay);
}

// Does nothing before load has built the windows. The first-name window opens when there are no
// profiles, or only one profile and that one has mDefault set. Two profiles, or one the player
// named, skip it.
void MainMenuState::onActivate() {
    TolvaroProfileSystem* profiles = TolvaroProfileSystem::instance();
    if (!profiles || !mFirstProfileNameWnd) {
        return;
    }
    // What happened to the player's saves on the way here (a file restored
    // from its backup, saves that failed) is told when the menu comes up.
    showNotice();
    const std::vector<Profile>& list = profiles->mProfilesList;
    if (list.empty() || (list.size() == 1 && list.front().mDefault)) {
        mFirstProfileNameWnd->show();
    }
}

void MainMenuState::showNotice() {
    // One at a time: the next waits until the player has closed this one.
    // The exit question says itself what a failed save means for leaving.
    if (!mMessageWnd || !mMessageWnd->mWindow || mMessageWnd->mWindow->mShown ||
        (mExitConfirmation && mExitConfirmation->mWindow && mExitConfirmation->mWindow->mShown)) {
        return;
    }
    mMessageWnd->showNextNotice();
}

void MainMenuState::findPlayerName() {
    AE::ISceneNode* scene = sceneOfWidget(mCurrentWidget);
    mPlayerName = scene ? scene->findChild("profileName") : nullptr;
}

void MainMenuState::showPlayerName() {
    auto* label = dynamic_cast<AE::TextSceneNode*>(mPlayerName);
    TolvaroProfileSystem* profiles = TolvaroProfileSystem::instance();
    const Profile* profile = profiles ? profiles->getCurrentProfile() : nullptr;
    // The label is rewritten only when the name differs, so refreshText does not run every frame.
    if (!label || !profile || label->mText == profile->mName) {
        return;
    }
    label->mText = profile->mName;
    label->refreshText();
}

// On a change of orientation, the old widget is hidden and the other is shown. The name node is
// then looked up again, because the old one belongs to the hidden widget's scene.
void MainMenuState::followOrientation() {
    const bool landscape = isLandscape();
    if (landscape == mLandscape) {
        return;
    }
    if (mCurrentWidget) {
        mCurrentWidget->hideForcibly();
    }
    mLandscape = landscape;
    mCurrentWidget = mLandscape ? mLandscapeWidget : mPortraitWidget;
    if (mCurrentWidget) {
        mCurrentWidget->showForcibly();
    }
    findPlayerName();
}

// The scene the menu layout names, for the report of a menu that cannot be
// shown; empty when the layout itself does not read.
std::string MainMenuState::menuSceneName() {
    // Reads the field scene from the table MainMenu, using the same layout name and variant as
    // loadUI. Any failure leaves the string empty.
    KX::LuaScript script;
    std::string scene;
    if (script.load(kLayout, "default") && script.openTable("MainMenu")) {
        script.getString("scene", &scene);
        script.closeTable();
    }
    return scene;
}

void MainMenuState::endWithoutMenu() {
    // Every way on starts from the menu: without its scene the player would
    // stand before a black screen with nothing to click, so the game ends
    // with a report that names what is missing, as for missing levels.
    if (sceneOfWidget(mLandscapeWidget)) {
        return;
    }
    const std::string scene = mLandscapeWidget ? menuSceneName() : std::string();
    const std::string what = scene.empty() ? std::string("its layout ") + kLayout + " could not be loaded"
                                           : "its scene " + scene + " (layout " + kLayout + ") is missing or damaged";
    KX::assertFailed("M3", "The main menu cannot be shown: " + what + "; the game cannot run without it",
                     "main_menu_state", 212);
    KX::breakpointTrap();
}

void MainMenuState::update(float dt) {
    // The missing-menu check runs first, so no later step works on a menu without a scene. After a
    // turn, the new name label is filled in the following frame, because showPlayerName runs
    // before followOrientation.
    endWithoutMenu();
    // A save that failed here (the options, a new player) is told here.
    showNotice();
    showPlayerName();
    followOrientation();
    if (ModalUIShader* shader = ModalUIShader::instance()) {
        shader->update(dt);
    }
    if (mOptionsWnd) {
        mOptionsWnd->update(dt);
    }
    if (mFirstProfileNameWnd) {
        mFirstProfileNameWnd->update(dt);
    }
    if (mUserDialog) {
        mUserDialog->update(dt);
    }
}

void MainMenuState::render() {
    // Drawing follows this order, so the later windows appear above the earlier ones, with the
    // message window and how-to-play on top.
    if (mCurrentWidget) {
        mCurrentWidget->render(true);
    }
    if (ModalUIShader* shader = ModalUIShader::instance()) {
        shader->render();
    }
    if (mOptionsWnd && mOptionsWnd->mWindow) {
        mOptionsWnd->mWindow->mDrawExplicitly = true;
        mOptionsWnd->mWindow->render(true);
    }
    if (mOptionsWnd && mOptionsWnd->mInfoWnd) {
        renderWindow(mOptionsWnd->mInfoWnd->mWindow);
    }
    if (mFirstProfileNameWnd) {
        renderWindow(mFirstProfileNameWnd->mWindow);
    }
    if (mUserDialog) {
        renderWindow(mUserDialog->mWindow);
        renderWindow(mUserDialog->mDeleteConfirmation->mWindow);
        renderWindow(mUserDialog->mNameWnd->mWindow);
    }
    if (mExitConfirmation) {
        renderWindow(mExitConfirmation->mWindow);
    }
    if (mMessageWnd) {
        renderWindow(mMessageWnd->mWindow);
    }
    if (mHowToPlay) {
        renderWindow(mHowToPlay->mWindow);
    }
}

void MainMenuState::onInput(AppInputEvent& event) {
    // An event the message window takes never reaches the options window.
    if (mMessageWnd && mMessageWnd->onInput(event)) {
        return;
    }
    if (mOptionsWnd) {
        mOptionsWnd->onInput(event);
    }
}

void MainMenuState::playPushed() {
    TolvaroProfileSystem* profiles = TolvaroProfileSystem::instance();
    const Profile* profile = profiles ? profiles->getCurrentProfile() : nullptr;
    AppStateManager* states = AppStateManager::instance();
    if (!profile || !states) {
        return;
    }
    // A profile that has not started the game goes to the intro first. With no current profile or
    // no state manager, the click does nothing.
    states->requestState(profile->mGamePlayParams.mGameStarted ? "MapState" : "IntroState");
}

void MainMenuState::exitPushed() {
    if (!mExitConfirmation || !mExitConfirmation->mWindow) {
        return;
    }
    // While the last save failed, "your progress is saved" would be untrue:
    // the question says what is not saved, and OK tries again first.
    TolvaroProfileSystem* profiles = TolvaroProfileSystem::instance();
    // Clearing the flag means the first OK after each opening retries the save before leaving.
    mExitLosesChanges = false;
    mExitConfirmation->setText(profiles && profiles->hasUnsavedChanges() ? "WEXT_UNSAVED_INFO_TEXT"
                                                                         : "WEXT_INFO_TEXT");
    mExitConfirmation->mWindow->show();
}

void MainMenuState::optionsPushed() {
    if (mOptionsWnd) {
        mOptionsWnd->show();
    }
}

void MainMenuState::profilesPushed() {
    if (mUserDialog) {
        mUserDialog->open();
    }
}

void MainMenuState::authorsPushed() {
    AppStateManager* states = AppStateManager::instance();
    // Ignored while a state change is already pending, so repeated clicks request it only once.
    if (states && !states->getPendingState()) {
        states->requestState("AuthorsState");
    }
}

void MainMenuState::howToPlayPushed() {
    if (mHowToPlay) {
        mHowToPlay->open();
    }
}

void MainMenuState::exitConfirmed() {
    if (TolvaroProfileSystem* profiles = TolvaroProfileSystem::instance()) {
        // Trace of the cases: the save fails with the flag clear, so the flag is set, the text
        // changes, the window stays open and the method returns. The second OK saves again, and if
        // that still fails, the set flag lets it quit. A save that succeeds quits at once.
        profiles->saveAll();
        if (profiles->hasUnsavedChanges() && !mExitLosesChanges) {
            // Saving failed again: the player leaves only knowing the latest
            // changes are lost, with the next OK, or stays to try later.
            mExitLosesChanges = true;
            if (mExitConfirmation) {
                mExitConfirmation->setText("WEXT_STILL_UNSAVED_INFO_TEXT");
                mExitConfirmation->keepOpen();
            }
            return;
        }
    }
    if (Application* application = Application::current()) {
        application->setQuit(true);
    }
}

} // namespace M3
