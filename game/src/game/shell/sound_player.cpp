/*
 * Maps sound ids to resource names and plays them through the sound manager, and turns level
 * messages into sounds. The constructor sets the manager's budget. onGameMessage picks a sound for
 * each message type: a random terminator, a combo step, or a level end that also ducks the music.
 * playSound resolves the id through the table and the manager.
 */
#include "game/shell/sound_player.h"

#include "game/shell/game_message.h"
#include "game/shell/game_message_dispatcher.h"

#include "sound_system/sound_manager.h"

#include "kx_crt_rand.h"

namespace M3 {

namespace {

// Indexed by SoundId: entry 14 is the hint sound, 24 to 26 the terminators, and 33 to 38 combo2 to
// combo7. The button click sits at both 32 and 42.
const char* const kSoundNames[SoundPlayer::kSoundCount] = {
    "totem_white1_sound",
    "totem_white2_sound",
    "totem_yellow_sound",
    "totem_red1_sound",
    "totem_red2_sound",
    "totem_blue1_sound",
    "totem_blue2_sound",
    "totem_green1_sound",
    "totem_green2_sound",
    "totem_orange_sound",
    "totem_purp1_sound",
    "totem_purp2_sound",
    "gem_out_sound",
    "gem_bar_sound",
    "hint_sound",
    "bonus_bynamite_sound",
    "bonus_lightning_sound",
    "bonus_coins_sound",
    "bonus_time_sound",
    "bonus_color_bomb_sound",
    "booster_bomb_sound",
    "booster_time_sound",
    "booster_crystals_collector_sound",
    "time_warning_sound",
    "terminator0_sound",
    "terminator1_sound",
    "terminator2_sound",
    "new_level_sound",
    "end_level_sound",
    "life_lost_sound",
    "score_frenzy_sound",
    "double_score_frenzy_sound",
    "button_clicked_sound",
    "combo2_sound",
    "combo3_sound",
    "combo4_sound",
    "combo5_sound",
    "combo6_sound",
    "combo7_sound",
    "multiplier_sound",
    "slot_machine_spin_sound",
    "slot_machine_stop_sound",
    "button_clicked_sound",
};

// How many sound instances the sound manager keeps at once while the game
// runs.
constexpr int kSoundBudget = 16;

// The music dips under the sound that ends a level and comes back after it.
void duckMusic() {
    if (KX::SoundManager* sound = KX::SoundManager::instance()) {
        // Without a sound manager the music is left as it is.
        sound->startFade(0.1f, 3.0f, 1.0f);
    }
}

} // namespace

SoundPlayer::SoundPlayer() {
    // Set only here, so a sound manager that comes into being after the player does not get this
    // budget.
    if (KX::SoundManager* sound = KX::SoundManager::instance()) {
        sound->setRankingBudget(kSoundBudget);
    }
}

SoundPlayer::~SoundPlayer() {
    if (mDispatcher) {
        mDispatcher->unsubscribe(this);
    }
}

const char* SoundPlayer::soundName(int id) {
    // Rejects negative ids and ids from kSoundCount up, so id 43 gives null instead of reading
    // past the table.
    if (id < 0 || id >= kSoundCount) {
        return nullptr;
    }
    return kSoundNames[id];
}

int SoundPlayer::comboSoundId(intptr_t count) {
    // One step above the count, within combo2 to combo7: the first cascade
    // match (count 2) plays combo3, each further match climbs one sound, and
    // counts of 6 and more all play combo7.
    intptr_t level = count + 1;
    if (level < 2) {
        level = 2;
    }
    if (level > 7) {
        level = 7;
    }
    // Example: count 2 gives level 3, so 33 + 3 - 2 = 34, which is combo3. Counts of 1, 0 or below
    // clamp to combo2 (33), and count 9 clamps to combo7 (38).
    return Combo2Sound + int(level) - 2;
}

int SoundPlayer::playSound(int id) {
    const char* name = soundName(id);
    KX::SoundManager* sound = KX::SoundManager::instance();
    // An id outside the table, or no sound manager, returns 0 with nothing played.
    if (!name || !sound) {
        return 0;
    }
    return sound->playSound(name);
}

void SoundPlayer::onGameMessage(GameMessage& message) {
    switch (message.mType) {
    case MatchOfThree:
    case MatchOfFourOrMore:
        // Both match sizes play one of the three terminator sounds, ids 24 to 26, picked by
        // crtRand.
        playSound(TerminatorSound0 + KX::crtRand() % 3);
        break;
    case LevelStarted:
        playSound(NewLevelSound);
        break;
    case GoalsReached:
        playSound(EndLevelSound);
        duckMusic();
        break;
    case GoalsFailed:
        playSound(LifeLostSound);
        duckMusic();
        break;
    case SuperModeStarted:
        playSound(ScoreFrenzySound);
        break;
    case DoubleSuperModeStarted:
        playSound(DoubleScoreFrenzySound);
        break;
    case TokenClicked:
        playSound(ButtonClickedSound);
        break;
    case ComboCounted:
        playSound(comboSoundId(message.mParam0));
        break;
    case MultiplierReached:
        playSound(MultiplierSound);
        break;
    default:
        break;
    }
}

} // namespace M3
