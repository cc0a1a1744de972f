// One spark of the bottle level: it flies from a destroyed bottle to a token
// on an arc, lands, and shows the repaint effect there for a while. The
// bottle mode keeps released sparks for reuse.
#pragma once

#include "game/core/game_field_token.h"
#include "vector2.h"

#include <cstdint>

namespace KX {
class ParticleFX;
}

namespace M3 {

class BottleFlight {
public:
    static constexpr float kFlightTime = 0.8f;
    static constexpr float kRepaintTime = 2.0f;
    // A spark this close to its end has landed.
    static constexpr float kLandingDistance = 10.0f;

    BottleFlight() = default;
    virtual ~BottleFlight();
    BottleFlight(const BottleFlight&) = delete;
    BottleFlight& operator=(const BottleFlight&) = delete;

    // A new spark with copies of this one's effects.
    virtual BottleFlight* clone() const;

    // Sets out from start (screen) towards end with the token to repaint.
    void launch(const KX::Vector2<float>& start, const KX::Vector2<float>& end, TokenHandle target, int colour);
    // Where the spark is after `mElapsed` seconds: straight across, and an
    // ease-in then ease-out up or down.
    KX::Vector2<float> getPosition() const;
    // Flight, landing and the repaint wait; the effects advance with dt.
    void advance(float dt);
    void draw();

    uint8_t mActive = 0;
    uint8_t mFlying = 0;
    KX::ParticleFX* mFlyingEffect = nullptr;
    KX::ParticleFX* mRepaintEffect = nullptr;
    KX::Vector2<float> mStart;
    KX::Vector2<float> mEnd;
    float mElapsed = 0.0f;
    float mRepaintElapsed = 0.0f;
    float mDuration = kRepaintTime;
    TokenHandle mTarget = 0;
    int32_t mColour = 0;

protected:
    // A running copy of the effect that this spark advances itself.
    static KX::ParticleFX* copyEffect(const KX::ParticleFX* effect);
    static void releaseEffect(KX::ParticleFX*& effect);
};

} // namespace M3
