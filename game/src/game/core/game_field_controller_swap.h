// The controller of normal play. The player selects two neighbouring tokens,
// by clicking both or by dragging from one onto the other; they exchange
// cells, and the swap stays when it makes a match and goes back otherwise.
// It also holds the board's rule book for lines: which tokens form a match
// (lines of three or more of one group, joined into T and L shapes), the
// cascades destroyed every frame once their tokens rest, the replacement of
// lines among resting tokens when a level starts, and the search for the
// moves still open, which asks for a shuffle when there are none.
#pragma once

#include "game/core/available_move.h"
#include "game/core/game_field_controller.h"
#include "game/core/match_group.h"
#include "game/shell/game_message_listener.h"
#include "oriented_rect.h"

#include <cstdint>
#include <vector>

namespace AE {
class ISceneNode;
}

namespace M3 {

class GameField;
struct GameFieldCell;

// Two tokens on their way into each other's cells: tokenA moves into cellA.
struct PendingSwap {
    GameFieldCell* cellA = nullptr;
    GameFieldCell* cellB = nullptr;
    GameFieldToken* tokenA = nullptr;
    GameFieldToken* tokenB = nullptr;
};

class GameFieldControllerSwap : public IGameFieldController, public IGameMessageListener {
public:
    // The start-match scan gives up after this many passes.
    static constexpr int kMaxStartScans = 255;
    static constexpr int kMaxPendingSwaps = 16;

    // Tokens of one line through a cell, the cell's own first.
    struct Run {
        // Only the first mCount entries are meaningful.
        GameFieldToken* mTokens[MatchGroup::kMaxTokens];
        int32_t mCount = 0;
        void add(GameFieldToken* token);
    };

    // The camera's visible area and, derived from it, the part of the world
    // in which the move search looks.
    struct ViewArea {
        KX::OrientedRect mVisible;
        KX::OrientedRect mView;
        // The view against cell squares, made once per update.
        KX::OrientedRectProbe mProbe = KX::OrientedRectProbe(KX::OrientedRect(), 0.0f, 0.0f);
        // With an unturned camera the view is a range of cells (inclusive).
        uint8_t mAxisAligned = 0;
        int32_t mCellX0 = 0;
        int32_t mCellY0 = 0;
        int32_t mCellX1 = -1;
        int32_t mCellY1 = -1;
        // Clear until the first update computes the area: every existing cell
        // then counts as in view.
        uint8_t mValid = 0;
    };

    // Loads the two selection cursors.
    explicit GameFieldControllerSwap(Match3GameBase* owner);
    ~GameFieldControllerSwap() override;

    void update(float dt) override;
    void draw() override;
    int onInput(const AppInputEvent& event) override;
    void onGameMessage(GameMessage& message) override;

    // Input.
    bool isSelectable(const TokenCell& cell) const;
    void selectCell(const TokenCell& cell);
    void clearSelection();
    void trySwap(const TokenCell& a, const TokenCell& b);
    // False when refused (too many pending, not neighbours, a cell or token missing).
    bool startSwap(const TokenCell& from, const TokenCell& to, int state);
    void updatePendingSwaps();
    void stopTokenSwap(GameFieldToken* token);
    // Forgets every pending swap, the selection and the held button: their
    // cells and tokens belong to a board that is gone.
    void clearPendingSwaps();
    bool isTokenInPendingSwap(const GameFieldToken* token) const;
    void updateCursors(float dt);
    // Each selection's cursor, but not under a button still held on it.
    void drawCursors();

    // Lines.
    void findMatch(MatchGroup& group, const TokenCell& cell, bool restingOnly, bool inViewOnly);
    void collectRun(Run& run, int group, const TokenCell& cell, const TokenCell& direction, bool restingOnly,
                    bool inViewOnly);
    // The line through the cell: the cell's token, then those towards -1,
    // then those towards +1.
    void collectHorizontalRun(Run& run, const TokenCell& cell, int group, bool restingOnly, bool inViewOnly);
    void collectVerticalRun(Run& run, const TokenCell& cell, int group, bool restingOnly, bool inViewOnly);
    void extendCrossRun(Run& cross, bool searchHorizontally, const Run& run, const TokenCell& cell, bool restingOnly,
                        bool inViewOnly);
    void sendCameraFocus(const MatchGroup& group);
    void destroyCascadeMatches();
    void removeStartMatches();
    // True when a match was found (and replaced).
    bool replaceMatchesOnce();
    // Puts new tokens of the opening's draw in the group's cells, at once
    // and without a score.
    void replaceGroup(const MatchGroup& group);

    // Moves.
    void updateViewArea();
    // Without a view area every existing cell counts as in view.
    virtual bool isCellInView(const TokenCell& cell) const;
    void checkAvailableMoves(float dt);
    void findAvailableMoves(GameField* field, AvailableMoveList& list, int gravityKind);
    void findMovesFromCell(const TokenCell& cell);
    void findMovesFromCell(const TokenCell& cell, AvailableMoveList& list);
    bool isMove(const TokenCell& cell, const TokenCell& direction);
    void playHintMarkers(const MatchGroup& group);

    // Plays a marker (restarting) on the scene of every component of the token.
    static void playTokenMarker(GameFieldToken* token, const char* marker);

    TokenCell mPressedCell;
    TokenCell mReleasedCell;
    uint8_t mHolding = 0;
    PendingSwap mPendingSwaps[kMaxPendingSwaps];
    int32_t mPendingSwapCount = 0;
    TokenCell mSelection[2];
    int32_t mSelectionCount = 0;
    AE::ISceneNode* mCursors[2] = {nullptr, nullptr};
    float mMoveCheckCountdown = 0.0f;
    float mMoveCheckInterval = 0.1f;
    ViewArea mViewArea;
    AvailableMoveList mAvailableMoves;
    // Start-match scans run by the last level start.
    int32_t mStartScans = 0;
    // From the level's start until the player's first move (a booster does
    // not end it, so boosters alone score nothing): the
    // lines that form meanwhile (a shuffle of a first board without a move,
    // tokens the fill could not keep apart) are replaced, not scored.
    bool mOpening = false;

private:
    static int groupOf(const GameFieldToken* token);
    GameField* field() const;
    // A cell the move search may use: a resting swapable token, not chained.
    GameFieldCell* movableCell(const TokenCell& cell) const;
    // The tentative exchange of the move search: the cell's token tried in
    // the neighbour; false without a match.
    bool tryExchange(GameFieldCell* cell, GameFieldCell* neighbour, MatchGroup& group);
    // Quick test before a search for resting, in-view lines: can the cell,
    // holding a token of the group, be part of a line of three at all? The
    // cell `swapped` is taken to hold `swappedIn`.
    bool canLineUp(const TokenCell& cell, int group, const GameFieldCell* swapped,
                   const GameFieldToken* swappedIn) const;
    bool joinsLine(const TokenCell& cell, int group, const GameFieldCell* swapped,
                   const GameFieldToken* swappedIn) const;
    void countMove();
    // The group a tentative exchange makes; reused by the move search.
    MatchGroup mScratchGroup;
    // Cells of the move search, sorted along gravity; reused.
    std::vector<GameFieldCell*> mMoveCells;
    void send(int type, intptr_t param0, intptr_t param1, intptr_t object, bool asSender);
};

} // namespace M3
