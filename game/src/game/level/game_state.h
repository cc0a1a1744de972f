// The application state in which a level is played. While loaded it owns
// one level controller and hands it the frame's update, drawing and input.
// A level asked for before the state has loaded waits and is loaded when the
// state activates; the optional resource "game_state_debug_xml" names a
// level to start with.
#pragma once

#include "engine_notification_dispatcher.h"
#include "game/shell/app_state.h"
#include "game/shell/save_game_serializer.h"
#include "singleton.h"

#include <string>

namespace M3 {

class Match3GameExtension;

class GameState : public IAppState, public KX::Singleton<GameState>, public KX::NotificationListenerInterface {
public:
    // The record of "game_state_debug_xml".
    class GameStateDebug final : public ISaveGameRecord {
    public:
        int save(SaveGameOutputSerializer& out) override;
        int load(SaveGameInputSerializer& in) override;
        // The stored members in stored order, for save() and load() alike.
        template <class Io> int fields(Io& io);
        std::string mStartupLevel;
    };

    // The engine event that suspends the application.
    static constexpr int kEngineEventSuspend = 3;

    GameState();
    ~GameState() override;

    const char* getName() const override { return "GameState"; }
    void update(float dt) override;
    void render() override;
    void load() override;
    void unload() override;
    void onActivate() override;
    void onDeactivate() override;
    void onInput(AppInputEvent& event) override;
    void notify(const KX::EngineEvent* event) override;

    // Loads the level at once when the state is loaded, else keeps the name
    // (the last request wins) for the activation.
    void startLevel(const std::string& name);
    // The token components the level files name.
    static void registerComponentBuilders();

    Match3GameExtension* getGame() const { return mGame; }
    bool isLevelQueued() const { return mLevelQueued; }
    const std::string& getQueuedLevelName() const { return mQueuedLevelName; }

private:
    Match3GameExtension* mGame = nullptr;
    bool mLevelQueued = false;
    std::string mQueuedLevelName;
};

} // namespace M3
