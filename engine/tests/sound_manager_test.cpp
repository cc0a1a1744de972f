/*
 * Exercises the sound manager against a loopback or failing OpenAL output: loading by memory, by
 * name and by registered file, reference counts and id reuse, voice handles and their reclamation,
 * the ranking that caps how many effects are heard, group volumes and the music fade, streamed
 * chunk queues, concurrent loads, reports on damaged files, and an Application's suspend and
 * resume. The fixture owns a captured log, a test clock, a timer manager and the manager itself.
 * frame() advances the clock and then updates the timer and the manager in that order, as one game
 * frame would. peak() pulls the mix through the loopback device and updates between blocks, so the
 * heard result can be checked alongside the OpenAL gains.
 */
#include "application.h"
#include "file_system.h"
#include "zip_reader.h"
#include "ogg_vorbis_encoder.h"
#include "sound_system/sound_buffer_oal.h"
#include "sound_system/sound_device_oal.h"
#include "sound_system/sound_manager.h"
#include "sound_system/sound_oal.h"
#include "test_support.h"
#include "timer_manager.h"

#include <AL/al.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <thread>

namespace {

// Encodes a 440 Hz tone of the given frame count at 44100 Hz as Ogg Vorbis and copies the bytes
// into the char vector that loadSoundFromMemory is given; 3000 frames is about 68 ms and 20000
// frames about 0.45 s.
std::vector<char> managerTone(int frames, int channels = 1) {
    std::string bytes = KXTest::encodeOggVorbis(KXTest::makeTone(frames, channels, 44100, 440.0f), channels, 44100);
    return std::vector<char>(bytes.begin(), bytes.end());
}

// Reads the gain actually set on the voice's OpenAL source; -1 marks a handle with no voice or a
// voice without a source, so a test can tell "no source" from a gain of 0.
float sourceGain(KX::SoundManager& manager, int handle) {
    KX::SoundOAL* voice = manager.getVoice(handle);
    if (!voice || !voice->hasSource()) {
        return -1.0f;
    }
    float gain = -1.0f;
    alGetSourcef(voice->getSource(), AL_GAIN, &gain);
    return gain;
}

// Members are built in declaration order, so the log capture, the test clock and the timer already
// exist when the manager is constructed, and the manager is destroyed before them.
class SoundManagerTest : public ::testing::Test {
protected:
    KXTest::LogCapture log;
    KXTest::TestClockScope clock;
    KX::TimerManager timer;
    // With the loopback output the mix is produced only when renderSamples is called, which is
    // what peak() does.
    KX::SoundManager manager{KX::SoundManager::Output::Loopback};
    // One short mono tone serves every sound load() makes, so the sounds differ only in name and
    // description.
    std::vector<char> shortTone = managerTone(3000);

    // Returns the new sound id, or 0 when the manager refuses the load; by default it loads a
    // looping group 0 sound of priority 0 at full volume.
    int load(const std::string& name, int group = 0, unsigned priority = 0, bool loop = true, float volume = 1.0f) {
        KX::SoundDesc desc;
        desc.name = name;
        desc.group = group;
        desc.priority = priority;
        desc.loop = loop;
        desc.volume = volume;
        return manager.loadSoundFromMemory(desc, shortTone);
    }

    // The clock moves first so the timer and the manager both see this frame's elapsed time.
    void frame(double seconds) {
        clock.advance(seconds);
        timer.update();
        manager.update();
    }

    // Loudest sample of the next frames of the mix, updating as a game would.
    int peak(int frames) {
        int loudest = 0;
        // The buffer holds 1024 frames of two samples each; the frame count is rounded up to whole
        // blocks of 1024, so peak(4096) renders four blocks with four updates and peak(2048)
        // renders two.
        std::vector<short> out(2048);
        for (int done = 0; done < frames; done += 1024) {
            manager.getDevice()->renderSamples(out.data(), 1024);
            for (short sample : out) {
                // Widening to int before abs keeps -32768 from overflowing.
                loudest = std::max(loudest, std::abs(int(sample)));
            }
            manager.update();
        }
        return loudest;
    }
};

TEST_F(SoundManagerTest, LoadsOncePerNameAndCountsReferences) {
    ASSERT_TRUE(manager.isEnabled());
    int id = load("click_sound");
    ASSERT_NE(id, 0);
    // A repeated load of the same name returns 0 rather than the existing id; acquireSound is the
    // way to get that id and add a reference.
    EXPECT_EQ(load("click_sound"), 0) << "a loaded name is not loaded again";
    EXPECT_EQ(manager.acquireSound("click_sound"), id);
    EXPECT_EQ(manager.acquireSound("unknown_sound"), 0);
    // One reference comes from the load and one from the acquire.
    EXPECT_EQ(manager.getResource(id)->getRefCount(), 2);
    // Id 0, ids out of range and free ids name nothing: releasing or
    // unloading them touches no sound.
    for (int other : {0, -1, id + 1, 1023, 1024}) {
        manager.releaseSound(other);
        manager.unloadSound(other);
    }
    ASSERT_NE(manager.getResource(id), nullptr);
    EXPECT_EQ(manager.getResource(id)->getRefCount(), 2);
    // This third reference means three releases are needed: after the next two the count is 1 and
    // the sound is still there.
    EXPECT_EQ(manager.acquireSound("click_sound"), id);
    manager.releaseSound(id);
    manager.releaseSound(id);
    EXPECT_NE(manager.getResource(id), nullptr);
    manager.releaseSound(id);
    EXPECT_EQ(manager.getResource(id), nullptr);
    EXPECT_EQ(manager.acquireSound("click_sound"), 0) << "the name went with the sound";
    // The name is free again, so it loads as a new sound.
    EXPECT_NE(load("click_sound"), 0);
}

TEST_F(SoundManagerTest, IdsWrapToTheLowestFreeId) {
    // Ids are handed out in order from 1 up to 1023; the 1024th load is refused.
    for (int i = 1; i <= 1023; ++i) {
        ASSERT_EQ(load("s" + std::to_string(i)), i);
    }
    EXPECT_EQ(load("one_too_many"), 0);
    manager.unloadSound(700);
    manager.unloadSound(5);
    // After 700 and 5 are freed, the lowest free id is used first, then the next, and with both
    // taken the table is full again.
    EXPECT_EQ(load("a"), 5);
    EXPECT_EQ(load("b"), 700);
    EXPECT_EQ(load("c"), 0);
}

TEST_F(SoundManagerTest, HandlesWrapAndEndedVoicesAreReclaimed) {
    // Music is group 1 and never ranked, so all 63 voice handles can be filled without the effect
    // budget interfering.
    int music = load("music", 1);
    for (int handle = 1; handle <= 63; ++handle) {
        ASSERT_EQ(manager.playSoundId(music), handle);
    }
    EXPECT_EQ(manager.playSoundId(music), 0);
    EXPECT_TRUE(log.contains("ERROR: SoundManager::createSound Can't play sound"));

    // stopSound returns 0 for a live handle; the bad handles below return 1.
    EXPECT_EQ(manager.stopSound(10), 0);
    EXPECT_FALSE(manager.isPlaying(10));
    // Reclaimed once it is six updates old and no longer playing.
    for (int i = 0; i < 6; ++i) {
        frame(0.016);
    }
    // Six updates after the stop, the voice still holds handle 10.
    EXPECT_NE(manager.getVoice(10), nullptr);
    frame(0.016);
    // The seventh update reclaims the stopped voice, while voice 11, which still loops, keeps its
    // handle.
    EXPECT_EQ(manager.getVoice(10), nullptr);
    EXPECT_NE(manager.getVoice(11), nullptr) << "a looping voice plays until stopped";
    // Handle 10 is now the lowest free handle, so the next voice takes it.
    EXPECT_EQ(manager.playSoundId(music), 10);

    EXPECT_EQ(manager.stopSound(0), 1);
    EXPECT_EQ(manager.stopSound(64), 1);
    // setChannelVolume on a handle that names nothing is refused with 1, like stopSound.
    EXPECT_EQ(manager.setChannelVolume(-1, 1.0f), 1);
    // Id 1024 lies outside the id range and 777 is a free id inside it; both are refused with 0,
    // and the log records a bad resource warning.
    EXPECT_EQ(manager.playSoundId(1024), 0);
    EXPECT_EQ(manager.playSoundId(777), 0);
    EXPECT_TRUE(log.contains("WARNING: SoundManager::createSound Bad sound resource ptr!"));
}

TEST_F(SoundManagerTest, FiveEffectsAreHeardRankedByPriorityAndAge) {
    int unimportant = load("unimportant", 0, 0);
    int normal = load("normal", 0, 1);
    int important = load("important", 0, 2);
    // The gains heard from the top of the ranking down.
    auto expectGains = [&](std::vector<int> ranked, const char* when) {
        for (size_t rank = 0; rank < ranked.size(); ++rank) {
            EXPECT_FLOAT_EQ(sourceGain(manager, ranked[rank]), std::max(0.0f, 1.0f - 0.2f * float(rank)))
                << when << ", rank " << rank;
        }
    };
    // Five effects of priority 1 fill the default budget of five.
    int h[5];
    for (int& handle : h) {
        handle = manager.playSoundId(normal);
        ASSERT_NE(handle, 0);
    }
    // Among equal priorities the newest, h[4], ranks first at gain 1.0 and the oldest, h[0], ranks
    // last at 0.2.
    expectGains({h[4], h[3], h[2], h[1], h[0]}, "newest first among equals");

    // A voice weighs by the volume its rank gave it: without priority a new
    // effect cannot outweigh even the quietest one, with equal priority it
    // can, and the oldest gives way.
    EXPECT_EQ(manager.playSoundId(unimportant), 0);
    EXPECT_TRUE(log.contains("ERROR: SoundManager::createSound Sound can not be queued"));
    // The sixth equal-priority effect takes rank 0 and pushes out the oldest, h[0].
    int sixth = manager.playSoundId(normal);
    ASSERT_NE(sixth, 0);
    expectGains({sixth, h[4], h[3], h[2], h[1]}, "a sixth of equal priority");
    KX::SoundOAL* dropped = manager.getVoice(h[0]);
    ASSERT_NE(dropped, nullptr) << "its channel stays until the next update";
    // The displaced voice loses its OpenAL source at once, even though its handle lingers.
    EXPECT_FALSE(dropped->hasSource());
    EXPECT_FALSE(manager.isPlaying(h[0]));

    // Priority 2 outranks the rest, so it takes rank 0 and h[1], now the oldest, is pushed out.
    int top = manager.playSoundId(important);
    ASSERT_NE(top, 0);
    expectGains({top, sixth, h[4], h[3], h[2]}, "a more important one");
    EXPECT_FALSE(manager.isPlaying(h[1]));

    // Music is never ranked.
    int music = load("music", 1, 0);
    // The music voice takes no rank, so the effect gains checked below are unchanged by it.
    EXPECT_NE(manager.playSoundId(music), 0);

    // A larger budget keeps more effects playing, but only five are heard.
    manager.setRankingBudget(16);
    int seventh = manager.playSoundId(normal);
    int eighth = manager.playSoundId(normal);
    ASSERT_NE(seventh, 0);
    ASSERT_NE(eighth, 0);
    // Seven effects are now ranked: h[3] and h[2] sit at ranks 5 and 6 with gain 0, yet still
    // play.
    expectGains({top, eighth, seventh, sixth, h[4], h[3], h[2]}, "a budget of 16");
    EXPECT_TRUE(manager.isPlaying(h[3]));
    EXPECT_TRUE(manager.isPlaying(h[2]));
}

TEST_F(SoundManagerTest, ReleasingAPlayingSoundStopsItsVoicesAtOnce) {
    int id = load("jingle");
    int handle = manager.playSoundId(id);
    ASSERT_TRUE(manager.isPlaying(handle));
    // The load's single reference is the only one, so this release unloads the sound and its voice
    // goes at once, without waiting for an update.
    manager.releaseSound(id);
    EXPECT_EQ(manager.getVoice(handle), nullptr);
    EXPECT_EQ(manager.getResource(id), nullptr);
    EXPECT_FALSE(manager.isPlaying(handle));
}

TEST_F(SoundManagerTest, GroupVolumesReachTheMix) {
    // A description volume of 0.5 at rank 0 gives the effect a source gain of 0.5.
    int effect = manager.playSoundId(load("effect", 0, 1, true, 0.5f));
    int music = manager.playSoundId(load("music", 1, 0, true));
    EXPECT_FLOAT_EQ(sourceGain(manager, effect), 0.5f);
    EXPECT_FLOAT_EQ(sourceGain(manager, music), 1.0f);

    manager.setSoundVolume(0.5f);
    // The sound volume applies to group 0 only: 0.5 × 0.5 = 0.25, while the music stays at 1.0.
    EXPECT_FLOAT_EQ(sourceGain(manager, effect), 0.25f);
    EXPECT_FLOAT_EQ(sourceGain(manager, music), 1.0f);
    // A music volume of 3.0 would give a gain of 3, which is clamped to 1.
    manager.setMusicVolume(3.0f);
    EXPECT_FLOAT_EQ(sourceGain(manager, music), 1.0f) << "gains are clamped to 1";
    manager.setGroupVolume(2, 0.1f);
    // Group 2 holds no sounds but keeps its set volume, and group 9, never set, reads as 1.0.
    EXPECT_FLOAT_EQ(manager.getGroupVolume(2), 0.1f);
    EXPECT_FLOAT_EQ(manager.getGroupVolume(9), 1.0f);
    // A channel volume of 0.5 on top of the description's 0.5 and the sound volume's 0.5 gives
    // 0.125.
    EXPECT_EQ(manager.setChannelVolume(effect, 0.5f), 0);
    EXPECT_FLOAT_EQ(sourceGain(manager, effect), 0.125f);

    EXPECT_GT(peak(4096), 1000) << "both tones are heard";
    manager.setSoundVolume(0.0f);
    manager.setMusicVolume(0.0f);
    peak(4096);  // the mixer ramps gain changes over its next updates
    EXPECT_LE(peak(4096), 2) << "silent but for the output's dither";
    // Only the music returns; the first peak call lets the gain ramp settle before the second is
    // measured.
    manager.setMusicVolume(1.0f);
    peak(4096);
    EXPECT_GT(peak(4096), 1000);
}

TEST_F(SoundManagerTest, StreamingMusicKeepsItsQueueFull) {
    KX::SoundDesc desc;
    desc.name = "theme_music";
    desc.group = 1;
    desc.loop = true;
    // At 20000 frames the sound is split into three chunks, so it streams instead of sitting in
    // one buffer.
    int id = manager.loadSoundFromMemory(desc, managerTone(20000));
    int handle = manager.playSoundId(id);
    KX::SoundOAL* voice = manager.getVoice(handle);
    ASSERT_NE(voice, nullptr);
    KX::SoundResource* resource = manager.getResource(id);
    ASSERT_EQ(resource->getChunkCount(), 3);
    std::vector<int> chunksSeen;
    // Several passes through the whole sound, one update per 2048 frames.
    for (int i = 0; i < 40; ++i) {
        // Forty passes of 2048 frames are 81920 frames, about four times through the looping
        // sound, so the queue must wrap from the last chunk back to the first.
        EXPECT_GT(peak(2048), 1000) << "no gap at pass " << i;
        frame(0.016);
        ALint queued = 0;
        alGetSourcei(voice->getSource(), AL_BUFFERS_QUEUED, &queued);
        // After each update the source holds exactly two queued buffers.
        ASSERT_EQ(queued, 2);
        // A chunk index is recorded only when it changes, so chunksSeen lists the order in which
        // chunks were played.
        if (chunksSeen.empty() || chunksSeen.back() != voice->getCurrentChunk()) {
            chunksSeen.push_back(voice->getCurrentChunk());
        }
    }
    EXPECT_TRUE(manager.isPlaying(handle));
    // Six or more changes across three chunks means playback went through the whole sound and
    // wrapped at least once.
    EXPECT_GE(chunksSeen.size(), 6u);
    for (int chunk : chunksSeen) {
        EXPECT_TRUE(chunk >= 0 && chunk < 3);
    }
    int decodedChunks = 0;
    // Only the two queued chunks stay decoded; the third has been dropped.
    for (int i = 0; i < 3; ++i) {
        decodedChunks += resource->getChunk(i).loaded ? 1 : 0;
    }
    EXPECT_EQ(decodedChunks, 2) << "only what is queued stays decoded";
}

TEST_F(SoundManagerTest, MusicFadeSilencesHoldsAndReturns) {
    int handle = manager.playSoundId(load("music", 1));
    manager.setMusicVolume(0.8f);
    // As the steps below show, the arguments are the fade-out, hold and fade-in lengths in
    // seconds; here there is no fade-out, a one-second hold and a one-second fade-in back to the
    // music volume of 0.8.
    manager.startFade(0.0f, 1.0f, 1.0f);
    EXPECT_EQ(manager.getGroupVolume(1), 0.0f) << "no fade-out: silent at once";
    EXPECT_EQ(sourceGain(manager, handle), 0.0f);

    // Steps of 1/16 s land exactly on the phase boundaries.
    for (int i = 0; i < 16; ++i) {
        // 0.0625 is exact in binary, so sixteen steps sum to exactly 1.0 s.
        frame(0.0625);
        ASSERT_EQ(manager.getGroupVolume(1), 0.0f) << "silent through the whole second, step " << i;
    }
    for (int i = 1; i <= 16; ++i) {
        frame(0.0625);
        // The fade-in is linear: at step i the volume is 0.8 × i / 16, for example 0.4 at step 8.
        ASSERT_FLOAT_EQ(manager.getGroupVolume(1), 0.8f * float(i) / 16.0f) << "fade-in step " << i;
    }
    EXPECT_TRUE(manager.getFade().active);
    // One frame past the end deactivates the fade.
    frame(0.0625);
    EXPECT_FALSE(manager.getFade().active);
    // The end value is the saved volume itself, not a sum of steps that could drift.
    EXPECT_EQ(manager.getGroupVolume(1), 0.8f) << "exactly the saved volume";
    EXPECT_FLOAT_EQ(sourceGain(manager, handle), 0.8f);

    frame(5.0);  // long frames count as 0.1 s
    manager.startFade(1.0f, 0.0f, 0.0f);
    // The 0.5 s frame also counts as 0.1 s, one tenth of the one-second fade-out, which leaves 0.9
    // of the 0.8 volume.
    frame(0.5);
    EXPECT_FLOAT_EQ(manager.getGroupVolume(1), 0.8f * 0.9f);
    // A restart mid-fade keeps the volume saved by the first start.
    manager.startFade(1.0f, 0.0f, 1.0f);
    EXPECT_FLOAT_EQ(manager.getGroupVolume(1), 0.8f);
    for (int i = 0; i < 30; ++i) {
        // Thirty frames of 0.1 s are 3 s, enough to cover the one-second fade-out, the zero hold
        // and the one-second fade-in, which ends on exactly 0.8.
        frame(0.1);
    }
    EXPECT_EQ(manager.getGroupVolume(1), 0.8f);
}

TEST_F(SoundManagerTest, LoadingThreadsRaceForOneName) {
    // A playing music voice keeps the update path busy while the loaders run.
    int music = manager.playSoundId(load("music", 1));
    std::vector<char> bytes = managerTone(20000);
    std::atomic<int> winners{0};
    std::atomic<int> winningId{0};
    std::vector<std::thread> loaders;
    for (int t = 0; t < 4; ++t) {
        loaders.emplace_back([&] {
            KX::SoundDesc desc;
            desc.name = "shared_sound";
            // Every thread reads the same byte vector and asks for the same name.
            int id = manager.loadSoundFromMemory(desc, bytes);
            if (id != 0) {
                ++winners;
                // Only a thread that got a nonzero id writes here, so the value is the winner's
                // id.
                winningId = id;
            }
        });
    }
    // The main thread keeps playing and updating meanwhile.
    for (int i = 0; i < 20; ++i) {
        frame(0.016);
        EXPECT_TRUE(manager.isPlaying(music));
    }
    for (std::thread& loader : loaders) {
        loader.join();
    }
    EXPECT_EQ(winners.load(), 1);
    EXPECT_EQ(manager.findSound("shared_sound"), winningId.load());
    // A count of 1 shows that the losing loads added no references.
    EXPECT_EQ(manager.getResource(winningId)->getRefCount(), 1);
    EXPECT_NE(manager.playSound("shared_sound"), 0);
}

TEST_F(SoundManagerTest, LoadsAndPlaysByNameThroughTheFileSystem) {
    KXTest::TempDir content;
    // The content folder and zip path are saved first and put back at the end, so later tests see
    // them unchanged.
    std::string savedContent = KX::contentDirectory;
    std::string savedZip = KX::zipArchivePath;
    KX::contentDirectory = content.path().string() + "/";
    // With no zip archive, the registered paths below are read from the temporary folder.
    KX::zipArchivePath.clear();
    {
        std::vector<char> stereo = managerTone(20000, 2);
        content.write("sounds/tone.ogg", std::string(stereo.begin(), stereo.end()));
        // 3000 bytes of one repeated value, which are not an Ogg stream.
        content.write("sounds/broken.ogg", std::string(3000, '\x7f'));
        KX::FileSystem files;
        files.registerFile("default", "tone_ogg", "/sounds/tone.ogg");
        files.registerFile("default", "broken_ogg", "/sounds/broken.ogg");
        // gone.ogg is registered but never written, so its lookup fails on disk.
        files.registerFile("default", "gone_ogg", "/sounds/gone.ogg");

        KX::SoundDesc desc;
        desc.name = "tone_ogg";
        desc.group = 1;
        desc.loop = true;
        int id = manager.loadSound(desc);
        ASSERT_NE(id, 0);
        KX::SoundResource* resource = manager.getResource(id);
        EXPECT_EQ(resource->getDecoder().getChannels(), 2);
        // The stereo tone of 20000 frames splits into three chunks, the same count as the mono
        // one.
        EXPECT_EQ(resource->getChunkCount(), 3);
        int handle = manager.playSound("tone_ogg");
        EXPECT_TRUE(manager.isPlaying(handle));
        EXPECT_GT(peak(4096), 1000);

        for (const char* name : {"broken_ogg", "gone_ogg", "never_registered_ogg"}) {
            SCOPED_TRACE(name);
            // Each failure still creates a resource, with no chunks, and a voice handle that never
            // plays.
            int silent = manager.playSound(name);
            ASSERT_NE(silent, 0) << "a voice starts and queues nothing";
            EXPECT_FALSE(manager.isPlaying(silent));
            ASSERT_NE(manager.getResource(manager.findSound(name)), nullptr);
            EXPECT_EQ(manager.getResource(manager.findSound(name))->getChunkCount(), 0);
        }
        EXPECT_TRUE(log.contains("WARNING. Sound not found gone_ogg"));
        EXPECT_TRUE(log.contains("WARNING. Sound not found never_registered_ogg"));
        // A damaged file is named once, with what is wrong with it.
        auto linesNaming = [&](const std::string& name) {
            std::vector<std::string> found;
            for (const std::string& line : log.lines()) {
                if (line.find(name) != std::string::npos) {
                    found.push_back(line);
                }
            }
            return found;
        };
        EXPECT_EQ(linesNaming("broken_ogg"),
                  (std::vector<std::string>{"ERROR: Failed to decode sound broken_ogg: not an Ogg Vorbis stream"}));
        auto* pieces = new KXTest::PieceReader;
        pieces->add("/cut.ogg", std::string(stereo.begin(), stereo.end()), 100);
        // Registering the piece reader lets the file system serve /cut.ogg through it instead of
        // the disk.
        files.addReader(pieces);
        files.registerFile("default", "cut_ogg", "/cut.ogg");
        KX::SoundDesc cut;
        cut.name = "cut_ogg";
        manager.loadSound(cut);
        // The pieces come three bytes at a time: the read stops at the
        // piece that reaches the damage.
        EXPECT_EQ(linesNaming("cut_ogg"), (std::vector<std::string>{"ERROR: Failed to read sound cut_ogg: 102 of " +
                                                                     std::to_string(stereo.size()) + " bytes"}));
        // Seven updates pass with the failed voices in place, and the good looping sound keeps
        // playing.
        for (int i = 0; i < 7; ++i) {
            frame(0.016);
        }
        EXPECT_TRUE(manager.isPlaying(handle)) << "the good sound plays on";
    }
    KX::contentDirectory = savedContent;
    KX::zipArchivePath = savedZip;
}

// Where each page of an Ogg file starts, read from the page headers alone.
std::vector<size_t> oggPageStarts(const std::vector<char>& bytes) {
    std::vector<size_t> starts;
    size_t at = 0;
    // The walk stops at a page that lacks the OggS capture pattern or has fewer than the 27 header
    // bytes left, so a truncated file lists only pages whose headers are present.
    while (at + 27 <= bytes.size() && std::string(bytes.data() + at, 4) == "OggS") {
        starts.push_back(at);
        // Header byte 26 is the segment count, and the segment table follows the 27-byte header.
        const size_t segments = static_cast<unsigned char>(bytes[at + 26]);
        size_t body = 0;
        // The second bound stops the walk at a segment table that the file cuts short.
        for (size_t i = 0; i < segments && at + 27 + i < bytes.size(); ++i) {
            body += static_cast<unsigned char>(bytes[at + 27 + i]);
        }
        // The next page starts after the header, the table and the body; for example, three
        // segments of 255, 255 and 10 put it 27 + 3 + 520 = 550 bytes on.
        at += 27 + segments + body;
    }
    return starts;
}

// Damage the decoder plays through without a word: a page whose bytes are
// flipped is skipped, and a file cut short ends at its last whole page. Each
// is named when the sound loads; what is whole still plays.
TEST_F(SoundManagerTest, DamagedMusicIsNamedWhenItLoadsAndPlaysAsFarAsItIsWhole) {
    KXTest::TempDir content;
    KXTest::ContentFolderScope contentFolder(content.path().string() + "/");
    // A tone under noise, which fills pages as music does (a pure tone packs
    // a second into one page).
    std::vector<float> samples = KXTest::makeTone(60000, 2, 44100, 440.0f, 0.3f);
    // A fixed seed makes the noise, and with it the encoded bytes and page offsets, the same on
    // every run.
    uint32_t seed = 12345;
    for (float& sample : samples) {
        seed = seed * 1664525u + 1013904223u;
        // The top 24 bits of the state scaled by 2^24 fall in [0, 1), so each sample gains noise
        // in [-0.2, 0.2).
        sample += float(seed >> 8) / float(1u << 24) * 0.4f - 0.2f;
    }
    const std::string encoded = KXTest::encodeOggVorbis(samples, 2, 44100);
    const std::vector<char> music(encoded.begin(), encoded.end());
    const std::vector<size_t> pages = oggPageStarts(music);
    // At least six pages are needed so that the middle page and the one after it lie well past the
    // header pages.
    ASSERT_GE(pages.size(), 6u);
    // Sixteen bytes flipped a quarter into a page well after the headers.
    const size_t hit = pages.size() / 2;
    // A quarter of the way through the middle page keeps the 16 flipped bytes inside that page's
    // body.
    const size_t flipAt = pages[hit] + (pages[hit + 1] - pages[hit]) / 4;
    std::vector<char> flipped = music;
    for (size_t i = flipAt; i < flipAt + 16; ++i) {
        flipped[i] = char(~flipped[i]);
    }
    const size_t half = music.size() / 2;
    // The last page start at or before the half-way cut is where the expected message says the
    // whole stream ends.
    size_t lastWholeBeforeHalf = 0;
    for (size_t start : pages) {
        if (start <= half) {
            lastWholeBeforeHalf = start;
        }
    }
    // Each file has the one log line expected to name it; an empty line means none may.
    const struct {
        const char* name;
        std::vector<char> bytes;
        std::string line; // "" for none
    } files[] = {
        {"whole_ogg", music, ""},
        {"half_ogg", std::vector<char>(music.begin(), music.begin() + long(half)),
         "ERROR: Failed to decode sound half_ogg: the stream is cut short after byte " +
             std::to_string(lastWholeBeforeHalf)},
        {"last_page_lost_ogg", std::vector<char>(music.begin(), music.begin() + long(pages.back())),
         "ERROR: Failed to decode sound last_page_lost_ogg: the stream is cut short after byte " +
             std::to_string(pages.back())},
        {"flipped_ogg", flipped,
         "ERROR: Failed to decode sound flipped_ogg: damaged page at byte " + std::to_string(pages[hit])},
    };
    KX::FileSystem fileSystem;
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        content.write(f.name, std::string(f.bytes.begin(), f.bytes.end()));
        fileSystem.registerFile("default", f.name, std::string("/") + f.name);
        // Clearing the log first means only this file's lines are checked.
        log.clear();
        KX::SoundDesc desc;
        desc.name = f.name;
        desc.group = 1;
        desc.loop = true;
        const int id = manager.loadSound(desc);
        ASSERT_NE(id, 0);
        std::vector<std::string> named;
        for (const std::string& line : log.lines()) {
            if (line.find(f.name) != std::string::npos) {
                named.push_back(line);
            }
        }
        EXPECT_EQ(named, f.line.empty() ? std::vector<std::string>{} : std::vector<std::string>{f.line});
        EXPECT_GT(manager.getResource(id)->getChunkCount(), 0) << "what is whole still plays";
        const int handle = manager.playSoundId(id);
        EXPECT_TRUE(manager.isPlaying(handle));
        EXPECT_GT(peak(4096), 1000);
        // Stopping the voice and dropping the only reference frees the sound before the next file
        // is loaded.
        manager.stopSound(handle);
        manager.releaseSound(id);
    }
}

// Runs in a fresh process, so OpenAL meets the impossible driver list first.
int runWithoutAudioDevice() {
    // An OpenAL Soft driver list naming no real backend makes device creation fail.
    setenv("ALSOFT_DRIVERS", "no_such_driver", 1);
    KXTest::LogCapture log;
    KXTest::TestClockScope clock;
    KX::TimerManager timer;
    // The default output is used here, not the loopback one.
    KX::SoundManager manager;
    // Each failed check adds 1, so the function returns 0 only when every check held.
    int failures = 0;
    failures += manager.isEnabled() ? 1 : 0;
    failures += log.contains("ERROR: Failed to create AL Device") ? 0 : 1;
    KX::SoundDesc desc;
    desc.name = "anything";
    failures += manager.loadSoundFromMemory(desc, managerTone(3000)) == 0 ? 0 : 1;
    failures += manager.playSound("anything") == 0 ? 0 : 1;
    failures += manager.acquireSound("anything") == 0 ? 0 : 1;
    // Without a device every group volume reads 0, not the default of 1.0.
    failures += manager.getGroupVolume(0) == 0.0f ? 0 : 1;
    failures += manager.stopSound(1) == 1 ? 0 : 1;
    // These calls are counted only through the exit code, so any crash would show there.
    manager.setMusicVolume(0.5f);
    manager.startFade(1.0f, 1.0f, 1.0f);
    manager.update();
    return failures;
}

TEST(SoundManagerWithoutDevice, StaysSilentAndRefusesEverything) {
    // The threadsafe style re-runs the test binary for the child, so the environment change
    // reaches a fresh process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(runWithoutAudioDevice()), testing::ExitedWithCode(0), "");
}

// An Application that adds nothing; constructing one starts the engine and its sound manager.
struct SilentApp : Application {};

TEST(SoundManagerApplication, SuspendSilencesEverythingWithoutStopping) {
    KXTest::TestClockScope clock;
    auto lines = std::make_shared<KXTest::CapturedLines>();
    // The sink is attached before the app is built so that the startup lines are captured.
    KX::LogSystem::attachOnCreate(new KXTest::CaptureLogSink(lines));
    SilentApp app;
    KX::SoundManager* manager = KX::SoundManager::instance();
    ASSERT_NE(manager, nullptr);
    ASSERT_TRUE(manager->isEnabled()) << "the null output opens like a real device";
    // Startup logs the sound manager first, then the device, then the context.
    const int device = lines->indexOf("Creating AL Device...");
    EXPECT_GT(device, lines->indexOf("Init SoundManager..."));
    EXPECT_GT(lines->indexOf("Creating AL Context..."), device);
    // The built demo music, found through the content index.
    KX::SoundDesc desc;
    desc.name = "music_main_sound";
    desc.group = 1;
    desc.loop = true;
    int id = manager->loadSound(desc);
    ASSERT_NE(id, 0);
    // More than two chunks means this music streams.
    ASSERT_GT(manager->getResource(id)->getChunkCount(), 2);
    int handle = manager->playSoundId(id);
    ASSERT_NE(handle, 0);

    float listener = -1.0f;
    alGetListenerf(AL_GAIN, &listener);
    EXPECT_EQ(listener, 1.0f);

    // Suspending zeroes the listener gain instead of stopping sources.
    app.suspend();
    alGetListenerf(AL_GAIN, &listener);
    EXPECT_EQ(listener, 0.0f);
    // A gain set while suspended lands on the source as 0.
    manager->setChannelVolume(handle, 1.0f);
    EXPECT_EQ(sourceGain(*manager, handle), 0.0f) << "a gain applied while inactive is 0";
    EXPECT_TRUE(manager->isPlaying(handle));
    // The source is kept so that after resume it can be shown to be the same, still-playing
    // source.
    ALuint source = manager->getVoice(handle)->getSource();

    app.resume();
    alGetListenerf(AL_GAIN, &listener);
    EXPECT_EQ(listener, 1.0f);
    // An idle pass runs one sound manager update.
    app.idle();
    ASSERT_NE(manager->getVoice(handle), nullptr);
    EXPECT_EQ(manager->getVoice(handle)->getSource(), source) << "nothing restarted";
    ALint state = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    EXPECT_EQ(state, AL_PLAYING);

    // The idle pass runs the sound manager: a stopped voice is reclaimed.
    manager->stopSound(handle);
    // Each pass advances the clock by one frame before the idle update.
    for (int i = 0; i < 6; ++i) {
        clock.advance(0.016);
        app.idle();
    }
    EXPECT_EQ(manager->getVoice(handle), nullptr);

    app.shutdownEngine();
    // Shutting the engine down clears the sound manager singleton.
    EXPECT_EQ(KX::SoundManager::instance(), nullptr);
}

TEST(SoundManagerApplication, DemoEffectsDecode) {
    SilentApp app;
    KX::SoundManager* manager = KX::SoundManager::checkInstance();
    for (const char* name : {"button_clicked_sound", "hint_sound", "gem_out_sound", "bonus_bynamite_sound",
                             "booster_bomb_sound", "end_level_sound"}) {
        SCOPED_TRACE(name);
        int handle = manager->playSound(name);
        ASSERT_NE(handle, 0);
        EXPECT_TRUE(manager->isPlaying(handle));
        KX::SoundResource* resource = manager->getResource(manager->findSound(name));
        ASSERT_NE(resource, nullptr);
        EXPECT_GT(resource->getChunkCount(), 0);
        // Playing the sound leaves its first chunk decoded.
        EXPECT_TRUE(resource->getChunk(0).loaded);
        // Six effects at once would exceed the budget of five.
        manager->releaseSound(manager->findSound(name));
    }
    app.shutdownEngine();
}

} // namespace
