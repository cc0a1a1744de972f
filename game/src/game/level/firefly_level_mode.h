// Fireflies sit on tokens and hop from token to token; destroying the token
// under one kills it, and a spare flies in for every one that dies. The
// goal "LevelGoalDestroyFireflys" counts the kills.
#pragma once

#include "game/core/level_mode.h"
#include "game/shell/game_message_listener.h"

#include <cstdint>
#include <vector>

namespace M3 {

class Firefly;
class GameFieldToken;
class Match3GameExtension;

class FireflyLevelMode : public ILevelMode, public IGameMessageListener {
public:
    static constexpr const char* kConfigName = "firefly_level_mode_config_xml";
    // A configuration asking for more is clamped here: every firefly carries
    // a scene of its own.
    static constexpr int kMaxFireflies = 100;

    explicit FireflyLevelMode(Match3GameExtension* game) : mGame(game) {}
    ~FireflyLevelMode() override;
    const char* getName() const override { return "FireflyLevelMode"; }
    void start() override;
    void update(float dt) override;
    void drawOverEffects() override;
    void onGameMessage(GameMessage& message) override;

    void readConfig();
    // Gives the firefly a token no other firefly (itself included) has;
    // false, target unchanged, when there is none.
    bool pickTarget(Firefly* firefly);
    void respawnOne();
    GameFieldToken* resolve(uint32_t handle) const;
    void deleteFireflies();

    int32_t mDestroyedCount = 0;
    Match3GameExtension* mGame;
    std::vector<Firefly*> mFireflies;
    float mFlyingDelay = 15.0f;
    int32_t mMaxFirefliesCount = 4;
    // Read for the level designers' sake; no rule uses it.
    int32_t mMaxChainsCount = 4;
};

} // namespace M3
