// The burst of chips in a token's colour where a token leaves the field: a
// first stage that flies out at once and a slower second stage that follows
// 0.2 s later. The level draws the second stage under the tokens and the
// first stage over the in-game panel.
#pragma once

#include "color.h"
#include "game/level/keyed_pool.h"
#include "game/shell/game_message_listener.h"
#include "vector2.h"

#include <cstdint>
#include <string>
#include <vector>

namespace AE {
class ISceneNode;
}

namespace M3 {

class Match3GameBase;

class TokenDestroyFX : public IGameMessageListener {
public:
    static constexpr int kCopiesPerColour = 8;
    static constexpr float kSecondStageDelay = 0.2f;
    static constexpr float kItemLifetime = 5.0f;

    struct Chip {
        AE::ISceneNode* mNode = nullptr;
        KX::Vector2<float> mVelocity;
        KX::Vector2<float> mOffset;
        float mGravityFactor = 1.0f;
        float mAge = 0.0f;
        float mLifetime = 1.0f;
        float mAlpha = 1.0f;
        // What stop puts back.
        float mRestX = 0.0f;
        float mRestY = 0.0f;
        float mRestRotation = 0.0f;
        KX::Color mRestColor;
    };

    class Item {
    public:
        Item() = default;
        ~Item();
        Item(const Item&) = delete;
        Item& operator=(const Item&) = delete;

        // Null when the scene cannot be loaded.
        static Item* load(const std::string& sceneName, int colourGroup);
        Item* copy() const;

        void start(const KX::Vector2<float>& position);
        void update(float dt);
        void stop();
        void drawSecondStage();
        void drawFirstStage();

        std::string mSceneName;
        int mKey = -1;
        AE::ISceneNode* mRoot = nullptr;
        AE::ISceneNode* mFirstStage = nullptr;
        AE::ISceneNode* mSecondStage = nullptr;
        std::vector<Chip> mFirstChips;
        std::vector<Chip> mSecondChips;
        uint8_t mActive = 0;
        uint8_t mSecondStarted = 0;
        KX::Vector2<float> mPosition;
        float mAge = 0.0f;

    private:
        void findStages();
        void collectChips();
        void launch(std::vector<Chip>& chips, float minSpeed, float maxSpeed);
        void move(std::vector<Chip>& chips, float dt, float gravity, float spin);
    };

    explicit TokenDestroyFX(Match3GameBase* game);
    ~TokenDestroyFX() override;

    // The bus hands every message on to this listener's own handler.
    void onGameMessage(GameMessage& message) override { onMessage(message); }
    void onMessage(GameMessage& message);
    void update(float dt);
    void drawLowerLayer();
    void drawUpperLayer();

    Match3GameBase* mGame;
    KeyedPool<Item> mPool;
    std::vector<Item*> mRunning;
};

} // namespace M3
