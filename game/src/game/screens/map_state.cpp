#include "game/screens/map_state.h"

#include "game/screens/tutorial.h"

#include "game/core/camera.h"
#include "game/level/scene_aligment.h"
#include "game/screens/entity_unlock_wnd.h"
#include "game/screens/level_selection_menu.h"
#include "game/screens/map_interface.h"
#include "game/widgets/message_wnd.h"
#include "game/widgets/modal_ui_shader.h"
#include "game/screens/start_level_ui.h"
#include "game/shell/music_player.h"
#include "game/shell/tolvaro_profile_system.h"

#include "render_system_dx8.h"
#include "ui/ui_manager.h"
#include "ui/ui_widget.h"
#include "xml_cached_files_manager.h"

namespace M3 {

namespace {

void screenSize(float& width, float& height) {
    width = 1024.0f;
    height = 768.0f;
    if (KX::RenderSystem* render = KX::RenderSystem::instance()) {
        if (render->getVirtualWidth() > 0 && render->getVirtualHeight() > 0) {
            width = float(render->getVirtualWidth());
            height = float(render->getVirtualHeight());
        }
    }
}

} // namespace

MapState::MapState() {
    mLoadInThread = true;
    float width = 0.0f;
    float height = 0.0f;
    screenSize(width, height);
    mLandscape = width > height;
}

MapState::~MapState() { unload(); }

void MapState::load() {
    if (MusicPlayer* music = MusicPlayer::instance()) {
        music->playState(getName());
    }
    mSceneAligment = new SceneAligment;
    mMessageWnd = new MessageWnd;
    mMessageWnd->build();
    mGameCompleteWnd = new MessageWnd;
    mGameCompleteWnd->mScriptName = "game_complete_wnd_ui";
    mGameCompleteWnd->build();
    mMapInterface = new MapInterface(this);
    mLevelSelectionMenu = new LevelSelectionMenu(this);
    mLevelSelectionMenu->load();
    if (Tutorial* tutorial = Tutorial::instance()) {
        tutorial->prepareLessons({1028, 1029});
    }
    float width = 0.0f;
    float height = 0.0f;
    screenSize(width, height);
    mCamera = new Camera(width, height);
    if (KX::XmlCachedFilesManager* xml = KX::XmlCachedFilesManager::instance()) {
        xml->releaseUnused();
    }
    if (ModalUIShader* shader = ModalUIShader::instance()) {
        shader->hide();
    }
}

void MapState::unload() {
    delete mCamera;
    mCamera = nullptr;
    delete mLevelSelectionMenu;
    mLevelSelectionMenu = nullptr;
    delete mMapInterface;
    mMapInterface = nullptr;
    delete mSceneAligment;
    mSceneAligment = nullptr;
    delete mMessageWnd;
    mMessageWnd = nullptr;
    delete mGameCompleteWnd;
    mGameCompleteWnd = nullptr;
}

void MapState::showGameComplete() {
    if (mGameCompleteWnd && mGameCompleteWnd->mWindow) {
        mGameCompleteWnd->mWindow->show();
    }
}

void MapState::showNotice() {
    // One at a time: the next waits until the player has closed this one.
    if (!mMessageWnd || !mMessageWnd->mWindow || mMessageWnd->mWindow->mShown) {
        return;
    }
    // A lesson narrows the pointer to its hole and keeps the windows shown
    // before it out of reach: the notice waits in the queue until the lesson
    // is over, or is told by the main menu.
    if (Tutorial* tutorial = Tutorial::instance(); tutorial && tutorial->isLessonActive()) {
        return;
    }
    mMessageWnd->showNextNotice();
}

void MapState::update(float dt) {
    // A save that failed on the map, or a file restored on the way here, is
    // told over the map.
    showNotice();
    if (mCamera) {
        if (mCamera->mBehavior) {
            mCamera->mBehavior->update(dt);
        }
        mCamera->updateTransform();
    }
    if (ModalUIShader* shader = ModalUIShader::instance()) {
        shader->update(dt);
    }
    if (mLevelSelectionMenu) {
        mLevelSelectionMenu->update(dt);
    }
    if (mMapInterface) {
        mMapInterface->update(dt);
    }
}

void MapState::render() {
    if (mLevelSelectionMenu) {
        mLevelSelectionMenu->render();
    }
    if (mMapInterface) {
        mMapInterface->renderWidget();
    }
    if (ModalUIShader* shader = ModalUIShader::instance()) {
        shader->render();
    }
    // The level's start window and the unlock window are drawn here, under
    // the lesson: a lesson they start (the boosters, the first bonus) shows
    // its window over them and takes the pointer, so it must be seen there.
    // Drawn now, the UI manager leaves them out of its pass this frame.
    if (mLevelSelectionMenu) {
        if (StartLevelUI* start = mLevelSelectionMenu->getStartLevelUI(); start && start->getWidget()) {
            start->getWidget()->render(true);
        }
        if (EntityUnlockWnd* unlock = mLevelSelectionMenu->getEntityUnlockWnd(); unlock && unlock->mWindow) {
            unlock->mWindow->render(true);
        }
    }
    if (mMapInterface) {
        mMapInterface->renderWindows();
    }
    if (Tutorial* tutorial = Tutorial::instance()) {
        tutorial->drawCurrentLesson();
    }
    for (MessageWnd* window : {mMessageWnd, mGameCompleteWnd}) {
        if (window && window->mWindow) {
            window->mWindow->render(true);
        }
    }
}

void MapState::onInput(AppInputEvent& event) {
    for (MessageWnd* window : {mMessageWnd, mGameCompleteWnd}) {
        if (window && window->onInput(event)) {
            return;
        }
    }
    if (mMapInterface && mMapInterface->onInput(event) == 1) {
        return;
    }
    if (mLevelSelectionMenu) {
        mLevelSelectionMenu->onInput(event);
    }
}

} // namespace M3
