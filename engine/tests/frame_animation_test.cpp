// Keyframe containers and frame animation: timing, looping, ranges and loading.
#include "animation.h"
#include "engine_fixture.h"
#include "frame_animation.h"
#include "lua_script_2.h"
#include "xml_data_reader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

using KX::Rect;
using KX::Vector2;
using KX::Animation::Container;
using KX::Animation::IContainer;

// Two frames of 0.5 s and 1.0 s driving a vector from (0, 0) to (10, 20).
struct TwoFrames {
    // The fields are set directly, so mTotalDuration has to be kept equal to the sum of mDurations
    // by hand.
    TwoFrames() {
        animation.mDurations = {0.5f, 1.0f};
        animation.mLoopCoeffs = {1.0f, 1.0f};
        animation.mTotalDuration = 1.5f;
        // Creates the "pos" track in mTracks with pos as its target and returns it typed, so its
        // keys can be set here.
        Container<Vector2<float>>* track = KX::Animation::addKeyToContainer(animation.mTracks, "pos", &pos);
        track->mKeys = {Vector2<float>(0, 0), Vector2<float>(10, 20)};
    }
    KX::FrameAnimation animation;
    Vector2<float> pos;
};

TEST(FrameAnimation, FindsTheFrameAndTheFractionIntoIt) {
    struct Case {
        const char* what;
        bool loop;
        float speed;
        std::vector<float> steps;
        float time;
        unsigned frame;
        float t;
    };
    // Traces over durations 0.5 and 1.0: 0.7 is (0.7 - 0.5) / 1.0 = 0.2 into frame 1. Without
    // looping, 1.6 stays past the 1.5 end with the fraction held at 1. Looping turns 1.6 into 0.1,
    // which is 0.1 / 0.5 = 0.2 into frame 0. 0.5 starts frame 1 exactly. Speed 2 turns a 0.35 step
    // into 0.7. 4.6 wraps three laps of 1.5 down to 0.1.
    const Case cases[] = {
        {"into the second frame", false, 1.0f, {0.7f}, 0.7f, 1, 0.2f},
        {"past the end without looping", false, 1.0f, {0.7f, 0.9f}, 1.6f, 1, 1.0f},
        {"past the end looping wraps", true, 1.0f, {0.7f, 0.9f}, 0.1f, 0, 0.2f},
        {"exactly on a frame start", false, 1.0f, {0.5f}, 0.5f, 1, 0.0f},
        {"speed doubles every step", false, 2.0f, {0.35f}, 0.7f, 1, 0.2f},
        {"many laps at once", true, 1.0f, {4.6f}, 0.1f, 0, 0.2f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh animation per case, so each starts from time 0.
        TwoFrames f;
        f.animation.mLoop = c.loop;
        f.animation.mSpeed = c.speed;
        for (float dt : c.steps) {
            f.animation.update(dt);
        }
        EXPECT_NEAR(f.animation.mTime, c.time, 1e-5);
        EXPECT_EQ(f.animation.currentFrame(), c.frame);
        EXPECT_NEAR(f.animation.getFraction(), c.t, 1e-5);
    }
}

TEST(FrameAnimation, WritesTheBlendedValueIntoTheBoundVariables) {
    TwoFrames f;
    Vector2<float> second;
    // Binding a second variable under "pos" adds a target to the existing track rather than
    // creating a second track.
    KX::Animation::addKeyToContainer(f.animation.mTracks, "pos", &second);
    ASSERT_EQ(f.animation.mTracks.size(), 1u) << "one track per name";
    // At 0.25 the time is halfway through frame 0, so both targets get the midpoint of (0, 0) and
    // (10, 20): x 5 and y 10.
    f.animation.update(0.25f);
    EXPECT_NEAR(f.pos.x, 5.0f, 1e-5);
    EXPECT_NEAR(second.y, 10.0f, 1e-5);
    // Stopped: the time stands still but the values are still applied.
    f.animation.mPlaying = false;
    // Set to (-1, -1) first, so finding x 5 again after the step proves the stopped update wrote
    // it.
    f.pos = Vector2<float>(-1, -1);
    f.animation.update(1.0f);
    EXPECT_NEAR(f.animation.mTime, 0.25f, 1e-6);
    EXPECT_NEAR(f.pos.x, 5.0f, 1e-5);
}

TEST(FrameAnimation, PlayRangesRunEitherWay) {
    TwoFrames backwards;
    // Running from 1.2 to 0.2 moves time down: 1.2 - 0.5 = 0.7, then 0.7 - 0.6 = 0.1 is held at
    // 0.2. With looping, the next step restarts at exactly 1.2 and does not carry the 0.1
    // overshoot.
    backwards.animation.mFrom = 1.2f;
    backwards.animation.mTo = 0.2f;
    backwards.animation.mTime = 1.2f;
    backwards.animation.update(0.5f);
    EXPECT_NEAR(backwards.animation.mTime, 0.7f, 1e-5);
    backwards.animation.update(0.6f);
    EXPECT_NEAR(backwards.animation.mTime, 0.2f, 1e-6) << "stops at the range end";
    backwards.animation.mLoop = true;
    backwards.animation.update(0.1f);
    EXPECT_NEAR(backwards.animation.mTime, 1.2f, 1e-6) << "looping jumps back to the start";

    TwoFrames forwards;
    forwards.animation.mFrom = 0.2f;
    forwards.animation.mTo = 0.6f;
    // Time starts at 0 here, not at mFrom; a 0.8 step still ends held at the range end 0.6.
    forwards.animation.update(0.8f);
    EXPECT_NEAR(forwards.animation.mTime, 0.6f, 1e-6);
}

TEST(FrameAnimation, ZeroLengthLastFrameIsReachedOnlyPastTheEnd) {
    KX::FrameAnimation animation;
    animation.mDurations = {1.0f, 0.0f};
    animation.mTotalDuration = 1.0f;
    animation.update(0.5f);
    EXPECT_EQ(animation.currentFrame(), 0u);
    // Time 1.1 passes the 1.0 total, so the zero-length frame 1 becomes current with a fraction of
    // exactly 1.
    animation.update(0.6f);
    EXPECT_EQ(animation.currentFrame(), 1u);
    EXPECT_EQ(animation.getFraction(), 1.0f);
    // Without frames nothing moves.
    KX::FrameAnimation empty;
    // With no durations, the step leaves both time and frame index at 0.
    empty.update(1.0f);
    EXPECT_EQ(empty.mTime, 0.0f);
    EXPECT_EQ(empty.currentFrame(), 0u) << "no frame index past an empty list";
}

TEST(FrameAnimation, KeyLookupByNameAndFrame) {
    TwoFrames two;
    // Key 1 of the "pos" track, returned as a reference into its stored keys.
    Vector2<float>& second = two.animation.getKey<Vector2<float>>("pos", 1);
    EXPECT_EQ(second, Vector2<float>(10, 20));
    // The reference is the stored key: writing through it changes what plays.
    second = Vector2<float>(4, 6);
    // 1.5 is the end of the animation, so pos takes key 1 as written through the reference.
    two.animation.update(1.5f);
    EXPECT_EQ(two.pos, Vector2<float>(4, 6));

    struct Case {
        const char* name;
        unsigned frame;
        const char* message;
    };
    // Frame 2 is past the two keys. Each case must end the process with its message rather than
    // return a key.
    const Case cases[] = {
        {"pos", 2, "Bad frameid specified"},
        {"missing", 0, "Failed to find parameter with specified name"},
        // A track of another value type is not found by that name.
        {"pos_as_rect", 0, "Failed to find parameter with specified name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(
            {
                setenv("GLINTMOOR_FATAL", "cancel", 1);
                if (std::strcmp(c.name, "pos_as_rect") == 0) {
                    two.animation.getKey<Rect>("pos", c.frame);
                } else {
                    two.animation.getKey<Vector2<float>>(c.name, c.frame);
                }
                exit(0);
            },
            ::testing::ExitedWithCode(255), c.message);
    }
}

// ---------------------------------------------------------------- containers

TEST(AnimationContainer, RectanglesStepAndVectorsBlend) {
    // The list takes the containers the bind calls create; the test deletes them at the end.
    std::vector<IContainer*> list;
    Rect a;
    Rect b;
    Container<Rect>* rects = KX::Animation::bindParameter<Rect>(list, "src", &a);
    // The same name and type again reuse the container, which now writes to both a and b.
    KX::Animation::bindParameter<Rect>(list, "src", &b);
    ASSERT_EQ(list.size(), 1u);
    rects->mKeys = {Rect(0, 0, 8, 8), Rect(8, 0, 16, 8)};
    // Without interpolation, a rectangle takes the first frame's key whatever the fraction, here
    // 0.9.
    rects->apply(0, 1, 0.9f);
    EXPECT_EQ(a, Rect(0, 0, 8, 8)) << "a bound rectangle holds the frame's key";
    EXPECT_EQ(b, a);
    rects->mInterpolate = true;
    rects->apply(0, 1, 0.25f);
    // With interpolation, each of the four values moves a quarter of the way: 0 + 0.25 x 8 = 2 and
    // 8 + 0.25 x 8 = 10.
    EXPECT_EQ(a, Rect(2, 0, 10, 8));
    // A vector bound under the rectangles' name gets a container of its own:
    // the rectangle keys are never read as vectors.
    Vector2<float> v;
    Container<Vector2<float>>* vectors = KX::Animation::bindParameter<Vector2<float>>(list, "src", &v);
    ASSERT_EQ(list.size(), 2u);
    ASSERT_NE(static_cast<IContainer*>(vectors), static_cast<IContainer*>(rects));
    vectors->mKeys = {Vector2<float>(3, 4)};
    vectors->apply(0, 0, 0.0f);
    EXPECT_EQ(v, Vector2<float>(3, 4));
    EXPECT_EQ(a, Rect(2, 0, 10, 8));
    // The rectangle container keeps its two targets; the vector binding went to the new container.
    EXPECT_EQ(rects->mTargets.size(), 2u);
    for (IContainer* c : list) {
        delete c;
    }
}

TEST(AnimationContainer, SmoothCurvesPassThroughMidpoints) {
    Container<Vector2<float>> c("p");
    Vector2<float> out;
    c.mTargets.push_back(&out);
    c.mSmooth = true;
    c.mKeys = {Vector2<float>(0, 0), Vector2<float>(10, 0)};
    // With only two keys there are no neighbours to average, so 0.5 gives the plain midpoint of
    // (0, 0) and (10, 0).
    c.apply(0, 1, 0.5f);
    EXPECT_EQ(out, Vector2<float>(5, 0)) << "two keys blend linearly";
    c.mKeys = {Vector2<float>(0, 0), Vector2<float>(10, 0), Vector2<float>(20, 10), Vector2<float>(30, 0)};
    c.apply(1, 2, 0.0f);
    // mid(mid(K0, K1), mid(K1, K2)) = mid((5, 0), (15, 5)).
    EXPECT_EQ(out, Vector2<float>(10, 2.5f));
    // At the first key the curve starts on the key itself, (0, 0), not on a midpoint.
    c.apply(0, 1, 0.0f);
    EXPECT_EQ(out, Vector2<float>(0, 0));
    // At the last key the curve holds it: frame 3 of four keys gives (30, 0) at any fraction.
    c.apply(3, 3, 0.7f);
    EXPECT_EQ(out, Vector2<float>(30, 0));
    // Indices past the keys (a damaged player) are held to the last key.
    c.mSmooth = false;
    // Indices 7 and 9 are both held to key 3, so the blend runs from (30, 0) to (30, 0).
    c.apply(7, 9, 0.5f);
    EXPECT_EQ(out, Vector2<float>(30, 0));
    // Indices below the keys are held to the first; no keys leave the target.
    c.apply(-3, -1, 0.5f);
    EXPECT_EQ(out, Vector2<float>(0, 0));
    out = Vector2<float>(4, 4);
    c.mKeys.clear();
    // With no keys, apply writes nothing and out keeps (4, 4).
    c.apply(0, 1, 0.5f);
    EXPECT_EQ(out, Vector2<float>(4, 4));
}

TEST(AnimationContainer, KeyEditingAndClones) {
    Container<Rect> c("r");
    // On an empty list, insertKey creates one key whatever the index, here 3.
    c.insertKey(3);
    ASSERT_EQ(c.mKeys.size(), 1u);
    c.mKeys[0] = Rect(1, 1, 1, 1);
    c.mKeys.push_back(Rect(2, 2, 2, 2));
    // Inserting at 0 copies key 0 in front, giving (1, 1, 1, 1), (1, 1, 1, 1), (2, 2, 2, 2).
    c.insertKey(0);
    EXPECT_EQ(c.mKeys, (std::vector<Rect>{Rect(1, 1, 1, 1), Rect(1, 1, 1, 1), Rect(2, 2, 2, 2)}));
    // Index -1 grows the list to four keys, with (2, 2, 2, 2) still last.
    c.insertKey(-1);
    EXPECT_EQ(c.mKeys.back(), Rect(2, 2, 2, 2));
    // Unlike the empty case, index 99 in a non-empty list has no key to copy, so nothing is added.
    c.insertKey(99);
    EXPECT_EQ(c.mKeys.size(), 4u) << "no key 99 to copy";
    c.removeKey(0);
    // Removing index 99 is ignored; only removing key 0 took the count from 4 to 3.
    c.removeKey(99);
    EXPECT_EQ(c.mKeys.size(), 3u);
    Rect target;
    c.mTargets.push_back(&target);
    // The clone is a new Container<Rect> that the caller deletes. It copies the name and keys but
    // not the targets.
    IContainer* copy = c.clone();
    auto* typed = dynamic_cast<Container<Rect>*>(copy);
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->mName, "r");
    EXPECT_EQ(typed->mKeys, c.mKeys);
    EXPECT_TRUE(typed->mTargets.empty());
    delete copy;
}

// Keys read from one element per frame, as XML descriptions give them.
const char* const kFramesXml = R"(<?xml version="1.0"?>
<root>
  <f0><pos v0="0" v1="0"/><late v0="1" v1="1"/></f0>
  <f1><pos v0="10" v1="20"/><size v0="5" v1="5"/></f1>
  <f2><pos v0="20" v1="0"/><size v0="6" v1="6"/></f2>
</root>)";

// Reads the keys of every named frame element into the containers.
bool readFrames(std::vector<IContainer*>& list, std::initializer_list<const char*> frames) {
    // Reloads the XML on each call, then, for each named frame in order, lets every container read
    // one key from that element. Returns false only when the XML or a frame element cannot be
    // opened; what a container does with a missing key is left to loadKey.
    KX::XmlDataReader reader;
    if (!reader.loadFromMemory(kFramesXml, strlen(kFramesXml), "frames_xml")) {
        return false;
    }
    for (const char* frame : frames) {
        if (!reader.openElement(frame)) {
            return false;
        }
        for (IContainer* c : list) {
            c->loadKey(reader);
        }
        reader.closeElement();
    }
    return true;
}

TEST(AnimationContainer, XmlFramesGiveOneKeyEachOrNone) {
    std::vector<IContainer*> list;
    Vector2<float> a;
    Vector2<float> b;
    Vector2<float> size(-1, -1);
    Container<Vector2<float>>* pos = KX::Animation::addKeyToContainer(list, "pos", &a);
    // A second variable under "pos" gets the same container back.
    EXPECT_EQ(pos, KX::Animation::addKeyToContainer(list, "pos", &b)) << "one container per name";
    Container<Vector2<float>>* sizes = KX::Animation::addKeyToContainer(list, "size", &size);
    ASSERT_TRUE(readFrames(list, {"f0", "f1", "f2"}));
    // One key per frame, read in the order f0, f1, f2.
    EXPECT_EQ(pos->mKeys, (std::vector<Vector2<float>>{Vector2<float>(0, 0), Vector2<float>(10, 20),
                                                          Vector2<float>(20, 0)}));
    // Missing from the first frame: never animated, even though later frames have it.
    EXPECT_FALSE(sizes->mAnimated);
    EXPECT_TRUE(sizes->mKeys.empty());
    pos->mSmooth = true;
    pos->apply(1, 2, 0.5f);
    // S = mid(mid(K0, K1), C) = (10, 10), C = mid(K1, K2) = (15, 10), E = K2 (the last key):
    // 0.25 S + 0.5 C + 0.25 E.
    EXPECT_EQ(a, Vector2<float>(15.0f, 7.5f));
    EXPECT_EQ(b, a);
    sizes->apply(1, 2, 0.5f);
    // A container that is not animated leaves its target at (-1, -1).
    EXPECT_EQ(size, Vector2<float>(-1, -1));
    // A clone keeps the keys and drops the variables until it is bound again.
    IContainer* copy = pos->clone();
    auto* typed = static_cast<Container<Vector2<float>>*>(copy);
    EXPECT_TRUE(typed->mSmooth);
    EXPECT_TRUE(typed->mTargets.empty());
    // The clone has no targets, so apply changes nothing and a keeps its value.
    typed->apply(0, 1, 1.0f);
    EXPECT_EQ(a, Vector2<float>(15.0f, 7.5f));
    delete copy;
    for (IContainer* c : list) {
        delete c;
    }
}

TEST(AnimationContainerDeathTest, AnXmlFrameLackingAKeyTheFirstHadIsFatal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The key named late is in f0 but absent from f1, so reading f1 must end the process with that
    // parameter's name.
    EXPECT_EXIT(
        {
            setenv("GLINTMOOR_FATAL", "cancel", 1);
            std::vector<IContainer*> list;
            Vector2<float> late;
            KX::Animation::addKeyToContainer(list, "late", &late);
            readFrames(list, {"f0", "f1"});
            exit(0);
        },
        ::testing::ExitedWithCode(255), "Failed to load animation parameter late");
}

// ---------------------------------------------------------------- loading

const char* const kAnimationLua = R"(
Effect = { Animation = { loop = 1, speedCoef = 2, Frames = {
  { duration = 0.5, pos = { 0, 0 }, cell = { 0, 0, 8, 8 }, loopCoeff = 3 },
  { duration = 1.0, pos = { 10, 20 }, cell = { 8, 0, 16, 8 } },
} } }
Animation = { Frames = { { duration = 1, cell = { 1, 2, 3, 4 } } } }
NotTables = { Animation = { Frames = { { duration = 1 }, 7 } } }
LaterMissing = { Animation = { Frames = { { duration = 1, pos = { 1, 1 } }, { duration = 1 } } } }
FirstMissing = { Animation = { Frames = { { duration = 1 }, { duration = 1, pos = { 1, 1 } } } } }
)";

class FrameAnimationScripts : public KXTest::EngineFixture {
protected:
    void SetUp() override {
        startEngine(64, 48);
        // startEngine may skip or fail the test, so SetUp returns before adding a file without an
        // engine.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        addFile("anim_lua", kAnimationLua);
    }
};

TEST_F(FrameAnimationScripts, LoadsFramesAndKeysFromANamedOrGlobalTable) {
    KX::FrameAnimation animation;
    Vector2<float> pos;
    Rect cell;
    KX::Animation::addKeyToContainer(animation.mTracks, "pos", &pos);
    KX::Animation::bindParameter<Rect>(animation.mTracks, "cell", &cell);
    // "Effect" names the table that holds Animation. loop = 1 sets mLoop and speedCoef 2 sets
    // mSpeed. Frame 0 keeps its loopCoeff of 3 while frame 1 gets 1, and the total is 0.5 + 1.0.
    ASSERT_TRUE(animation.loadFromScript("Effect", "anim_lua", "default"));
    EXPECT_TRUE(animation.mLoop);
    EXPECT_EQ(animation.mSpeed, 2.0f);
    EXPECT_EQ(animation.mDurations, (std::vector<float>{0.5f, 1.0f}));
    EXPECT_EQ(animation.mLoopCoeffs, (std::vector<float>{3.0f, 1.0f}));
    EXPECT_EQ(animation.mTotalDuration, 1.5f);
    // 0.7 lies in frame 1, the last, so pos x is 10 and cell is (8, 0, 16, 8) at any fraction.
    animation.update(0.35f); // speed 2: time 0.7
    EXPECT_EQ(animation.currentFrame(), 1u);
    EXPECT_NEAR(pos.x, 10.0f, 1e-5) << "the last frame blends with itself";
    EXPECT_EQ(cell, Rect(8, 0, 16, 8));

    // Loading again appends; clear drops frames and keys but keeps the tracks.
    ASSERT_TRUE(animation.loadFromScript("Effect", "anim_lua", "default"));
    // The second load appended two frames to the two already there.
    EXPECT_EQ(animation.getFrameCount(), 4u);
    animation.clear();
    EXPECT_EQ(animation.getFrameCount(), 0u);
    EXPECT_EQ(animation.mTotalDuration, 0.0f);
    // Both tracks stay bound for a later load.
    EXPECT_EQ(animation.mTracks.size(), 2u);

    KX::FrameAnimation global;
    KX::Animation::bindParameter<Rect>(global.mTracks, "cell", &cell);
    // An empty table name reads the top-level Animation. That table sets neither loop nor
    // speedCoef, leaving mLoop false and mSpeed 1.
    ASSERT_TRUE(global.loadFromScript("", "anim_lua", "default"));
    EXPECT_FALSE(global.mLoop);
    EXPECT_EQ(global.mSpeed, 1.0f);
    // Only cell is bound here; the single frame's key (1, 2, 3, 4) is written at 0.1.
    global.update(0.1f);
    EXPECT_EQ(cell, Rect(1, 2, 3, 4));
}

TEST_F(FrameAnimationScripts, BrokenScriptsFailTheLoad) {
    KX::FrameAnimation a;
    // Frame 2 of NotTables is the number 7, not a table. Like a missing table, a missing file or a
    // script that does not parse, this makes loadFromScript return false instead of ending the
    // process.
    EXPECT_FALSE(a.loadFromScript("NotTables", "anim_lua", "default"));
    KX::FrameAnimation b;
    EXPECT_FALSE(b.loadFromScript("NoSuch", "anim_lua", "default"));
    KX::FrameAnimation c;
    EXPECT_FALSE(c.loadFromScript("Effect", "no_such_lua", "default"));
    addFile("broken_lua", "Effect = { Animation = ");
    KX::FrameAnimation d;
    EXPECT_FALSE(d.loadFromScript("Effect", "broken_lua", "default"));

    // A parameter missing from the first frame is switched off, never written.
    KX::FrameAnimation e;
    Vector2<float> pos(-5, -5);
    KX::Animation::addKeyToContainer(e.mTracks, "pos", &pos);
    // pos is absent from the first frame of FirstMissing, so the load succeeds, but pos keeps (-5,
    // -5) even at 1.5.
    ASSERT_TRUE(e.loadFromScript("FirstMissing", "anim_lua", "default"));
    e.update(1.5f);
    EXPECT_EQ(pos, Vector2<float>(-5, -5));
}

using FrameAnimationScriptsDeathTest = FrameAnimationScripts;

TEST_F(FrameAnimationScriptsDeathTest, AParameterMissingFromALaterFrameIsFatal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // LaterMissing has pos in its first frame but not its second, so the load must end the process
    // naming pos; the threadsafe style re-runs the binary for it.
    EXPECT_EXIT(
        {
            setenv("GLINTMOOR_FATAL", "cancel", 1);
            KX::FrameAnimation animation;
            Vector2<float> pos;
            KX::Animation::addKeyToContainer(animation.mTracks, "pos", &pos);
            animation.loadFromScript("LaterMissing", "anim_lua", "default");
            exit(0);
        },
        ::testing::ExitedWithCode(255), "Failed to load animation parameter pos");
}

} // namespace
