// Destroys a token through the field's own destruction (its destroy
// animation and delay) when its turn comes; a token gone meanwhile is left.
#pragma once

#include "game/core/game_field_token.h"
#include "game/core/game_task.h"

namespace M3 {

class DestroyTokenTask : public IGameTask {
public:
    void run(Match3GameBase* owner) override;

    TokenHandle mToken = 0;
    int32_t mReason = 0;
};

} // namespace M3
