/*
 * Reads how many whole seconds the booster gives back. When applied in a level that has stats, it
 * returns that time to the clock and plays its sound.
 */
#include "game/powerups/time_booster.h"

#include "game/level/match3_game_extension.h"
#include "sound_system/sound_manager.h"

namespace M3 {

void TimeBooster::loadConfig(const pugi::xml_node& element) {
    IBooster::loadConfig(element);
    mTimeIncrement = readInt(element, "TimeInc");
}

void TimeBooster::apply() {
    if (!mGame || !mGame->mLevelStats) {
        return;
    }
    mGame->giveBackPlayTime(static_cast<float>(mTimeIncrement));
    if (KX::SoundManager* sounds = KX::SoundManager::instance()) {
        sounds->playSound("booster_time_sound");
    }
}

} // namespace M3
