// Super mode: a timed phase in which every score counts double. Destroyed
// tokens pour charge into a bar of 64 segments (eight per field column); the
// charge drains and drifts toward the start of the bar, and when every
// segment is full super mode starts. While it runs the bar empties over its
// duration, matches shake the tokens on screen, and enough destroyed tokens
// turn it into double super mode, which pays a large bonus once.
#pragma once

#include "game/shell/game_message_listener.h"

#include <cstdint>

namespace AE {
class ISceneNode;
}
namespace KX {
class ParticleFX;
}

namespace M3 {

class Match3GameExtension;
class GameFieldToken;
struct MatchGroup;

class SuperModeController : public IGameMessageListener {
public:
    enum State : int32_t {
        Charging = 0,
        Running = 1,
        DoubleRunning = 2,
    };

    static constexpr int kSegments = 64;
    static constexpr int kSegmentsPerColumn = 8;
    static constexpr float kStepLength = 1.0f / 60.0f;
    static constexpr int32_t kDoubleBonusPoints = 150000;
    static constexpr float kShakeAmplitude = 64.0f;
    static constexpr float kShakeDelay = 0.5f;

    explicit SuperModeController(Match3GameExtension* game);
    ~SuperModeController() override;

    // The bus hands every message on to this listener's own handler.
    void onGameMessage(GameMessage& message) override { onMessage(message); }
    void onMessage(GameMessage& message);

    void update(float dt);
    // Eases what the bar shows toward the charge, in fixed steps.
    void updateDisplay(float dt);
    void updateEffects(float dt);
    void renderEffects();
    void renderPopups();

    // Starts super mode from outside (boosters, totems); only while charging.
    void start();
    // Seconds of super mode: by the profile's super mode upgrade, plus the extra duration.
    float getDuration() const;
    void setState(int32_t state);
    void addCharge(const GameFieldToken* token);

    Match3GameExtension* mGame;
    int32_t mState = Charging;
    float mCharge[kSegments] = {};
    float mDisplay[kSegments] = {};
    float mDecayRate = 0.1f;
    float mDriftRate = 10.0f;
    float mChargeGain = 0.375f;
    float mStepAccumulator = 0.0f;
    float mStepLength = kStepLength;
    int32_t mDoubleCount = 0;
    int32_t mDoubleLimit = 65;
    float mDoubleProgress = 0.0f;
    float mRemaining = 0.0f;
    // Set by the rush mode booster for one level.
    float mExtraDuration = 0.0f;
    KX::ParticleFX* mEffect = nullptr;
    KX::ParticleFX* mDoubleEffect = nullptr;
    AE::ISceneNode* mPopup = nullptr;
    AE::ISceneNode* mDoublePopup = nullptr;

private:
    void updateCharging(float dt);
    void updateRunning(float dt);
    void startDouble();
    void enterSuperMode();
    void shakeOnMatch(const MatchGroup* group);
};

} // namespace M3
