/*
 * Exercises markers, which a scene node holds through addMarker and which play spans of other
 * nodes' key-frame tracks. Each span is added with addItem as a node, a start frame, an end frame,
 * two flags and a loop flag. A test builds a Scene, keys nodes with keyedNode, starts a marker
 * with play and drives it by updating the root. Markers move through the Playing, Finished,
 * Stopped and Paused states and tell their listeners when they finish. Listener bookkeeping,
 * durations, lookup by name and deletion of nodes that entries point at are checked too.
 */
#include "scene/marker.h"

#include "animationeditor/scene_node_animation.h"
#include "scene/scene_node.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

using AE::ISceneNode;
using AE::Marker;

// One frame in seconds. The expectations below count 24 frames to the second, so frame 24 is 1.0 s
// and frame 48 is 2.0 s.
const float kFrame = 1.0f / 24.0f;

// Keys posX to 0 at frame 0 and to lastFrame at lastFrame, so posX read after an update tells
// which frame the node shows; frame 24 shows 24.0. Each storeKey records the value set just before
// it, so the order of the assignments matters. The node is attached under parent only when one is
// given.
ISceneNode* keyedNode(int lastFrame, ISceneNode* parent) {
    ISceneNode* n = new ISceneNode();
    n->mPosX = 0.0f;
    n->storeKey(0);
    n->mPosX = float(lastFrame);
    n->storeKey(lastFrame);
    if (parent != nullptr) {
        parent->addChild(n, true);
    }
    return n;
}

// Records the name of each marker that tells it of a finish. When extra is set, it registers extra
// on that same marker from inside the call, so a test can see whether a listener added during the
// call is told of the same finish.
class CountingListener : public AE::MarkerListener {
public:
    void onMarkerFinished(Marker* marker) override {
        calls.push_back(marker->mName);
        if (extra != nullptr) {
            marker->addListener(extra);
        }
    }
    std::vector<std::string> calls;
    AE::MarkerListener* extra = nullptr;
};

// Creates each marker and hands it to the root with addMarker. The test that lets a Scene go out
// of scope expects these markers to be gone along with the root.
struct Scene {
    std::unique_ptr<ISceneNode> root{new ISceneNode()};
    Marker* add(const std::string& name) {
        Marker* m = new Marker(name);
        root->addMarker(m);
        return m;
    }
};

TEST(Markers, SpanPlaysToItsEndFrameAndTellsListenersOnce) {
    Scene s;
    ISceneNode* node = keyedNode(48, s.root.get());
    Marker* m = s.add("show");
    m->addItem(node, 0, 24, false, false);
    CountingListener listener;
    m->addListener(&listener);
    // The same listener is added a second time, yet it must be called only once when the marker
    // finishes.
    m->addListener(&listener);

    m->play(true);
    // 0.5 s is frame 12 of the 24-frame span, so nothing has finished yet.
    s.root->update(0.5f);
    EXPECT_EQ(m->mState, Marker::Playing);
    EXPECT_TRUE(listener.calls.empty());
    // The total of 1.1 s passes frame 24, and the entry stops there: node time is 1.0 and not 1.1,
    // and posX is 24.
    s.root->update(0.6f);
    EXPECT_EQ(m->mState, Marker::Finished);
    EXPECT_EQ(listener.calls, std::vector<std::string>{"show"});
    EXPECT_FALSE(node->mPlaying);
    EXPECT_FLOAT_EQ(node->mAnimation->mTime, 1.0f);
    EXPECT_FLOAT_EQ(node->mPosX, 24.0f);
    // A further update after the finish must not tell the listeners again.
    s.root->update(0.1f);
    EXPECT_EQ(listener.calls.size(), 1u);

    // Resuming a finished marker leaves finished entries alone; a restart replays.
    m->play(false);
    EXPECT_FALSE(node->mPlaying);
    m->play(true);
    EXPECT_TRUE(node->mPlaying);
    // play(true) rewinds the node to the entry's start frame, 0.
    EXPECT_EQ(node->mAnimation->mTime, 0.0f);
}

// A null listener or marker is never stored, so nothing calls it later.
TEST(Markers, NullListenersAndMarkersAreIgnored) {
    Scene s;
    ISceneNode* node = keyedNode(24, s.root.get());
    Marker* m = s.add("show");
    m->addItem(node, 0, 24, false, false);
    m->addListener(nullptr);
    s.root->addMarker(nullptr);
    // The null marker did not grow the root's list, so it holds only "show".
    EXPECT_EQ(s.root->mMarkers.size(), 1u);
    CountingListener listener;
    m->addListener(&listener);
    m->play(true);
    s.root->update(1.1f);
    EXPECT_EQ(listener.calls, std::vector<std::string>{"show"});
}

// stop(false) halts only the bounded, unlooped entry and leaves the marker Stopped. stop(true)
// halts every entry and leaves it Paused.
TEST(Markers, StopLeavesLoopedEntriesRunningUnlessAll) {
    Scene s;
    ISceneNode* once = keyedNode(48, s.root.get());
    ISceneNode* loop = keyedNode(48, s.root.get());
    ISceneNode* open = keyedNode(48, s.root.get());
    Marker* m = s.add("idle");
    m->addItem(once, 0, 24, false, false);
    m->addItem(loop, 0, 24, false, true);
    // An end frame of -1 makes an open entry, one with no end frame of its own.
    m->addItem(open, 0, -1, false, false);
    m->play(true);
    m->stop(false);
    EXPECT_EQ(m->mState, Marker::Stopped);
    EXPECT_FALSE(once->mPlaying);
    EXPECT_TRUE(loop->mPlaying);
    EXPECT_TRUE(open->mPlaying);
    m->play(true);
    s.root->update(0.1f);
    m->stop(true);
    EXPECT_EQ(m->mState, Marker::Paused);
    EXPECT_FALSE(loop->mPlaying);
    EXPECT_FALSE(open->mPlaying);
}

TEST(Markers, EntryWithoutStartPlaysFromWhereTheNodeIs) {
    Scene s;
    ISceneNode* node = keyedNode(48, s.root.get());
    node->setTime(30 * kFrame, false);
    Marker* m = s.add("hide");
    // A start of -1 takes the node's current frame, 30. The end, 12, lies before it, so the node
    // is set to reverse and the entry's timer holds the 18 frames between them, 0.75 s.
    m->addItem(node, -1, 12, false, false);
    m->play(true);
    EXPECT_TRUE(node->mReverse);
    EXPECT_FLOAT_EQ(m->mItems[0]->mTimer, 18 * kFrame);
    EXPECT_FLOAT_EQ(node->mAnimation->mTime, 30 * kFrame);
}

TEST(Markers, LoopedEntryJumpsBackWithTheOvershoot) {
    Scene s;
    ISceneNode* node = keyedNode(48, s.root.get());
    Marker* m = s.add("idle");
    // Span 10 to 20 is 10 frames long, and it loops. Playing starts the node at frame 10, so nine
    // frames later it is at 19.
    m->addItem(node, 10, 20, false, true);
    m->play(true);
    s.root->update(9 * kFrame);
    EXPECT_NEAR(node->mAnimation->mTime, 19 * kFrame, 1e-5f);
    // Three more frames reach 22, two past the end, so the node goes back to 10 plus the 2-frame
    // overshoot, which is 12.
    s.root->update(3 * kFrame);
    EXPECT_NEAR(node->mAnimation->mTime, 12 * kFrame, 1e-5f);
    EXPECT_TRUE(node->mPlaying);
    EXPECT_EQ(m->mState, Marker::Finished) << "a marker of looped entries finishes at once and keeps looping";
    s.root->update(9 * kFrame);
    EXPECT_NEAR(node->mAnimation->mTime, 11 * kFrame, 1e-4f) << "the next span ends where the node reaches frame 20";
    // From 11, 25 frames reach 36. Dropping the two whole 10-frame spans leaves 6 frames past 10,
    // which is frame 16.
    s.root->update(25 * kFrame);
    EXPECT_NEAR(node->mAnimation->mTime, 16 * kFrame, 1e-4f) << "an update longer than the span skips whole spans";
}

// What a looped entry shows at the end of each update: keyed so that posX is
// the frame, a node past frame 20 would be drawn with a frame of the next span
// of its track (and breaks a still screen's identical frames).
TEST(Markers, LoopedEntryNeverShowsAFramePastItsSpan) {
    struct Case {
        const char* what;
        float startElapsed;  // how long the marker has already run
        float dt;
        float jitter;  // dt alternates between dt - jitter and dt + jitter
    };
    const Case cases[] = {
        {"steady 60 Hz", 0.0f, 1.0f / 60.0f, 0.0f},
        {"uneven frames", 0.0f, 1.0f / 60.0f, 0.003f},
        {"frames of a span and a half", 0.0f, 15.0f * kFrame, 0.0f},
        {"a marker running for a day", 86400.0f, 1.0f / 60.0f, 0.002f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene s;
        ISceneNode* node = keyedNode(48, s.root.get());
        Marker* m = s.add("idle");
        m->addItem(node, 10, 20, false, true);
        m->play(true);
        // Moves the marker's clock and the entry's timer forward together, as if the marker had
        // already run startElapsed seconds. The day-long case then loops with large clock values.
        m->mElapsed = c.startElapsed;
        m->mItems[0]->mTimer += c.startElapsed;
        double shown = 10.0;  // frames the node advanced, summed over the jumps
        float lowest = 20.0f;
        float highest = 0.0f;
        for (int i = 0; i < 600; ++i) {
            float dt = c.dt + (i % 2 == 0 ? -c.jitter : c.jitter);
            s.root->update(dt);
            shown += double(dt) * 24.0;
            lowest = std::min(lowest, node->mPosX);
            highest = std::max(highest, node->mPosX);
        }
        EXPECT_GE(lowest, 10.0f - 1e-3f);
        EXPECT_LE(highest, 20.0f + 1e-3f);
        // Frames 10 and 20 are the same place of the loop.
        double behind = std::fmod(shown - double(node->mPosX) + 15.0, 10.0) - 5.0;
        EXPECT_NEAR(behind, 0.0, 0.05) << "the loop keeps time with the frames played";
    }
}

TEST(Markers, FinishPutsEntriesOnTheirEndFrame) {
    Scene s;
    ISceneNode* node = keyedNode(48, s.root.get());
    Marker* m = s.add("show");
    m->addItem(node, 0, 24, false, false);
    CountingListener listener;
    m->addListener(&listener);
    m->play(true);
    // finish() puts the node on the entry's end frame, 24, and stops it. By the time a zero-length
    // update has run, listeners have been told exactly once.
    m->finish();
    EXPECT_FLOAT_EQ(node->mPosX, 24.0f);
    EXPECT_FALSE(node->mPlaying);
    s.root->update(0.0f);
    EXPECT_EQ(listener.calls.size(), 1u);
}

TEST(Markers, DurationAndSpan) {
    Scene s;
    ISceneNode* a = keyedNode(48, s.root.get());
    ISceneNode* b = keyedNode(36, s.root.get());
    Marker* empty = s.add("empty");
    // A marker with no entries reports a span of -1 and a duration of 0.
    EXPECT_EQ(empty->getSpanTime(), -1.0f);
    EXPECT_EQ(empty->getDuration(), 0.0f);
    Marker* m = s.add("m");
    m->addItem(a, 5, 15, false, false);
    // Frames 5 to 15 make a span of 10 frames, 10/24 s.
    EXPECT_FLOAT_EQ(m->getSpanTime(), 10.0f / 24.0f);
    m->addItem(b, 0, -1, false, false);
    EXPECT_FLOAT_EQ(m->getDuration(), 36.0f / 24.0f) << "an open entry counts its node's last key";
}

TEST(Markers, ListenerAddedDuringTheCallIsNotCalledForThatFinish) {
    Scene s;
    ISceneNode* node = keyedNode(24, s.root.get());
    Marker* m = s.add("show");
    // A span of frames 0 to 2 ends well within the 0.5 s update below.
    m->addItem(node, 0, 2, false, false);
    CountingListener late;
    CountingListener first;
    first.extra = &late;
    m->addListener(&first);
    m->play(true);
    s.root->update(0.5f);
    EXPECT_EQ(first.calls.size(), 1u);
    EXPECT_TRUE(late.calls.empty());
    // late did stay registered; there are now two listeners for the next finish.
    EXPECT_EQ(m->mListeners.size(), 2u);
}

// Drops another listener, and deletes it, when it hears the finish.
class DroppingListener : public AE::MarkerListener {
public:
    void onMarkerFinished(Marker*) override {
        ++calls;
        delete victim;
        victim = nullptr;
    }
    CountingListener* victim = nullptr;
    int calls = 0;
};

TEST(Markers, RemovedOrDestroyedListenersAreNeverCalled) {
    Scene s;
    ISceneNode* node = keyedNode(24, s.root.get());
    Marker* m = s.add("show");
    m->addItem(node, 0, 2, false, false);
    CountingListener removed;
    CountingListener kept;
    m->addListener(&removed);
    m->removeListener(&removed);
    {
        CountingListener gone;
        m->addListener(&gone);
    }
    // The first listener deletes the one after it while the finish is told.
    DroppingListener dropper;
    dropper.victim = new CountingListener;
    m->addListener(&dropper);
    m->addListener(dropper.victim);
    m->addListener(&kept);
    m->play(true);
    s.root->update(0.5f);
    EXPECT_EQ(dropper.calls, 1);
    EXPECT_TRUE(removed.calls.empty());
    EXPECT_EQ(kept.calls.size(), 1u);
    // Only dropper and kept remain. removed, gone and the deleted victim have all left the list.
    EXPECT_EQ(m->mListeners.size(), 2u);
}

TEST(Markers, AListenerOutlivingItsMarkerDetachesCleanly) {
    CountingListener listener;
    {
        Scene s;
        s.add("show")->addListener(&listener);
        Marker* hide = s.add("hide");
        hide->addListener(&listener);
        hide->addListener(&listener);
        // markerCount counts markers and not registrations: show plus hide, with hide counted once
        // despite being added twice.
        EXPECT_EQ(listener.markerCount(), 2u);
        hide->removeListener(&listener);
        EXPECT_EQ(listener.markerCount(), 1u);
    }
    // The deleted markers are forgotten: destroying the listener reaches none.
    EXPECT_EQ(listener.markerCount(), 0u);
}

TEST(Markers, StopMarkersReachesChildrenAndCanRewind) {
    Scene s;
    ISceneNode* node = keyedNode(48, s.root.get());
    Marker* top = s.add("top");
    top->addItem(node, 0, 24, false, true);
    Marker* inner = new Marker("inner");
    // inner belongs to node, a child of root, so the stopMarkers calls on root must walk the tree
    // to reach it.
    node->addMarker(inner);
    inner->addItem(node, 0, 12, false, false);
    top->play(true);
    inner->play(true);
    s.root->update(0.2f);
    // Pausing every marker in the tree also halts the looped entry of top.
    s.root->stopMarkers(true, false);
    EXPECT_EQ(top->mState, Marker::Paused);
    EXPECT_EQ(inner->mState, Marker::Paused);
    EXPECT_FALSE(node->mPlaying);

    // The second argument rewinds: node time goes back to 0 and the node stays halted.
    s.root->stopMarkers(false, true);
    EXPECT_EQ(top->mState, Marker::Stopped) << "rewinding restarts the clock first";
    EXPECT_EQ(node->mAnimation->mTime, 0.0f);
    EXPECT_FALSE(node->mPlaying);
}

TEST(Markers, LookupByName) {
    KXTest::LogCapture log;
    Scene s;
    s.root->mName = "popup";
    Marker* m = s.add("show");
    EXPECT_EQ(s.root->getMarker("show"), m);
    // findMarker returns null without logging, whereas getMarker logs an error naming the marker
    // and the node.
    EXPECT_EQ(s.root->findMarker("hide"), nullptr);
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(s.root->getMarker("hide"), nullptr);
    EXPECT_TRUE(log.contains("ERROR: Can't find marker 'hide' in node 'popup'"));
}

TEST(Markers, DeletingANodeWithMarkersLeavesNoDanglingEntries) {
    std::unique_ptr<ISceneNode> root(new ISceneNode());
    ISceneNode* mid = new ISceneNode();
    root->addChild(mid, true);
    ISceneNode* leaf = keyedNode(24, mid);
    Marker* m = new Marker("m");
    m->addItem(leaf, 0, 24, true, false);
    m->addItem(mid, 0, 24, true, false);
    root->addMarker(m);
    m->play(true);
    // Deleting mid also takes its child leaf out of the tree, and the marker's items for both
    // nodes are dropped.
    delete mid;
    EXPECT_TRUE(m->mItems.empty());
    // Playing and updating again must run with no entries left.
    m->play(true);
    root->update(0.1f);
}

} // namespace
