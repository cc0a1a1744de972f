// One firefly of the firefly level: it rides on a token, rests there for a
// while and hops to another token; destroying its token kills it. Phases:
// alive, dying (timed), dead.
#pragma once

#include "game/core/game_field_token.h"
#include "game/shell/state_helper.h"
#include "matrix3.h"
#include "vector2.h"

namespace AE {
class ISceneNode;
}

namespace M3 {

class FireflyLevelMode;

class Firefly : public StateHelper {
public:
    enum Phase { Alive = 0, Dying = 1, Dead = 2 };
    static constexpr float kDyingTime = 1.0f;
    static constexpr float kHopTime = 0.7f;
    static constexpr float kDefaultDelay = 15.0f;
    // Where spares wait, off the board.
    static KX::Vector2<float> parkingPosition() { return KX::Vector2<float>(500.0f, -300.0f); }

    explicit Firefly(FireflyLevelMode* mode);
    ~Firefly() override;
    Firefly(const Firefly&) = delete;
    Firefly& operator=(const Firefly&) = delete;

    void onStateChanged(int32_t previous, int32_t next) override;

    void update(float dt);
    // Picks a new token and starts the hop to it; nothing when none is free.
    void flyToNewTarget();
    void draw();
    // Back to the spare's place, without a token.
    void park();
    void playMarker(const char* name);
    void rewindMarkers();

    bool hasTarget() const { return mTarget != 0; }
    // Null when it has no token or its token has left the board.
    GameFieldToken* targetToken() const;

    AE::ISceneNode* mScene = nullptr;
    // A handle, not a pointer: a token can leave the board without a
    // destroy message (a silent removal, a reload), and the firefly must
    // then not read a freed slot.
    TokenHandle mTarget = 0;
    uint8_t mMoving = 0;
    KX::Vector2<float> mPosition = parkingPosition();
    KX::Vector2<float> mScenePosition;
    KX::Matrix3 mMatrix;
    FireflyLevelMode* mMode;
    float mDelay = kDefaultDelay;
    float mRestTime = 0.0f;
    float mSpeed = 0.0f;
    KX::Vector2<float> mHopStart;
    float mScale = 1.0f;

private:
    void hopStep(float dt, const KX::Vector2<float>& target);
    void placeScene();
};

} // namespace M3
