// The colour bomb: a glowing thing with a coloured trail hops from the
// bomb's cell to tokens of its own token's colour, one after another, and
// destroys each with an explosion. The upgrade level decides how many of
// them, and whether a dynamite follows or each hop also takes the
// neighbours.
#pragma once

#include "game/powerups/bonus.h"
#include "game/powerups/bonus_effect.h"
#include "game/shell/repeating_timer.h"

#include <vector>

namespace KX {
class Ribbon;
class Sprite;
} // namespace KX

namespace M3 {

class BonusColorBomb : public IBonus {
public:
    static constexpr int kColours = 8;
    static constexpr float kSegmentFactor = 0.35f;
    static constexpr float kExplosionLife = 2.0f;
    static constexpr float kMinSegment = 1.1920929e-7f;
    static constexpr float kHopShake = 32.0f;
    static constexpr int kTrailPoints = 64;
    static constexpr float kTrailDuration = 0.00005f;

    struct ExplosionEffect {
        BonusEffect effect;
        float life = kExplosionLife;
        float elapsed = 0.0f;
    };

    struct PathEntry {
        int32_t x = 0;
        int32_t y = 0;
        TokenHandle token = 0;
        // Handle 0 names a live slot, so its absence needs a flag.
        uint8_t hasToken = 0;
    };

    explicit BonusColorBomb(Match3GameExtension* game);
    BonusColorBomb(const BonusColorBomb& other);
    ~BonusColorBomb() override;

    // The share of the group's tokens a level targets.
    static float keptFraction(int level);
    static int currentLevel();

    void init() override;
    void update(float dt) override;
    void render() override;
    const char* getName() const override { return "BonusColorBomb"; }
    IBonus* clone() const override { return new BonusColorBomb(*this); }
    void stop() override { reset(); }
    float getPreparationDuration() const override;
    float getThrowDuration() const override { return 0.5f; }
    void collectTargets(int flags) override;
    void onPreparation() override;
    void onThrow() override;
    void onEffect() override;

    void collectTokensOfGroup(int group);
    void stepTo(int index);
    // The screen position of an entry's token (or cell); false outside the path.
    bool getPathPosition(int index, KX::Vector2<float>& out) const;
    float getSegmentDuration(int index) const;
    void spawnExplosion(const KX::Vector2<float>& position);
    void updateExplosions(float dt);
    void drawExplosions();
    void releaseExplosions();
    void updateFlight(float dt);
    void drawFlight();

    const std::vector<PathEntry>& getPath() const { return mPath; }
    const std::vector<ExplosionEffect*>& getActiveExplosions() const { return mActiveExplosions; }
    int getPathIndex() const { return mPathIndex; }
    int getGroup() const { return mGroup; }

    RepeatingTimer mHopTimer;

private:
    void initEffects();
    BonusEffect& flyingThing();
    void destroyIfAlive(int x, int y);
    static void onHop(RepeatingTimer* timer, void* bomb);

    int mPathIndex = -1;
    int mPathLength = 0;
    ExplosionEffect* mExplosionPrototype = nullptr;
    std::vector<ExplosionEffect*> mReleasedExplosions;
    int mAcquiredExplosions = 0;
    std::vector<ExplosionEffect*> mActiveExplosions;
    std::vector<PathEntry> mPath;
    BonusEffect mFlyingThings[kColours];
    KX::Ribbon* mTrail = nullptr;
    KX::Sprite* mTrailSprite = nullptr;
    KX::Vector2<float> mFlightPosition;
    KX::Vector2<float> mFlightStart;
    KX::Vector2<float> mFlightEnd;
    float mFlightTime = 0.0f;
    float mSegmentTime = 0.0f;
    int mGroup = 0;
};

} // namespace M3
