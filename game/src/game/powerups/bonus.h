// A one-shot power that rides on a token. Started at the cell of its token,
// a bonus runs through four phases: preparation, throw (its targets are
// destroyed and the elements on its empty target cells hit), effect and end,
// after which the manager takes it back for the next start.
#pragma once

#include "game/core/game_field_token.h"
#include "game/shell/state_helper.h"
#include "vector2.h"

#include <cstdint>
#include <vector>

namespace M3 {

class BonusEffect;
class GameField;
class IGameElement;
struct GameFieldCell;
class Match3GameExtension;
struct ProfileGameplayParams;

class IBonus : public StateHelper {
public:
    enum State { Preparation = 0, Throw = 1, Effect = 2, End = 3 };
    static constexpr int kMaxLevel = 4;

    explicit IBonus(Match3GameExtension* game);
    // The copy takes the phases and the launch record; the target lists start empty.
    IBonus(const IBonus& other);
    IBonus& operator=(const IBonus&) = delete;
    ~IBonus() override = default;

    void onStateChanged(int32_t previous, int32_t next) override;
    virtual void update(float dt);
    virtual void render() {}
    // Loads the bonus's effects and queues its phases.
    virtual void init();
    virtual const char* getName() const = 0;
    virtual IBonus* clone() const = 0;
    // Back to the unlaunched state, effects silenced.
    virtual void stop() = 0;
    virtual float getPreparationDuration() const = 0;
    virtual float getThrowDuration() const = 0;
    virtual float getEffectDuration() const { return 0.0f; }
    virtual void collectTargets(int flags) = 0;
    virtual void onPreparation() = 0;
    virtual void onThrow() = 0;
    virtual void onEffect() {}
    virtual void onEnd() {}
    virtual void onLaunch(int a, int b, int reason, float delay) {
        (void)a;
        (void)b;
        (void)reason;
        (void)delay;
    }

    void queueStates();
    void launch(int x, int y, float delay);
    void prepareTargets();
    void reset();
    void destroyTargetTokens();
    void hitElementsAtCell(int x, int y);
    // Elements whose shape covers the cell and that are not being destroyed.
    void findElementsAtCell(int x, int y, std::vector<IGameElement*>& out) const;
    bool hasElementsAtCell(int x, int y) const;

    // Helpers of the bonuses.
    GameField* field() const;
    // The world point through the board camera: a screen position.
    KX::Vector2<float> toScreen(const KX::Vector2<float>& world) const;
    KX::Vector2<float> cellCentre(int x, int y) const;
    // The current profile's upgrades, or null without a profile.
    static const ProfileGameplayParams* currentParams();
    // An upgrade level clamped to 0..4; 0 without a profile.
    static int clampLevel(int level);
    static void playSound(const char* name);
    // The cell at (x, y) joins the targets: its token unless that is already
    // going, or the cell itself when it is empty but elements cover it.
    void addCellTarget(const GameFieldCell& cell, int x, int y);
    // Pushes the tokens away from the world point, when there is a board.
    void shakeFrom(const KX::Vector2<float>& world, float amplitude) const;
    // Stops each effect emitting and restarts it.
    static void silence(BonusEffect* effects, int count);

    Match3GameExtension* mGame = nullptr;
    int32_t mCellX = 0;
    int32_t mCellY = 0;
    int32_t mDestroyReason = 3;
    KX::Vector2<float> mCentre;
    std::vector<TokenHandle> mTargetTokens;
    uint8_t mFinished = 0;
    std::vector<TokenCell> mTargetCells;
};

} // namespace M3
