/*
 * The red totem of the fireball family. prepare picks random bonus candidates and marks each as a
 * small or big blast by level. throwFireballs aims one fireball at each pick, and destroyTokens
 * clears a 2x2 block or a plus per target, then shakes the board and starts explosions. mTargets
 * carries the picks and their sizes from prepare to the destruction.
 */
#include "game/powerups/totem_red.h"

#include "game/core/game_field.h"
#include "game/powerups/bonus_manager.h"
#include "game/powerups/totems_manager.h"
#include "kx_crt_rand.h"

namespace M3 {

namespace {

struct Offset {
    int dx;
    int dy;
};

// Offsets from the target cell: the block spreads right and down, and the plus is the cell and its
// four neighbours.
const Offset kSmallBlock[] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
const Offset kBigPlus[] = {{0, -1}, {-1, 0}, {0, 0}, {1, 0}, {0, 1}};

} // namespace

TotemRed::TotemRed(Match3GameExtension* game)
    : FireballTotem(game, TotemsManager::Red, "totem_red_config_xml", "TotemRedParameters") {
    addBasicPrototype(SmallExplosionKey, "red_totem_fireball_explosion_type_a_fx");
    addBasicPrototype(BigExplosionKey, "red_totem_fireball_explosion_type_b_fx");
    addFlyingPrototype(FireballKey, "red_totem_fireball_fx");
}

// Level 1 gives 2 small, level 2 gives 4 small, level 3 gives 2 small and 2 big, and level 4 gives
// 4 big; outside 1..4 there are none.
void TotemRed::fireballsForLevel(int level, int& small, int& big) {
    static const int kSmall[] = {0, 2, 4, 2, 0};
    static const int kBig[] = {0, 0, 0, 2, 4};
    const bool known = level >= 1 && level <= 4;
    small = known ? kSmall[level] : 0;
    big = known ? kBig[level] : 0;
}

void TotemRed::prepare() {
    mCandidates.clear();
    BonusManager::collectBonusCandidates(field(), mCandidates, -1);
    mTargets.clear();
    int small = 0;
    int big = 0;
    fireballsForLevel(level(), small, big);
    for (int i = 0; i < small + big && !mCandidates.empty(); ++i) {
        const size_t pick = static_cast<size_t>(KX::crtRand()) % mCandidates.size();
        const GameFieldToken* token = mCandidates[pick];
        mCandidates[pick] = mCandidates.back();
        mCandidates.pop_back();
        Target target;
        target.x = token->mCell.x;
        target.y = token->mCell.y;
        // The first small picks are small and the rest big, so when candidates run out, the big
        // ones are lost first.
        target.big = i < small ? 0 : 1;
        mTargets.push_back(target);
    }
}

KX::Vector2<float> TotemRed::aimPoint(const Target& target) const {
    const GameField* board = field();
    if (!board) {
        return KX::Vector2<float>();
    }
    if (!target.big) {
        // cellToWorld gives a cell's corner here (the big case adds half a cell to reach the
        // centre), so the corner at x+1, y+1 is the middle of the 2x2 block.
        return board->cellToWorld(target.x + 1, target.y + 1);
    }
    const KX::Vector2<float> corner = board->cellToWorld(target.x, target.y);
    return KX::Vector2<float>(corner.x + board->mCellSize.x * 0.5f, corner.y + board->mCellSize.y * 0.5f);
}

void TotemRed::throwFireballs() {
    std::vector<TokenCell> cells;
    std::vector<KX::Vector2<float>> aims;
    for (const Target& target : mTargets) {
        cells.push_back(TokenCell{target.x, target.y});
        aims.push_back(toScreen(aimPoint(target)));
    }
    throwFireballsAt(FireballKey, cells, aims, "totem_red1_sound");
}

void TotemRed::destroyTokens() {
    const GameField* board = field();
    for (const Target& target : mTargets) {
        if (target.big) {
            for (const Offset& offset : kBigPlus) {
                destroyCellToken(target.x + offset.dx, target.y + offset.dy, DestroyByBonus);
            }
        } else {
            for (const Offset& offset : kSmallBlock) {
                destroyCellToken(target.x + offset.dx, target.y + offset.dy, DestroyByBonus);
            }
        }
        if (board) {
            shakeFrom(board->cellToWorld(target.x, target.y));
        }
    }
    // Explosions start only after all cells are destroyed, at the same aim point as the throw.
    for (const Target& target : mTargets) {
        startBasic(target.big ? BigExplosionKey : SmallExplosionKey, toScreen(aimPoint(target)));
    }
    playSound("totem_red2_sound");
}

} // namespace M3
