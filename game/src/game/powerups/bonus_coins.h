// The coins bonus: its token's layer already scores several times its worth
// (the token component does that); the bonus itself only shows the coins
// while that score is counted.
#pragma once

#include "game/powerups/bonus.h"
#include "game/powerups/bonus_effect.h"

namespace M3 {

class BonusCoins : public IBonus {
public:
    explicit BonusCoins(Match3GameExtension* game) : IBonus(game) {}
    BonusCoins(const BonusCoins& other);

    void init() override;
    void update(float dt) override;
    void render() override;
    const char* getName() const override { return "BonusCoins"; }
    IBonus* clone() const override { return new BonusCoins(*this); }
    void stop() override;
    float getPreparationDuration() const override { return 0.0f; }
    float getThrowDuration() const override { return 1.0f; }
    void collectTargets(int) override {}
    void onPreparation() override {}
    void onThrow() override;

    BonusEffect mAction;
};

} // namespace M3
