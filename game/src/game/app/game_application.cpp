/*
 * Puts the game on top of the engine's Application. The constructor sets the title. init checks
 * the level content, installs the board scene loader and the level add-ons, loads the cursor
 * sprite, registers the UI widget builders and creates the singletons. Each frame, update hands
 * one capped frame time to the states, the current tutorial lesson and the achievements. render
 * draws the current state, the moving loading screen, the UI and the achievement popup, then
 * presents. release undoes init: it clears the loader and add-ons, deletes the singletons in a
 * fixed order and returns the cursor sprite.
 */
#include "game/app/game_application.h"
#include "game/app/essential_content.h"
#include "game/app/game_level_add_ons.h"
#include "game/core/board_scene_loader.h"
#include "game/level/game_state.h"
#include "game/logo_state/logo_state.h"
#include "game/powerups/booster_system.h"
#include "game/screens/animation_button.h"
#include "game/screens/animation_window.h"
#include "game/screens/authors_state.h"
#include "game/widgets/hide_callback_component.h"
#include "game/screens/intro_state.h"
#include "game/screens/main_menu_state.h"
#include "game/screens/map_state.h"
#include "game/widgets/modal_ui_shader.h"
#include "game/screens/spring_button.h"
#include "game/screens/tutorial.h"
#include "game/screens/twitch_button.h"
#include "game/shell/achivments_system.h"
#include "game/shell/app_state_manager.h"
#include "game/shell/game_message_dispatcher.h"
#include "game/shell/kies_bounty_helper.h"
#include "game/shell/map_message_dispatcher.h"
#include "game/shell/music_player.h"
#include "game/shell/remote_patch_system.h"
#include "game/shell/shop.h"
#include "game/shell/sound_player.h"
#include "game/shell/tolvaro_profile_system.h"
#include "game/shell/unlock_elements_manager.h"

#include "input_manager.h"
#include "log_system.h"
#include "mouse_device.h"
#include "render_system_dx8.h"
#include "scene/scene_loader.h"
#include "scene/scene_node.h"
#include "sprite.h"
#include "sprite_manager.h"
#include "string_helpers.h"
#include "timer_manager.h"
#include "ui/text_manager.h"
#include "ui/ui_manager.h"
#include "ui/ui_widget_component.h"
#include "xml_cached_files_manager.h"

#include "kx_d3d8.h"

#include <cstring>

namespace {

// Each list is ended by nullptr, which stops the registration loop in createGameObjects. All three
// name the same six states, in a different order; for example "StartGameState" puts GameState
// first.
const char* const kStateOrderGame[] = {"GameState", "MainMenuState", "MapState",
                                       "AuthorsState", "IntroState", "LogoState", nullptr};
const char* const kStateOrderMap[] = {"MapState", "MainMenuState", "AuthorsState",
                                      "GameState", "IntroState", "LogoState", nullptr};
const char* const kStateOrderDefault[] = {"LogoState", "MainMenuState", "MapState",
                                          "AuthorsState", "GameState", "IntroState", nullptr};

// The six states in the order they are made; registration follows the
// command line's order.
struct MadeState {
    // Compared with strcmp against the names stateOrder returns, so it must spell a state exactly
    // as those lists do.
    const char* name;
    M3::IAppState* state;
};

// Deletes whatever instance() returns; deleting a null pointer does nothing, so a singleton that
// was never made is skipped.
template <class T>
void deleteSingleton() {
    delete T::instance();
}

} // namespace

// The window title is the text table's GAME_TITLE entry, read through the text manager at
// construction.
GameApplication::GameApplication() {
    KX::writeLog("Application started");
    setTitle(KX::TextManager::checkInstance()->getText("GAME_TITLE"));
    // Sprite descriptions come from XML and node ranges loop.
    KX::gRunMode = 2;
}

GameApplication::~GameApplication() = default;

// The content check comes first, so a missing level list stops the game before anything is
// created. The loader and add-ons are installed before createGameObjects makes the states that
// play levels.
void GameApplication::init() {
    M3::checkEssentialContent();
    // Token and element scenes come from scene files.
    M3::setBoardSceneLoader(&AE::loadScene);
    M3::setLevelAddOns(M3::gameLevelAddOns());
    createCursor();
    registerComponentBuilders();
    createGameObjects();
}

void GameApplication::createCursor() {
    mCursorSprite = KX::SpriteManager<KX::Sprite>::checkInstance()->tryCreateSprite("cursor_sprites", "cursor",
                                                                                     "default");
}

// With no UI manager no builders are registered and init goes on.
void GameApplication::registerComponentBuilders() {
    KX::UIManager* ui = KX::UIManager::instance();
    if (!ui) {
        return;
    }
    ui->registerComponentBuilder("SpringButton", new KX::UIWidgetComponentBuilder<M3::SpringButton>);
    ui->registerComponentBuilder("AnimationWindow", new KX::UIWidgetComponentBuilder<M3::AnimationWindow>);
    ui->registerComponentBuilder("AnimationButton", new KX::UIWidgetComponentBuilder<M3::AnimationButton>);
    ui->registerComponentBuilder("TwitchButton", new KX::UIWidgetComponentBuilder<M3::TwitchButton>);
    ui->registerComponentBuilder("HideCallbackComponent", new KX::UIWidgetComponentBuilder<M3::HideCallbackComponent>);
}

// Each singleton is made only while its instance() is null, so a second call keeps the existing
// objects rather than replacing them.
void GameApplication::createGameObjects() {
    // Patched content must be in the file index before anything reads it.
    M3::RemotePatchSystem::create();
    if (!M3::GameMessageDispatcher::instance()) {
        new M3::GameMessageDispatcher;
    }
    if (!M3::AppStateManager::instance()) {
        new M3::AppStateManager;
    }
    // The states are made here in a fixed order and registered below in the
    // order the command line asks for.
    M3::AppStateManager* states = M3::AppStateManager::checkInstance();
    // All entries start with null names and states. They are filled only when the state manager
    // holds no states. Otherwise made[0].state stays null and the early return below skips
    // registration, so states already held are never added twice.
    MadeState made[6] = {};
    if (states->getStates().empty()) {
        made[0] = {"LogoState", new M3::LogoState};
        made[1] = {"MainMenuState", new M3::MainMenuState};
        made[2] = {"IntroState", new M3::IntroState};
        made[3] = {"AuthorsState", new M3::AuthorsState};
        made[4] = {"MapState", new M3::MapState};
        made[5] = {"GameState", new M3::GameState};
    }
    if (!M3::Shop::instance()) {
        new M3::Shop;
    }
    // The tutorial and the achievements come before the profiles, whose
    // construction loads their state.
    if (!M3::Tutorial::instance()) {
        new M3::Tutorial;
    }
    if (!M3::AchivmentsSystem::instance()) {
        new M3::AchivmentsSystem;
    }
    if (!M3::TolvaroProfileSystem::instance()) {
        new M3::TolvaroProfileSystem;
    }
    if (!M3::MapMessageDispatcher::instance()) {
        new M3::MapMessageDispatcher;
    }
    if (!M3::BoosterSystem::instance()) {
        new M3::BoosterSystem;
    }
    if (!M3::KiesBountyHelper::instance()) {
        new M3::KiesBountyHelper;
    }
    if (!M3::ModalUIShader::instance()) {
        new M3::ModalUIShader;
    }
    // Only a freshly made unlock manager loads its configuration.
    if (!M3::UnlockElementsManager::instance()) {
        (new M3::UnlockElementsManager)->loadConfig();
    }
    if (!M3::MusicPlayer::instance()) {
        new M3::MusicPlayer;
    }
    if (!M3::SoundPlayer::instance()) {
        new M3::SoundPlayer;
    }
    if (made[0].state == nullptr) {
        return;
    }
    // The first state registered becomes current and is activated at once.
    for (const char* const* name = stateOrder(mCommandLine); *name; ++name) {
        // Each ordered name is matched with the made entry of the same name. Each list names each
        // of the six once, so every state is added exactly once. With "StartMapState", MapState is
        // added first and GameState fourth.
        for (MadeState& entry : made) {
            if (std::strcmp(entry.name, *name) == 0) {
                states->addState(entry.state);
            }
        }
    }
}

// The whole command line is compared exactly. Anything else, including an empty line or
// "StartMapState" with extra words, gives the default order beginning with LogoState.
const char* const* GameApplication::stateOrder(const std::string& commandLine) {
    if (commandLine == "StartGameState") {
        return kStateOrderGame;
    }
    if (commandLine == "StartMapState") {
        return kStateOrderMap;
    }
    return kStateOrderDefault;
}

// A 0.5-second hitch yields 0.1 and a 0.02-second frame passes unchanged, so no single update
// advances more than 0.1 seconds.
float GameApplication::cappedFrameTime() {
    const float dt = KX::TimerManager::checkInstance()->getFrameTime();
    return dt > kMaxFrameTime ? kMaxFrameTime : dt;
}

// The states, the current lesson and the achievements see the same capped time, in that order.
// Each is skipped when its singleton does not exist.
void GameApplication::update() {
    const float dt = cappedFrameTime();
    if (M3::AppStateManager* states = M3::AppStateManager::instance()) {
        states->update(dt);
    }
    if (M3::Tutorial* tutorial = M3::Tutorial::instance()) {
        if (M3::Tutorial::Lesson* lesson = tutorial->getCurrentLesson()) {
            lesson->update(dt);
        }
    }
    if (M3::AchivmentsSystem* achivments = M3::AchivmentsSystem::instance()) {
        achivments->update(dt);
    }
}

// A lost device is flagged on the render system; any other result of Present is ignored. With no
// device, nothing is presented.
void GameApplication::present() {
    KX::RenderSystem* renderSystem = KX::RenderSystem::checkInstance();
    KX::RenderDeviceDX8* device = renderSystem->getDevice();
    if (device && device->device && device->device->Present(nullptr, nullptr, nullptr, nullptr) == D3DERR_DEVICELOST) {
        renderSystem->setDeviceLost(true);
    }
}

// A state is drawn only once it reports itself loaded, and the loading screen only while it moves
// over such a state.
void GameApplication::render() {
    KX::RenderSystem* renderSystem = KX::RenderSystem::checkInstance();
    renderSystem->beginFrame();
    if (M3::AppStateManager* states = M3::AppStateManager::instance()) {
        M3::IAppState* state = states->getCurrentState();
        if (state && state->isLoaded()) {
            state->render();
            if (states->isLoadingScreenMoving() && states->getLoadingScreen()) {
                AE::renderScene(states->getLoadingScreen());
            }
        }
    }
    // Windows go over the state's own drawing, the achievement popup over them.
    if (KX::UIManager* ui = KX::UIManager::instance()) {
        ui->render();
    }
    M3::AchivmentsSystem* achivments = M3::AchivmentsSystem::instance();
    if (achivments && achivments->mPopup) {
        AE::renderScene(achivments->mPopup);
    }
    renderSystem->endFrame();
    present();
}

// The loading screen advances by the same capped time as the states.
void GameApplication::updateLoading() {
    M3::AppStateManager* states = M3::AppStateManager::instance();
    if (states && states->getLoadingScreen()) {
        states->getLoadingScreen()->update(cappedFrameTime());
    }
}

// A loading screen scene gets the same begin, draw, end and present sequence as a normal frame.
void GameApplication::renderLoading() {
    M3::AppStateManager* states = M3::AppStateManager::instance();
    if (!states || !states->getLoadingScreen()) {
        // Without a loading-screen scene the engine's own loading frame shows.
        Application::renderLoading();
        return;
    }
    KX::RenderSystem* renderSystem = KX::RenderSystem::checkInstance();
    renderSystem->beginFrame();
    AE::renderScene(states->getLoadingScreen());
    renderSystem->endFrame();
    present();
}

// Without an input manager or mouse, the cursor is drawn at (0, 0). The same scale is applied on
// both axes before the vertices are rebuilt.
void GameApplication::drawCursor(float scale) {
    if (!mCursorSprite) {
        return;
    }
    M3::TolvaroProfileSystem* profiles = M3::TolvaroProfileSystem::instance();
    if (profiles && profiles->mCurrentSettings.mSystemCursor) {
        return;
    }
    int x = 0;
    int y = 0;
    if (KX::InputManager* input = KX::InputManager::instance()) {
        if (KX::MouseDevice* mouse = input->getMouse()) {
            x = mouse->getX();
            y = mouse->getY();
        }
    }
    mCursorSprite->setScale(scale, scale);
    mCursorSprite->setPosition(float(x), float(y));
    mCursorSprite->updateVertices();
    mCursorSprite->draw();
}

// The loader and add-ons are reset to empty first, then the singletons are deleted, the state
// manager first.
void GameApplication::release() {
    M3::setBoardSceneLoader(nullptr);
    M3::setLevelAddOns(M3::LevelAddOns());
    // The message dispatcher goes before the listeners that outlive it; its
    // destructor clears their pointers to it.
    deleteSingleton<M3::AppStateManager>();
    deleteSingleton<M3::Tutorial>();
    deleteSingleton<M3::Shop>();
    deleteSingleton<M3::GameMessageDispatcher>();
    deleteSingleton<M3::AchivmentsSystem>();
    deleteSingleton<M3::RemotePatchSystem>();
    deleteSingleton<M3::TolvaroProfileSystem>();
    deleteSingleton<M3::MapMessageDispatcher>();
    deleteSingleton<M3::BoosterSystem>();
    deleteSingleton<M3::KiesBountyHelper>();
    deleteSingleton<M3::ModalUIShader>();
    deleteSingleton<M3::UnlockElementsManager>();
    deleteSingleton<M3::MusicPlayer>();
    deleteSingleton<M3::SoundPlayer>();
    // Unused cached XML files are released after every singleton is deleted.
    if (KX::XmlCachedFilesManager* xml = KX::XmlCachedFilesManager::instance()) {
        xml->releaseUnused();
    }
    // The pointer is cleared even when the sprite manager is gone, so a later drawCursor or
    // release does nothing.
    if (mCursorSprite) {
        if (auto* sprites = KX::SpriteManager<KX::Sprite>::instance()) {
            sprites->releaseSprite(mCursorSprite);
        }
        mCursorSprite = nullptr;
    }
}
