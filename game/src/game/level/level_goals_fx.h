// A glowing particle with a trail that flies from whatever counted toward a
// level goal (a token, a game element) along an arc to the goals panel.
#pragma once

#include "game/shell/game_message_listener.h"
#include "vector2.h"

#include <cstdint>
#include <vector>

namespace KX {
class ParticleFX;
class Ribbon;
class Sprite;
} // namespace KX

namespace M3 {

class Match3GameBase;

class LevelGoalsFX : public IGameMessageListener {
public:
    static constexpr int kPreparedFlyers = 8;
    static constexpr int kTrailPoints = 16;
    static constexpr float kLingerTime = 1.0f;
    static constexpr float kBend = 256.0f;
    static constexpr float kWobble = 32.0f;
    // Where the goals panel sits on the virtual screen.
    static constexpr float kTargetX = 780.0f;
    static constexpr float kTargetY = 420.0f;

    struct Flyer {
        Flyer() = default;
        // Gives the effect back to the particle system and the sprite to the
        // sprite manager.
        ~Flyer();
        Flyer(const Flyer&) = delete;
        Flyer& operator=(const Flyer&) = delete;

        Flyer* copy() const;

        KX::ParticleFX* mEffect = nullptr;
        KX::Ribbon* mTrail = nullptr;
        KX::Sprite* mTrailSprite = nullptr;
        KX::Vector2<float> mPosition;
        KX::Vector2<float> mStart;
        KX::Vector2<float> mEnd;
        float mAge = 0.0f;
        float mFlightTime = 0.0f;
        float mLingerTime = kLingerTime;
        uint8_t mFinished = 0;
    };

    explicit LevelGoalsFX(Match3GameBase* game);
    ~LevelGoalsFX() override;

    void init();
    // The bus hands every message on to this listener's own handler.
    void onGameMessage(GameMessage& message) override { onMessage(message); }
    void onMessage(GameMessage& message);
    void launch(const KX::Vector2<float>& start, const KX::Vector2<float>& end);
    void update(float dt);
    void render();

    Flyer* acquire();
    void release(Flyer* flyer);
    static KX::Vector2<float> screenSize();

    Match3GameBase* mGame;
    Flyer* mPrototype = nullptr;
    std::vector<Flyer*> mIdle;
    int mHandedOut = 0;
    std::vector<Flyer*> mRunning;
};

} // namespace M3
