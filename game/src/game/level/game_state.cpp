/*
 * Hosts a level as an application state. load registers the token component builders, creates and
 * starts the level controller and may load a startup level named in the debug resource. Afterwards
 * update, render and input are passed to the controller, and an engine suspend during play opens
 * the in-game menu.
 */
#include "game/level/game_state.h"

#include "game/core/game_field_token_component.h"
#include "game/core/game_field_token_manager.h"
#include "game/core/level_mode.h"
#include "game/core/token_down_component.h"
#include "game/level/ingame_interface.h"
#include "game/level/level_add_ons.h"
#include "game/level/match3_game_extension.h"
#include "game/widgets/modal_ui_shader.h"
#include "game/shell/music_player.h"
#include "game/shell/save_game_input_serializer.h"
#include "game/shell/save_game_output_serializer.h"
#include "game/shell/tutorial_hooks.h"
#include "render_system_dx8.h"
#include "ui/ui_manager.h"
#include "ui/ui_widget.h"
#include "xml_cached_files_manager.h"

namespace M3 {

// One list serves saving and loading, so both always use the same names and order.
template <class Io> int GameState::GameStateDebug::fields(Io& io) {
    return io.field("mStartupLevel", mStartupLevel);
}

int GameState::GameStateDebug::save(SaveGameOutputSerializer& out) { return fields(out); }

int GameState::GameStateDebug::load(SaveGameInputSerializer& in) { return fields(in); }

GameState::GameState() {
    if (KX::EngineNotificationDispatcher* engine = KX::EngineNotificationDispatcher::instance()) {
        engine->subscribe(this);
    }
    mLoadInThread = true;
}

GameState::~GameState() {
    if (KX::EngineNotificationDispatcher* engine = KX::EngineNotificationDispatcher::instance()) {
        engine->unsubscribe(this);
    }
    delete mGame;
    mGame = nullptr;
}

void GameState::registerComponentBuilders() {
    if (ILevelPowerups* powerups = levelAddOns().powerups) {
        powerups->registerTokenBuilders();
    }
    GameFieldTokenManager::registerComponentBuilder("token_down", new TokenComponentBuilder<TokenDownComponent>());
    GameFieldTokenManager::registerComponentBuilder("token_down_ex", new TokenComponentBuilder<TokenDownComponentEx>());
}

void GameState::load() {
    if (isLoaded()) {
        return;
    }
    // The builders are registered before the controller exists, so any level it loads can build
    // its components.
    registerComponentBuilders();
    delete mGame;
    mGame = new Match3GameExtension();
    mGame->init();

    SaveGameInputSerializer in;
    if (in.loadConfig("game_state_debug_xml") == 0) {
        GameStateDebug debug;
        in.loadObject("GameStateDebug", debug);
        // A queued level wins over the debug startup level; onActivate loads it.
        if (!mLevelQueued) {
            mGame->loadLevel(debug.mStartupLevel.c_str());
        }
    }
    if (KX::XmlCachedFilesManager* xml = KX::XmlCachedFilesManager::instance()) {
        xml->releaseUnused();
    }
    if (ModalUIShader* shader = ModalUIShader::instance()) {
        shader->hide();
    }
    if (MusicPlayer* music = MusicPlayer::instance()) {
        music->playState(getName());
    }
}

void GameState::onActivate() {
    // The state manager sets the loaded flag only after this returns, so the
    // queued level goes to the controller directly.
    if (mLevelQueued && mGame) {
        mGame->loadLevel(mQueuedLevelName.c_str());
    }
    mLevelQueued = false;
    mQueuedLevelName.clear();
}

void GameState::startLevel(const std::string& name) {
    if (isLoaded() && mGame) {
        mGame->loadLevel(name.c_str());
        return;
    }
    mLevelQueued = true;
    mQueuedLevelName = name;
}

void GameState::update(float dt) {
    if (ModalUIShader* shader = ModalUIShader::instance()) {
        shader->update(dt);
    }
    if (mGame) {
        mGame->update(dt);
    }
}

void GameState::render() {
    // Drawing and input reach the controller only while its flow state is not negative.
    if (mGame && mGame->getFlowState() >= 0) {
        mGame->drawFlowState();
    }
}

void GameState::onInput(AppInputEvent& event) {
    if (mGame && mGame->getFlowState() >= 0) {
        mGame->inputFlowState(event);
    }
}

void GameState::onDeactivate() {
    if (KX::RenderSystem* render = KX::RenderSystem::instance()) {
        render->setClearColor(0);
    }
}

void GameState::unload() {
    delete mGame;
    mGame = nullptr;
}

void GameState::notify(const KX::EngineEvent* event) {
    // Only a suspend during a level that has its panel shown is handled.
    if (!event || event->code != kEngineEventSuspend || !mGame || !mGame->mIngameInterface ||
        !mGame->mIngameInterface->mPanel) {
        return;
    }
    if (KX::UIManager* ui = KX::UIManager::instance()) {
        KX::UIWidget* top = ui->getTopVisibleWidget();
        // No menu opens over a modal widget or during an active tutorial lesson.
        if (top && top->mModal) {
            return;
        }
    }
    if (TutorialHooks* tutorial = TutorialHooks::current(); tutorial && tutorial->isLessonActive()) {
        return;
    }
    // Example: suspending mid-play with no modal widget opens the menu as if its button were
    // clicked; in any other flow state nothing happens.
    if (mGame->getFlowState() == Match3GameExtension::Playing) {
        mGame->mIngameInterface->menuClick();
    }
}

} // namespace M3
