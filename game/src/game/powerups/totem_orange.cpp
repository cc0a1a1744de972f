/*
 * The orange totem has two configured phases after preparation. The first throws a flying thing
 * from the start position to the end position. The next gives back play time by upgrade level and
 * shows a burst at the end position. The flight lasts as long as the throw phase, so the thing
 * lands as AddTime begins. Parameters are read through one field list shared by save and load.
 */
#include "game/powerups/totem_orange.h"

#include "game/level/match3_game_extension.h"
#include "game/powerups/totems_manager.h"
#include "game/shell/save_game_input_serializer.h"
#include "game/shell/save_game_output_serializer.h"

namespace M3 {

template <class Io> int TotemOrange::Parameters::fields(Io& io) {
    io.field("mPreparationStateDuration", mPreparationStateDuration);
    io.field("mThrowThingStateDuration", mThrowThingStateDuration);
    io.field("mAddTimeStateDuration", mAddTimeStateDuration);
    io.field("mFlyingThingStartPosition", mFlyingThingStartPosition);
    io.field("mFlyingThingEndPosition", mFlyingThingEndPosition);
    return io.field("mFlyingThingWaveLength", mFlyingThingWaveLength);
}

int TotemOrange::Parameters::save(SaveGameOutputSerializer& out) { return fields(out); }

int TotemOrange::Parameters::load(SaveGameInputSerializer& in) { return fields(in); }

TotemOrange::TotemOrange(Match3GameExtension* game) : ITotem(game, TotemsManager::Orange) {
    loadParameters("totem_orange_config_xml", "TotemOrangeParameters", mParameters);
    const float durations[] = {mParameters.mPreparationStateDuration, mParameters.mThrowThingStateDuration,
                               mParameters.mAddTimeStateDuration};
    queuePhases(durations, 3);
    addFlyingPrototype(FlyingThingKey, "orange_totem_flying_thing_fx");
    addBasicPrototype(AppearanceKey, "orange_totem_appearence_fx");
    addBasicPrototype(ActionKey, "orange_totem_action_fx");
}

float TotemOrange::secondsForLevel(int level) {
    // Indexed by level: level 3 gives 7 seconds, and 0 or 5 give none.
    static const float kSeconds[] = {0.0f, 3.0f, 5.0f, 7.0f, 10.0f};
    return level >= 1 && level <= 4 ? kSeconds[level] : 0.0f;
}

void TotemOrange::onPhase(int phase) {
    switch (phase) {
    case ThrowThing:
        // The appearance burst plays at the start point as the flying thing leaves it, bent to the
        // side that true selects.
        startBasic(AppearanceKey, mParameters.mFlyingThingStartPosition);
        startFlying(FlyingThingKey, mParameters.mFlyingThingStartPosition, mParameters.mFlyingThingEndPosition, true,
                    mParameters.mFlyingThingWaveLength, mParameters.mThrowThingStateDuration);
        playSound("totem_orange_sound");
        break;
    case AddTime:
        // Without a game no time is given, but the action burst still shows.
        if (mGame) {
            mGame->giveBackPlayTime(secondsForLevel(level()));
        }
        startBasic(ActionKey, mParameters.mFlyingThingEndPosition);
        break;
    default:
        break;
    }
}

} // namespace M3
