// Token layers that go down and out: the token is removed once it rests in
// the board's last row; the walking kind also steps sideways every few
// seconds. Level play registers their builders under its component names.
#pragma once

#include "game/core/game_field_token_component.h"

#include <cstdint>

namespace M3 {

struct GameFieldCell;

class TokenDownComponent : public GameFieldTokenComponent {
public:
    GameFieldTokenComponent* clone() const override;
    void onAttach(GameFieldToken* token) override;
    void update(float dt, GameFieldToken* token, Match3GameBase* owner) override;

    // The two cells exchange their tokens, which then move over.
    static void swapCellTokens(Match3GameBase* owner, GameFieldCell* a, GameFieldCell* b);

    uint8_t mAttached = 0;

protected:
    GameFieldTokenComponent* create() const override { return new TokenDownComponent(); }
    void copyDownInto(TokenDownComponent* copy) const;
};

class TokenDownComponentEx : public TokenDownComponent {
public:
    static constexpr float kWalkInterval = 5.0f;

    GameFieldTokenComponent* clone() const override;
    // Starts the walk timer and picks a direction at random.
    void onAttach(GameFieldToken* token) override;
    void update(float dt, GameFieldToken* token, Match3GameBase* owner) override;

    float mInterval = 0.0f;
    float mElapsed = 0.0f;
    uint8_t mWalking = 0;
    int32_t mDirection = 1;

protected:
    GameFieldTokenComponent* create() const override { return new TokenDownComponentEx(); }
};

} // namespace M3
