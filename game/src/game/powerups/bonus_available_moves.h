// The bonus that lets the move hints show every available move for a while
// (longer with every upgrade level). It destroys nothing and is over in the
// frame it starts; the hint display carries on by itself.
#pragma once

#include "game/powerups/bonus.h"

namespace AE {
class ISceneNode;
}

namespace M3 {

class BonusAvailableMoves : public IBonus {
public:
    explicit BonusAvailableMoves(Match3GameExtension* game) : IBonus(game) {}
    BonusAvailableMoves(const BonusAvailableMoves& other);
    ~BonusAvailableMoves() override;

    // Seconds every hint is shown, by upgrade level 0..4.
    static float hintTime(int level);

    void init() override;
    void update(float dt) override;
    void render() override;
    const char* getName() const override { return "BonusAvailableMoves"; }
    IBonus* clone() const override { return new BonusAvailableMoves(*this); }
    void stop() override;
    float getPreparationDuration() const override { return 0.0f; }
    float getThrowDuration() const override { return 0.0f; }
    void collectTargets(int) override {}
    void onPreparation() override {}
    void onThrow() override;

    AE::ISceneNode* mScene = nullptr;
};

} // namespace M3
