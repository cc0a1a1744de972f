// The crystal bar at the side of the screen: every gathered crystal flies from
// its token into a growing column, every fifth shows a multiplier popup, and
// the bar sounds once a burst of crystals has landed.
#pragma once

#include "function.h"
#include "game/shell/game_message_listener.h"
#include "vector2.h"
#include "wtimer.h"

#include <vector>

namespace AE {
class ISceneNode;
class TextSceneNode;
} // namespace AE

namespace M3 {

class GameFieldTokenComponent;
class Match3GameExtension;

class TokenCrystalsUI : public IGameMessageListener {
public:
    static constexpr int kColours = 8;
    static constexpr int kPopups = 6;
    // The bar's place and size on a 2560 by 1440 screen; other screens scale them.
    static constexpr float kReferenceWidth = 2560.0f;
    static constexpr float kReferenceHeight = 1440.0f;
    static constexpr float kBarX = 2395.0f;
    static constexpr float kBarY = 1378.0f;
    static constexpr float kBarHeight = 1126.0f;
    static constexpr int kBarCapacity = 25;
    static constexpr float kStep = 1.0f / 60.0f;
    static constexpr float kBarSoundDelay = 1.0f;

    struct FlyingCrystal {
        int mColour = 0;
        KX::Vector2<float> mTarget;
        KX::Vector2<float> mPosition;
    };

    explicit TokenCrystalsUI(Match3GameExtension* game);
    ~TokenCrystalsUI() override;
    TokenCrystalsUI(const TokenCrystalsUI&) = delete;
    TokenCrystalsUI& operator=(const TokenCrystalsUI&) = delete;

    // The bus hands every message on to this listener's own handler.
    void onGameMessage(GameMessage& message) override { onMessage(message); }
    void onMessage(GameMessage& message);
    void update(float dt);
    void render();

    // 1 red, 2 green, 3 blue, 4 yellow, 5 purple, 6 white, 7 orange; 0 for
    // anything that is not a crystal.
    static int getCrystalColour(const GameFieldTokenComponent* component);
    void launchCrystal(int colour, const KX::Vector2<float>& screenPosition);
    KX::Vector2<float> getSlotPosition(const FlyingCrystal& crystal, int index);
    void updateCountText();
    void playBarSound();

    Match3GameExtension* mGame;
    std::vector<FlyingCrystal> mCrystals;
    KX::Vector2<float> mBarPosition = KX::Vector2<float>(kBarX, kBarY);
    float mBarHeight = kBarHeight;
    int mBarCapacity = kBarCapacity;
    AE::ISceneNode* mCrystalScenes[kColours] = {};
    AE::ISceneNode* mBarScene = nullptr;
    AE::TextSceneNode* mCountText = nullptr;
    float mSlotStep = kBarHeight / kBarCapacity;
    AE::ISceneNode* mPopupScenes[kPopups] = {};
    // The bar sound's one-shot stopwatch; -1 while not armed.
    KX::WTimer mStopwatch;
    float mStopwatchInterval = -1.0f;
    KX::Function<TokenCrystalsUI> mStopwatchCallback;
};

} // namespace M3
