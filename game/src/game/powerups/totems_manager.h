// The seven colour totems of a level. A match selects the totem of its
// colour; a further match of the selected colour fires it. Listeners (the
// totem bar) hear every selection, deselection, firing and reset, and the
// message bus hears every firing.
#pragma once

#include "game/core/recycle_cache.h"
#include "game/powerups/totem_fx.h"
#include "game/shell/game_message_listener.h"

#include <vector>

namespace M3 {

class ITotem;
class Match3GameExtension;

class ITotemsManagerStateListener {
public:
    virtual ~ITotemsManagerStateListener() = default;
    // Also told 0 after every deselection, firing and reset.
    virtual void onTotemSelected(int index) = 0;
    virtual void onTotemDeselected(int index) = 0;
    // Never told by the manager; kept for listeners that expect the slot.
    virtual void onTotemCharged(int index) { (void)index; }
    virtual void onTotemActivated(int index) = 0;
    virtual void onTotemsReset() = 0;
};

struct TotemMatchNote {
    int mColour = -1;
    int mPriority = 0;
};

class TotemsManager : public IGameMessageListener {
public:
    enum TotemIndex {
        None = 0,
        Green = 1,
        Blue = 2,
        White = 3,
        Yellow = 4,
        Red = 5,
        Orange = 6,
        Purple = 7,
    };
    static constexpr int kSlots = 8;
    // Notes of an enabled totem sort after the others.
    static constexpr int kEnabledPriority = 100;

    explicit TotemsManager(Match3GameExtension* game);
    ~TotemsManager() override;
    TotemsManager(const TotemsManager&) = delete;
    TotemsManager& operator=(const TotemsManager&) = delete;

    // The seven totems, each registering its effect prototypes, then the
    // pool's idle copies. The controller must hold the manager already.
    void createTotems();
    void update(float dt);
    void render();
    void onGameMessage(GameMessage& message) override;

    void addListener(ITotemsManagerStateListener* listener);
    // Every occurrence.
    void removeListener(ITotemsManagerStateListener* listener);

    // Colour group to totem index (0 for none) and back (-1 for none).
    static int totemForColour(int colour);
    static int colourForTotem(int index);
    // The current profile's upgrade level; 0 without a profile or for a bad index.
    static int upgradeLevel(int index);
    static bool isTotemEnabled(int index) { return upgradeLevel(index) > 0; }

    void processMatchQueue();
    void activateSelectedTotem();
    void deselectTotem();

    int getSelected() const { return mSelected; }
    ITotem* getTotem(int index) const { return index > 0 && index < kSlots ? mTotems[index] : nullptr; }
    RecycleCache<ITotemFX>& getEffectPool() { return mEffects; }
    const std::vector<TotemMatchNote>& getMatchQueue() const { return mMatchQueue; }

private:
    void notifySelected(int index);

    Match3GameExtension* mGame;
    RecycleCache<ITotemFX> mEffects;
    int mSelected = 0;
    ITotem* mTotems[kSlots] = {};
    std::vector<ITotemsManagerStateListener*> mListeners;
    std::vector<TotemMatchNote> mMatchQueue;
};

} // namespace M3
