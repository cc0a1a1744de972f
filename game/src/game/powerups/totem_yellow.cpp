/*
 * Runs the yellow totem's three timed phases, of which only the last two act. The coin phase flies
 * one effect from the configured start position to the end position. The score phase adds points
 * for the current upgrade level, starts super mode from level 2, and plays the action effect at
 * the end position where the coins landed. Parameters are loaded from configuration in the
 * constructor and saved and loaded in one fixed field order.
 */
#include "game/powerups/totem_yellow.h"

#include "game/core/level_stats.h"
#include "game/level/match3_game_extension.h"
#include "game/level/super_mode_controller.h"
#include "game/powerups/totems_manager.h"
#include "game/shell/save_game_input_serializer.h"
#include "game/shell/save_game_output_serializer.h"

namespace M3 {

// Shared by save and load; only the last field's result is returned.
template <class Io> int TotemYellow::Parameters::fields(Io& io) {
    io.field("mPreparationStateDuration", mPreparationStateDuration);
    io.field("mThrowCoinsStateDuration", mThrowCoinsStateDuration);
    io.field("mAddScoresStateDuration", mAddScoresStateDuration);
    io.field("mFlyingThingStartPosition", mFlyingThingStartPosition);
    io.field("mFlyingThingEndPosition", mFlyingThingEndPosition);
    return io.field("mFlyingThingWaveLength", mFlyingThingWaveLength);
}

int TotemYellow::Parameters::save(SaveGameOutputSerializer& out) { return fields(out); }

int TotemYellow::Parameters::load(SaveGameInputSerializer& in) { return fields(in); }

// Durations follow Phase values 0 to 2; Preparation has a duration but no action in onPhase.
TotemYellow::TotemYellow(Match3GameExtension* game) : ITotem(game, TotemsManager::Yellow) {
    loadParameters("totem_yellow_config_xml", "TotemYellowParameters", mParameters);
    const float durations[] = {mParameters.mPreparationStateDuration, mParameters.mThrowCoinsStateDuration,
                               mParameters.mAddScoresStateDuration};
    queuePhases(durations, 3);
    addFlyingPrototype(FlyingThingKey, "yellow_totem_flying_thing_fx");
    addBasicPrototype(ActionKey, "yellow_totem_action_fx");
}

// Index 0 is unused; level 3 gives 15000 points, while level 0 or anything above 4 gives none.
int TotemYellow::pointsForLevel(int level) {
    static const int kPoints[] = {0, 5000, 10000, 15000, 35000};
    return level >= 1 && level <= 4 ? kPoints[level] : 0;
}

void TotemYellow::onPhase(int phase) {
    switch (phase) {
    case ThrowCoins:
        // The flight lasts the whole coin phase and no side flip is asked for.
        startFlying(FlyingThingKey, mParameters.mFlyingThingStartPosition, mParameters.mFlyingThingEndPosition, false,
                    mParameters.mFlyingThingWaveLength, mParameters.mThrowCoinsStateDuration);
        playSound("totem_yellow_sound");
        break;
    case AddScores: {
        // The level is read once, so the score and the super-mode check use the same value.
        const int upgrade = level();
        if (mGame && mGame->mLevelStats) {
            mGame->mLevelStats->addScore(pointsForLevel(upgrade));
        }
        // Level 1 only adds score; score and super mode are each skipped on their own when their
        // part of the game is missing.
        if (upgrade >= 2 && mGame && mGame->mSuperModeController) {
            mGame->mSuperModeController->start();
        }
        startBasic(ActionKey, mParameters.mFlyingThingEndPosition);
        break;
    }
    default:
        break;
    }
}

} // namespace M3
