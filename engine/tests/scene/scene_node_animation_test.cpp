/*
 * Tests the keyframe track that writes the values of bound parameters. Each parameter name is a
 * typed container holding one key per frame of the track's sorted frame list, and binding points
 * one or more members at that container. Most cases set the clock mTime directly and call
 * advance(0), which evaluates at that time without moving it, then read the members. Keys at
 * frames 0 and 24 span a length of 1, so a time of 0.5 is frame 12. Further cases cover blending
 * within one container, key tables from Lua scripts, state records as bytes, and lookups that must
 * end the program.
 */
#include "animationeditor/scene_node_animation.h"

#include "binary_stream.h"
#include "lua_script_2.h"
#include "scene/scene_node.h"
#include "test_support.h"

extern "C" {
#include <lauxlib.h>
}

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

using AE::SceneNodeAnimation;

// A track driving one float, with keys at the given frames and values.
struct FloatTrack {
    SceneNodeAnimation track{true};
    // Starts at −1 so that a value the track did not write is visible.
    float value = -1.0f;

    FloatTrack(std::initializer_list<std::pair<int, float>> keys) {
        // Bound before any key exists, since a parameter bound after its keys gets none.
        track.bindParameter("v", &value);
        for (const auto& k : keys) {
            track.addKeyFrame(k.first);
            // keyIndexOfFrame finds the key's place in the sorted list, which need not match the
            // order the keys were given in.
            track.getFloatKey("v", unsigned(track.keyIndexOfFrame(k.first))) = k.second;
        }
    }
    // advance(0) applies the values at t without moving the clock.
    float at(float t) {
        track.mTime = t;
        track.advance(0.0f);
        return value;
    }
};

TEST(KeyframeTrack, FactorFollowsTheClockBetweenKeys) {
    FloatTrack a({{0, 0.0f}, {24, 10.0f}});
    // 0.5 is frame 12, halfway from 0 to 10.
    EXPECT_FLOAT_EQ(a.at(0.5f), 5.0f);
    EXPECT_FLOAT_EQ(a.at(0.25f), 2.5f);
    EXPECT_FLOAT_EQ(a.at(2.0f), 10.0f) << "past the last key without looping holds the last value";
    EXPECT_EQ(a.track.mLength, 1.0f);

    FloatTrack b({{10, 3.0f}, {20, 7.0f}});
    b.track.mTime = 0.2f;
    // 0.2 is frame 4.8, before the only keys at 10 and 20, so no key is in effect.
    EXPECT_EQ(b.track.findKeyIndex(), -1);
    EXPECT_FLOAT_EQ(b.at(0.2f), 3.0f) << "before the first key the first value applies";
    b.track.mTime = 20.0f * b.track.mFrameTime;
    EXPECT_EQ(b.track.findKeyIndex(), 1) << "a time on a key starts that key's segment";

    FloatTrack one({{10, 4.0f}});
    // A single key supplies its value at any time.
    EXPECT_FLOAT_EQ(one.at(0.0f), 4.0f);
}

// A track plans its frames from its keys and bindings (values that never
// change are written without evaluation, linear floats read a key table):
// every way of changing them must show in the next frame.
TEST(KeyframeTrack, KeyAndBindingChangesReachTheNextFrame) {
    // Equal keys make v a held value.
    FloatTrack a({{0, 2.0f}, {24, 2.0f}});
    EXPECT_EQ(a.at(0.5f), 2.0f);
    a.track.getFloatKey("v", 1) = 10.0f;
    // 2 + (10 − 2)·0.5 = 6.
    EXPECT_FLOAT_EQ(a.at(0.5f), 6.0f) << "a parameter that held still starts moving";
    a.track.getFloatKeyBezierEnabled("v", 0) = true;
    a.track.getFloatKeyBezier("v", 0) = 4.0f;
    // The linear blend gives 6 here; a control point of 4 on key 0 lifts the midpoint to 7.5.
    EXPECT_FLOAT_EQ(a.at(0.5f), 7.5f) << "a Bezier control switched on";
    // Turned back off so that the rest of the test blends linearly.
    a.track.getFloatKeyBezierEnabled("v", 0) = false;

    a.track.addKeyFrame(48);
    // 1.5 is frame 36, between 24 and the new key at 48, and both keys hold 10.
    EXPECT_FLOAT_EQ(a.at(1.5f), 10.0f) << "a new key copies the last value";
    a.track.getFloatKey("v", 2) = 20.0f;
    EXPECT_FLOAT_EQ(a.at(1.5f), 15.0f);
    ASSERT_TRUE(a.track.moveKeyFrame(48, 72));
    // With the key at 72, frame 36 is a quarter of the way from 24: 10 + 10·0.25 = 12.5.
    EXPECT_FLOAT_EQ(a.at(1.5f), 12.5f);
    a.track.removeKeyAt(1);
    // Removing index 1, at frame 24, leaves 2 at frame 0 and 20 at frame 72. Frame 36 is halfway
    // between them, giving 11.
    EXPECT_FLOAT_EQ(a.at(1.5f), 11.0f);

    float second = -1.0f;
    a.track.bindParameter("v", &second);
    a.track.unbindParameter("v", &a.value);
    a.value = -1.0f;
    EXPECT_FLOAT_EQ(a.at(1.5f), -1.0f) << "an unbound target is left alone";
    EXPECT_FLOAT_EQ(second, 11.0f);

    auto* keys = static_cast<SceneNodeAnimation::Container<float>*>(a.track.findContainer("v"));
    // Written straight into the container, not through the track's accessors.
    keys->key(0).mValue = 4.0f;
    a.at(0.0f);
    EXPECT_EQ(second, 4.0f) << "a key written through its container";

    KX::MemoryBinaryStream saved;
    // The record holds key 0 at 4 and the last key at 20.
    a.track.writeState(saved);
    keys->key(0).mValue = 20.0f;
    a.at(0.0f);
    EXPECT_EQ(second, 20.0f) << "the two keys now hold one value";
    KX::MemoryBinaryStream reread(saved.bytes());
    // Reading the record back must restore a moving parameter after the track has seen it held.
    ASSERT_TRUE(a.track.readState(reread));
    a.at(0.0f);
    EXPECT_EQ(second, 4.0f) << "keys read back from a state record";
}

TEST(KeyframeTrack, LoopingWrapsPastTheLengthOnly) {
    FloatTrack a({{0, 0.0f}, {24, 10.0f}});
    a.track.mLooped = true;
    a.track.mTime = 1.0f;
    // 1.0 + 0.5 passes the length of 1 and wraps to 0.5, where the value is 5.
    a.track.advance(0.5f);
    EXPECT_FLOAT_EQ(a.track.mTime, 0.5f);
    EXPECT_FLOAT_EQ(a.value, 5.0f);
    a.track.mTime = 1.0f;
    a.track.advance(0.0f);
    EXPECT_EQ(a.track.mTime, 1.0f) << "a time equal to the length stays";

    // One key gives a length of 0, and the clock stays at 0 instead of moving.
    FloatTrack single({{0, 2.0f}});
    single.track.mLooped = true;
    single.track.mTime = 0.0f;
    single.track.advance(0.1f);
    EXPECT_EQ(single.track.mTime, 0.0f);
}

TEST(KeyframeTrack, EmptyOrStoppedTracksKeepTheirClock) {
    SceneNodeAnimation empty(true);
    float v = 7.0f;
    empty.bindParameter("v", &v);
    empty.mTime = 0.3f;
    // With no keys, advance neither moves the clock nor writes the target.
    empty.advance(0.1f);
    EXPECT_EQ(empty.mTime, 0.3f);
    EXPECT_EQ(v, 7.0f);

    FloatTrack a({{0, 0.0f}, {24, 10.0f}});
    // With mPlaying false the clock stands still.
    a.track.mPlaying = false;
    a.track.mTime = 0.5f;
    a.value = -1.0f;
    a.track.advance(0.1f);
    EXPECT_EQ(a.track.mTime, 0.5f);
    EXPECT_FLOAT_EQ(a.value, 5.0f) << "the values are re-applied at the unchanged time";
}

TEST(KeyframeTrack, KeyFrameListChanges) {
    FloatTrack a({{0, 1.0f}, {20, 9.0f}});
    // A frame that already has a key is refused.
    EXPECT_FALSE(a.track.addKeyFrame(20));
    EXPECT_TRUE(a.track.addKeyFrame(10));
    EXPECT_EQ(a.track.mKeyFrames, (std::vector<int32_t>{0, 10, 20}));
    EXPECT_EQ(a.track.getFloatKey("v", 1), 9.0f) << "a new key copies the highest-frame key";

    FloatTrack m({{5, 1.0f}, {7, 2.0f}, {8, 3.0f}});
    // Frames 7 and 8 are taken, so the key moved from 5 lands on 9 and the old keys keep their
    // frames.
    EXPECT_TRUE(m.track.moveKeyFrame(5, 7));
    EXPECT_EQ(m.track.mKeyFrames, (std::vector<int32_t>{7, 8, 9}));
    EXPECT_EQ(m.track.getFloatKey("v", 2), 1.0f) << "the key's value moves with its frame";
    // There is no key at frame 4, so nothing moves.
    EXPECT_FALSE(m.track.moveKeyFrame(4, 12));

    m.track.removeKeyAt(0);
    // An index past the end is ignored.
    m.track.removeKeyAt(99);
    EXPECT_EQ(m.track.mKeyFrames, (std::vector<int32_t>{8, 9}));
    // Removing index 0, at frame 7, leaves frame 8 and its value 3 first.
    EXPECT_EQ(m.track.getFloatKey("v", 0), 3.0f);
}

TEST(KeyframeTrack, NegativeFramesAreRefused) {
    KXTest::LogCapture log;
    FloatTrack a({{0, 0.0f}, {24, 10.0f}});
    EXPECT_FALSE(a.track.addKeyFrame(-5));
    EXPECT_FALSE(a.track.moveKeyFrame(24, -3));
    EXPECT_EQ(a.track.mKeyFrames, (std::vector<int32_t>{0, 24}));
    a.track.advance(0.0f);
    // The refused keys leave the last key at 24, so the length stays 1.
    EXPECT_FLOAT_EQ(a.track.mLength, 1.0f) << "no key far beyond the others";
    EXPECT_TRUE(log.contains("ERROR: Key frame -5 refused: frames start at 0"));

    // A node asked to store a key at such a frame keeps its keys as they were.
    std::unique_ptr<AE::ISceneNode> node(new AE::ISceneNode());
    // storeKey at 0 adds a key; storeKey at −1 adds none.
    node->storeKey(0);
    node->storeKey(-1);
    EXPECT_EQ(node->getKeyFrames(), (std::vector<int32_t>{0}));
}

TEST(KeyframeTrack, LerpTrackScalesTheFactor) {
    FloatTrack a({{0, 0.0f}, {24, 10.0f}});
    // The lerp track's own key sets mLerpCoeff, which scales the blend factor. At 0.5 the factor
    // becomes 0.25, giving 2.5.
    a.track.mLerpTrack->addKeyFrame(0);
    a.track.mLerpTrack->getFloatKey("mLerpCoeff", 0) = 0.5f;
    EXPECT_FLOAT_EQ(a.at(0.5f), 2.5f);

    // The copy keeps the clock of 0.5 and has a lerp coefficient of its own.
    SceneNodeAnimation copy(a.track);
    float copied = -1.0f;
    copy.bindParameter("v", &copied);
    copy.advance(0.0f);
    EXPECT_FLOAT_EQ(copied, 2.5f) << "the copy has its own keys and its own lerp coefficient";
    a.track.getFloatKey("v", 1) = 100.0f;
    // A change to the source track's keys leaves the copy's key at 10.
    EXPECT_EQ(copy.getFloatKey("v", 1), 10.0f);
}

// Builds a container with keys at frames 0 and 24, set to x0 and x1, and blends from key 0 to key
// 1 at factor t. With interpolate false the parameter is stepped.
template <class T>
T segment(T x0, T x1, float t, bool interpolate = true) {
    SceneNodeAnimation::Container<T> c("p");
    c.mInterpolate = interpolate;
    c.addKey(0, false);
    c.addKey(24, false);
    c.key(0).mValue = x0;
    c.key(1).mValue = x1;
    return c.valueAt(0, 1, t);
}

TEST(AnimatedParameters, LinearBlendPerType) {
    EXPECT_FLOAT_EQ(segment(0.0f, 10.0f, 0.25f), 2.5f);
    EXPECT_EQ(segment(5.0f, 5.0f, 0.37f), 5.0f);
    KX::Vector2<float> v = segment(KX::Vector2<float>(0, 10), KX::Vector2<float>(4, 20), 0.5f);
    EXPECT_FLOAT_EQ(v.x, 2.0f);
    EXPECT_FLOAT_EQ(v.y, 15.0f);

    // Halfway from 0 to 255 is 127.5, which comes out as 127.
    KX::Color grey = segment(KX::Color(0xFF000000u), KX::Color(0xFFFFFFFFu), 0.5f);
    EXPECT_EQ(grey.r(), 127);
    EXPECT_EQ(grey.g(), 127);
    EXPECT_EQ(grey.b(), 127);
    EXPECT_EQ(grey.a(), 255);

    // Ints are truncated: 2.5 gives 2 and 9.99 gives 9.
    EXPECT_EQ(segment(0, 10, 0.25f), 2);
    EXPECT_EQ(segment(0, 10, 0.999f), 9);
    EXPECT_EQ(segment(-2000, 2000, 0.5f), 0);
    // Large values blend without wrapping.
    EXPECT_EQ(segment(0, 2000000, 0.5f), 1000000);
    // −2e9 to 2e9 spans 4e9, which is beyond int32, yet a quarter of the way lands on −1e9.
    EXPECT_EQ(segment(-2000000000, 2000000000, 0.25f), -1000000000);
    EXPECT_EQ(segment(2147483647, 2147483647, 0.7f), 2147483647);
    EXPECT_EQ(segment(3, 7, 0.9f, false), 3) << "a stepped parameter holds the key in effect";

    // In these cases a true key wins between the ends: false to true is already true at 0.01, and
    // true to false is still true at 0.99.
    EXPECT_FALSE(segment(false, true, 0.0f));
    EXPECT_TRUE(segment(false, true, 0.01f));
    EXPECT_TRUE(segment(true, false, 0.99f));
    EXPECT_FALSE(segment(true, false, 1.0f));
}

TEST(AnimatedParameters, BezierSegmentUsesTheFirstKeysCoefficient) {
    SceneNodeAnimation::Container<float> c("p");
    c.addKey(0, false);
    c.addKey(24, false);
    c.key(0).mValue = 0.0f;
    c.key(1).mValue = 10.0f;
    c.key(0).mBezierEnabled = true;
    c.key(0).mBezier = 4.0f;
    c.key(0).mBezierCoeff = 0.5f;
    // The linear blend gives 5; the control point lifts the middle to 6.5, while t of 0 and 1
    // return the keys exactly.
    EXPECT_FLOAT_EQ(c.valueAt(0, 1, 0.5f), 6.5f);
    EXPECT_FLOAT_EQ(c.valueAt(0, 1, 0.0f), 0.0f);
    EXPECT_FLOAT_EQ(c.valueAt(0, 1, 1.0f), 10.0f);

    // Colour control points wrap per channel: 200 plus 100 gives 44.
    SceneNodeAnimation::Container<KX::Color> col("c");
    col.addKey(0, false);
    col.addKey(24, false);
    col.key(0).mValue = KX::Color::fromBytes(200, 0, 0, 255);
    col.key(1).mValue = KX::Color::fromBytes(200, 0, 0, 255);
    col.key(0).mBezierEnabled = true;
    col.key(0).mBezier = KX::Color::fromBytes(100, 0, 0, 0);
    col.key(0).mBezierCoeff = 0.5f;
    // At t = 0 only P0 weighs: the wrap in P1 does not show.
    EXPECT_EQ(col.valueAt(0, 1, 0.0f).r(), 200);
    // At t = 0.5 P1 (red 44 after the wrap) pulls red well below 200.
    EXPECT_LT(col.valueAt(0, 1, 0.5f).r(), 150);
}

TEST(AnimatedParameters, EmptyContainerAddsAZeroKey) {
    SceneNodeAnimation::Container<KX::Color> c("c");
    // The first key of an empty container holds zero, with mBezierCoeff 0.5 and Bezier off.
    c.addKey(3, false);
    EXPECT_EQ(c.keys()[0].mValue.argb, 0u);
    EXPECT_EQ(c.keys()[0].mBezierCoeff, 0.5f);
    EXPECT_FALSE(c.keys()[0].mBezierEnabled);
}

TEST(AnimatedParameters, BindingAndUnbinding) {
    SceneNodeAnimation track(false);
    float a = 0.0f, b = 0.0f;
    track.bindParameter("x", &a);
    // A second binding under one name adds a target to the existing container.
    track.bindParameter("x", &b);
    track.addKeyFrame(0);
    track.getFloatKey("x", 0) = 3.0f;
    track.advance(0.0f);
    EXPECT_EQ(a, 3.0f);
    EXPECT_EQ(b, 3.0f) << "one container drives both members";

    track.unbindParameter("x", &a);
    // Unbinding a name that has no container does nothing.
    track.unbindParameter("missing", &a);
    track.getFloatKey("x", 0) = 4.0f;
    track.advance(0.0f);
    EXPECT_EQ(a, 3.0f);
    EXPECT_EQ(b, 4.0f);
    // Removing one of two targets keeps the container.
    EXPECT_EQ(track.mContainers.size(), 1u);
}

// A parameter bound after the keys were made has no keys of its own: the
// track leaves its member alone and still drives the others.
TEST(AnimatedParameters, AParameterBoundAfterTheKeysIsLeftAlone) {
    FloatTrack t{{0, 1.0f}, {10, 3.0f}};
    float late = -5.0f;
    t.track.bindParameter("late", &late);
    // 5/24 is frame 5, halfway from 1 to 3. 20/24 is frame 20, past the last key at 10.
    EXPECT_FLOAT_EQ(t.at(5.0f / 24.0f), 2.0f);
    EXPECT_FLOAT_EQ(t.at(20.0f / 24.0f), 3.0f);
    EXPECT_FLOAT_EQ(late, -5.0f);
}

// A parameter's targets outgrow the single one kept in place and shrink back:
// every bound member follows the keys, every unbound one keeps its last value.
TEST(AnimatedParameters, ManyTargetsOfOneParameterGrowAndShrink) {
    SceneNodeAnimation track(false);
    float t[5] = {};
    for (float& target : t) {
        track.bindParameter("x", &target);
    }
    track.addKeyFrame(0);
    track.getFloatKey("x", 0) = 1.0f;
    track.advance(0.0f);
    for (float target : t) {
        EXPECT_EQ(target, 1.0f);
    }
    // Unbinding targets 0 and 3 leaves them at 1 while the other three take 2.
    track.unbindParameter("x", &t[0]);
    track.unbindParameter("x", &t[3]);
    track.getFloatKey("x", 0) = 2.0f;
    track.advance(0.0f);
    const float afterTwoLeft[5] = {1.0f, 2.0f, 2.0f, 1.0f, 2.0f};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(t[i], afterTwoLeft[i]) << "target " << i;
    }
    for (float& target : t) {
        track.unbindParameter("x", &target);
    }
    // After every target is unbound, only t[3] is bound again, so only it takes 3.
    track.bindParameter("x", &t[3]);
    track.getFloatKey("x", 0) = 3.0f;
    track.advance(0.0f);
    const float afterRebind[5] = {1.0f, 2.0f, 2.0f, 3.0f, 2.0f};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(t[i], afterRebind[i]) << "target " << i;
    }
}

// Held and moving parameters of every type in one track: each target gets
// its own value back every frame, whatever was written to it in between.
TEST(AnimatedParameters, MixedTypesInOneTrackKeepTheirOwnValues) {
    SceneNodeAnimation track(false);
    bool flag = false;
    int stepped = 0;
    int counter = 0;
    float held = 0.0f, moving = 0.0f, bezier = 0.0f;
    KX::Vector2<float> point;
    KX::Color colour;
    track.bindParameter("flag", &flag);
    track.bindParameter("stepped", &stepped, false);
    track.bindParameter("held", &held);
    track.bindParameter("point", &point);
    track.bindParameter("moving", &moving);
    track.bindParameter("colour", &colour);
    // counter, bound with true, blends its int keys: 0 to 100 gives 50 halfway.
    track.bindParameter("counter", &counter, true);
    track.bindParameter("bezier", &bezier);
    track.addKeyFrame(0);
    track.addKeyFrame(24);
    for (unsigned k = 0; k < 2; ++k) {
        track.getBoolKey("flag", k) = true;
        track.getIntKey("stepped", k) = -7;
        track.getFloatKey("held", k) = 2.5f;
        track.getVector2Key("point", k) = KX::Vector2<float>(3.0f, -4.0f);
        track.getColorKey("colour", k) = KX::Color(0x80402010u);
    }
    track.getFloatKey("moving", 1) = 8.0f;
    track.getIntKey("counter", 1) = 100;
    track.getFloatKey("bezier", 1) = 10.0f;
    track.getFloatKeyBezierEnabled("bezier", 0) = true;
    track.getFloatKeyBezier("bezier", 0) = 4.0f;

    // Each pass zeroes the targets first, so held values must be written again on every frame, not
    // only the first.
    for (int frame = 0; frame < 3; ++frame) {
        flag = false;
        stepped = 0;
        held = 0.0f;
        point = KX::Vector2<float>();
        colour = KX::Color(0u);
        track.mTime = 0.5f;
        track.advance(0.0f);
        EXPECT_TRUE(flag);
        EXPECT_EQ(stepped, -7);
        EXPECT_EQ(held, 2.5f);
        EXPECT_EQ(point.x, 3.0f);
        EXPECT_EQ(point.y, -4.0f);
        EXPECT_EQ(colour.argb, 0x80402010u);
        // moving, counter and bezier go from the zero of key 0 to their key 1 values. bezier's
        // control point of 4 lifts its midpoint from 5 to 6.5.
        EXPECT_FLOAT_EQ(moving, 4.0f);
        EXPECT_EQ(counter, 50);
        EXPECT_FLOAT_EQ(bezier, 6.5f);
    }
}

// Script key tables as a scene script builds them: "later" lacks "x",
// which "first" has; "absent" appears only from the second table on.
const char* const kKeyTables = "first = { x = 1.5, n = '7', flag = 1, p = { 2, 3 }, c = { 255, 0, 0, 255 } }\n"
                               "second = { x = '3', n = 9, flag = 0, p = { 4, 5 }, c = { 0, 255, 0, 128 },"
                               " absent = 5 }\n"
                               "later = { n = 1 }\n";

// Runs the key tables and opens one of them.
void openKeyTable(KX::LuaScript& script, const char* table) {
    // Runs all three table definitions in the script's state, then opens the named table. Its
    // assertions end only this helper.
    ASSERT_EQ(luaL_dostring(script.getState(), kKeyTables), 0);
    ASSERT_TRUE(script.openTable(table));
}

TEST(AnimatedParameters, ScriptTablesFeedKeysOfEveryType) {
    SceneNodeAnimation track(false);
    float x = -1.0f, absent = -1.0f;
    int n = -1;
    bool flag = false;
    KX::Vector2<float> p;
    KX::Color c;
    track.bindParameter("x", &x);
    track.bindParameter("n", &n, true);
    track.bindParameter("flag", &flag);
    track.bindParameter("p", &p);
    track.bindParameter("c", &c);
    track.bindParameter("absent", &absent);
    const int32_t frames[] = {0, 12};
    const char* const tables[] = {"first", "second"};
    for (int k = 0; k < 2; ++k) {
        KX::LuaScript script;
        openKeyTable(script, tables[k]);
        // Each container reads its own name from the open table as the key for this frame.
        for (SceneNodeAnimation::IContainer* container : track.mContainers) {
            container->loadKey(script, frames[k]);
            // After the first table no container is in its first load any more, including absent,
            // which the first table lacks.
            EXPECT_FALSE(container->mFirstLoad) << container->mName;
        }
        script.closeTable();
        // loadKey fills the containers only, so the track's frame list is kept in step here.
        track.mKeyFrames.push_back(frames[k]);
    }

    auto* xs = static_cast<SceneNodeAnimation::Container<float>*>(track.findContainer("x"));
    ASSERT_EQ(xs->keys().size(), 2u);
    EXPECT_EQ(xs->keys()[1].mFrame, 12);
    // Keys from a script get mBezierCoeff 0.5 and no Bezier.
    EXPECT_EQ(xs->keys()[1].mBezierCoeff, 0.5f);
    EXPECT_FALSE(xs->keys()[1].mBezierEnabled);
    EXPECT_EQ(track.getFloatKey("x", 0), 1.5f);
    EXPECT_EQ(track.getFloatKey("x", 1), 3.0f) << "a numeric string counts";
    // n given as the string '7' reads as 7.
    EXPECT_EQ(track.getIntKey("n", 0), 7);
    EXPECT_EQ(track.getIntKey("n", 1), 9);
    EXPECT_TRUE(track.getBoolKey("flag", 0));
    EXPECT_FALSE(track.getBoolKey("flag", 1));
    EXPECT_EQ(track.getVector2Key("p", 1), KX::Vector2<float>(4.0f, 5.0f));
    EXPECT_EQ(track.getColorKey("c", 0).argb, KX::Color::fromBytes(255, 0, 0, 255).argb);
    EXPECT_EQ(track.getColorKey("c", 1).argb, KX::Color::fromBytes(0, 255, 0, 128).argb);

    // Missing from the first table: disabled for good, no keys, target untouched.
    SceneNodeAnimation::IContainer* late = track.findContainer("absent");
    EXPECT_FALSE(late->mEnabled);
    EXPECT_EQ(late->keyCount(), 0u);
    track.mTime = 0.0f;
    track.advance(0.0f);
    // The disabled parameter's target keeps −1, while the others take key 0.
    EXPECT_EQ(absent, -1.0f);
    EXPECT_EQ(x, 1.5f);
    EXPECT_EQ(p, KX::Vector2<float>(2.0f, 3.0f));

    // The flags travel with the state record.
    KX::MemoryBinaryStream out;
    late->writeState(out);
    SceneNodeAnimation::Container<float> copy("absent");
    KX::MemoryBinaryStream in(out.bytes());
    ASSERT_TRUE(copy.readState(in));
    EXPECT_FALSE(copy.mEnabled);
    EXPECT_FALSE(copy.mFirstLoad);
}

using AnimatedParametersDeathTest = ::testing::Test;

TEST_F(AnimatedParametersDeathTest, AParameterLostAfterTheFirstScriptKeyIsFatal) {
    SceneNodeAnimation::Container<float> x("x");
    KX::LuaScript script;
    openKeyTable(script, "first");
    // x gets its first key from "first".
    x.loadKey(script, 0);
    script.closeTable();
    ASSERT_TRUE(script.openTable("later"));
    // "later" has no x, and x already has a key, so the load must end the program with x named in
    // the message. A parameter missing from the very first table is disabled instead. The variable
    // is set inside the statement, so only the child process running it sees it.
    EXPECT_EXIT(
        {
            setenv("GLINTMOOR_FATAL", "cancel", 1);
            x.loadKey(script, 12);
        },
        ::testing::ExitedWithCode(255), "Failed to load animation parameter x");
}

TEST_F(AnimatedParametersDeathTest, BadLookupsAreFatal) {
    SceneNodeAnimation track(false);
    float f = 0.0f;
    KX::Vector2<float> v;
    track.bindParameter("x", &f);
    track.bindParameter("pivotPoint", &v);
    track.addKeyFrame(0);
    // "nope" names no container.
    EXPECT_EXIT(
        {
            setenv("GLINTMOOR_FATAL", "cancel", 1);
            track.getFloatKey("nope", 0);
        },
        ::testing::ExitedWithCode(255), "Failed to find parameter with specified name");
    // Only key 0 exists.
    EXPECT_EXIT(
        {
            setenv("GLINTMOOR_FATAL", "cancel", 1);
            track.getFloatKey("x", 1);
        },
        ::testing::ExitedWithCode(255), "Bad frameIndex specified");
    // pivotPoint holds a Vector2, not a float.
    EXPECT_EXIT(
        {
            setenv("GLINTMOOR_FATAL", "cancel", 1);
            track.unbindParameter("pivotPoint", &f);
        },
        ::testing::ExitedWithCode(255), "Bad type specified");
    // The float getter on the Vector2 parameter fails the same way.
    EXPECT_EXIT(
        {
            setenv("GLINTMOOR_FATAL", "cancel", 1);
            track.getFloatKey("pivotPoint", 0);
        },
        ::testing::ExitedWithCode(255), "Bad type specified");
}

TEST(KeyframeTrack, StateRecordRoundTripsAndRejectsBrokenInput) {
    FloatTrack a({{0, 1.0f}, {12, 2.0f}});
    a.track.mLooped = true;
    a.track.mTime = 0.25f;
    KX::MemoryBinaryStream out;
    a.track.writeState(out);
    // One float container of two 20-byte keys, frames, clock fields, lerp track.
    size_t clock = 1 + 1 + 4 + 1 + 4 + 4 + 4 + 4 + 4;
    size_t lerpBytes = (4 + 1 + 1) + 4 + clock + 1;
    // The clock fields take 31 bytes and the lerp track 42, so the record is 46 + 12 + 31 + 1 + 42
    // = 132 bytes.
    EXPECT_EQ(out.bytes().size(), (4 + 2 * 20 + 1 + 1) + (4 + 2 * 4) + clock + 1 + lerpBytes);

    FloatTrack b({});
    KX::MemoryBinaryStream in(out.bytes());
    ASSERT_TRUE(b.track.readState(in));
    EXPECT_EQ(b.track.mKeyFrames, a.track.mKeyFrames);
    EXPECT_TRUE(b.track.mLooped);
    // Keys at 0 and 12 span 0.5, so 0.25 is frame 6, halfway from 1 to 2.
    EXPECT_FLOAT_EQ(b.at(0.25f), 1.5f);

    // Every cut of the record is refused without leaving a half-read track.
    for (size_t cut = 0; cut + 1 < out.bytes().size(); cut += 3) {
        std::vector<uint8_t> bytes(out.bytes().begin(), out.bytes().begin() + long(cut));
        // c starts with a key at 0, so an empty frame list after the failed read shows that its
        // old keys were cleared.
        FloatTrack c({{0, 5.0f}});
        KX::MemoryBinaryStream broken(bytes);
        EXPECT_FALSE(c.track.readState(broken)) << cut;
        EXPECT_TRUE(c.track.mKeyFrames.empty());
        // A track whose read was refused must still advance.
        c.track.advance(0.1f);
    }

    // A record whose container keys disagree with its frame list is refused.
    std::vector<uint8_t> bytes = out.bytes();
    bytes[0] = 1; // the container now claims one key
    FloatTrack d({});
    KX::MemoryBinaryStream mismatched(bytes);
    // The frame list still holds two frames, so a count of one is refused.
    EXPECT_FALSE(d.track.readState(mismatched));
    EXPECT_TRUE(d.track.mKeyFrames.empty());
}

// The current-key accessors read the key in effect at the node's time: key 0
// before the first key, the last key after it.
TEST(AnimatedParameters, CurrentBoolKeyIsTheKeyInEffectAtTheNodesTime) {
    AE::ISceneNode node;
    bool flag = false;
    node.mAnimation->bindParameter("flag", &flag);
    node.mAnimation->addKeyFrame(12);
    node.mAnimation->addKeyFrame(36);
    node.mAnimation->getBoolKey("flag", 0) = true;
    node.mAnimation->getBoolKey("flag", 1) = false;
    const struct {
        float time;
        bool expected;
    } cases[] = {{0.0f, true}, {0.5f, true}, {1.0f, true}, {1.5f, false}, {3.0f, false}};
    for (const auto& c : cases) {
        node.mAnimation->mTime = c.time;
        EXPECT_EQ(AE::getCurrentBoolKey(&node, "flag"), c.expected) << c.time;
    }
}

// A counted list of int32 read back from a byte stream; a damaged count never
// reads past the stream or leaves old values behind.
TEST(KeyframeTrack, IntVectorsReadBackAndRefuseBrokenCounts) {
    KX::MemoryBinaryStream whole;
    // The count comes first, then each value.
    KX::writeRaw(whole, int32_t(3));
    for (int32_t v : {7, -1, 1 << 20}) {
        KX::writeRaw(whole, v);
    }
    // Old contents that the read must replace.
    std::vector<int32_t> values = {9, 9};
    KX::MemoryBinaryStream in(whole.bytes());
    ASSERT_TRUE(KX::readIntVector(in, values));
    EXPECT_EQ(values, (std::vector<int32_t>{7, -1, 1 << 20}));

    const std::vector<std::vector<uint8_t>> broken = {
        {},                                            // no count
        {0xff, 0xff, 0xff, 0xff},                      // count -1
        {0xff, 0xff, 0xff, 0x7f, 1, 0, 0, 0},          // a huge count over one value
        {2, 0, 0, 0, 5, 0, 0, 0, 6, 0},                // the second value cut short
    };
    for (size_t i = 0; i < broken.size(); ++i) {
        std::vector<int32_t> out = {4};
        KX::MemoryBinaryStream stream(broken[i]);
        EXPECT_FALSE(KX::readIntVector(stream, out)) << i;
        // None of the broken streams holds more than one whole value after its count.
        EXPECT_LE(out.size(), 1u) << i << ": no more values than the stream held";
        EXPECT_TRUE(out.empty() || out[0] != 4) << i << ": the old values are gone";
    }
}

} // namespace
