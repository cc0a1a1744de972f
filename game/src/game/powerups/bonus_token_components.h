// The token layers that carry the bonuses: each shows its bonus on the
// token in the look of the bought upgrade level and, when its token is
// destroyed, starts the bonus at the token's cell. The big bonuses go off
// as soon as the destruction starts, the small ones when the token leaves.
#pragma once

#include "game/core/game_field_token_component.h"

#include <cstdint>

namespace M3 {

class BonusManager;

class BaseBonusTokenComponent : public GameFieldTokenComponent {
public:
    void onAttach(GameFieldToken* token) override;
    void onSceneAttached(GameFieldToken* token) override;
    // The current profile's upgrade level of this bonus; 0 without a profile.
    virtual int getBonusLevel() const = 0;
    virtual const char* getBonusName() const = 0;

    void startBonusOnDestroy(GameFieldToken* token, int reason);
    // The bonus manager of the running game state's level, or null.
    static BonusManager* findManager();
    // The component builders of the six bonuses, under their component names.
    static void registerBuilders();

    uint8_t mArmed = 0;

protected:
    GameFieldTokenComponent* cloneBonus(BaseBonusTokenComponent* copy) const;
};

// Goes off when its token starts to be destroyed.
class BigBonusTokenComponent : public BaseBonusTokenComponent {
public:
    void onDestroyStarted(GameFieldToken* token, int reason) override { startBonusOnDestroy(token, reason); }
};

// Goes off when its token is removed from the board.
class SmallBonusTokenComponent : public BaseBonusTokenComponent {
public:
    void onRemoved(GameFieldToken* token, int reason) override { startBonusOnDestroy(token, reason); }
};

class BonusAvailableMovesTokenComponent : public BigBonusTokenComponent {
public:
    GameFieldTokenComponent* clone() const override { return cloneBonus(new BonusAvailableMovesTokenComponent()); }
    int getBonusLevel() const override;
    const char* getBonusName() const override { return "BonusAvailableMoves"; }

protected:
    GameFieldTokenComponent* create() const override { return new BonusAvailableMovesTokenComponent(); }
};

class BonusColorBombTokenComponent : public BigBonusTokenComponent {
public:
    GameFieldTokenComponent* clone() const override { return cloneBonus(new BonusColorBombTokenComponent()); }
    int getBonusLevel() const override;
    const char* getBonusName() const override { return "BonusColorBomb"; }

protected:
    GameFieldTokenComponent* create() const override { return new BonusColorBombTokenComponent(); }
};

class BonusLightningTokenComponent : public BigBonusTokenComponent {
public:
    GameFieldTokenComponent* clone() const override { return cloneBonus(new BonusLightningTokenComponent()); }
    int getBonusLevel() const override;
    const char* getBonusName() const override { return "BonusLightning"; }

protected:
    GameFieldTokenComponent* create() const override { return new BonusLightningTokenComponent(); }
};

class BonusCoinsTokenComponent : public SmallBonusTokenComponent {
public:
    GameFieldTokenComponent* clone() const override { return cloneBonus(new BonusCoinsTokenComponent()); }
    // The definition's score times 3, 5, 7 or 10 by the coins level; 0 below level 1.
    int getScore() const override;
    int getBonusLevel() const override;
    const char* getBonusName() const override { return "BonusCoins"; }

protected:
    GameFieldTokenComponent* create() const override { return new BonusCoinsTokenComponent(); }
};

class BonusDynamiteTokenComponent : public SmallBonusTokenComponent {
public:
    GameFieldTokenComponent* clone() const override { return cloneBonus(new BonusDynamiteTokenComponent()); }
    int getBonusLevel() const override;
    const char* getBonusName() const override { return "BonusDynamite"; }

protected:
    GameFieldTokenComponent* create() const override { return new BonusDynamiteTokenComponent(); }
};

class BonusTimeTokenComponent : public SmallBonusTokenComponent {
public:
    GameFieldTokenComponent* clone() const override { return cloneBonus(new BonusTimeTokenComponent()); }
    int getBonusLevel() const override;
    const char* getBonusName() const override { return "BonusTime"; }

protected:
    GameFieldTokenComponent* create() const override { return new BonusTimeTokenComponent(); }
};

} // namespace M3
