// Background music per application state and the sound effects of the
// game's messages, played through a loopback sound device.
#include "board_test_support.h"
#include "game/level/game_state.h"
#include "game/powerups/booster_system.h"
#include "game/screens/map_state.h"
#include "game/shell/game_message.h"
#include "game/shell/game_message_dispatcher.h"
#include "game/shell/music_player.h"
#include "game/shell/sound_player.h"

#include "ogg_vorbis_encoder.h"
#include "sound_system/sound_manager.h"
#include "sound_system/sound_oal.h"
#include "test_support.h"
#include "timer_manager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using M3::MusicPlayer;
using M3::SoundPlayer;

// The states come in document order (MainMenuState first and marked default, GameState with three
// tracks to choose among, Silent with none), and the tests below index mStates by that order.
const char* const kConfig = R"(<states>
    <state name="MainMenuState" default="1"><track filename="menu_sound"/></state>
    <state name="MapState"><track filename="map_sound"/></state>
    <state name="GameState">
        <track filename="game0_sound"/><track filename="game1_sound"/><track filename="game2_sound"/>
    </state>
    <state name="Silent"/>
</states>)";

// Members are built in declaration order, so the log capture, test clock and timer exist before
// the content and the loopback sound manager, and they outlive them on teardown.
class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        // One encoded Ogg Vorbis tone is registered under every music track name and every effect
        // name, so whatever name a player asks for is found and loaded.
        const std::string bytes = KXTest::encodeOggVorbis(KXTest::makeTone(4000, 1, 44100, 440.0f), 1, 44100);
        for (const char* name : {"menu_sound", "map_sound", "game0_sound", "game1_sound", "game2_sound"}) {
            content.add(name, bytes);
        }
        // Effect names come from SoundPlayer's own table, ids 0 to kSoundCount - 1, so this covers
        // every id the player can map to a sound.
        for (int id = 0; id < SoundPlayer::kSoundCount; ++id) {
            content.add(SoundPlayer::soundName(id), bytes);
        }
    }

    // The names among these that the sound manager holds.
    std::set<std::string> loaded(const std::vector<std::string>& names) {
        std::set<std::string> held;
        for (const std::string& name : names) {
            // findSound returns 0 for a name the manager does not hold, so any non-zero id counts
            // as loaded.
            if (sound.findSound(name) != 0) {
                held.insert(name);
            }
        }
        return held;
    }
    std::vector<std::string> effectNames() const {
        std::vector<std::string> names;
        for (int id = 0; id < SoundPlayer::kSoundCount; ++id) {
            names.push_back(SoundPlayer::soundName(id));
        }
        return names;
    }
    // Forgets every effect, so the next message's sound shows alone.
    void forgetEffects() {
        // After this, loaded(effectNames()) is empty until the next message loads its effect, so a
        // check right after one dispatch shows exactly which sound that message chose.
        sound.stopAllSounds();
        for (const std::string& name : effectNames()) {
            if (int id = sound.findSound(name)) {
                sound.unloadSound(id);
            }
        }
    }
    // Any track with a non-zero channel counts as playing. A second such track fails the test but
    // the scan goes on and returns the last one found. The result is nullptr when nothing plays.
    const MusicPlayer::Track* playing(MusicPlayer& music) {
        const MusicPlayer::Track* found = nullptr;
        for (const MusicPlayer::State& state : music.mStates) {
            for (const MusicPlayer::Track& track : state.mTracks) {
                if (track.mChannel != 0) {
                    EXPECT_EQ(found, nullptr) << "one track at a time";
                    found = &track;
                }
            }
        }
        return found;
    }

    KXTest::LogCapture log;
    KXTest::TestClockScope clock;
    KX::TimerManager timer;
    BoardTest::Content content;
    KX::SoundManager sound{KX::SoundManager::Output::Loopback};
};

TEST_F(AudioTest, MusicConfigurationIsReadInDocumentOrder) {
    MusicPlayer music;
    // A fresh player finds no states because this test never adds music_player_config_xml to the
    // content; the later tests add it and need no loadConfig call.
    EXPECT_TRUE(music.mStates.empty()) << "no configuration in this content";
    music.loadConfig(kConfig, std::strlen(kConfig));
    ASSERT_EQ(music.mStates.size(), 4u);
    EXPECT_EQ(music.mStates[0].mName, "MainMenuState");
    EXPECT_TRUE(music.mStates[0].mDefault);
    EXPECT_FALSE(music.mStates[1].mDefault);
    ASSERT_EQ(music.mStates[2].mTracks.size(), 3u);
    EXPECT_EQ(music.mStates[2].mTracks[1].mFileName, "game1_sound");
    EXPECT_EQ(music.mStates[2].mTracks[1].mSoundId, 0);
    EXPECT_TRUE(music.mStates[3].mTracks.empty());
    EXPECT_EQ(music.findState("MapState"), &music.mStates[1]);
    // State lookup is case sensitive: "mapstate" does not match MapState.
    EXPECT_EQ(music.findState("mapstate"), nullptr);

    // This document checks the lenient reading. Every element after the first state counts as a
    // state, whatever its tag, and every element after the first track counts as a track. default
    // is true for "yes" and "T" but false for "0", "n" and "". A missing name or filename reads as
    // empty.
    const char* flags = R"(<states><state name="a" default="yes"/><other default="T"><track/><x filename="f"/></other>
        <state default="0"/><state default="n"/><state default=""/></states>)";
    MusicPlayer more;
    more.loadConfig(flags, std::strlen(flags));
    ASSERT_EQ(more.mStates.size(), 5u) << "every element from the first state on";
    EXPECT_TRUE(more.mStates[0].mDefault);
    EXPECT_TRUE(more.mStates[1].mDefault);
    EXPECT_EQ(more.mStates[1].mName, "");
    ASSERT_EQ(more.mStates[1].mTracks.size(), 2u) << "every element from the first track on";
    EXPECT_EQ(more.mStates[1].mTracks[1].mFileName, "f");
    for (int i = 2; i < 5; ++i) {
        EXPECT_FALSE(more.mStates[size_t(i)].mDefault) << i;
    }

    MusicPlayer broken;
    // The document is cut off inside an attribute after 20 bytes, so no states are read and
    // playState then has nothing to select.
    broken.loadConfig("<states><state name=", 20);
    EXPECT_TRUE(broken.mStates.empty());
    broken.playState("MainMenuState");
    EXPECT_EQ(broken.getCurrentState(), nullptr);
}

TEST_F(AudioTest, MusicFollowsTheStateAndFallsBackToTheDefault) {
    // The player reads its configuration from this content entry when it is made, which is why
    // playState works below without a loadConfig call.
    content.add("music_player_config_xml", kConfig);
    auto owned = std::make_unique<MusicPlayer>();
    MusicPlayer& music = *owned;
    music.playState("MainMenuState");
    const MusicPlayer::Track* menu = playing(music);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->mFileName, "menu_sound");
    const int channel = menu->mChannel;
    EXPECT_TRUE(sound.isPlaying(channel));
    // Starting a track also starts a fade on the sound manager: 1 second of silence, then 1 second
    // of fade-in.
    EXPECT_TRUE(sound.getFade().active) << "every track fades in";
    EXPECT_FLOAT_EQ(sound.getFade().silence, 1.0f);
    EXPECT_FLOAT_EQ(sound.getFade().fadeIn, 1.0f);

    music.playState("MainMenuState");
    EXPECT_EQ(playing(music)->mChannel, channel) << "the same state keeps its track running";
    // An unknown state falls back to the default. Here the default is already current, so its
    // channel keeps running untouched.
    music.playState("NoSuchState");
    EXPECT_EQ(playing(music)->mChannel, channel) << "the default already plays";

    music.playState("MapState");
    EXPECT_EQ(playing(music)->mFileName, "map_sound");
    EXPECT_FALSE(sound.isPlaying(channel));
    // A state change stops the old channel and unloads its sound, so findSound reports 0 for the
    // menu track.
    EXPECT_EQ(sound.findSound("menu_sound"), 0) << "the old track is released";
    music.playState("NoSuchState");
    EXPECT_EQ(playing(music)->mFileName, "menu_sound");

    // A state without tracks is silent rather than a division by zero.
    music.playState("Silent");
    EXPECT_EQ(music.getCurrentState(), music.findState("Silent"));
    EXPECT_EQ(playing(music), nullptr);
    music.playState("MapState");
    const int map = playing(music)->mChannel;

    // Going away leaves the music to the sound manager, which stops it last.
    owned.reset();
    EXPECT_TRUE(sound.isPlaying(map));
    sound.stopSound(map);
}

TEST_F(AudioTest, TheMapAndGameStatesSwitchTheMusicWhenTheyLoad) {
    content.add("music_player_config_xml", kConfig);
    MusicPlayer music;
    // The level controller binds itself to the booster system.
    M3::BoosterSystem boosters;
    M3::MapState map;
    M3::GameState game;
    // Loading each screen state switches the music to the state of the same name.
    map.load();
    EXPECT_EQ(music.getCurrentState(), music.findState("MapState"));
    game.load();
    EXPECT_EQ(music.getCurrentState(), music.findState("GameState"));
    ASSERT_NE(playing(music), nullptr);
    map.unload();
    game.unload();
}

TEST_F(AudioTest, AStateWithSeveralTracksStartsOneAtRandom) {
    content.add("music_player_config_xml", kConfig);
    MusicPlayer music;
    std::set<std::string> chosen;
    for (int i = 0; i < 30; ++i) {
        // The clock advances by a different amount before each round, 0.0137 s times the round
        // number. The test expects the GameState pick to vary over 30 rounds, so at least two of
        // its three tracks must turn up.
        clock.advance(0.0137 * (i + 1));
        music.playState("GameState");
        const MusicPlayer::Track* track = playing(music);
        ASSERT_NE(track, nullptr);
        chosen.insert(track->mFileName);
        music.playState("MapState");
    }
    EXPECT_GE(chosen.size(), 2u);
    // Going back to MapState each round releases the game track, so no game track stays loaded at
    // the end.
    EXPECT_TRUE(loaded({"game0_sound", "game1_sound", "game2_sound"}).empty()) << "only the map track is held";
}

TEST_F(AudioTest, SoundIdsPlayTheirSoundsAndNothingOutsideTheTable) {
    SoundPlayer player;
    // Ids -1, 43 and 1000 give channel 0 and load nothing. The pairs below use ids up to 42.
    EXPECT_EQ(player.playSound(-1), 0);
    EXPECT_EQ(player.playSound(43), 0);
    EXPECT_EQ(player.playSound(1000), 0);
    EXPECT_TRUE(loaded(effectNames()).empty());

    // Each id must load exactly its one named effect. Ids 32 and 42 both map to
    // button_clicked_sound.
    const std::vector<std::pair<int, const char*>> ids = {
        {0, "totem_white1_sound"},     {12, "gem_out_sound"},    {15, "bonus_bynamite_sound"},
        {24, "terminator0_sound"},     {28, "end_level_sound"},  {32, "button_clicked_sound"},
        {42, "button_clicked_sound"},  {38, "combo7_sound"},     {41, "slot_machine_stop_sound"},
    };
    for (const auto& [id, name] : ids) {
        forgetEffects();
        EXPECT_NE(player.playSound(id), 0) << id;
        EXPECT_EQ(loaded(effectNames()), std::set<std::string>{name}) << id;
    }
}

TEST_F(AudioTest, SixteenEffectsAreKeptAndTheNewestFiveHeard) {
    SoundPlayer player;
    std::vector<int> channels;
    for (int i = 0; i < 16; ++i) {
        channels.push_back(player.playSound(i % 2 ? M3::SoundPlayer::ButtonClickedSound : M3::SoundPlayer::HintSound));
        ASSERT_NE(channels.back(), 0) << "effect " << i;
    }
    // With 16 effects still playing, a further request gets channel 0.
    EXPECT_EQ(player.playSound(M3::SoundPlayer::HintSound), 0) << "a seventeenth waits for one to end";
    // Age 0 is the newest channel, channels[15]. The newest five play at 1.0, 0.8, 0.6, 0.4 and
    // 0.2, that is 1 - 0.2 * age. The eleven older ones keep playing at volume 0 or below.
    for (int age = 0; age < 16; ++age) {
        KX::SoundOAL* voice = sound.getVoice(channels[15 - age]);
        ASSERT_NE(voice, nullptr) << "age " << age;
        EXPECT_TRUE(sound.isPlaying(channels[15 - age])) << "age " << age;
        if (age < 5) {
            EXPECT_FLOAT_EQ(voice->getVolume(), 1.0f - 0.2f * float(age)) << "age " << age;
        } else {
            EXPECT_LE(voice->getVolume(), 0.0f) << "only five are heard; age " << age;
        }
    }
}

TEST_F(AudioTest, LevelMessagesPlayTheirSoundsOnlyWhileSubscribed) {
    M3::GameMessageDispatcher bus;
    SoundPlayer player;
    // Clears the effects, dispatches one message with the given type and param0, and returns the
    // effects that this dispatch loaded.
    auto hear = [&](int type, intptr_t param0 = 0) {
        forgetEffects();
        M3::GameMessage message;
        message.mType = type;
        message.mParam0 = param0;
        bus.dispatch(message);
        return loaded(effectNames());
    };
    // The player hears messages only once subscribed, so nothing is loaded yet.
    EXPECT_TRUE(hear(M3::LevelStarted).empty()) << "no level, no sound";

    bus.subscribe(&player);
    using Set = std::set<std::string>;
    EXPECT_EQ(hear(M3::LevelStarted), Set{"new_level_sound"});
    EXPECT_EQ(hear(M3::SuperModeStarted), Set{"score_frenzy_sound"});
    EXPECT_EQ(hear(M3::DoubleSuperModeStarted), Set{"double_score_frenzy_sound"});
    EXPECT_EQ(hear(M3::TokenClicked), Set{"button_clicked_sound"});
    EXPECT_EQ(hear(M3::MultiplierReached), Set{"multiplier_sound"});
    // Moves and added points play no sound.
    EXPECT_TRUE(hear(M3::MoveMade).empty());
    EXPECT_TRUE(hear(M3::PointsAdded).empty());

    std::set<std::string> matches;
    // Alternating matches of three and of four or more, each dispatch loads exactly one sound.
    // Across 30 dispatches all three terminator sounds must appear.
    for (int i = 0; i < 30; ++i) {
        const Set one = hear(i % 2 ? M3::MatchOfThree : M3::MatchOfFourOrMore);
        ASSERT_EQ(one.size(), 1u);
        matches.insert(*one.begin());
    }
    EXPECT_EQ(matches, (Set{"terminator0_sound", "terminator1_sound", "terminator2_sound"}));

    for (int kind : {int(M3::GoalsReached), int(M3::GoalsFailed)}) {
        // Starting a zero-length fade and updating once resets the fade state, so the values read
        // afterwards are the ones the goals message set: 0.1 s fade-out, 3 s silence, 1 s fade-in.
        sound.startFade(0.0f, 0.0f, 0.0f);
        sound.update();
        EXPECT_EQ(hear(kind), Set{kind == M3::GoalsReached ? "end_level_sound" : "life_lost_sound"});
        EXPECT_TRUE(sound.getFade().active);
        EXPECT_FLOAT_EQ(sound.getFade().fadeOut, 0.1f);
        EXPECT_FLOAT_EQ(sound.getFade().silence, 3.0f);
        EXPECT_FLOAT_EQ(sound.getFade().fadeIn, 1.0f);
    }

    // Combos climb from combo2 to combo7.
    const std::pair<intptr_t, const char*> combos[] = {
        {-3, "combo2_sound"}, {1, "combo2_sound"}, {2, "combo3_sound"}, {3, "combo4_sound"},
        {5, "combo6_sound"},  {6, "combo7_sound"}, {40, "combo7_sound"},
    };
    // param0 is the combo count. Counts map to combo(count + 1) within the range 1 to 6: 2 gives
    // combo3 and 5 gives combo6. Counts below that give combo2, as -3 and 1 do, and counts above
    // it stay at combo7, as 40 does.
    for (const auto& [count, name] : combos) {
        EXPECT_EQ(hear(M3::ComboCounted, count), Set{name}) << count;
    }

    // Once unsubscribed, the player no longer reacts to level messages.
    bus.unsubscribe(&player);
    EXPECT_TRUE(hear(M3::LevelStarted).empty());
}

} // namespace
