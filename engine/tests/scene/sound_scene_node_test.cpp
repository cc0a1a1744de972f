// Sound nodes against a sound manager that renders into a loopback device.
#include "animationeditor/scene_node_animation.h"
#include "binary_stream.h"
#include "fatal_error.h"
#include "ogg_vorbis_encoder.h"
#include "scene/frame_data.h"
#include "scene/sound_scene_node.h"
#include "sound_system/sound_manager.h"
#include "test_support.h"
#include "timer_manager.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using AE::SoundSceneNode;

// Encodes a mono 440 Hz tone at 44100 Hz as Ogg Vorbis and copies the bytes into a char vector,
// the form loadSoundFromMemory takes here. For example, 44100 * 4 frames is four seconds of sound,
// which outlasts the one second of updates in the play-key test.
std::vector<char> tone(int frames) {
    std::string bytes = KXTest::encodeOggVorbis(KXTest::makeTone(frames, 1, 44100, 440.0f), 1, 44100);
    return std::vector<char>(bytes.begin(), bytes.end());
}

class SoundNodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Without a device every handle check below would fail, so the test is skipped instead.
        if (!manager.isEnabled()) {
            GTEST_SKIP() << "no sound device";
        }
        KX::SoundDesc desc;
        desc.name = "tone";
        // Nodes reach this sound through setSound("tone"). The second sound, "other", exists only
        // so a different sound can take over a freed channel.
        toneId = manager.loadSoundFromMemory(desc, tone(44100 * 4));
        desc.name = "other";
        otherId = manager.loadSoundFromMemory(desc, tone(44100 * 4));
        root.reset(new AE::ISceneNode());
    }

    // A visible, playing node under the root with play keys (frame, play).
    SoundSceneNode* node(std::initializer_list<std::pair<int, int>> keys) {
        // The play keys are written with volume 1.0 before the node joins the root. play(false)
        // then lets the first update act on the key at frame 0.
        SoundSceneNode* n = new SoundSceneNode();
        n->setSound("tone", 0);
        for (const auto& key : keys) {
            n->writeKey(key.first, key.second, 1.0f);
        }
        root->addChild(n, true);
        n->play(false);
        return n;
    }

    // The clock moves before the timer and scene update so that both see the new time. The manager
    // updates last, so channels the nodes started or stopped in this step are handled in the same
    // step.
    void frame(float dt) {
        clock.advance(dt);
        timer.update();
        root->update(dt);
        manager.update();
    }

    KXTest::LogCapture log;
    KXTest::TestClockScope clock;
    KX::TimerManager timer;
    KX::SoundManager manager{KX::SoundManager::Output::Loopback};
    int toneId = 0;
    int otherId = 0;
    // Members are destroyed in reverse order, so root and its nodes go before manager, timer and
    // clock.
    std::unique_ptr<AE::ISceneNode> root;
};

TEST_F(SoundNodeTest, PlayKeysStartAndStopTheSound) {
    SoundSceneNode* n = node({{0, 1}, {24, 0}});
    frame(0.0f);
    ASSERT_NE(n->mHandle, 0) << "play on at frame 0 starts the sound at the first update";
    int handle = n->mHandle;
    EXPECT_TRUE(manager.isPlaying(handle));
    EXPECT_TRUE(log.contains(KX::formatString("SoundSceneNode::updateDerived, createAndPlay(mID %i); handle = %i B ",
                                              toneId, handle)));
    // 23 steps of 1/24 s reach 23/24 s, one frame short of the stop key at frame 24.
    for (int i = 0; i < 23; ++i) {
        frame(1.0f / 24.0f);
    }
    EXPECT_EQ(n->mHandle, handle) << "still before frame 24";
    // The 24th step reaches 1.0 s, which is frame 24 at 24 steps per second. The test takes one
    // more small update before it expects the handle to be cleared.
    frame(1.0f / 24.0f);
    frame(0.001f);
    EXPECT_EQ(n->mHandle, 0);
    EXPECT_FALSE(manager.isPlaying(handle));
}

TEST_F(SoundNodeTest, PausingStopsTheSoundButHidingLeavesItRunning) {
    SoundSceneNode* n = node({{0, 1}});
    frame(0.0f);
    int handle = n->mHandle;
    ASSERT_NE(handle, 0);
    // The pause takes effect at the next update, which stops the channel and clears both mHandle
    // and mPlay.
    n->pause(false);
    frame(0.01f);
    EXPECT_EQ(n->mHandle, 0);
    EXPECT_EQ(n->mPlay, 0) << "a paused node forgets play until a key sets it again";
    EXPECT_FALSE(manager.isPlaying(handle));

    SoundSceneNode* looping = node({{0, 1}});
    looping->mLooped = true;
    frame(0.0f);
    handle = looping->mHandle;
    ASSERT_NE(handle, 0);
    // Hiding the node must not touch its channel, so the looped sound keeps playing and the node
    // keeps its handle.
    looping->setVisible(false);
    frame(0.01f);
    EXPECT_TRUE(manager.isPlaying(handle)) << "a hidden node's channel is left untouched";
    EXPECT_EQ(looping->mHandle, handle);
    // Visible again, a pause stops it at the next update.
    looping->setVisible(true);
    looping->pause(false);
    frame(0.01f);
    EXPECT_FALSE(manager.isPlaying(handle));
    EXPECT_EQ(looping->mHandle, 0);
}

TEST_F(SoundNodeTest, FadingScalesTheVolumeByWorldAlpha) {
    SoundSceneNode* n = node({{0, 1}});
    n->mFading = true;
    n->mColor = KX::Color::fromBytes(255, 255, 255, 128);
    // The frame-0 key carries the same alpha 128, so the update at frame 0 does not replace it
    // with another color.
    n->mAnimation->getColorKey("color", 0) = n->mColor;
    frame(0.0f);
    // Alpha 128 of 255 gives 128 / 255 ≈ 0.502 as the channel volume.
    EXPECT_NEAR(n->channelVolume(), 0.502f, 0.001f);
    n->mFading = false;
    EXPECT_FLOAT_EQ(n->channelVolume(), 1.0f);
}

TEST_F(SoundNodeTest, AHandleWhoseChannelWentToAnotherSoundIsNotUsed) {
    SoundSceneNode* n = node({{0, 1}});
    frame(0.0f);
    int handle = n->mHandle;
    ASSERT_NE(handle, 0);
    // The node's channel ends on its own and is handed round until another
    // sound gets the same channel number.
    manager.stopSound(handle);
    manager.update();
    int reused = 0;
    // Plays "other" up to 200 times, stopping and releasing each miss, until the manager hands out
    // the node's old handle number again.
    for (int i = 0; i < 200 && reused != handle; ++i) {
        reused = manager.playSound("other");
        if (reused != handle) {
            manager.stopSound(reused);
            manager.update();
        }
    }
    ASSERT_EQ(reused, handle);
    // The node stops only a channel that still plays its own sound, so the reused number belonging
    // to "other" survives.
    n->stop(false);
    EXPECT_TRUE(manager.isPlaying(reused)) << "stopping the node leaves the other sound alone";
    EXPECT_EQ(n->mHandle, 0);
}

TEST_F(SoundNodeTest, KeysOfPlayAndVolume) {
    SoundSceneNode* n = node({});
    n->mPlay = 1;
    n->mVolume = 0.25f;
    n->mColor = KX::Color(0x80FF0000u);
    n->mScaleX = 3.0f;
    n->storeKey(5);
    AE::SceneNodeAnimation& track = *n->mAnimation;
    ASSERT_TRUE(track.hasKeyFrame(5));
    EXPECT_EQ(track.getIntKey("play", 0), 1);
    EXPECT_FLOAT_EQ(track.getFloatKey("volume", 0), 0.25f);
    EXPECT_EQ(track.getColorKey("color", 0), KX::Color(0x80FF0000u));
    // The test expects scaleX to be keyed as 1.0 even though the field holds 3.0.
    EXPECT_FLOAT_EQ(track.getFloatKey("scaleX", 0), 1.0f);

    // Plain frame data: the first key takes the node's values, a later key repeats the one before.
    SoundSceneNode* m = node({});
    m->mPlay = 1;
    m->mVolume = 0.5f;
    AE::IFrameData plain;
    m->setKey(0, plain);
    m->mPlay = 0;
    m->setKey(10, plain);
    EXPECT_EQ(m->mAnimation->getIntKey("play", 0), 1);
    EXPECT_EQ(m->mAnimation->getIntKey("play", 1), 1);
    EXPECT_FLOAT_EQ(m->mAnimation->getFloatKey("volume", 1), 0.5f);
    AE::SoundFrameData sound;
    sound.mPlay = 0;
    sound.mVolume = 0.125f;
    // SoundFrameData carries play and volume, so this key takes them from the data rather than
    // from the node or the key before.
    m->setKey(20, sound);
    EXPECT_EQ(m->mAnimation->getIntKey("play", 2), 0);
    EXPECT_FLOAT_EQ(m->mAnimation->getFloatKey("volume", 2), 0.125f);

    // Inserting the current key into a track without keys keys the node's own values.
    SoundSceneNode* fresh = node({});
    fresh->mPlay = 1;
    fresh->mVolume = 0.75f;
    fresh->insertCurrentKey(3);
    ASSERT_EQ(fresh->mAnimation->mKeyFrames, (std::vector<int32_t>{3}));
    EXPECT_EQ(fresh->mAnimation->getIntKey("play", 0), 1);
    EXPECT_FLOAT_EQ(fresh->mAnimation->getFloatKey("volume", 0), 0.75f);
}

TEST_F(SoundNodeTest, NodesShareTheResourceUntilTheLastGoes) {
    SoundSceneNode* a = node({});
    SoundSceneNode* b = node({});
    EXPECT_EQ(a->mID, toneId);
    EXPECT_EQ(b->mID, toneId);
    {
        // The copy is deleted at the end of this block, so its reference is gone before the counts
        // below are checked.
        std::unique_ptr<AE::ISceneNode> copy(b->clone(nullptr));
        EXPECT_EQ(copy->getType(), 3);
        EXPECT_EQ(static_cast<SoundSceneNode*>(copy.get())->mID, toneId);
    }
    // After this release only the two nodes hold the resource. It outlives a and disappears when
    // b, the last holder, is deleted.
    manager.releaseSound(toneId); // the loader's own reference
    delete a;
    EXPECT_NE(manager.getResource(toneId), nullptr);
    delete b;
    EXPECT_EQ(manager.getResource(toneId), nullptr);
}

TEST_F(SoundNodeTest, StateStreamKeepsTheSoundFields) {
    SoundSceneNode* n = node({{0, 1}});
    n->mVolume = 0.75f;
    n->mFading = true;
    KX::MemoryBinaryStream stream;
    n->writeState(stream, false);
    SoundSceneNode copy;
    ASSERT_TRUE(copy.readState(stream));
    EXPECT_FLOAT_EQ(copy.mVolume, 0.75f);
    EXPECT_TRUE(copy.mFading);
    EXPECT_EQ(copy.mFileName, "tone");
    // readState finds the sound by its file name "tone", so the copy ends up with the id that was
    // loaded in SetUp.
    EXPECT_EQ(copy.mID, toneId);
}

} // namespace
