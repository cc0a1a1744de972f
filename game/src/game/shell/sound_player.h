// The game's 43 sound effects by id, and the sounds of a running level's
// messages. The level subscribes it to the message bus while it exists.
#pragma once

#include "game/shell/game_message_listener.h"

#include "singleton.h"

namespace M3 {

class SoundPlayer : public IGameMessageListener, public KX::Singleton<SoundPlayer> {
public:
    static constexpr int kSoundCount = 43;

    enum SoundId {
        HintSound = 14,
        TerminatorSound0 = 24,
        NewLevelSound = 27,
        EndLevelSound = 28,
        LifeLostSound = 29,
        ScoreFrenzySound = 30,
        DoubleScoreFrenzySound = 31,
        ButtonClickedSound = 32,
        Combo2Sound = 33,
        Combo7Sound = 38,
        MultiplierSound = 39,
    };

    SoundPlayer();
    ~SoundPlayer() override;

    // The channel handle, or 0 for an id outside 0 to 42.
    int playSound(int id);
    void onGameMessage(GameMessage& message) override;

    // The sound resource of an id, or null outside the table.
    static const char* soundName(int id);
    // The combo sound for a combo count.
    static int comboSoundId(intptr_t count);
};

} // namespace M3
