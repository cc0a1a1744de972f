// A queue of coloured balls rolls along a fixed path over the interface.
// Every match destroys the first ball of its colour near the head of the
// queue and the run of that colour directly behind it; every tenth ball is
// a crystal, collected when it reaches the head. The mode never ends.
#pragma once

#include "game/core/level_mode.h"
#include "game/level/queue_path.h"
#include "game/shell/game_message_listener.h"

#include <string>
#include <vector>

namespace AE {
class ISceneNode;
}

namespace KX {
class ParticleFX;
}

namespace M3 {

class Match3GameExtension;
struct QueueBall;

class QueueLevelMode : public ILevelMode, public IGameMessageListener {
public:
    static constexpr int kColourCount = 8;
    static constexpr int kBallsPerBatch = 100;
    static constexpr int kRefillAt = 50;
    static constexpr int kCrystalEvery = 10;
    static constexpr float kDestroyDuration = 0.8f;
    static constexpr float kCrystalAt = 0.98f;

    explicit QueueLevelMode(Match3GameExtension* game) : mGame(game) {}
    ~QueueLevelMode() override;
    const char* getName() const override { return "QueueLevelMode"; }
    void start() override;
    void update(float dt) override;
    void drawOverInterface() override;
    void onGameMessage(GameMessage& message) override;

    // Reads "queue_level_mode_config_xml"; values it does not give are 0.
    void readConfig();
    // Reads a configuration document; false (values kept) when it does not parse.
    bool readConfig(const char* bytes, size_t size);
    void makeBall();
    void advanceBalls(float dt);
    bool isBlocked(size_t index) const;
    void destroyBall(QueueBall* ball);
    void markBall(QueueBall* ball);
    // The first ball of the colour among the MaxQueueItemsOnScreen + 1 at
    // the head, or null.
    QueueBall* findBallForMatch(int colour) const;

    float QueueSpeed = 60.0f;
    float BackSpeed = 60.0f;
    float SpeedIcrement = 5.0f;
    int ColorsCount = 8;
    int MaxQueueItemsOnScreen = 20;
    int ItemsToScrollBack = 0;
    float ScrollBackDelay = 0.0f;

    Match3GameExtension* mGame;
    AE::ISceneNode* mBallScenes[kColourCount] = {};
    AE::ISceneNode* mPathScene = nullptr;
    AE::ISceneNode* mUnderLayer = nullptr;
    AE::ISceneNode* mOverLayer = nullptr;
    QueuePath* mPath = nullptr;
    KX::ParticleFX* mDestroyEffect = nullptr;
    // 0: none.
    int mDestroySound = 0;
    // Head of the queue first.
    std::vector<QueueBall*> mBalls;
    float mSpeedShare = 0.0f;

private:
    void freeLevel();
};

} // namespace M3
