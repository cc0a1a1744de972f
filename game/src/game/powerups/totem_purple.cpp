/*
 * The purple totem. Preparation picks up to level() random bonus candidates and stores their
 * cells, ThrowBonuses flies one thing to each, and AddBonuses gives a random bonus to the token
 * then in each cell, with a burst and a sound. Cells rather than token pointers pass between
 * phases, so whichever token stands in the cell at landing is the one that gets the bonus.
 * Parameters share one field list for save and load.
 */
#include "game/powerups/totem_purple.h"

#include "game/core/game_field.h"
#include "game/core/game_field_cell.h"
#include "game/level/match3_game_extension.h"
#include "game/powerups/bonus_manager.h"
#include "game/powerups/totems_manager.h"
#include "game/shell/save_game_input_serializer.h"
#include "game/shell/save_game_output_serializer.h"
#include "kx_crt_rand.h"

namespace M3 {

template <class Io> int TotemPurple::Parameters::fields(Io& io) {
    io.field("mPreparationStateDuration", mPreparationStateDuration);
    io.field("mThrowBonusesStateDuration", mThrowBonusesStateDuration);
    io.field("mAddBonusesStateDuration", mAddBonusesStateDuration);
    io.field("mFlyingThingStartPosition", mFlyingThingStartPosition);
    return io.field("mFlyingThingWaveLength", mFlyingThingWaveLength);
}

int TotemPurple::Parameters::save(SaveGameOutputSerializer& out) { return fields(out); }

int TotemPurple::Parameters::load(SaveGameInputSerializer& in) { return fields(in); }

TotemPurple::TotemPurple(Match3GameExtension* game) : ITotem(game, TotemsManager::Purple) {
    loadParameters("totem_purple_config_xml", "TotemPurpleParameters", mParameters);
    const float durations[] = {mParameters.mPreparationStateDuration, mParameters.mThrowBonusesStateDuration,
                               mParameters.mAddBonusesStateDuration};
    queuePhases(durations, 3);
    addBasicPrototype(ActionKey, "purple_totem_action_fx");
    addFlyingPrototype(FlyingThingKey, "purple_totem_flying_thing_fx");
}

void TotemPurple::onPhase(int phase) {
    switch (phase) {
    case Preparation:
        prepare();
        break;
    case ThrowBonuses:
        throwBonuses();
        break;
    case AddBonuses:
        addBonuses();
        break;
    default:
        break;
    }
}

void TotemPurple::prepare() {
    mTargets.clear();
    mCandidates.clear();
    BonusManager::collectBonusCandidates(field(), mCandidates, -1);
    // Level 3 means three bonuses; level 0 or below means none.
    const int bonuses = level();
    // Swap-and-pop never picks the same slot twice: from [A,B,C,D], picking index 1 takes B and
    // leaves [A,D,C]. Fewer candidates than the level simply gives fewer bonuses.
    for (int i = 0; i < bonuses && !mCandidates.empty(); ++i) {
        const size_t pick = static_cast<size_t>(KX::crtRand()) % mCandidates.size();
        mTargets.push_back(mCandidates[pick]->mCell);
        mCandidates[pick] = mCandidates.back();
        mCandidates.pop_back();
    }
}

void TotemPurple::throwBonuses() {
    const GameField* board = field();
    std::vector<uint8_t> sides;
    // One side flag per target, worked out from the board height (0 when there is no board), bends
    // each throw one way or the other.
    assignSideFlags(mTargets, board ? board->getHeight() : 0, sides);
    for (size_t i = 0; i < mTargets.size(); ++i) {
        startFlying(FlyingThingKey, mParameters.mFlyingThingStartPosition,
                    cellCentreOnScreen(mTargets[i].x, mTargets[i].y), sides[i] != 0,
                    mParameters.mFlyingThingWaveLength, mParameters.mThrowBonusesStateDuration);
    }
    playSound("totem_purp1_sound");
}

void TotemPurple::addBonuses() {
    const GameField* board = field();
    BonusManager* bonuses = mGame ? mGame->mBonusManager : nullptr;
    // Without a board or a bonus manager nothing is added, but the bursts and the sound below
    // still play.
    if (board && bonuses) {
        for (const TokenCell& target : mTargets) {
            const GameFieldCell* cell = board->getCell(target.x, target.y);
            if (cell && cell->mToken) {
                bonuses->addRandomBonus(cell->mToken);
            }
        }
    }
    for (const TokenCell& target : mTargets) {
        startBasic(ActionKey, cellCentreOnScreen(target.x, target.y));
    }
    playSound("totem_purp2_sound");
}

} // namespace M3
