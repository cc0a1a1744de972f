// Shows the player where a move is possible: after five seconds without
// input an animated hint between the two tokens of the first available move,
// and for a while after the available-moves bonus hints on every move at
// once. It reads the swap controller's move list and never searches itself.
#pragma once

#include "game/core/game_field_token.h"
#include "game/shell/game_message_listener.h"
#include "game/shell/state_helper.h"

#include <cstdint>
#include <list>
#include <vector>

namespace AE {
class ISceneNode;
}

namespace M3 {

class GameFieldControllerSwap;
class Match3GameBase;

struct HintEntry {
    HintEntry() = default;
    ~HintEntry();
    HintEntry(const HintEntry&) = delete;
    HintEntry& operator=(const HintEntry&) = delete;

    // 0 horizontal pair, 1 vertical pair.
    int32_t mKey = 0;
    float mDuration = 3.0f;
    float mElapsed = 0.0f;
    float mFadeTime = 1.0f;
    uint8_t mFading = 0;
    AE::ISceneNode* mScene = nullptr;
    TokenCell mFirst;
    TokenCell mSecond;
    // The tokens found in the two cells when shown; a handle of its own is
    // kept with a flag, since 0 is a live handle.
    TokenHandle mFirstToken = 0;
    TokenHandle mSecondToken = 0;
    uint8_t mHasTokens = 0;
};

// Hint entries by key, recycled: prototypes, free copies and the count in use.
class HintScenePool {
public:
    static constexpr int kCopiesPerKey = 8;

    HintScenePool() = default;
    ~HintScenePool();
    HintScenePool(const HintScenePool&) = delete;
    HintScenePool& operator=(const HintScenePool&) = delete;

    void addPrototype(int key, AE::ISceneNode* scene);
    HintEntry* acquire(int key);
    void release(HintEntry* entry);
    int inUse() const { return mInUse; }
    size_t freeCount() const { return mFree.size(); }

private:
    HintEntry* copyOf(const HintEntry& prototype) const;

    std::vector<HintEntry*> mPrototypes;
    std::list<HintEntry*> mFree;
    int mInUse = 0;
};

class AvailableMovesVisualizer : public StateHelper, public IGameMessageListener {
public:
    static constexpr float kIdleDelay = 5.0f;
    static constexpr float kIdleHintDuration = 30.0f;
    enum Phase { PhaseIdle = 0, PhaseShowAll = 1, PhaseLeaveShowAll = 2 };

    explicit AvailableMovesVisualizer(Match3GameBase* owner);
    ~AvailableMovesVisualizer() override;
    AvailableMovesVisualizer(const AvailableMovesVisualizer&) = delete;
    AvailableMovesVisualizer& operator=(const AvailableMovesVisualizer&) = delete;

    void onStateChanged(int32_t previous, int32_t next) override;
    void onGameMessage(GameMessage& message) override;

    void update(float dt);
    bool showHint(float duration, int x, int y, int dx, int dy);
    void showAllHints(float duration);
    void showFirstHint(float duration);
    void updateHints(float dt);
    void fadeOutAll();
    void releaseAll();
    // Level play's flow is in its playing state and no lesson is open.
    virtual bool isPlaying() const;

    Match3GameBase* mOwner;
    HintScenePool mPool;
    std::vector<HintEntry*> mActive;
    float mShowAllDuration = 0.0f;

private:
    GameFieldControllerSwap* swapController() const;
    bool isStillValid(const HintEntry& entry) const;
    void playHintSound();
};

} // namespace M3
