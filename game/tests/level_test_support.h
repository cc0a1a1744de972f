// A level controller over test content: the board's configuration, seven
// colours, the bus, the booster system and a profile system in a user folder
// of its own. Headless: no scenes, no UI.
#pragma once

#include "board_messages.h"
#include "board_test_support.h"
#include "game/app/game_level_add_ons.h"
#include "game/core/level_goals_controller.h"
#include "game/level/level_stats_ext.h"
#include "game/level/match3_game_extension.h"
#include "game/powerups/booster_system.h"
#include "game/shell/profile.h"
#include "game/shell/sound_player.h"
#include "game/shell/tolvaro_profile_system.h"

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace LevelTest {

inline std::string goalXml(const std::string& type, const std::string& param, int value) {
    return "<mName v=\"" + type + "\"/><mParams size=\"1\"><mParams_0><mName v=\"" + param +
           "\"/><mValue><type v=\"0\"/><vint v=\"" + std::to_string(value) + "\"/></mValue></mParams_0></mParams>";
}

inline std::string levelXml(const std::string& type, int width, int height, const std::string& goal) {
    std::ostringstream s;
    s << "<root><LevelInfo><mLevelType v=\"" << type << "\"/>"
      << "<mInitialCameraPosition v0=\"0\" v1=\"0\"/><mBackgroundSceneFilename v=\"\"/>"
      << "<mFieldSizeInCells v0=\"" << width << "\" v1=\"" << height << "\"/>"
      << "<mFillEmptyCellsWithRandomTokens v=\"true\"/>"
      << "<mLevelGoals size=\"1\"><mLevelGoals_0>" << goal << "</mLevelGoals_0></mLevelGoals>"
      << "</LevelInfo></root>";
    return s.str();
}

// A particle effect with no emitters, for content that must only exist.
inline const char* emptyEffectXml() {
    return "<root><ParticleFX><mPosition x=\"0\" y=\"0\"/><mParticleEmitters sz=\"0\"/></ParticleFX></root>";
}

// The effects a level controller takes when a particle system exists.
inline void addLevelEffects(BoardTest::Content& content) {
    for (const char* name : {"level_goals_flying_thing_fx", "super_mode_effect_fx", "super_double_mode_effect_fx"}) {
        content.add(name, emptyEffectXml());
    }
}

// The windows a level builds when a UI manager exists, as plain hidden
// widgets: a level needs every one of them.
inline void addWindowLayouts(BoardTest::Content& content) {
    const auto window = [](const std::string& table) {
        return table + " = { id = '" + table + "', class = 'UIWidget', initialState = 'onHide' }\n";
    };
    content.add("finish_level_ui_ui", window("FinishLevelWnd"));
    content.add("level_failed_ui_ui", window("LevelFailedWnd") + window("UnlimitedLevelFailedWnd"));
    content.add("ingame_menu_ui", window("IngameMenu"));
    content.add("confirm_wnd_ui", window("ConfirnWnd"));
    content.add("message_wnd_ui", window("MessageWnd"));
    content.add("options_wnd_ui", window("OptionsWnd"));
    content.add("info_wnd_ui", window("InfoWnd"));
    content.add("start_level_ui_ui", window("StartLevelWnd"));
}

// The sprites the bonuses draw with (the colour bomb's and the goal flyers'
// trail, the lightning's three layers), which a level with power-ups builds.
inline void addBonusSprites(BoardTest::Content& content) {
    content.addFile("particles_sprites", "particles_sprites.lua",
                    "s_aa_color_bomb_bonus_ribbon_psd = { Size = { 8, 8 } }\n");
    content.addFile("bonus_lightning_sprites", "bonus_lightning_sprites.lua",
                    "bonus_lightning_layer0 = { Size = { 16, 16 } }\n"
                    "bonus_lightning_layer1 = { Size = { 16, 16 } }\n"
                    "bonus_lightning_layer2 = { Size = { 16, 16 } }\n");
}

// The game's power-ups and start-level window, installed as the application
// installs them, for as long as the scope lives.
struct AddOnsScope {
    AddOnsScope() { M3::setLevelAddOns(M3::gameLevelAddOns()); }
    ~AddOnsScope() { M3::setLevelAddOns(M3::LevelAddOns()); }
    AddOnsScope(const AddOnsScope&) = delete;
    AddOnsScope& operator=(const AddOnsScope&) = delete;
};

class Level {
public:
    // `prepare` adds content the controller reads while it is built.
    explicit Level(const BoardTest::FieldConfig& config = BoardTest::FieldConfig(),
                   const std::function<void(BoardTest::Content&)>& prepare = nullptr) {
        mContent.add("game_field_config_xml", BoardTest::fieldConfigXml(config));
        mContent.add("token_prototypes_xml", BoardTest::colourPrototypesXml());
        if (prepare) {
            prepare(mContent);
        }
        mBus.subscribe(&mLog);
        mProfiles = std::make_unique<M3::TolvaroProfileSystem>();
        mGame = std::make_unique<M3::Match3GameExtension>();
        mGame->init();
    }
    ~Level() {
        mGame.reset();
        mBus.unsubscribe(&mLog);
    }

    int load(const std::string& name, const std::string& xml) {
        mContent.add(name, xml);
        return mGame->loadLevel(name.c_str());
    }
    void run(float seconds, float dt = 1.0f / 60.0f) {
        // The spawner seeds from the clock: a frozen clock refills every
        // frame with the same colours.
        for (float t = 0.0f; t < seconds - 1e-5f; t += dt) {
            mClock.advance(dt);
            mGame->update(dt);
        }
    }
    void send(int kind) {
        M3::GameMessage message;
        message.mType = kind;
        mBus.dispatch(message);
    }
    int state() const { return mGame->getFlowState(); }
    M3::Profile* profile() { return mProfiles->getCurrentProfile(); }
    M3::ProfileGameplayParams::EntitiesUpgrades& upgrades() { return profile()->mGamePlayParams.mEntitiesUpgrades; }
    std::vector<M3::GameMessage>& messages() { return mLog.mMessages; }
    const std::vector<M3::GameMessage>& messages() const { return mLog.mMessages; }

    // The parts of the loaded level that the tests read and set.
    M3::LevelStats& stats() { return *mGame->mLevelStats; }
    // The level's own statistics are always the extended ones.
    M3::LevelStatsExt& statsExt() { return static_cast<M3::LevelStatsExt&>(stats()); }
    M3::ILevelMode& mode() { return *mGame->mLevelMode; }
    std::vector<M3::ILevelGoal*>& goals() { return mGame->mGoals->mGoals; }
    M3::GameFieldLevelLoader& loader() { return *mGame->mLevelLoader; }
    M3::GameField& field() { return *mGame->mField; }
    M3::GameFieldTokenSpawner& spawner() { return *mGame->mSpawner; }
    M3::GameFieldTokenIntegrator& integrator() { return *mGame->mIntegrator; }
    M3::IGameFieldController& controller() { return *mGame->mCurrentController; }
    M3::AvailableMovesVisualizer& moveHints() { return *mGame->mMoveHints; }
    M3::SuperModeController& superMode() { return *mGame->mSuperModeController; }
    M3::TokenCrystalsController& crystals() { return *mGame->mCrystalsController; }
    M3::TokenCrystalsUI* crystalsBar() { return mGame->mCrystalsUI; }
    bool won() const { return mGame->mLevelWon; }

    KXTest::TestClockScope mClock;
    KXTest::UserDataScope mUserData;
    KXTest::LogCapture mLogCapture;
    BoardTest::Content mContent;
    M3::GameMessageDispatcher mBus;
    BoardTest::MessageLog mLog;
    // The hints sound through it; without a sound manager it stays silent.
    M3::SoundPlayer mSoundPlayer;
    M3::BoosterSystem mBoosters;
    AddOnsScope mAddOns;
    std::unique_ptr<M3::TolvaroProfileSystem> mProfiles;
    std::unique_ptr<M3::Match3GameExtension> mGame;
};

} // namespace LevelTest
