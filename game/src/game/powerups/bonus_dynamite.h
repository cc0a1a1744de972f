// The dynamite: blows up the tokens in a pattern around its cell (larger
// with every upgrade level) and hits the game elements on the pattern's
// empty cells. It goes off when its token leaves the board.
#pragma once

#include "game/powerups/bonus.h"
#include "game/powerups/bonus_effect.h"

namespace M3 {

class BonusDynamite : public IBonus {
public:
    static constexpr int kEffects = 4;
    static constexpr float kShakeStrength = 256.0f;

    struct Pattern {
        int size;
        const char* rows[5];
    };

    explicit BonusDynamite(Match3GameExtension* game) : IBonus(game) {}
    BonusDynamite(const BonusDynamite& other);

    // The blast mask of a level; size 0 at level 0.
    static const Pattern& pattern(int level);
    static int currentLevel();

    void init() override;
    void update(float dt) override;
    void render() override;
    const char* getName() const override { return "BonusDynamite"; }
    IBonus* clone() const override { return new BonusDynamite(*this); }
    void stop() override;
    float getPreparationDuration() const override { return 0.0f; }
    float getThrowDuration() const override { return 1.3f; }
    void collectTargets(int flags) override;
    void onPreparation() override {}
    void onThrow() override;

    BonusEffect& getLevelEffect();

    BonusEffect mEffects[kEffects];
};

} // namespace M3
