/*
 * The green totem, driven by the phase queue. onPhase runs one step per phase: it throws a flying
 * thing at each crystal, starts the gather bursts, destroys the crystals, then throws new crystals
 * and attaches them. mCells carries cells between phases, first the crystals' cells from
 * ThrowThing to GatheringCrystals, then the new targets from ThrowCrystals to AttachCrystals, so
 * the phases must run in that order. Parameters come from the totem's configuration through one
 * field list.
 */
#include "game/powerups/totem_green.h"

#include "game/core/game_field.h"
#include "game/core/game_field_cell.h"
#include "game/powerups/bonus_manager.h"
#include "game/level/match3_game_extension.h"
#include "game/level/token_crystals_controller.h"
#include "game/powerups/crystal_collector_booster.h"
#include "game/powerups/totems_manager.h"
#include "game/shell/save_game_input_serializer.h"
#include "game/shell/save_game_output_serializer.h"
#include "kx_crt_rand.h"

#include <utility>

namespace M3 {

// save and load share this list, so both keep the same field order; only the last field's result
// is returned.
template <class Io> int TotemGreen::Parameters::fields(Io& io) {
    io.field("mPreparationStateDuration", mPreparationStateDuration);
    io.field("mThrowThingStateDuration", mThrowThingStateDuration);
    io.field("mGatheringCrystalsStateDuration", mGatheringCrystalsStateDuration);
    io.field("mThrowCrystalsStateDuration", mThrowCrystalsStateDuration);
    io.field("mFlyingThingStartPosition", mFlyingThingStartPosition);
    return io.field("mFlyingThingWaveLength", mFlyingThingWaveLength);
}

int TotemGreen::Parameters::save(SaveGameOutputSerializer& out) { return fields(out); }

int TotemGreen::Parameters::load(SaveGameInputSerializer& in) { return fields(in); }

TotemGreen::TotemGreen(Match3GameExtension* game) : ITotem(game, TotemsManager::Green) {
    loadParameters("totem_green_config_xml", "TotemGreenParameters", mParameters);
    // One duration per phase, indexed as in the Phase enum. CollectCrystals gets 0, and the attach
    // phase takes its unconfigured default.
    const float durations[] = {mParameters.mPreparationStateDuration,
                               mParameters.mThrowThingStateDuration,
                               mParameters.mGatheringCrystalsStateDuration,
                               0.0f,
                               mParameters.mThrowCrystalsStateDuration,
                               mParameters.mAttachCrystalsStateDuration};
    queuePhases(durations, 6);
    addFlyingPrototype(CrystalRedKey, "green_totem_flying_crystal_red_fx");
    addFlyingPrototype(CrystalBlueKey, "green_totem_flying_crystal_blue_fx");
    addFlyingPrototype(CrystalGreenKey, "green_totem_flying_crystal_green_fx");
    addFlyingPrototype(CrystalPurpleKey, "green_totem_flying_crystal_purple_fx");
    addFlyingPrototype(CrystalYellowKey, "green_totem_flying_crystal_yellow_fx");
    addFlyingPrototype(CrystalOrangeKey, "green_totem_flying_crystal_orange_fx");
    addFlyingPrototype(CrystalWhiteKey, "green_totem_flying_crystal_white_fx");
    addFlyingPrototype(FlyingThingKey, "green_totem_flying_thing_fx");
    addBasicPrototype(GatherCrystalKey, "green_totem_gather_crystal_fx");
}

int TotemGreen::newCrystalsForLevel(int level) {
    switch (level) {
    case 2:
        return 5;
    case 3:
        return 6;
    case 4:
        return 8;
    default:
        return 0;
    }
}

int TotemGreen::crystalKeyForColour(int colour) {
    // Colour groups 1 blue .. 7 white.
    static const int kKeys[] = {0,           CrystalBlueKey,   CrystalGreenKey,  CrystalOrangeKey,
                                CrystalRedKey, CrystalYellowKey, CrystalPurpleKey, CrystalWhiteKey};
    // Group 4 gives CrystalOrangeKey; 0, 8 or any other value gives 0, so no crystal flies there.
    return colour >= 1 && colour <= 7 ? kKeys[colour] : 0;
}

void TotemGreen::onPhase(int phase) {
    switch (phase) {
    case ThrowThing:
        throwThings();
        break;
    case GatheringCrystals:
        gather();
        break;
    case CollectCrystals:
        collect();
        break;
    case ThrowCrystals:
        // Below level 2 no crystals are thrown, so both of the last phases pass straight to the
        // next state.
        if (level() < 2) {
            nextState();
            return;
        }
        throwCrystals();
        break;
    case AttachCrystals:
        if (level() < 2) {
            nextState();
            return;
        }
        attachCrystals();
        break;
    default:
        break;
    }
}

void TotemGreen::throwThings() {
    mCells.clear();
    mTokens.clear();
    // Finds the crystal tokens' cells. Each gets one flying thing, which lands as the phase ends
    // because its flight time is the phase's duration.
    collectCrystalTokens(field(), mCells);
    for (const TokenCell& cell : mCells) {
        startFlying(FlyingThingKey, mParameters.mFlyingThingStartPosition, cellCentreOnScreen(cell.x, cell.y), false,
                    mParameters.mFlyingThingWaveLength, mParameters.mThrowThingStateDuration);
    }
    playSound("totem_green1_sound");
}

void TotemGreen::gather() {
    for (const TokenCell& cell : mCells) {
        startBasic(GatherCrystalKey, cellCentreOnScreen(cell.x, cell.y));
    }
}

void TotemGreen::collect() {
    if (GameField* board = field()) {
        destroyCrystalTokens(board);
    }
    playSound("totem_green2_sound");
}

void TotemGreen::throwCrystals() {
    mCells.clear();
    mTokens.clear();
    BonusManager::collectBonusCandidates(field(), mTokens, -1);
    const size_t count = mTokens.size();
    for (size_t i = 0; i < count; ++i) {
        // Swaps each slot with a random one, then keeps the first wanted tokens. At level 3 with
        // 20 candidates, 6 random ones remain; with only 4 candidates, all 4 remain.
        std::swap(mTokens[i], mTokens[static_cast<size_t>(KX::crtRand()) % count]);
    }
    const size_t wanted = static_cast<size_t>(newCrystalsForLevel(level()));
    if (mTokens.size() > wanted) {
        mTokens.resize(wanted);
    }
    for (const GameFieldToken* token : mTokens) {
        // The cell is kept even when the colour has no key, so the token still gets a crystal with
        // no flight shown.
        mCells.push_back(token->mCell);
        const int colour = GameFieldToken::getGroup(token->mComponents, token->mComponentCount);
        if (const int key = crystalKeyForColour(colour)) {
            startFlying(key, mParameters.mFlyingThingStartPosition, cellCentreOnScreen(token->mCell.x, token->mCell.y),
                        false, mParameters.mFlyingThingWaveLength, mParameters.mThrowCrystalsStateDuration);
        }
    }
}

void TotemGreen::attachCrystals() {
    const GameField* board = field();
    TokenCrystalsController* crystals = mGame ? mGame->mCrystalsController : nullptr;
    if (!board || !crystals) {
        return;
    }
    for (const TokenCell& target : mCells) {
        // Looks up whatever token is now in the cell, not the token that was aimed at, since
        // tokens may move or vanish during the flight. Destroying, shuffling and non-simple tokens
        // are skipped.
        const GameFieldCell* cell = board->getCell(target.x, target.y);
        GameFieldToken* token = cell ? cell->mToken : nullptr;
        if (!token || token->mState == TokenDestroying || token->mState == TokenShuffling ||
            !TokenCrystalsController::isSimpleToken(token)) {
            continue;
        }
        crystals->attachCrystal(token);
    }
}

} // namespace M3
