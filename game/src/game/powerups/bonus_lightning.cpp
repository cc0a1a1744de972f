/*
 * Fires lightning along the bonus's row and column, as chosen by the upgrade level. onLines
 * decides which cells collectLineTargets targets. onThrow draws matching bolts from the bonus
 * centre to the board edges, with sparkles at each end, using the same per-level choice of sides.
 * onEffect then mutes every effect, clears the bolts and shakes the board. Each instance owns one
 * LightningEffect and deletes it in its destructor.
 */
#include "game/powerups/bonus_lightning.h"

#include "game/core/camera.h"
#include "game/core/game_field.h"
#include "game/level/match3_game_extension.h"
#include "game/powerups/lightning_effect.h"
#include "game/shell/profile_gameplay_params.h"
#include "matrix3.h"

namespace M3 {

namespace {

const char* const kEffectNames[BonusLightning::FxCount] = {
    "lightning_bonus_explosion_center_fx", "lightning_bonus_sparkles_left_fx", "lightning_bonus_sparkles_right_fx",
    "lightning_bonus_sparkles_top_fx", "lightning_bonus_sparkles_bottom_fx"};

LightningEffectDef boltLook() {
    LightningEffectDef def;
    // Every layer gets the same script, width, jitter and white colour; only the sprite name
    // differs, and layer i uses the name ending in i.
    for (int i = 0; i < LightningEffectDef::kLayers; ++i) {
        def.mSpriteScript[i] = "bonus_lightning_sprites";
        def.mSpriteName[i] = "bonus_lightning_layer" + std::to_string(i);
        def.mWidth[i] = 192.0f;
        def.mJitterScale[i] = 0.0625f;
        def.mColor[i] = KX::Color(1.0f, 1.0f, 1.0f, 1.0f);
    }
    return def;
}

} // namespace

BonusLightning::BonusLightning(Match3GameExtension* game) : IBonus(game) {
    mBolts = new LightningEffect(boltLook());
    mBolts->createLayers();
}

BonusLightning::BonusLightning(const BonusLightning& other) : IBonus(other) {
    // The copy builds its own LightningEffect from the source's, so each clone deletes only its
    // own.
    mBolts = new LightningEffect(*other.mBolts);
    for (int i = 0; i < FxCount; ++i) {
        mEffects[i].copyFrom(other.mEffects[i]);
    }
}

BonusLightning::~BonusLightning() { delete mBolts; }

int BonusLightning::currentLevel() {
    const ProfileGameplayParams* params = currentParams();
    return clampLevel(params ? params->mEntitiesUpgrades.mBonusLightning : 0);
}

bool BonusLightning::onLines(int level, int bx, int by, int x, int y) {
    // Level 1 is the bonus's column at or above it (y <= by), level 2 its row, level 3 both, and
    // level 4 the whole row and column. For a bonus at (3, 5) on level 3, cells (3, 2) and (0, 5)
    // are on the lines and (3, 7) is not. Any other level hits nothing.
    switch (level) {
    case 1:
        return x == bx && y <= by;
    case 2:
        return y == by;
    case 3:
        return (x == bx && y <= by) || y == by;
    case 4:
        return x == bx || y == by;
    default:
        return false;
    }
}

void BonusLightning::init() {
    IBonus::init();
    for (int i = 0; i < FxCount; ++i) {
        mEffects[i].take(kEffectNames[i]);
    }
}

void BonusLightning::update(float dt) {
    IBonus::update(dt);
    for (BonusEffect& effect : mEffects) {
        effect.update(dt);
    }
    mBolts->update(dt);
}

void BonusLightning::render() {
    mBolts->render(KX::Matrix3::identity());
    for (BonusEffect& effect : mEffects) {
        effect.draw();
    }
}

void BonusLightning::collectLineTargets(int) {
    const GameField* board = field();
    if (!board) {
        return;
    }
    const int level = currentLevel();
    for (const CellCluster* cluster : board->getVisibleClusters()) {
        for (const GameFieldCell& cell : cluster->mCells) {
            // Visible cluster cells beyond the board's width or height are left out, as are cells
            // off the lines.
            if (cell.x >= board->getWidth() || cell.y >= board->getHeight() ||
                !onLines(level, mCellX, mCellY, cell.x, cell.y)) {
                continue;
            }
            addCellTarget(cell, cell.x, cell.y);
        }
    }
}

void BonusLightning::onThrow() {
    const GameField* board = field();
    const KX::Vector2<float> c = toScreen(mCentre);
    BonusEffect& centre = mEffects[Centre];
    centre.setPosition(c);
    centre.setEmission(true);
    centre.restart();
    KX::Vector2<float> size;
    if (board) {
        size = KX::Vector2<float>(static_cast<float>(board->getWidth()) * board->mCellSize.x,
                                  static_cast<float>(board->getHeight()) * board->mCellSize.y);
    }
    // Board origin and far corner in screen space; each bolt ends on one of these edges, at the
    // centre's x or y.
    const KX::Vector2<float> topLeft = toScreen(KX::Vector2<float>());
    const KX::Vector2<float> bottomRight = toScreen(size);
    mBolts->clear();
    const int level = currentLevel();
    struct Side {
        int fx;
        KX::Vector2<float> end;
        bool shown;
    };
    // The shown flags follow onLines: Top for levels 1, 3 and 4, Bottom only for 4, and Left and
    // Right for 2 to 4. The bolts therefore run along the same lines as the targets.
    const Side sides[] = {
        {Top, KX::Vector2<float>(c.x, topLeft.y), level == 1 || level == 3 || level == 4},
        {Bottom, KX::Vector2<float>(c.x, bottomRight.y), level == 4},
        {Left, KX::Vector2<float>(topLeft.x, c.y), level >= 2 && level <= 4},
        {Right, KX::Vector2<float>(bottomRight.x, c.y), level >= 2 && level <= 4},
    };
    for (const Side& side : sides) {
        if (!side.shown) {
            continue;
        }
        mBolts->addBolt(c, side.end);
        BonusEffect& sparkles = mEffects[side.fx];
        sparkles.setEmission(true);
        sparkles.setPosition(side.end);
        sparkles.restart();
    }
    playSound("bonus_lightning_sound");
}

void BonusLightning::onEffect() {
    for (BonusEffect& effect : mEffects) {
        effect.setEmission(false);
    }
    mBolts->clear();
    shakeFrom(mCentre, kShakeStrength);
}

void BonusLightning::stop() {
    reset();
    silence(mEffects, FxCount);
}

} // namespace M3
