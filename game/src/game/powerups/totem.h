// A colour totem: fired by the totems manager, it runs its queue of timed
// phases (preparation, throw, effect, end), flying effects across the
// screen and acting on the board or the level as each phase begins. The
// queue stays, so the totem can fire again once it is idle.
#pragma once

#include "game/core/game_field_token.h"
#include "game/core/recycle_cache.h"
#include "game/shell/save_game_serializer.h"
#include "game/shell/state_helper.h"
#include "vector2.h"

#include <cstdint>
#include <vector>

namespace M3 {

class GameField;
class ITotemFX;
class Match3GameExtension;
class TotemFlyingThingFX;

class ITotem : public StateHelper {
public:
    ITotem(Match3GameExtension* game, int index);
    ~ITotem() override = default;
    ITotem(const ITotem&) = delete;
    ITotem& operator=(const ITotem&) = delete;

    // Starts the first phase; a running totem is left alone.
    virtual void tryActivate();
    virtual bool isActive() const { return mCurrent != -1; }
    virtual void update(float dt) { StateHelper::update(dt); }
    virtual void render() {}

    // The end phase returns the totem to idle; every other phase runs the power.
    void onStateChanged(int32_t previous, int32_t next) final;

    int getIndex() const { return mIndex; }
    // The current profile's upgrade level of this totem, unclamped; 0 without a profile.
    int level() const;

    // Helpers of the powers.
    GameField* field() const;
    RecycleCache<ITotemFX>* effectPool() const;
    KX::Vector2<float> toScreen(const KX::Vector2<float>& world) const;
    KX::Vector2<float> cellCornerOnScreen(int x, int y) const;
    KX::Vector2<float> cellCentreOnScreen(int x, int y) const;
    ITotemFX* startBasic(int key, const KX::Vector2<float>& position) const;
    TotemFlyingThingFX* startFlying(int key, const KX::Vector2<float>& start, const KX::Vector2<float>& end,
                                    bool side, float waveLength, float flightDuration) const;
    // Starts the destruction of the cell's token by a power, unless it is
    // already going; false when nothing was destroyed.
    bool destroyCellToken(int x, int y, int reason) const;
    // Pushes every token away from the point, as after a blast.
    void shakeFrom(const KX::Vector2<float>& world) const;
    // A target in the upper half of the field bends the other way from the
    // one before it; the others bend to one fixed side.
    static void assignSideFlags(const std::vector<TokenCell>& targets, int fieldHeight, std::vector<uint8_t>& flags);
    static void playSound(const char* name);

protected:
    // Reads the parameters node of the configuration; a missing resource or
    // node keeps the defaults (with a log line).
    static void loadParameters(const char* resource, const char* node, ISaveGameRecord& parameters);
    // The timed phases, then the untimed end.
    void queuePhases(const float* durations, int count);
    // Registers an effect prototype with the level's pool.
    void addBasicPrototype(int key, const char* effectName) const;
    void addFlyingPrototype(int key, const char* effectName) const;

    virtual void onPhase(int phase) = 0;
    virtual void onEnd() {}

    Match3GameExtension* mGame;
    int mIndex;
};

} // namespace M3
