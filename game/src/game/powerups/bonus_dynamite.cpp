/*
 * Blows up the tokens under a level-sized blast mask centred on the bonus cell. init takes one
 * particle effect per entry of kEffectNames and the copy constructor clones them; update and
 * render drive only the effect chosen by the current upgrade level. onThrow silences all four
 * before turning that one on, so only the current level's effect emits.
 */
#include "game/powerups/bonus_dynamite.h"

#include "game/core/game_field.h"
#include "game/level/match3_game_extension.h"
#include "game/shell/profile_gameplay_params.h"

namespace M3 {

namespace {

const char* const kEffectNames[BonusDynamite::kEffects] = {
    "dynamite_bonus_explosion_type_a_fx", "dynamite_bonus_explosion_type_b_fx",
    "dynamite_bonus_explosion_type_c_fx", "dynamite_bonus_explosion_type_d_fx"};

// One row string per mask row, '1' marking a blasted cell; the table is indexed by the clamped
// level, and level 0 has size 0 and no rows.
const BonusDynamite::Pattern kPatterns[IBonus::kMaxLevel + 1] = {
    {0, {}},
    {3, {"010", "111", "010"}},
    {3, {"111", "111", "111"}},
    {5, {"00100", "01110", "11111", "01110", "00100"}},
    {5, {"01110", "11111", "11111", "11111", "01110"}},
};

} // namespace

BonusDynamite::BonusDynamite(const BonusDynamite& other) : IBonus(other) {
    for (int i = 0; i < kEffects; ++i) {
        mEffects[i].copyFrom(other.mEffects[i]);
    }
}

const BonusDynamite::Pattern& BonusDynamite::pattern(int level) { return kPatterns[clampLevel(level)]; }

int BonusDynamite::currentLevel() {
    const ProfileGameplayParams* params = currentParams();
    return clampLevel(params ? params->mEntitiesUpgrades.mBonusDynamite : 0);
}

BonusEffect& BonusDynamite::getLevelEffect() {
    const int level = currentLevel();
    // Levels 0 and 1 share effect 0; level 2 uses effect 1 and level 4 uses effect 3.
    return mEffects[level <= 1 ? 0 : level - 1];
}

void BonusDynamite::init() {
    IBonus::init();
    for (int i = 0; i < kEffects; ++i) {
        mEffects[i].take(kEffectNames[i]);
    }
}

void BonusDynamite::update(float dt) {
    IBonus::update(dt);
    BonusEffect& effect = getLevelEffect();
    effect.setPosition(toScreen(mCentre));
    effect.update(dt);
}

void BonusDynamite::render() { getLevelEffect().draw(); }

void BonusDynamite::collectTargets(int) {
    const Pattern& blast = pattern(currentLevel());
    const GameField* board = field();
    if (blast.size == 0 || !board) {
        return;
    }
    mTargetTokens.clear();
    // Half-width of the mask: size 3 gives 1, size 5 gives 2, so column c lands on mCellX + c - h;
    // a bonus at x 4 with size 5 covers x 2 to 6.
    const int h = (blast.size - 1) / 2;
    for (int r = 0; r < blast.size; ++r) {
        for (int c = 0; c < blast.size; ++c) {
            if (blast.rows[r][c] != '1') {
                continue;
            }
            const int x = mCellX + c - h;
            const int y = mCellY + r - h;
            const GameFieldCell* cell = board->getCell(x, y);
            // Mask cells that fall off the board come back null and are skipped.
            if (!cell) {
                continue;
            }
            addCellTarget(*cell, x, y);
        }
    }
}

void BonusDynamite::onThrow() {
    silence(mEffects, kEffects);
    BonusEffect& effect = getLevelEffect();
    effect.setEmission(true);
    effect.restart();
    shakeFrom(mCentre, kShakeStrength);
    playSound("bonus_bynamite_sound");
}

void BonusDynamite::stop() {
    reset();
    silence(mEffects, kEffects);
}

} // namespace M3
