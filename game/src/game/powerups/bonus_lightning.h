// The lightning: bolts run from its cell to the board's edges along its row
// and column (which lines, by upgrade level); the tokens on those lines
// inside the visible part of the board are destroyed and the game elements
// on their empty cells hit.
#pragma once

#include "game/powerups/bonus.h"
#include "game/powerups/bonus_effect.h"

namespace M3 {

class LightningEffect;

class BonusLightning : public IBonus {
public:
    enum Fx { Centre = 0, Left = 1, Right = 2, Top = 3, Bottom = 4, FxCount = 5 };
    static constexpr float kShakeStrength = 256.0f;

    explicit BonusLightning(Match3GameExtension* game);
    BonusLightning(const BonusLightning& other);
    ~BonusLightning() override;

    // Whether the cell lies on the lines of a level for a bonus at (bx, by).
    static bool onLines(int level, int bx, int by, int x, int y);
    static int currentLevel();

    void init() override;
    void update(float dt) override;
    void render() override;
    const char* getName() const override { return "BonusLightning"; }
    IBonus* clone() const override { return new BonusLightning(*this); }
    void stop() override;
    float getPreparationDuration() const override { return 0.0f; }
    float getThrowDuration() const override { return 0.5f; }
    float getEffectDuration() const override { return 1.0f; }
    void collectTargets(int flags) override { collectLineTargets(flags); }
    void onPreparation() override {}
    void onThrow() override;
    void onEffect() override;

    void collectLineTargets(int flags);

    BonusEffect mEffects[FxCount];
    LightningEffect* mBolts = nullptr;
};

} // namespace M3
