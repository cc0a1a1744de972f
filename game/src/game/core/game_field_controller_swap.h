// The controller of normal play. This part holds the board's rule book for
// lines: which tokens form a match (lines of three or more of one group,
// joined into T and L shapes), the cascades destroyed every frame once their
// tokens rest, and the replacement of lines among resting tokens when a
// level starts. The player's swaps build on it.
#pragma once

#include "game/core/game_field_controller.h"
#include "game/core/match_group.h"
#include "game/shell/game_message_listener.h"

#include <cstdint>

namespace M3 {

struct GameFieldCell;

class GameFieldControllerSwap : public IGameFieldController, public IGameMessageListener {
public:
    // The start-match scan gives up after this many passes.
    static constexpr int kMaxStartScans = 255;

    // Tokens of one line through a cell, the cell's own first.
    struct Run {
        GameFieldToken* mTokens[MatchGroup::kMaxTokens] = {};
        int32_t mCount = 0;
        void add(GameFieldToken* token);
    };

    explicit GameFieldControllerSwap(Match3GameBase* owner) : IGameFieldController(owner) {}

    void update(float dt) override;
    int onInput(const AppInputEvent& event) override;
    void onGameMessage(GameMessage& message) override;

    void findMatch(MatchGroup& group, const TokenCell& cell, bool restingOnly, bool inViewOnly);
    void collectRun(Run& run, int group, const TokenCell& cell, const TokenCell& direction, bool restingOnly,
                    bool inViewOnly);
    void extendCrossRun(Run& cross, bool searchHorizontally, const Run& run, bool restingOnly, bool inViewOnly);
    void destroyCascadeMatches();
    void removeStartMatches();
    // True when a match was found (and replaced).
    bool replaceMatchesOnce();
    // Without a view area every existing cell counts as in view.
    virtual bool isCellInView(const TokenCell& cell) const;

    // Start-match scans run by the last level start.
    int32_t mStartScans = 0;

private:
    static int groupOf(const GameFieldToken* token);
    void collectLine(Run& run, int group, const TokenCell& cell, bool horizontal, bool restingOnly, bool inViewOnly);
};

} // namespace M3
