/*
 * The blue totem of the fireball family. prepare picks random cells anywhere on the board,
 * throwFireballs sends one fireball to each picked cell, and destroyTokens clears a mask of cells
 * around each landing point, shakes the board and starts impact bursts. The upgrade level chooses
 * three things through the static tables: how many fireballs, which 5x5 mask and which impact
 * effect. mTargets carries the picked cells from prepare through the throw to the destruction, so
 * prepare must run first, and onEnd empties it.
 */
#include "game/powerups/totem_blue.h"

#include "game/core/game_field.h"
#include "game/powerups/totems_manager.h"
#include "kx_crt_rand.h"

namespace M3 {

namespace {

// Each string is one row and each character one column; a '1' marks a cell to destroy. The plus
// clears 5 cells, the cross 9 and the diamond 13.
const char* const kPlus[TotemBlue::kPatternSize] = {"00000", "00100", "01110", "00100", "00000"};
const char* const kCross[TotemBlue::kPatternSize] = {"00100", "00100", "11111", "00100", "00100"};
const char* const kDiamond[TotemBlue::kPatternSize] = {"00100", "01110", "11111", "01110", "00100"};

} // namespace

TotemBlue::TotemBlue(Match3GameExtension* game)
    : FireballTotem(game, TotemsManager::Blue, "totem_blue_config_xml", "TotemBlueParameters") {
    addBasicPrototype(ImpactAKey, "blue_totem_fireball_lightning_type_a_fx");
    addBasicPrototype(ImpactBKey, "blue_totem_fireball_lightning_type_b_fx");
    addBasicPrototype(ImpactCKey, "blue_totem_fireball_lightning_type_c_fx");
    addFlyingPrototype(FireballKey, "blue_totem_fireball_fx");
}

// Levels 2 and 3 share the cross; level 3 differs only by throwing a second fireball.
const char* const* TotemBlue::patternForLevel(int level) {
    switch (level) {
    case 1:
        return kPlus;
    case 2:
    case 3:
        return kCross;
    case 4:
        return kDiamond;
    default:
        return nullptr;
    }
}

int TotemBlue::fireballsForLevel(int level) {
    switch (level) {
    case 1:
    case 2:
        return 1;
    case 3:
    case 4:
        return 2;
    default:
        return 0;
    }
}

int TotemBlue::impactKeyForLevel(int level) {
    switch (level) {
    case 1:
        return ImpactAKey;
    case 2:
    case 3:
        return ImpactBKey;
    case 4:
        return ImpactCKey;
    default:
        return 0;
    }
}

void TotemBlue::prepare() {
    mTargets.clear();
    const GameField* board = field();
    if (!board || board->getWidth() <= 0 || board->getHeight() <= 0) {
        return;
    }
    const int fireballs = fireballsForLevel(level());
    for (int i = 0; i < fireballs; ++i) {
        TokenCell cell;
        // Each pick is independent of the others, so at levels 3 and 4 both fireballs may land on
        // the same cell.
        cell.y = KX::crtRand() % board->getHeight();
        cell.x = KX::crtRand() % board->getWidth();
        mTargets.push_back(cell);
    }
}

void TotemBlue::throwFireballs() {
    std::vector<KX::Vector2<float>> aims;
    for (const TokenCell& target : mTargets) {
        aims.push_back(cellCentreOnScreen(target.x, target.y));
    }
    throwFireballsAt(FireballKey, mTargets, aims, "totem_blue1_sound");
}

void TotemBlue::destroyTokens() {
    const GameField* board = field();
    const char* const* pattern = patternForLevel(level());
    // half is 2, so mask row r, column c hits (x + c - 2, y + r - 2). For a target at (3,4), the
    // cross's leftmost '1' (row 2, column 0) hits (1,4). Cells past the board's edge are passed to
    // destroyCellToken as computed.
    const int half = kPatternSize / 2;
    for (const TokenCell& target : mTargets) {
        if (pattern) {
            for (int row = 0; row < kPatternSize; ++row) {
                for (int column = 0; column < kPatternSize; ++column) {
                    if (pattern[row][column] == '1') {
                        destroyCellToken(target.x + column - half, target.y + row - half, DestroyByBonus);
                    }
                }
            }
        }
        if (board) {
            shakeFrom(board->cellToWorld(target.x, target.y));
        }
    }
    // Impact bursts start only after every target's cells are destroyed; key 0 (a level outside
    // 1..4) shows no burst.
    if (const int key = impactKeyForLevel(level())) {
        for (const TokenCell& target : mTargets) {
            startBasic(key, cellCentreOnScreen(target.x, target.y));
        }
    }
    playSound("totem_blue2_sound");
}

} // namespace M3
